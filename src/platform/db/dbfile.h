#pragma once
#include <QString>
#include <QStringList>

struct sqlite3;

namespace platform::dbfile {

// The tables of the delivered main database.
const QStringList &mainTables();

// Checks a database file as a whole: it opens read-only as a database,
// PRAGMA integrity_check answers "ok", and every table of `requiredTables`
// is there. Returns an empty text when it passes, otherwise why not.
QString checkDatabaseFile(const QString &path, const QStringList &requiredTables = {});

// A read transaction on a database file held by a connection of its own:
// while it lives no connection (of this process or another) commits to the
// file, so the file can be copied as a whole. Waits for a writer that is
// committing, up to a few seconds; throws FileError when the file cannot be
// opened or read.
class ReadTransaction {
public:
    explicit ReadTransaction(const QString &path);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    sqlite3 *m_db = nullptr;
};

// Renames `from` to `to` unless `to` exists; the folder is synced. Throws
// FileError (a `to` that exists is never replaced).
void renameWithoutReplacing(const QString &from, const QString &to);

// A restore waits beside the main database under this name until the main
// program puts it in place: data/dorvxt.dll.restore.
QString stagedRestore(const QString &programFolder);
// The copy being staged is checked under this name before it is renamed to
// the staged one: data/dorvxt.dll.restore.check.
QString restoreBeingChecked(const QString &programFolder);

// Puts a staged restore in place of the main database: the journal beside
// the database goes first (it belongs to the file being replaced), then the
// staged file is renamed over the database and the folder synced. Only a
// holder of the database lock with no connection open may call it. Returns
// false with the error text when something failed; true also when nothing
// was staged.
bool applyStagedRestore(const QString &programFolder, QString *error = nullptr);

} // namespace platform::dbfile
