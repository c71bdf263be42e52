/*
 * A database layer over Qt's SQLite driver. Connection owns a named QSqlDatabase opened read-write
 * on an existing file, plus a column cache and the transaction depth. Query, RowBuffer,
 * RowInserter and the free helpers run statements through run(), which binds values via bindable
 * and sends writes through Connection::beforeWrite; readRows reads results. Transaction nests
 * BEGIN IMMEDIATE and savepoints, and it records the event-loop level and dispatch count so that
 * later writes and begins can be refused once events have run. LazyTableModel shows a select in
 * cached pages. Failures become DbError carrying advice chosen by the SQLite result code.
 */
#include "platform/db/db.h"
#include "platform/db/vectorstate.h"
#include "platform/values/datetext.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QBrush>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>

namespace platform::db {

namespace {

// What the operator can do about a result code of the database, by its
// primary code (the low byte of an extended one); empty for the codes that
// only a fault of the program can bring.
QString adviceFor(int code)
{
    // The low byte is the primary code: an extended code of 266 (10 + 256) gets the advice for 10.
    switch (code & 0xff) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("数据库正被其他程序使用（例如另一个程序正在读取数据），本次操作没有保存，请稍后再试一次！");
    case 13: // SQLITE_FULL
        return QStringLiteral("磁盘空间已满，本次操作没有保存，请清理磁盘空间后再试！");
    case 8: // SQLITE_READONLY
        return QStringLiteral("数据库文件不可写入，本次操作没有保存，请检查数据库文件及其文件夹的写入权限！");
    case 14: // SQLITE_CANTOPEN: at a write, the journal beside the file
        return QStringLiteral("数据库文件或其日志文件无法打开，本次操作没有保存，请检查数据库文件夹的写入权限！");
    case 10: // SQLITE_IOERR
        return QStringLiteral("读写数据库文件时出错，本次操作没有保存，请检查磁盘后再试！");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("数据库文件已损坏，请用备份数据恢复数据库！");
    case 19: // SQLITE_CONSTRAINT
        return QStringLiteral("输入的数据不符合数据库的要求（长度超出、重复或缺少），本次操作没有保存，请检查后再试！");
    default:
        return {};
    }
}

} // namespace

// Logs the code, the system error and the database text, then gives the operator's advice. Codes
// without advice, such as 1, give the generic message with the code number.
QString resultText(int code, const QString &databaseText, int systemError)
{
    qWarning("database error %d (system error %d): %s", code, systemError, qUtf8Printable(databaseText));
    // SQLite reports a write refused for want of room as a full disk only
    // for ENOSPC; a quota or a file-size limit comes as an I/O error.
    if ((code & 0xff) == 10 && (systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG))
        code = 13; // SQLITE_FULL
    const QString advice = adviceFor(code);
    if (!advice.isEmpty())
        return advice;
    return QStringLiteral("数据库操作失败（错误代码 %1）！").arg(code);
}

namespace {

// A refusal of the database whose code Qt's driver reports as text.
QString errorText(const QString &detail, const QString &nativeCode)
{
    // The driver hands the native code over as text. A code that is not a number, such as an empty
    // one, is logged and gets the generic message without a number.
    bool known = false;
    const int code = nativeCode.toInt(&known);
    if (known)
        return resultText(code, detail);
    qWarning("database error %s: %s", qUtf8Printable(nativeCode), qUtf8Printable(detail));
    return QStringLiteral("数据库操作失败！");
}

QString errorText(const QSqlError &error)
{
    // The most specific text available: the database's own, then the driver's, then the combined
    // one.
    QString detail = error.databaseText();
    if (detail.isEmpty())
        detail = error.driverText();
    if (detail.isEmpty())
        detail = error.text();
    return errorText(detail, error.nativeErrorCode());
}

QString placeholder(const QString &name)
{
    // "x" and ":x" name the same placeholder, so a later bind to either replaces the earlier one
    // in the map.
    return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

QVariant bindable(const QVariant &value)
{
    // Invalid or null values pass unchanged, so they bind as NULL.
    if (!value.isValid() || value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        // Dates and times are stored as text through datetext; booleans are stored as 0 and 1.
        return datetext::toDatabase(value.toDateTime());
    case QMetaType::QDate:
        return datetext::toDatabase(value.toDate());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        // A null QString is an empty text, not NULL.
        if (value.toString().isNull())
            return QString(QLatin1String(""));
        return value;
    default:
        return value;
    }
}

// Prepares, binds and runs one statement; a write first passes the
// connection's fault hook.
QSqlQuery run(Connection &conn, const QString &sql, const QVariantMap &named,
              const QVariantList &positional, bool write)
{
    // Forward-only, since readRows reads each row once, in order.
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(errorText(q.lastError()));
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        q.bindValue(placeholder(it.key()), bindable(it.value()));
    for (const QVariant &v : positional)
        q.addBindValue(bindable(v));
    // beforeWrite runs after binding and before exec, so a refused write executes nothing.
    if (write)
        conn.beforeWrite();
    if (!q.exec())
        throw DbError(errorText(q.lastError()));
    return q;
}

void runPlain(Connection &conn, const QString &sql)
{
    run(conn, sql, {}, {}, false);
}

QStringList recordNames(const QSqlQuery &q)
{
    const QSqlRecord rec = q.record();
    QStringList names;
    names.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

// The SQLite statement under a query of the SQLite driver that hands out
// values as the driver does by default (a REAL as a double); null for any
// other query.
sqlite3_stmt *sqliteStatement(const QSqlQuery &q)
{
    // Only under the default low-precision-double policy do the driver's values match what
    // columnValue builds. Any other policy keeps the driver's own reading.
    if (!q.result() || q.numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
        return nullptr;
    const QVariant handle = q.result()->handle();
    // The handle's type name is checked before its storage is read as a statement pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

// The SQLite handle under a database of the SQLite driver; null for any
// other database.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A column of the statement's current row, the value the SQLite driver gives
// for it: NULL as a null text, INTEGER as a 64-bit integer, REAL as a
// double, BLOB as bytes, TEXT as text.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        // A null QString variant: isNull() is true and the type is QString, as the driver gives
        // for NULL.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const char *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(statement, column)));
    }
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        if (size == 0)
            return QVariant(QString(QStringLiteral(""))); // empty, not null
        return QVariant(QString::fromUtf8(text, size));
    }
    }
}

// A limit of -1 reads every row; otherwise reading stops once the limit is reached.
QList<QVector<QVariant>> readRows(QSqlQuery &q, int columns, int limit = -1)
{
    QList<QVector<QVariant>> rows;
    const auto full = [&] { return limit >= 0 && rows.size() >= limit; };
    const auto readFromQuery = [&] {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        rows << row;
    };
    // The SQLite driver reads the first row when the statement runs and
    // keeps it: that row comes from the driver. The driver asks SQLite for
    // every later text in UTF-16, which SQLite converts character by
    // character into a buffer of its own before the driver copies it again;
    // those rows are read here straight from the statement, as UTF-8. The
    // query is not used after this (its driver does not know where the
    // statement stands).
    sqlite3_stmt *statement = sqliteStatement(q);
    // A limit of 0 never steps the query at all.
    if (!full() && q.next()) {
        readFromQuery();
        if (statement) {
            while (!full()) {
                // Steps the driver's statement directly after its first row; the driver already
                // holds row one, so this yields rows two onwards.
                const int result = sqlite3_step(statement);
                if (result == SQLITE_DONE)
                    break;
                if (result != SQLITE_ROW) {
                    // As the driver reports a row it cannot read: the
                    // database's code and message.
                    const QString detail = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
                    // Reset before throwing, so the statement does not stay in its failed step.
                    sqlite3_reset(statement);
                    throw DbError(errorText(detail, QString::number(result)));
                }
                QVector<QVariant> row(columns);
                // Columns beyond those the statement has stay invalid in the row.
                const int available = std::min(columns, sqlite3_column_count(statement));
                for (int i = 0; i < available; ++i)
                    row[i] = columnValue(statement, i);
                rows << row;
            }
            // Returns without checking q.lastError(), since the query knows nothing of these
            // steps.
            return rows;
        }
        while (!full() && q.next())
            readFromQuery();
    }
    // On the driver path a failed next() looks like the end, so lastError tells a failure from the
    // last row.
    if (q.lastError().type() != QSqlError::NoError)
        throw DbError(errorText(q.lastError()));
    return rows;
}

// The first of several names equal after case folding wins: for "a" and "A", the lookup of either
// gives 0.
QHash<QString, int> indexOf(const QStringList &names)
{
    QHash<QString, int> index;
    for (int i = 0; i < names.size(); ++i) {
        const QString key = names[i].toCaseFolded();
        if (!index.contains(key))
            index.insert(key, i);
    }
    return index;
}

bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// How often this thread's event dispatcher has started to process events
// (it signals each processEvents call, from a running loop or a direct one),
// by the event-loop level it ran at: a modal dialog's own loop runs one level
// deeper than the code that opened it.
thread_local QHash<int, quint64> t_dispatches;
// The dispatcher hooked for this thread. Being a QPointer, it reads null once that dispatcher is
// destroyed, so a new one gets hooked.
thread_local QPointer<QAbstractEventDispatcher> t_watched;

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Hooks the current dispatcher on first use, counting both awake and aboutToBlock per loop level.
// Callers compare the count at a level before and after, to tell whether events were processed
// there.
quint64 eventDispatches(int level)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && dispatcher != t_watched) {
        t_watched = dispatcher;
        // The level is read when the signal fires, so a modal dialog's inner loop counts under its
        // own deeper level.
        const auto count = [] { ++t_dispatches[loopLevel()]; };
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, count, Qt::DirectConnection);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, count,
                         Qt::DirectConnection);
    }
    return t_dispatches.value(level);
}

} // namespace

// --- Connection -------------------------------------------------------------

TransactionSpanError::TransactionSpanError()
    : DbError(QStringLiteral("另一项数据库操作尚未完成，本次操作没有保存，请稍后再试一次！"))
{
}

Connection::Connection(const QString &fileName) : m_file(fileName)
{
    // Each Connection gets a distinct QSqlDatabase name (platform.db.1, platform.db.2, …), so
    // addDatabase never replaces another connection.
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("platform.db.%1").arg(++counter);
}

Connection::~Connection()
{
    close();
}

void Connection::setFileName(const QString &fileName)
{
    // The same file is a no-op. A different one closes the old connection first, dropping its
    // cache and rolling back any open transaction.
    if (fileName == m_file)
        return;
    close();
    m_file = fileName;
}

void Connection::open()
{
    if (isOpen())
        return;
    // An empty name, a missing path and a directory are refused before opening; mode=rw would not
    // create a file either.
    if (m_file.isEmpty())
        throw DbError(QStringLiteral("没有指定数据库文件！"));
    const QFileInfo info(m_file);
    if (!info.exists() || !info.isFile())
        throw DbError(QStringLiteral("找不到数据库文件【%1】！").arg(m_file));

    // mode=rw: an existing file only, never a new one.
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    // Set on the URL, and QSQLITE_OPEN_URI below makes the driver read it.
    url.setQuery(QStringLiteral("mode=rw"));
    QString failure;
    {
        // The QSqlDatabase copy lives only in this block, so none is left when removeDatabase runs
        // after a failure.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        // The busy timeout is in milliseconds; a locked database is retried that long before
        // SQLITE_BUSY.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeout));
        if (!db.open()) {
            failure = errorText(db.lastError());
        } else {
            // A file that is not a database opens; the first read tells.
            for (const char *sql : {"select count(*) from sqlite_master", "PRAGMA journal_mode=DELETE",
                                    "PRAGMA synchronous=FULL"}) {
                // Run in order, stopping at the first failure: the count proves the file is a
                // database, then journal mode DELETE and synchronous FULL are set.
                QSqlQuery q(db);
                if (!q.exec(QLatin1String(sql))) {
                    failure = errorText(q.lastError());
                    break;
                }
            }
        }
        if (!failure.isEmpty()) {
            db.close();
        } else {
            // Applied only to a connection that opened without failure.
            if (sqlite3 *handle = sqliteHandle(db))
                keepVectorUnitClear(handle);
        }
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(failure);
    }
    // A fresh connection has no transaction open.
    m_depth = 0;
}

void Connection::close()
{
    // The cache, including the column widths stored in it, is dropped even when no connection
    // exists.
    m_columns.clear();
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // An open transaction is rolled back explicitly before the close.
        if (m_depth > 0 && db.isOpen()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    m_depth = 0;
    QSqlDatabase::removeDatabase(m_name);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

// database() opens the connection first. The result is true only when SQLite reports the main
// database as read-only.
bool Connection::isReadOnly()
{
    sqlite3 *db = sqliteHandle(database());
    return db && sqlite3_db_readonly(db, "main") == 1;
}

QSqlDatabase Connection::database()
{
    // Opens lazily; an open failure throws DbError here.
    open();
    return QSqlDatabase::database(m_name, false);
}

// True only inside a transaction, when the event loop now runs deeper than at its begin, or when
// the dispatcher ran at that begin level since.
bool Connection::eventLoopRanInTransaction() const
{
    return m_depth > 0
        && (loopLevel() > m_loopLevelAtBegin || eventDispatches(m_loopLevelAtBegin) != m_dispatchAtBegin);
}

void Connection::beforeWrite()
{
    if (eventLoopRanInTransaction())
        throw TransactionSpanError();
    // m_failIn below 0 means off. Otherwise it counts writes still let through: 2 passes two
    // writes, fails the third, and then turns itself off.
    if (m_failIn < 0)
        return;
    if (m_failIn == 0) {
        m_failIn = -1;
        throw DbError(QStringLiteral("simulated write failure"));
    }
    --m_failIn;
}

// --- values -----------------------------------------------------------------

QString textOf(const QVariant &value)
{
    // NULL becomes an empty text; doubles and floats go through plainNumberText.
    if (isNullValue(value))
        return QString(QLatin1String(""));
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return plainNumberText(value.toDouble());
    return value.toString();
}

double doubleOf(const QVariant &value)
{
    if (isNullValue(value))
        return 0.0;
    // Blank text reads as 0; other text goes through parseNumber.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        return text.trimmed().isEmpty() ? 0.0 : parseNumber(text);
    }
    return value.toDouble();
}

qint64 intOf(const QVariant &value)
{
    if (isNullValue(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Rounded half away from zero: 2.5 gives 3, and -2.5 gives -3.
        return std::llround(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        // Surrounding spaces are trimmed first (" 12 " gives 12); text that is not an integer
        // throws ConversionError.
        if (!ok)
            throw ConversionError(
                QStringLiteral("'%1' is not a valid integer value").arg(value.toString()).toStdString());
        return n;
    }
    default:
        return value.toLongLong();
    }
}

Money moneyOf(const QVariant &value)
{
    return Money::fromDatabase(value);
}

QDateTime dateTimeOf(const QVariant &value)
{
    return datetext::fromDatabase(value);
}

// --- Query ------------------------------------------------------------------

Query::Query(Connection &connection) : m_conn(&connection) {}

void Query::close()
{
    // Drops the result but keeps the SQL and the binds, so open() can run the same statement
    // again.
    m_open = false;
    m_rows.clear();
    m_names.clear();
    m_index.clear();
    m_pos = 0;
}

void Query::setSql(const QString &sql)
{
    // New SQL clears every bind.
    close();
    m_sql = sql;
    m_named.clear();
    m_positional.clear();
}

void Query::bind(const QString &name, const QVariant &value)
{
    // Stored under the ":"-prefixed name, so bind("x") and bind(":x") replace each other.
    m_named.insert(placeholder(name), value);
}

void Query::addBind(const QVariant &value)
{
    m_positional << value;
}

void Query::open()
{
    close();
    // Every row is read at once into m_rows; the current row starts at the first.
    QSqlQuery q = run(*m_conn, m_sql, m_named, m_positional, false);
    QStringList names = recordNames(q);
    m_rows = readRows(q, int(names.size()));
    m_names = names;
    m_index = indexOf(m_names);
    m_pos = 0;
    m_open = true;
}

qint64 Query::execSql()
{
    close();
    QSqlQuery q = run(*m_conn, m_sql, m_named, m_positional, true);
    // Any open result is dropped first. Returns the affected-row count and keeps the last insert
    // id.
    m_lastInsertId = q.lastInsertId();
    return q.numRowsAffected();
}

bool Query::hasField(const QString &name) const
{
    // Matched case-folded, as indexOf stored them.
    return m_index.contains(name.toCaseFolded());
}

QVariant Query::value(const QString &name) const
{
    if (!m_open)
        throw DbError(QStringLiteral("the query is not open"));
    const auto it = m_index.constFind(name.toCaseFolded());
    if (it == m_index.cend())
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    // An empty result throws here, even for a known field.
    if (m_pos < 0 || m_pos >= m_rows.size())
        throw DbError(QStringLiteral("no current row"));
    return m_rows[m_pos][*it];
}

QVariantMap Query::currentRow() const
{
    QVariantMap row;
    if (m_open && m_pos >= 0 && m_pos < m_rows.size())
        for (int i = 0; i < m_names.size(); ++i)
            row.insert(m_names[i], m_rows[m_pos][i]);
    return row;
}

QVariant Query::valueAt(int row, int column) const
{
    // Unlike value(), this returns an invalid value instead of throwing when out of range.
    if (!m_open || row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}

// --- tables -----------------------------------------------------------------

QString quoteName(const QString &name)
{
    // Inner quotes are doubled: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

const QStringList *Connection::cachedColumns(const QString &table) const
{
    // Keys are lower case, so "Items" and "items" share an entry.
    const auto it = m_columns.constFind(table.toLower());
    return it == m_columns.cend() ? nullptr : &it.value();
}

void Connection::cacheColumns(const QString &table, const QStringList &columns)
{
    m_columns.insert(table.toLower(), columns);
}

QStringList tableColumns(Connection &connection, const QString &table)
{
    if (const QStringList *known = connection.cachedColumns(table))
        return *known;
    QSqlQuery q = run(connection, QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(table)), {}, {}, false);
    QStringList columns;
    while (q.next())
        columns << q.value(1).toString();
    if (columns.isEmpty())
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    connection.cacheColumns(table, columns);
    return columns;
}

namespace {

// Returns the schema's own spelling of a name matched without regard to case; an unknown name
// throws.
QString realColumn(const QStringList &columns, const QString &table, const QString &name)
{
    for (const QString &c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(QStringLiteral("no such column: %1.%2").arg(table, name));
}

} // namespace

qint64 insertRow(Connection &connection, const QString &table, const QVariantMap &values)
{
    const QStringList columns = tableColumns(connection, table);
    QStringList names, marks;
    QVariantList binds;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << quoteName(realColumn(columns, table, it.key()));
        marks << QStringLiteral("?");
        binds << it.value();
    }
    // An empty map inserts one row of defaults.
    const QString sql = names.isEmpty()
        ? QStringLiteral("insert into %1 default values").arg(quoteName(table))
        : QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(quoteName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    QSqlQuery q = run(connection, sql, {}, binds, true);
    return q.lastInsertId().toLongLong();
}

// The statement of a RowInserter, prepared once on the connection's own
// SQLite handle and bound value by value: the rows of a batch go through no
// query object of the driver. The bound texts are held here, one for each
// parameter, until the next row replaces them, so SQLite reads them in place.
struct RowInserter::Prepared {
    // The connection's handle and the statement compiled on it.
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    QList<QByteArray> held;
    // sqlite3_finalize accepts a null statement, so a Prepared whose prepare failed is destroyed
    // without harm.
    ~Prepared() { sqlite3_finalize(statement); }
};

namespace {

// A refusal of the database at a statement of its own, as errorText words
// the driver's.
[[noreturn]] void throwStatementError(sqlite3 *db, int code)
{
    // Worded as resultText words the driver's refusals, from the same code and message.
    throw DbError(resultText(code, QString::fromUtf8(sqlite3_errmsg(db))));
}

// A text bound from `held`, which keeps it until the statement has run.
int bindText(sqlite3_stmt *statement, int at, const QString &text, QByteArray &held)
{
    // An empty text binds a static "" and leaves held untouched.
    if (text.isEmpty())
        return sqlite3_bind_text(statement, at, "", 0, SQLITE_STATIC);
    held = text.toUtf8();
    // With SQLITE_STATIC, SQLite reads held in place, so held must keep the bytes until the step.
    // The next row's bind is what replaces them.
    return sqlite3_bind_text(statement, at, held.constData(), int(held.size()), SQLITE_STATIC);
}

// Binds one value as the SQLite driver binds it (after bindable): NULL,
// bytes as a blob, whole numbers, doubles, anything else as its text.
int bindValue(sqlite3_stmt *statement, int at, const QVariant &value, QByteArray &held)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, at);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        held = value.toByteArray();
        // A null byte array binds NULL; an empty non-null one binds an empty blob.
        if (held.isNull())
            return sqlite3_bind_null(statement, at);
        return sqlite3_bind_blob(statement, at, held.constData(), int(held.size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        // Booleans bind as the integers 0 and 1.
        return sqlite3_bind_int(statement, at, value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, at, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, at, value.toDouble());
    case QMetaType::QString:
        return bindText(statement, at, *static_cast<const QString *>(value.constData()), held);
    default: {
        const QString text = value.toString();
        // A type whose text form is null binds NULL.
        if (text.isNull())
            return sqlite3_bind_null(statement, at);
        return bindText(statement, at, text, held);
    }
    }
}

// A value of a row as insertRow binds it (bindable, then bindValue), the
// texts and numbers of a row bound straight from the row.
int bindRowValue(sqlite3_stmt *statement, int at, const QVariant &value, QByteArray &held)
{
    if (value.isValid() && !value.isNull()) {
        switch (value.typeId()) {
        case QMetaType::QString: // a null QString too is an empty text, not NULL
            return bindText(statement, at, *static_cast<const QString *>(value.constData()), held);
        case QMetaType::Double:
            // Reads the double straight from the variant's storage.
            return sqlite3_bind_double(statement, at, *static_cast<const double *>(value.constData()));
        default:
            break;
        }
    }
    // Anything else passes through bindable first, so dates become text and booleans become 0 or
    // 1, as insertRow stores them.
    return bindValue(statement, at, bindable(value), held);
}

} // namespace

// QVariantMap iterates in key order, and keys() is sorted the same way, so comparing in step tells
// whether a row names exactly the prepared columns. {a,b} against [a,b] matches; {a,c} does not.
bool namesKeys(const QVariantMap &row, const QStringList &keys)
{
    if (row.size() != keys.size())
        return false;
    auto key = keys.cbegin();
    for (auto it = row.cbegin(); it != row.cend(); ++it, ++key)
        if (it.key() != *key)
            return false;
    return true;
}

// The columns are read (or taken from the cache) here, so a missing table throws at construction.
RowInserter::RowInserter(Connection &connection, const QString &table)
    : m_connection(connection)
    , m_table(table)
    , m_columns(tableColumns(connection, table))
{
}

RowInserter::~RowInserter() = default;

qint64 RowInserter::insert(const QVariantMap &values)
{
    // Re-prepares only for the first row or a different key set; rows with the same keys reuse the
    // statement.
    if (!m_prepared || !namesKeys(values, m_keys)) {
        const QStringList keys = values.keys();
        QStringList names, marks;
        for (const QString &key : keys) {
            names << quoteName(realColumn(m_columns, m_table, key));
            marks << QStringLiteral("?");
        }
        const QString sql = names.isEmpty()
            ? QStringLiteral("insert into %1 default values").arg(quoteName(m_table))
            : QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(quoteName(m_table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        auto prepared = std::make_unique<Prepared>();
        // database() opens the connection if needed; a handle from any other driver is refused.
        prepared->db = sqliteHandle(m_connection.database());
        if (!prepared->db)
            throw DbError(QStringLiteral("数据库操作失败！"));
        const int rc = sqlite3_prepare_v3(prepared->db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT,
                                          &prepared->statement, nullptr);
        if (rc != SQLITE_OK)
            throwStatementError(prepared->db, rc);
        // One held buffer per parameter, indexed from 0 while parameters count from 1.
        prepared->held.resize(keys.size());
        m_prepared = std::move(prepared);
        m_keys = keys;
    }
    sqlite3_stmt *statement = m_prepared->statement;
    int at = 1;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++at) {
        // A failed bind clears every binding before throwing, so no held text stays referenced.
        const int rc = bindRowValue(statement, at, it.value(), m_prepared->held[at - 1]);
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(statement);
            throwStatementError(m_prepared->db, rc);
        }
    }
    try {
        // Refused writes throw after binding, so the bindings are cleared on the way out.
        m_connection.beforeWrite();
    } catch (...) {
        sqlite3_clear_bindings(statement);
        throw;
    }
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ERROR)
        rc = sqlite3_reset(statement); // the specific code of a generic error
    else
        sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // Any code other than SQLITE_DONE or SQLITE_OK after the reset throws with the handle's
    // message.
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        throwStatementError(m_prepared->db, rc);
    // The rowid of the latest insert on this handle.
    return sqlite3_last_insert_rowid(m_prepared->db);
}

QVariantList aggregate(Connection &connection, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q = run(connection, sql, binds, {}, false);
    const int n = q.record().count();
    // At most one row is read; no row gives an empty list.
    const auto rows = readRows(q, n, 1);
    if (rows.isEmpty())
        return {};
    return QVariantList(rows.first().cbegin(), rows.first().cend());
}

QVariantMap firstRow(Connection &connection, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q = run(connection, sql, binds, {}, false);
    const QSqlRecord record = q.record();
    const auto rows = readRows(q, record.count(), 1);
    QVariantMap row;
    // Keyed by field name, so of two same-named columns the later value is kept.
    if (!rows.isEmpty())
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), rows.first()[i]);
    return row;
}

QStringList columnTexts(Connection &connection, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery q = run(connection, sql, binds, {}, false);
    QStringList texts;
    // Only the first column of each row is kept, as text through textOf.
    for (const QVector<QVariant> &row : readRows(q, 1))
        texts << textOf(row.first());
    return texts;
}

// --- RowBuffer --------------------------------------------------------------

RowBuffer::RowBuffer(Connection &connection, const QString &table)
    : RowBuffer(connection, table, QString(), {})
{
}

RowBuffer::RowBuffer(Connection &connection, const QString &table, const QString &where,
                     const QVariantMap &binds)
    : m_conn(&connection), m_table(table)
{
    m_columns = tableColumns(connection, table);
    load(where, binds);
}

void RowBuffer::load(const QString &where, const QVariantMap &binds)
{
    QStringList quoted;
    for (const QString &c : m_columns)
        quoted << quoteName(c);
    // rowid comes first, so column i of the table sits at i + 1 in the result.
    QString sql = QStringLiteral("select rowid, %1 from %2").arg(quoted.join(QLatin1Char(',')), quoteName(m_table));
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    // Of several matching rows, the one with the lowest rowid is loaded.
    sql += QStringLiteral(" order by rowid limit 1");
    QSqlQuery q = run(*m_conn, sql, binds, {}, false);
    const auto rows = readRows(q, int(m_columns.size()) + 1, 1);
    // Values and change flags are reset. With no row, m_rowid is empty and post() inserts.
    m_values = QVector<QVariant>(m_columns.size());
    m_changed = QVector<bool>(m_columns.size(), false);
    if (rows.isEmpty()) {
        m_rowid.reset();
        return;
    }
    m_rowid = rows.first()[0].toLongLong();
    for (int i = 0; i < m_columns.size(); ++i)
        m_values[i] = rows.first()[i + 1];
}

int RowBuffer::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(QStringLiteral("no such column: %1.%2").arg(m_table, name));
}

QVariant RowBuffer::value(const QString &name) const
{
    return m_values[columnIndex(name)];
}

// Only columns marked here are written by post().
void RowBuffer::setValue(const QString &name, const QVariant &value)
{
    const int i = columnIndex(name);
    m_values[i] = value;
    m_changed[i] = true;
}

void RowBuffer::post()
{
    QStringList names;
    QVariantList binds;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_changed[i]) {
            names << quoteName(m_columns[i]);
            binds << m_values[i];
        }
    }
    const QString table = quoteName(m_table);
    // An existing row with no changes posts nothing.
    if (m_rowid) {
        if (names.isEmpty())
            return;
        QStringList sets;
        for (const QString &n : names)
            sets << n + QStringLiteral("=?");
        binds << *m_rowid;
        QSqlQuery q = run(*m_conn,
                          QStringLiteral("update %1 set %2 where rowid=?").arg(table, sets.join(QLatin1Char(','))),
                          {}, binds, true);
        // Exactly one row must change; a row deleted in the meantime throws.
        if (q.numRowsAffected() != 1)
            throw DbError(QStringLiteral("the row to update in %1 no longer exists").arg(m_table));
    } else {
        QString sql;
        if (names.isEmpty()) {
            sql = QStringLiteral("insert into %1 default values").arg(table);
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        QSqlQuery q = run(*m_conn, sql, {}, binds, true);
        // The new row's rowid, so the reload below reads it back.
        m_rowid = q.lastInsertId().toLongLong();
    }
    // Rereads the row, so defaults and stored forms show and every change flag is cleared.
    load(QStringLiteral("rowid = :rowid"), {{QStringLiteral(":rowid"), *m_rowid}});
}

// --- Transaction ------------------------------------------------------------

Transaction::Transaction(Connection &connection) : m_conn(&connection), m_level(connection.m_depth)
{
    // Refused: a begin from inside an event loop deeper than the open
    // transaction's (a timer firing while a modal dialog waits), and any
    // begin after events were processed at the transaction's own level (a
    // progress dialog's processEvents), whose handlers would join it.
    if (connection.eventLoopRanInTransaction())
        throw TransactionSpanError();
    // Only the outermost transaction records the level and dispatch count that
    // eventLoopRanInTransaction compares against.
    const int level = loopLevel();
    if (m_level == 0) {
        connection.m_loopLevelAtBegin = level;
        connection.m_dispatchAtBegin = eventDispatches(level);
    }
    // Depth 0 takes the write lock at once with BEGIN IMMEDIATE; depth 1 becomes SAVEPOINT tx1,
    // depth 2 SAVEPOINT tx2, and so on.
    runPlain(connection, m_level == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                                      : QStringLiteral("SAVEPOINT tx%1").arg(m_level));
    // The depth rises only after the statement succeeds.
    connection.m_depth = m_level + 1;
}

Transaction::~Transaction()
{
    // A transaction destroyed without commit() rolls back.
    rollback();
}

void Transaction::commit()
{
    if (m_done)
        return;
    // m_done is set only after success, so a failed COMMIT or RELEASE is still rolled back by the
    // destructor.
    runPlain(*m_conn, m_level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE tx%1").arg(m_level));
    m_done = true;
    m_conn->m_depth = m_level;
}

void Transaction::rollback()
{
    if (m_done)
        return;
    // Marked done and the depth restored first, so even a failing rollback leaves the connection's
    // depth right.
    m_done = true;
    m_conn->m_depth = m_level;
    if (!m_conn->isOpen())
        return; // closing the connection rolled it back already
    // SQLite may already have rolled back by itself (a full disk, for one);
    // the statement then fails and there is nothing more to undo.
    try {
        // The outer level ends with ROLLBACK. An inner one rolls back to its savepoint, which
        // stays open, and then RELEASE removes it.
        if (m_level == 0) {
            runPlain(*m_conn, QStringLiteral("ROLLBACK"));
        } else {
            runPlain(*m_conn, QStringLiteral("ROLLBACK TO tx%1").arg(m_level));
            runPlain(*m_conn, QStringLiteral("RELEASE tx%1").arg(m_level));
        }
    } catch (const DbError &) {
    }
}

// --- LIKE -------------------------------------------------------------------

QString likePattern(const QString &text, LikeMatch match)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        // Backslash, % and _ get a backslash before them, matching escape '\' in findRow: "5%_a"
        // becomes "5\%\_a".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    switch (match) {
    case LikeMatch::Contains:
        return QLatin1Char('%') + escaped + QLatin1Char('%');
    case LikeMatch::StartsWith:
        return escaped + QLatin1Char('%');
    case LikeMatch::EndsWith:
        return QLatin1Char('%') + escaped;
    case LikeMatch::Exact:
        break;
    }
    return escaped;
}

// --- LazyTableModel ---------------------------------------------------------

LazyTableModel::LazyTableModel(Connection &connection, QObject *parent)
    : QAbstractTableModel(parent), m_conn(&connection)
{
}

// A knownCount of zero or more stands in for the count query.
void LazyTableModel::setQuery(const QString &columns, const QString &source, const QVariantMap &binds,
                              const QString &tieBreak, qint64 knownCount)
{
    m_columns = columns;
    m_source = source;
    m_binds = binds;
    m_tieBreak = tieBreak;
    m_orderColumn.clear();
    m_order = Qt::AscendingOrder;
    // A new query drops any snapshot of listed rows.
    m_lastRowid.reset();
    reload(true, knownCount);
}

void LazyTableModel::restoreSelection(const Selection &selection)
{
    // An empty source clears the model instead of reloading.
    if (selection.source.isEmpty()) {
        clear();
        return;
    }
    m_columns = selection.columns;
    m_source = selection.source;
    m_binds = selection.binds;
    m_tieBreak = selection.tieBreak;
    m_orderColumn = selection.orderColumn;
    m_order = selection.order;
    m_lastRowid = selection.lastRowid;
    reload();
}

void LazyTableModel::refresh()
{
    // Drops the snapshot, so a refresh shows every current row, counted anew.
    m_lastRowid.reset();
    if (!m_source.isEmpty())
        reload();
}

namespace {
// The last row kept by an empty list: none is kept.
constexpr qint64 kNoRow = std::numeric_limits<qint64>::min();
} // namespace

// Rereads the listed rows without letting new ones in. With a rowid tie-break it fixes the rowid
// of the row at position m_count - 1 in rowid order and limits the list to rowids up to it. With
// listed rowids 4, 7, 9 (m_count 3), offset 2 gives 9, so a row inserted as 12 stays out.
void LazyTableModel::rereadRows()
{
    if (m_source.isEmpty())
        return;
    // Other tie-breaks simply reload in place, keeping the count.
    if (m_tieBreak.compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0) {
        reload(false);
        return;
    }
    if (!m_lastRowid) {
        // The list holds the first rows of its statement in the order of
        // the table's rows; rows written since come after them.
        qint64 last = kNoRow;
        // An empty list keeps kNoRow, which from() turns into "where 0", an empty set.
        if (m_count > 0) {
            QVariantMap binds = m_binds;
            binds.insert(QStringLiteral(":listed_rows_"), qint64(m_count) - 1);
            const QVariantList row = platform::db::aggregate(
                *m_conn, QStringLiteral("select rowid from %1 order by rowid limit 1 offset :listed_rows_").arg(m_source),
                binds);
            if (!row.isEmpty() && !row.first().isNull())
                last = row.first().toLongLong();
            else // fewer rows than listed (some deleted since): the rows there are
                last = std::numeric_limits<qint64>::max();
        }
        // Kept until setQuery, refresh or clear; later rereads reuse it.
        m_lastRowid = last;
    }
    reload();
}

QString LazyTableModel::from() const
{
    // Without a snapshot the source is used as it stands. With one it is wrapped in a subselect
    // limited to rowid <= last, or to nothing for kNoRow.
    if (!m_lastRowid)
        return m_source;
    // The table's own row number under its own name, so that the order and
    // the tie-break over it read as they do on the table.
    return QStringLiteral("(select rowid as rowid, * from %1) where %2")
        .arg(m_source, *m_lastRowid == kNoRow ? QStringLiteral("0") : QStringLiteral("rowid <= %1").arg(*m_lastRowid));
}

void LazyTableModel::clear()
{
    beginResetModel();
    m_source.clear();
    m_columns.clear();
    m_binds.clear();
    m_lastRowid.reset();
    m_names.clear();
    m_index.clear();
    m_count = 0;
    m_pages.clear();
    m_recent.clear();
    m_fetched = 0;
    // Raised here and on every recounting reload.
    ++m_selection;
    endResetModel();
}

void LazyTableModel::setSortableColumns(const QStringList &columns)
{
    m_sortable = columns;
}

bool LazyTableModel::setOrderBy(const QString &column, Qt::SortOrder order)
{
    for (const QString &allowed : m_sortable) {
        if (allowed.compare(column, Qt::CaseInsensitive) == 0) {
            m_orderColumn = allowed;
            m_order = order;
            reload(false); // a new order: the same rows, the same count
            return true;
        }
    }
    return false;
}

void LazyTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_names.size())
        return;
    try {
        // A view calls sort, so a failure becomes m_lastError instead of an exception.
        setOrderBy(m_names[column], order);
    } catch (const DbError &e) {
        m_lastError = QString::fromStdString(e.what());
    }
}

QString LazyTableModel::orderClause() const
{
    QStringList parts;
    if (!m_orderColumn.isEmpty())
        parts << quoteName(m_orderColumn) + (m_order == Qt::DescendingOrder ? QStringLiteral(" desc")
                                                                             : QStringLiteral(" asc"));
    if (!m_tieBreak.isEmpty())
        parts << m_tieBreak;
    // The chosen column, then the tie-break: "name" descending with tie-break rowid gives ` order
    // by "name" desc, rowid`.
    return parts.isEmpty() ? QString() : QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

void LazyTableModel::reload(bool recount, qint64 knownCount)
{
    // The page cache and the error are cleared on every reload.
    beginResetModel();
    m_pages.clear();
    m_recent.clear();
    m_fetched = 0;
    m_lastError.clear();
    if (recount)
        ++m_selection;
    try {
        // The count comes from knownCount, else from a count query when recounting or when no
        // names are known yet. A mere reorder keeps the old count.
        if (knownCount >= 0) {
            m_count = int(knownCount);
        } else if (recount || m_names.isEmpty()) {
            const QVariantList count =
                platform::db::aggregate(*m_conn, QStringLiteral("select count(*) from ") + from(), m_binds);
            m_count = count.isEmpty() ? 0 : int(count.first().toLongLong());
        }
        // The first page also gives the column names, even when it is empty.
        QSqlQuery q = run(*m_conn,
                          QStringLiteral("select %1 from %2%3 limit %4 offset 0")
                              .arg(m_columns, from(), orderClause())
                              .arg(PageSize),
                          m_binds, {}, false);
        // The names come from the first page's record, so they are known even with no rows.
        m_names = recordNames(q);
        Page first = readRows(q, int(m_names.size()));
        m_fetched += first.size();
        m_pages.insert(0, first);
        m_recent << 0;
        m_index = indexOf(m_names);
    } catch (...) {
        m_count = 0;
        m_names.clear();
        m_index.clear();
        m_pages.clear();
        m_recent.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

// The order read backwards: every term of the ORDER BY turned round.
QString LazyTableModel::reverseOrderClause() const
{
    // Turns one term round: "x desc" gives "x", "x asc" gives "x desc", and "x" gives "x desc".
    auto turn = [](QString term) {
        term = term.trimmed();
        if (term.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive))
            return term.left(term.size() - 5).trimmed();
        if (term.endsWith(QLatin1String(" asc"), Qt::CaseInsensitive))
            term = term.left(term.size() - 4).trimmed();
        return term + QStringLiteral(" desc");
    };
    QStringList parts;
    if (!m_orderColumn.isEmpty())
        parts << quoteName(m_orderColumn) + (m_order == Qt::DescendingOrder ? QStringLiteral(" asc")
                                                                             : QStringLiteral(" desc"));
    // The tie-break is split at commas, and each term is turned separately.
    if (!m_tieBreak.isEmpty())
        for (const QString &term : m_tieBreak.split(QLatin1Char(','), Qt::SkipEmptyParts))
            parts << turn(term);
    return parts.isEmpty() ? QString() : QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

// A cached page becomes the most recent in m_recent.
const LazyTableModel::Page *LazyTableModel::page(int number) const
{
    auto it = m_pages.find(number);
    if (it != m_pages.end()) {
        m_recent.removeOne(number);
        m_recent << number;
        return &it.value();
    }
    try {
        // A page in the back half is read from the end, in the reverse order,
        // so that the last rows come at once whatever the list's length and
        // order. The last page, when partial, brings the page before it
        // along: the screen at the end of the list shows both.
        const int pages = (m_count + PageSize - 1) / PageSize;
        // Backwards when the page starts at or after half the count, and only with a tie-break to
        // reverse. With a page size P and m_count = 2.5P, page 2 (2P*2 >= 2.5P) reads from the
        // end.
        const bool backwards = !m_tieBreak.isEmpty() && qint64(number) * PageSize * 2 >= m_count;
        int firstPage = number;
        // The last page, when partial, also brings the page before it. With m_count = 2.5P, page 2
        // reads rows P to 2.5P as limit 1.5P offset 0 in reverse order, then flips them.
        if (backwards && number == pages - 1 && number > 0 && m_count % PageSize != 0)
            firstPage = number - 1;
        const qint64 start = qint64(firstPage) * PageSize;
        const qint64 end = qMin<qint64>(qint64(number + 1) * PageSize, m_count);
        QSqlQuery q = run(*m_conn,
                          QStringLiteral("select %1 from %2%3 limit %4 offset %5")
                              .arg(m_columns, from(), backwards ? reverseOrderClause() : orderClause())
                              .arg(backwards ? end - start : qint64(PageSize))
                              .arg(backwards ? qint64(m_count) - end : start),
                          m_binds, {}, false);
        Page rows = readRows(q, int(m_names.size()));
        m_fetched += rows.size();
        if (backwards)
            std::reverse(rows.begin(), rows.end());
        const Page *wanted = nullptr;
        for (int n = firstPage; n <= number; ++n) {
            const qsizetype from = qsizetype(n - firstPage) * PageSize;
            // A part beyond the rows read is stored as an empty page.
            Page part = from < rows.size() ? rows.mid(from, PageSize) : Page();
            m_pages.remove(n);
            m_recent.removeOne(n);
            // Oldest pages go first, until there is room for this one.
            while (m_recent.size() >= CachedPages)
                m_pages.remove(m_recent.takeFirst());
            m_recent << n;
            // Points into m_pages, valid until the next page is inserted or removed.
            wanted = &m_pages.insert(n, part).value();
        }
        return wanted;
    } catch (const DbError &e) {
        m_lastError = QString::fromStdString(e.what());
        ++m_readFailures;
        return nullptr;
    }
}

void LazyTableModel::forEachRow(const QList<int> &fields,
                                const std::function<bool(const QVector<QVariant> &)> &row,
                                const QStringList &orderFirst, qint64 skip) const
{
    // Streams rows through the driver, bypassing the page cache. The callback returns false to
    // stop.
    if (m_source.isEmpty())
        return;
    for (int f : fields)
        if (f < 0 || f >= m_names.size())
            throw DbError(QStringLiteral("Field index %1 not found").arg(f));
    QString order = orderClause();
    if (!orderFirst.isEmpty()) {
        QStringList terms;
        for (const QString &name : orderFirst) {
            if (fieldIndex(name) < 0)
                throw DbError(QStringLiteral("Field '%1' not found").arg(name));
            // The orderFirst fields lead, compared bytewise: ["a"] before ` order by "b" asc,
            // rowid` gives ` order by "a" collate binary, "b" asc, rowid`.
            terms << quoteName(m_names[fieldIndex(name)]) + QStringLiteral(" collate binary");
        }
        order = QStringLiteral(" order by ") + terms.join(QStringLiteral(", "))
                + (order.isEmpty() ? QString() : QStringLiteral(", ") + order.mid(int(qstrlen(" order by "))));
    }
    // LIMIT -1 means no limit; it is there only so OFFSET can skip the first rows.
    if (skip > 0)
        order += QStringLiteral(" limit -1 offset %1").arg(skip);
    QSqlQuery q = run(*m_conn, QStringLiteral("select %1 from %2%3").arg(m_columns, from(), order),
                      m_binds, {}, false);
    // An empty fields list passes every column, in list order.
    const int columns = fields.isEmpty() ? int(m_names.size()) : int(fields.size());
    QVector<QVariant> values(columns);
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            values[i] = q.value(fields.isEmpty() ? i : fields[i]);
        if (!row(values))
            return;
    }
    if (q.lastError().type() != QSqlError::NoError)
        throw DbError(errorText(q.lastError()));
}

QVariantList LazyTableModel::aggregate(const QString &selectList) const
{
    // Computed over the same rows and binds that the list shows.
    return platform::db::aggregate(*m_conn, QStringLiteral("select %1 from %2").arg(selectList, from()), m_binds);
}

int LazyTableModel::findRow(const QString &field, const QString &pattern, int fromRow) const
{
    const int column = fieldIndex(field);
    if (column < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    if (m_source.isEmpty() || fromRow >= m_count)
        return -1;
    // Row numbers in the very order the pages are read in.
    const QString order = orderClause();
    // row_number over the list's own order, minus one, gives the same zero-based positions the
    // pages use. The first match at or after fromRow is returned.
    const QString sql =
        QStringLiteral("select rn_ from (select row_number() over (%1) - 1 as rn_, %2 from %3) "
                       "where %4 like :find_pattern_ escape '\\' and rn_ >= :find_from_ order by rn_ limit 1")
            .arg(order.trimmed(), m_columns, from(), quoteName(m_names[column]));
    QVariantMap binds = m_binds;
    binds.insert(QStringLiteral(":find_pattern_"), pattern);
    // A negative fromRow starts from row 0.
    binds.insert(QStringLiteral(":find_from_"), qMax(fromRow, 0));
    const QVariantList row = platform::db::aggregate(*m_conn, sql, binds);
    return row.isEmpty() ? -1 : int(row.first().toLongLong());
}

int LazyTableModel::rowOf(const QString &field, const QVariant &value) const
{
    const QString wanted = textOf(value);
    // A null or empty value, or an unknown field, finds nothing.
    if (value.isNull() || wanted.isEmpty() || fieldIndex(field) < 0)
        return -1;
    // LIKE ignores the case of Latin letters: each hit is compared exactly.
    const QString pattern = likePattern(wanted, LikeMatch::Exact);
    // LIKE with no wildcards can still match letters of another case, so each hit is checked for
    // an exact text match before it is returned.
    for (int row = findRow(field, pattern); row >= 0; row = findRow(field, pattern, row + 1))
        if (textOf(this->value(row, field)) == wanted)
            return row;
    return -1;
}

int LazyTableModel::fieldIndex(const QString &name) const
{
    return m_index.value(name.toCaseFolded(), -1);
}

QVariant LazyTableModel::value(int row, int column) const
{
    // Out-of-range cells give an invalid value; reading fetches the page when it is not cached.
    if (row < 0 || row >= m_count || column < 0 || column >= m_names.size())
        return {};
    const Page *p = page(row / PageSize);
    const int at = row % PageSize;
    if (!p || at >= p->size())
        return {};
    return (*p)[at][column];
}

QVariant LazyTableModel::value(int row, const QString &name) const
{
    return value(row, fieldIndex(name));
}

void LazyTableModel::setColumnTitle(int column, const QString &title)
{
    // A title set here replaces the column's name in the header.
    m_titles.insert(column, title);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int LazyTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int LazyTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant LazyTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::ForegroundRole:
        // m_rowColor is asked for each row; an invalid colour leaves the view's default.
        if (m_rowColor) {
            const QColor color = m_rowColor(index.row());
            if (color.isValid())
                return QBrush(color);
        }
        return {};
    default:
        return {};
    }
}

QVariant LazyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers of known columns use the titles or names; everything else
    // falls back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_names.size())
        return m_titles.value(section, m_names[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace platform::db
