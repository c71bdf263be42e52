#include "dbtools/compaction.h"

#include "dbtools/zipmorn.h"
#include "platform/db/db.h"
#include "platform/db/dblock.h"
#include "platform/db/vectorstate.h"
#include "platform/files/files.h"
#include "platform/ui/guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>


#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace dbtools {

namespace compaction {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// The last refusal of a connection in the system's words; SQLite's own text
// goes to the log.
QString resultText(sqlite3 *db)
{
    const char *text = sqlite3_errmsg(db);
    return platform::db::resultText(sqlite3_extended_errcode(db), QString::fromUtf8(text ? text : ""),
                                    sqlite3_system_errno(db));
}

// One SQLite connection on a file, closed when it goes.
class Sqlite {
public:
    Sqlite(const QString &path, int flags)
        : m_path(path)
    {
        const int rc = sqlite3_open_v2(native(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString text = m_db ? resultText(m_db)
                                      : platform::db::resultText(rc, QString::fromUtf8(sqlite3_errstr(rc)));
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw Error(QStringLiteral("无法打开数据库 ") + path + QStringLiteral("：") + text);
        }
        sqlite3_extended_result_codes(m_db, 1);
        // A reader through the data source may hold the file for a moment.
        sqlite3_busy_timeout(m_db, 5000);
        platform::db::keepVectorUnitClear(m_db);
    }
    ~Sqlite() { sqlite3_close_v2(m_db); }
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;

    // Runs a statement with at most one bound text and returns the first
    // column of every row as text.
    QStringList rows(const QString &sql, const QString &text = QString())
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            fail();
        struct Finalizer {
            sqlite3_stmt *st;
            ~Finalizer() { sqlite3_finalize(st); }
        } finalizer{st};
        if (!text.isNull()) {
            const QByteArray bytes = text.toUtf8();
            if (sqlite3_bind_text(st, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
                fail();
        }
        QStringList out;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail();
            if (sqlite3_column_count(st) > 0) {
                const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                out.append(value ? QString::fromUtf8(value) : QString());
            }
        }
        return out;
    }

private:
    [[noreturn]] void fail()
    {
        throw Error(QStringLiteral("数据库 ") + m_path + QStringLiteral(" 出错：")
                    + resultText(m_db));
    }

    QString m_path;
    sqlite3 *m_db = nullptr;
};

QString quoted(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Every table of the database with its row count, "name=count", by name.
QStringList tableCounts(Sqlite &db)
{
    const QStringList tables =
        db.rows(QStringLiteral("select name from sqlite_schema where type = 'table' order by name"));
    QStringList counts;
    for (const QString &table : tables)
        counts.append(table + QLatin1Char('=')
                      + db.rows(QStringLiteral("select count(*) from ") + quoted(table)).value(0));
    return counts;
}

void removeWithJournal(const QString &path)
{
    ::unlink(native(path).constData());
    ::unlink(native(path + QStringLiteral("-journal")).constData());
}

} // namespace

void removeLeftovers(const QString &database)
{
    platform::files::removeLeftoverTemporaries(database);
    // A copy's own journal, should one be left beside it.
    const QFileInfo fi(database);
    QDir dir(fi.absolutePath());
    const QString prefix = fi.fileName() + platform::files::temporarySuffix();
    const QString journal = QStringLiteral("-journal");
    const QStringList names = dir.entryList({prefix + QLatin1Char('*') + journal},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.size() == prefix.size() + 6 + journal.size())
            dir.remove(name);
    }
}

void vacuumInto(const QString &database, const QString &target)
{
    // Read and write, never create: a missing file is an error, and a journal
    // left by an unfinished transaction is rolled back before the copy.
    Sqlite db(database, SQLITE_OPEN_READWRITE);
    // The copy takes the connection's sync setting. It is synced once, as a
    // whole, when it takes the database's place (putInPlace); SQLite's own
    // syncs of it, of its journal and of the folder would each wait for the
    // disk again, and a copy that is not in place yet needs none of them.
    db.rows(QStringLiteral("pragma synchronous = off"));
    db.rows(QStringLiteral("vacuum into ?1"), target);
}

void checkResult(const QString &database, const QString &result)
{
    QStringList expected;
    {
        Sqlite db(database, SQLITE_OPEN_READWRITE);
        expected = tableCounts(db);
    }
    Sqlite copy(result, SQLITE_OPEN_READONLY);
    const QStringList integrity = copy.rows(QStringLiteral("pragma integrity_check"));
    if (integrity != QStringList{QStringLiteral("ok")}) {
        qWarning("integrity check of %s: %s", qUtf8Printable(result),
                 qUtf8Printable(integrity.mid(0, 5).join(QStringLiteral("; "))));
        throw Error(QStringLiteral("压缩后的数据库未通过完整性检查"));
    }
    const QStringList found = tableCounts(copy);
    if (found != expected)
        throw Error(QStringLiteral("压缩后的数据库与原数据库的表或记录数不同"));
}

void putInPlace(const QString &result, const QString &database)
{
    // The old file is held open while the result takes its place, so that
    // its blocks are given back to the file system when it is closed, after
    // the compaction, and not inside the rename the operator waits for: on
    // a database of gigabytes that release takes as long as a sync.
    const int old = ::open(native(database).constData(), O_RDONLY | O_CLOEXEC);
    try {
        platform::files::replaceFile(result, database);
    } catch (...) {
        if (old >= 0)
            ::close(old);
        throw;
    }
    if (old >= 0)
        std::thread([old] { ::close(old); }).detach();
}

} // namespace compaction

namespace {
struct Files {
    QString data;
    QString plain;
    QString lock;
};

Files filesOf(const QString &programFolder)
{
    const QString data = QDir(programFolder).absoluteFilePath(QStringLiteral("data"));
    return {data, data + QStringLiteral("/dorvxt.dll"), data + QStringLiteral("/dorvxt.lock")};
}
} // namespace

CompactOutcome compactDatabase(const QString &programFolder, QString *error)
{
    const Files f = filesOf(programFolder);
    platform::DatabaseLock lock(f.lock);
    if (!lock.tryLock()) {
        if (error)
            *error = lock.errorString();
        return CompactOutcome::Locked;
    }

    QString temporary;
    try {
        // A database resting compressed comes back first, as at the start of
        // the main program (which also removes what a killed run left).
        QString inflateError;
        if (platform::files::inflateDatabaseAtStart(programFolder, &inflateError)
            == platform::files::StartInflation::Failed)
            throw compaction::Error(inflateError);
        compaction::removeLeftovers(f.plain);
        if (!QFileInfo(f.plain).isFile())
            throw compaction::Error(QStringLiteral("找不到数据库文件 ") + f.plain);

        temporary = platform::files::createTemporaryBeside(f.plain);
        compaction::vacuumInto(f.plain, temporary);
        compaction::checkResult(f.plain, temporary);
        compaction::putInPlace(temporary, f.plain);
        return CompactOutcome::Compacted;
    } catch (const compaction::Error &e) {
        if (error)
            *error = e.message();
    } catch (const platform::FileError &e) {
        if (error)
            *error = e.message();
    } catch (const std::exception &) {
        if (error)
            *error = platform::currentExceptionText();
    }
    if (!temporary.isEmpty())
        compaction::removeWithJournal(temporary);
    return CompactOutcome::Failed;
}

void restDatabase(const QString &programFolder)
{
    const Files f = filesOf(programFolder);
    {
        platform::DatabaseLock lock(f.lock);
        if (!lock.tryLock())
            return;
        compaction::removeLeftovers(f.plain);
    }
    // The compressor takes the lock again for itself.
    compressDatabase(programFolder);
}

} // namespace dbtools
