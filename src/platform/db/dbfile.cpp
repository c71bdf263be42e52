/*
 * Checks, reads and swaps the main SQLite database file on disk. checkDatabaseFile and
 * ReadTransaction each open their own read-only connection through ReadOnly, which sets a busy
 * timeout and the vector-register progress handler and closes the handle when it goes out of scope
 * unless the handle has been taken from it. SQLite refusals become user texts through sqliteText,
 * and file-system refusals become FileError through failWithSystemError. A restore waits under
 * stagedRestore's name, and applyStagedRestore later puts it in place, touching its time so that
 * an older compressed copy is set aside at start-up instead of being inflated.
 */
#include "platform/db/dbfile.h"

#include "platform/db/db.h"
#include "platform/db/vectorstate.h"
#include "platform/files/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::dbfile {

namespace {

// Only failWithSystemError logs through this category; messages at info level and above are shown
// by default.
Q_LOGGING_CATEGORY(lcDbFile, "korvanta.dbfile", QtInfoMsg)

// The refusal in the system's words; SQLite's own text goes to the log.
QString sqliteText(sqlite3 *db, int rc)
{
    // With a handle, the connection's own message and extended code describe the failure; without
    // one, only the generic text for rc is available.
    const char *msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // resultText gets the extended code, SQLite's message and the system errno, which is 0 when
    // there is no connection.
    return platform::db::resultText(db ? sqlite3_extended_errcode(db) : rc,
                                    QString::fromUtf8(msg ? msg : sqlite3_errstr(rc)),
                                    db ? sqlite3_system_errno(db) : 0);
}

// A read-only connection that is closed on every way out.
struct ReadOnly {
    sqlite3 *db = nullptr;
    int rc = SQLITE_OK;
    explicit ReadOnly(const QString &path)
    {
        // sqlite3_open_v2 normally leaves a handle in db even when it fails, which sqliteText then
        // reads and the destructor closes.
        rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK) {
            // Statements on this connection retry for up to 10 000 ms while another connection
            // holds a conflicting lock, then fail with SQLITE_BUSY.
            sqlite3_busy_timeout(db, 10000);
            // Installed only on a connection that opened; it takes over the connection's progress
            // handler.
            platform::db::keepVectorUnitClear(db);
        }
    }
    // sqlite3_close_v2 does nothing on a null handle, so a connection handed over by setting db to
    // null is not closed here.
    ~ReadOnly() { sqlite3_close_v2(db); }
};

QString nativeName(const QString &path) { return QDir::toNativeSeparators(path); }

// A file operation the system refused: the text names the file and the cause
// in the system's words; the system's own text goes to the log.
[[noreturn]] void failWithSystemError(const QString &what, const QByteArray &operation, const QString &path, int err)
{
    qCWarning(lcDbFile, "%s: %s", operation.constData(), std::strerror(err));
    // The user text is `what` filled with the native path, a full-width colon and
    // systemErrorText(err); err travels with the exception.
    throw FileError(what.arg(nativeName(path)) + QStringLiteral("：") + platform::files::systemErrorText(err), err);
}

} // namespace

const QStringList &mainTables()
{
    // A function-local static that is built once on the first call; checkDatabaseFile compares the
    // 27 names case-insensitively, so a mixed-case name such as card_XGJR matches in any ASCII
    // case.
    static const QStringList tables = {
        "card", "card_xf", "card_XGJR", "card_js", "card_ssjs", "cwg", "房台号表", "hplbb", "货品信息表",
        "积分出库信息表", "积分出库信息详表", "cssd", "cssd_jsxf", "yhzl", "yhqxb", "jbzl", "krlx", "xfsm",
        "系统信息表", "kjcz", "kjcz_date", "kjczmxb", "yyb", "日期表", "card_xfhz", "ckjr", "sjbf"};
    return tables;
}

QString checkDatabaseFile(const QString &path, const QStringList &requiredTables)
{
    // Checked first so that a missing path gets its own text instead of SQLite's refusal to open
    // it.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("文件不存在");
    ReadOnly conn(path);
    if (conn.rc != SQLITE_OK)
        return sqliteText(conn.db, conn.rc);

    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(conn.db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        return sqliteText(conn.db, rc);
    QStringList problems;
    // integrity_check yields one row per problem found, or a single row reading ok.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        problems.append(QString::fromUtf8(text ? text : ""));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return sqliteText(conn.db, rc);
    // Passing means exactly the one-row list {"ok"}; an empty result fails too.
    if (problems != QStringList{QStringLiteral("ok")}) {
        // Only the first five problems are logged, joined with semicolons.
        qWarning("integrity check of %s: %s", qUtf8Printable(path),
                 qUtf8Printable(problems.mid(0, 5).join(QStringLiteral("; "))));
        return QStringLiteral("数据库文件已损坏（完整性检查未通过）");
    }

    QStringList present;
    // Only real tables count; the views, indexes and triggers listed in sqlite_master are left
    // out.
    rc = sqlite3_prepare_v2(conn.db, "select name from sqlite_master where type = 'table'", -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        return sqliteText(conn.db, rc);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        present.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toLower());
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return sqliteText(conn.db, rc);
    QStringList missing;
    // Missing names are reported as spelled in requiredTables and in that order; with an empty
    // list, only the integrity check applies.
    for (const QString &table : requiredTables) {
        if (!present.contains(table.toLower()))
            missing.append(table);
    }
    if (!missing.isEmpty())
        return QStringLiteral("缺少数据表：") + missing.join(QStringLiteral("、"));
    // An empty text means the file passed every check.
    return {};
}

ReadTransaction::ReadTransaction(const QString &path)
{
    ReadOnly conn(path);
    // Every failure throws FileError with the native path and the SQLite text; conn still owns the
    // handle then, so it is closed during unwinding.
    auto failWith = [&](const QString &text) {
        throw FileError(QStringLiteral("无法读取数据库“%1”：%2").arg(nativeName(path), text));
    };
    if (conn.rc != SQLITE_OK)
        failWith(sqliteText(conn.db, conn.rc));
    // The shared lock is taken by the first read and held until the end.
    char *msg = nullptr;
    // BEGIN alone is deferred and locks nothing; the SELECT reads sqlite_master and so takes the
    // shared lock, waiting up to the busy timeout for a committing writer.
    const int rc = sqlite3_exec(conn.db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        const QString text = platform::db::resultText(sqlite3_extended_errcode(conn.db),
                                                      QString::fromUtf8(msg ? msg : sqlite3_errstr(rc)),
                                                      sqlite3_system_errno(conn.db));
        // msg was allocated by sqlite3_exec; it is freed before throwing, after its text has been
        // copied out.
        sqlite3_free(msg);
        failWith(text);
    }
    // Ownership moves to this object; nulling conn.db keeps ReadOnly's destructor from closing the
    // handle.
    m_db = conn.db;
    conn.db = nullptr;
}

ReadTransaction::~ReadTransaction()
{
    if (m_db) {
        // ROLLBACK ends the read transaction and drops the shared lock before the connection
        // closes.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
}

void renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the kernel refuse with EEXIST when `to` exists, all in one step.
    int rc = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
    // EINVAL and ENOSYS mean the flag or the call is not supported; any other errno, EEXIST
    // included, is reported as it is.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: a new link fails when `to` exists.
        rc = ::link(a.constData(), b.constData());
        // The old name is removed only after the link exists, so the file always has at least one
        // name.
        if (rc == 0)
            ::unlink(a.constData());
    }
    if (rc != 0) {
        // errno is copied at once, before building the operation text can change it.
        const int err = errno;
        failWithSystemError(QStringLiteral("无法重命名文件“%1”"), "renaming " + a + " to " + b, to, err);
    }
    // Makes the new directory entry durable; a failed sync throws FileError too.
    platform::files::syncFolder(QFileInfo(to).absolutePath());
}

QString stagedRestore(const QString &programFolder)
{
    // Resolved against the program folder into an absolute path; nothing is checked on disk.
    return QDir(programFolder).absoluteFilePath(QStringLiteral("data/dorvxt.dll.restore"));
}

QString restoreBeingChecked(const QString &programFolder)
{
    return stagedRestore(programFolder) + QStringLiteral(".check");
}

bool applyStagedRestore(const QString &programFolder, QString *error)
{
    const QString staged = stagedRestore(programFolder);
    const QString database = QDir(programFolder).absoluteFilePath(QStringLiteral("data/dorvxt.dll"));
    const QString journal = database + QStringLiteral("-journal");
    try {
        // What a staging that did not finish left behind.
        const QString checked = restoreBeingChecked(programFolder);
        // Temporaries named after the check copy, and the check copy itself, are removed on every
        // call, even when nothing is staged.
        platform::files::removeLeftoverTemporaries(checked);
        QFile::remove(checked);
        // Nothing staged means there is nothing to apply, which counts as success.
        if (!QFileInfo::exists(staged))
            return true;
        // A journal would be rolled back into the restored file: it goes
        // first, and durably, before the file it belongs to is replaced.
        if (::unlink(QFile::encodeName(journal).constData()) != 0 && errno != ENOENT) {
            const int err = errno;
            failWithSystemError(QStringLiteral("无法删除文件“%1”"), "removing " + QFile::encodeName(journal), journal,
                                err);
        }
        // The journal's removal is made durable before the rename, so a crash never leaves the
        // restored file next to the old journal.
        platform::files::syncFolder(QFileInfo(database).absolutePath());
        // Both names are in the same data folder, so rename replaces the database atomically
        // instead of moving it across devices.
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(database).constData()) != 0) {
            const int err = errno;
            failWithSystemError(QStringLiteral("无法替换文件“%1”"),
                                "renaming " + QFile::encodeName(staged) + " to " + QFile::encodeName(database),
                                database, err);
        }
        // Newer than any compressed file from before, which start-up then
        // sets aside instead of inflating over the restored database.
        ::utimensat(AT_FDCWD, QFile::encodeName(database).constData(), nullptr, 0);
        // Syncs the folder so that the rename survives a crash.
        platform::files::syncFolder(QFileInfo(database).absolutePath());
        return true;
    } catch (const FileError &e) {
        // Only FileError becomes false; the text is stored only when error is non-null.
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace platform::dbfile
