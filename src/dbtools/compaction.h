#pragma once
#include <QString>

#include <stdexcept>

namespace dbtools {

// What a compaction of the main database did.
enum class CompactOutcome {
    Compacted, // data/dorvxt.dll rewritten without its free space
    Locked,    // the database lock could not be taken: nothing changed
    Failed,    // an error: the database as it was, no temporary file left
};

// Compacts data/dorvxt.dll of programFolder. Takes the database lock without
// waiting and holds it for the whole run. A database resting compressed
// (data/dorvxt.dlll) is inflated first, as the main program's start does.
// The database is copied with VACUUM INTO to a temporary file beside it; the
// copy is checked (integrity check "ok", the same tables with the same row
// counts), synced and renamed over the database, and the folder is synced.
// On failure the database is left byte for byte as it was and the temporary
// file is removed; *error gets the error's text.
CompactOutcome compactDatabase(const QString &programFolder, QString *error = nullptr);

// The end of every run of the compaction program, whatever was answered:
// temporary files that a killed compaction left are removed, and the database
// is compressed as at every close of the main program, so that it rests
// compressed. Does nothing while another program holds the database lock.
void restDatabase(const QString &programFolder);

// The steps of the compaction, one by one (the benchmark times them apart).
namespace compaction {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Removes what a killed compaction may have left beside the database.
void removeLeftovers(const QString &database);
// Writes the compacted copy of the database into the empty file target,
// unsynced: putInPlace syncs it.
void vacuumInto(const QString &database, const QString &target);
// Throws unless result passes the integrity check and holds the same tables
// with the same row counts as the database.
void checkResult(const QString &database, const QString &result);
// Syncs result, renames it over the database and syncs the folder.
void putInPlace(const QString &result, const QString &database);

} // namespace compaction
} // namespace dbtools
