#pragma once
#include "platform/values/money.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Database access over SQLite files: connections, statements with bound
// values and a current row, one-row buffers, transactions and a lazily
// fetching model for grids.
//
// Bound values: a QDateTime binds the DateTime column form
// "yyyy-MM-dd HH:mm:ss", a QDate binds midnight, a bool binds 0 or 1, a null
// QString binds the empty text (pass QVariant() for NULL), Money binds
// through toDatabase().
namespace platform::db {

// A failed statement or connection. The text says in the system's words what
// happened and what to do where the database's result code is one the
// operator can meet (another program holding the file, a full disk, a
// read-only file or folder, a read error, a damaged file, a value the table
// refuses), and is a plain failure with the code otherwise. The database's
// own text goes to the program's log (qWarning), never into the text.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit DbError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A refusal of the database as the operator reads it, from its result code
// (primary or extended) and, where known, the system's error number behind
// it (sqlite3_system_errno): what happened and what to do where the code is
// one the operator can meet, a plain failure with the code otherwise. The
// database's own text goes to the program's log (qWarning), never into the
// returned text. DbError carries these texts.
QString resultText(int code, const QString &databaseText = {}, int systemError = 0);

// A write or a transaction refused because the event loop ran while a
// transaction was open on its connection (see Transaction). Callers that pass
// other failures over let this one go on.
class TransactionSpanError : public DbError {
public:
    TransactionSpanError();
};

// One connection to one database file. The first statement run on a closed
// connection opens it.
class Connection {
public:
    explicit Connection(const QString &fileName = {});
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The file; changing it closes the connection.
    void setFileName(const QString &fileName);
    QString fileName() const { return m_file; }

    // Opens an existing database file (rollback journal, full sync, a busy
    // timeout). A missing file is never created; a missing file and a file
    // that is not a database throw DbError. Opening an open connection does
    // nothing.
    void open();
    // Closes the connection; a transaction still open is rolled back.
    void close();
    bool isOpen() const;
    // Whether the database can only be read (a read-only file or disk: the
    // file opens for reading only); opens the connection first.
    bool isReadOnly();

    // The Qt handle, opening the connection first.
    QSqlDatabase database();

    // How long a statement waits for another connection (of this program or
    // another, e.g. an ODBC reader) that holds the file, before it fails as
    // busy; 5 s unless set. Takes effect at the next open.
    void setBusyTimeout(int milliseconds) { m_busyTimeout = milliseconds; }

    // Test hook: the next `n` write statements succeed and the one after
    // fails with DbError without writing anything; then writes succeed again.
    void failWriteAfter(int n) { m_failIn = n; }
    void clearWriteFault() { m_failIn = -1; }

    // Transaction nesting depth: 0 outside any transaction.
    int transactionDepth() const { return m_depth; }

    // Called by this layer before every write statement: refuses the write
    // with TransactionSpanError when the event loop ran inside the open
    // transaction (see Transaction), then passes the fault hook.
    void beforeWrite();
    // Whether events were processed, or a deeper event loop runs, since the
    // outermost open transaction began; false outside any transaction.
    bool eventLoopRanInTransaction() const;
    // The columns of a table as read once on this connection (the schema of
    // a database does not change while the programs run); dropped at close.
    const QStringList *cachedColumns(const QString &table) const;
    void cacheColumns(const QString &table, const QStringList &columns);

private:
    friend class Transaction;
    QString m_name;
    QString m_file;
    int m_failIn = -1;
    int m_depth = 0;
    int m_busyTimeout = 5000;
    int m_loopLevelAtBegin = 0;    // the event-loop level the outermost transaction began at
    quint64 m_dispatchAtBegin = 0; // the event dispatches at that level when it began
    QHash<QString, QStringList> m_columns; // by table name in lower case
};

// Reading values leniently: NULL and the empty text read as "" or 0. A text
// that is not a number throws ConversionError.
QString textOf(const QVariant &value);
double doubleOf(const QVariant &value);
qint64 intOf(const QVariant &value);
Money moneyOf(const QVariant &value);
QDateTime dateTimeOf(const QVariant &value); // invalid when empty

// A general-purpose statement: close it, set the statement and its bound
// values, then open it (a select: its rows are read and the first is the
// current row) or execute it. A Query keeps every row it read, so it serves
// small results; grids use LazyTableModel. Field names compare without regard
// to case. Every failure throws DbError.
class Query {
public:
    explicit Query(Connection &connection);

    Connection &connection() const { return *m_conn; }

    // Drops the rows; the statement and its bound values stay.
    void close();
    // Closes the query, replaces the statement and clears the bound values.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }

    // A named value (":kh" or "kh") or the value of the next '?'.
    void bind(const QString &name, const QVariant &value);
    void bind(const QString &name, Money value) { bind(name, value.toDatabase()); }
    void addBind(const QVariant &value);
    void addBind(Money value) { addBind(value.toDatabase()); }

    // Runs the statement and reads its rows; the current row is the first.
    // Opening an open query runs it again.
    void open();
    // Runs a statement that writes; returns the number of rows it changed.
    qint64 execSql();
    // The rowid of the last row that execSql() inserted.
    QVariant lastInsertId() const { return m_lastInsertId; }

    bool isOpen() const { return m_open; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return int(m_rows.size()); }
    // Current row: 0-based; eof() after the last row (and always when empty),
    // bof() before the first.
    int recNo() const { return m_pos; }
    bool eof() const { return m_pos >= m_rows.size(); }
    bool bof() const { return m_pos < 0 || m_rows.isEmpty(); }
    void first() { m_pos = 0; }
    void last() { m_pos = int(m_rows.size()) - 1; if (m_pos < 0) m_pos = 0; }
    void next() { if (m_pos < m_rows.size()) ++m_pos; }
    void prior() { if (m_pos >= 0) --m_pos; }

    QStringList fieldNames() const { return m_names; }
    bool hasField(const QString &name) const;
    // A field of the current row; no such field or no current row throws.
    QVariant value(const QString &name) const;
    QVariant field(const QString &name) const { return value(name); }
    QString asString(const QString &name) const { return textOf(value(name)); }
    Money asMoney(const QString &name) const { return moneyOf(value(name)); }
    double asDouble(const QString &name) const { return doubleOf(value(name)); }
    qint64 asInt(const QString &name) const { return intOf(value(name)); }
    QDateTime asDateTime(const QString &name) const { return dateTimeOf(value(name)); }
    // The current row, field name to value; empty when there is none.
    QVariantMap currentRow() const;
    // Any row's field by position, without moving the current row; an
    // invalid QVariant outside the rows and columns read.
    QVariant valueAt(int row, int column) const;

private:
    Connection *m_conn;
    QString m_sql;
    QVariantMap m_named;
    QVariantList m_positional;
    QStringList m_names;
    QHash<QString, int> m_index;
    QList<QVector<QVariant>> m_rows;
    int m_pos = 0;
    bool m_open = false;
    QVariant m_lastInsertId;
};

// The edit-or-append buffer of a table that holds one row (settings and
// print buffers): loads the first row of the table in rowid order, or none
// when the table is empty; post() updates that row, or inserts one when there
// was none, so the table keeps one row. With a condition it loads the first
// row that matches instead. Table and column names come from the code and are
// checked against the table's real columns.
class RowBuffer {
public:
    RowBuffer(Connection &connection, const QString &table);
    RowBuffer(Connection &connection, const QString &table, const QString &where,
              const QVariantMap &binds);

    // No row loaded: post() appends one.
    bool isNew() const { return !m_rowid.has_value(); }
    QStringList fieldNames() const { return m_columns; }
    QVariant value(const QString &name) const;
    QString asString(const QString &name) const { return textOf(value(name)); }
    Money asMoney(const QString &name) const { return moneyOf(value(name)); }
    double asDouble(const QString &name) const { return doubleOf(value(name)); }
    qint64 asInt(const QString &name) const { return intOf(value(name)); }
    QDateTime asDateTime(const QString &name) const { return dateTimeOf(value(name)); }

    // Sets a field; a name that is not a column of the table throws DbError.
    void setValue(const QString &name, const QVariant &value);
    void setValue(const QString &name, Money value) { setValue(name, value.toDatabase()); }
    // Writes the fields set since loading (UPDATE by rowid, or INSERT), then
    // holds the row as stored. A row that vanished meanwhile throws DbError.
    void post();

private:
    void load(const QString &where, const QVariantMap &binds);
    int columnIndex(const QString &name) const;

    Connection *m_conn;
    QString m_table;
    QStringList m_columns;
    QVector<QVariant> m_values;
    QVector<bool> m_changed;
    std::optional<qint64> m_rowid;
};

// Appends one row given as column -> value; the columns are checked against
// the table's real columns. Returns the new row's rowid.
qint64 insertRow(Connection &connection, const QString &table, const QVariantMap &values);

// Whether `row` names exactly `keys`, in their order (a row's keys, as
// QVariantMap::keys() gives them, kept from an earlier row).
bool namesKeys(const QVariantMap &row, const QStringList &keys);

// insertRow for many rows of one table: the table's columns are read once
// and the statement is prepared again only when a row names other columns
// than the row before it.
class RowInserter {
public:
    RowInserter(Connection &connection, const QString &table);
    ~RowInserter();
    RowInserter(const RowInserter &) = delete;
    RowInserter &operator=(const RowInserter &) = delete;
    qint64 insert(const QVariantMap &values);

private:
    struct Prepared;
    Connection &m_connection;
    QString m_table;
    QStringList m_columns;
    QStringList m_keys;
    std::unique_ptr<Prepared> m_prepared;
};

// The real columns of a table, in their order; a missing table throws.
QStringList tableColumns(Connection &connection, const QString &table);

// The first row of a select (typically sums and counts), empty when there is
// none.
QVariantList aggregate(Connection &connection, const QString &sql, const QVariantMap &binds = {});
// The same row by field name; empty when there is none.
QVariantMap firstRow(Connection &connection, const QString &sql, const QVariantMap &binds = {});
// The first field of every row of a select as text (see textOf), in the
// order read: the items of a list of names.
QStringList columnTexts(Connection &connection, const QString &sql, const QVariantMap &binds = {});

// A transaction: BEGIN IMMEDIATE here, COMMIT by commit(); destroyed without
// commit it rolls back. Inside another transaction it is a savepoint: its
// rollback undoes its own work only, and its commit becomes final with the
// outer commit.
//
// A transaction never spans an event loop: a transaction begun, or a write
// made, on the same connection from an event loop run while one is open (a
// timer firing in a modal dialog's loop, or after a progress dialog's
// processEvents at the transaction's own level) throws TransactionSpanError
// instead of joining it, since a timer's or the operator's write made there
// would otherwise be undone by the outer rollback after it was shown to
// succeed. The outer transaction's own writes after such events are refused
// too; it can still be rolled back (or committed with what it wrote before).
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();

private:
    Connection *m_conn;
    int m_level;
    bool m_done = false;
};

// Runs `work` in a transaction: committed when it returns, rolled back when
// it throws (the exception goes on). Nested calls join the outer transaction
// as savepoints (see Transaction).
template <class F>
auto transaction(Connection &connection, F &&work) -> std::invoke_result_t<F>
{
    Transaction tx(connection);
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        std::forward<F>(work)();
        tx.commit();
    } else {
        auto result = std::forward<F>(work)();
        tx.commit();
        return result;
    }
}

enum class LikeMatch { Contains, StartsWith, EndsWith, Exact };
// A LIKE pattern for text typed by the operator, with '%', '_' and '\'
// escaped; use it as "col like :p escape '\'".
QString likePattern(const QString &text, LikeMatch match = LikeMatch::Contains);

// Quotes a table or column name written in the code.
QString quoteName(const QString &name);

// A grid's rows, read on demand in pages: "select <columns> from <source>"
// with named bound values, where source is a table (or join) with its fixed
// condition. The row count comes from "select count(*)" over the same source,
// so a list of millions of rows opens at once. Ordering only by columns from
// the list the caller allows.
class LazyTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PageSize = 200;
    static constexpr int CachedPages = 16;

    explicit LazyTableModel(Connection &connection, QObject *parent = nullptr);

    // Sets the statement and reads the count and the first page. `tieBreak`
    // ends every ORDER BY so that pages never overlap ("rowid" for a table,
    // a key column for a join; empty for none). A caller that has just
    // counted the rows of the same source passes `knownCount`, which is taken
    // instead of counting them again. Throws DbError.
    void setQuery(const QString &columns, const QString &source, const QVariantMap &binds = {},
                  const QString &tieBreak = QStringLiteral("rowid"), qint64 knownCount = -1);
    // The statement of the rows shown, to put back later (a print that
    // selects other rows for a moment leaves the list as it was).
    struct Selection {
        QString columns, source, tieBreak, orderColumn;
        QVariantMap binds;
        Qt::SortOrder order = Qt::AscendingOrder;
        std::optional<qint64> lastRowid; // see rereadRows
    };
    Selection currentSelection() const
    {
        return {m_columns, m_source, m_tieBreak, m_orderColumn, m_binds, m_order, m_lastRowid};
    }
    // Shows the rows of a selection again (none: the model is cleared).
    void restoreSelection(const Selection &selection);
    // Runs the selection again: re-reads the count and drops the cached rows
    // (after a write). Rows written since it last ran come in.
    void refresh();
    // Reads the listed rows again, with their values as the database holds
    // them now, without running the selection again: rows written since it
    // ran stay out, rows deleted since go. A selection over one table
    // (tieBreak "rowid") is held to its statement's rows up to the last of
    // the rows it counted, in the table's order (a new row comes after every
    // other), until it runs again (setQuery, refresh); any other keeps its
    // count and re-reads its pages. Throws DbError.
    void rereadRows();
    // Empties the model.
    void clear();

    // The columns a sort may use, spelled as in the statement.
    void setSortableColumns(const QStringList &columns);
    // Orders by an allowed column and re-reads; a column not on the list is
    // refused (returns false, order unchanged).
    bool setOrderBy(const QString &column, Qt::SortOrder order = Qt::AscendingOrder);
    QString orderColumn() const { return m_orderColumn; }
    Qt::SortOrder sortOrder() const { return m_order; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Every row of the selection in the current order, read by one statement
    // stepped forward (a forward cursor; no pages, no offsets): row() gets the
    // values of the given fields (indexes into fieldNames(); empty: all) and
    // returns false to stop early. `orderFirst` (names from fieldNames())
    // orders by those fields before the current order, each compared as
    // binary text (an index on such a field gives the order without a
    // sort); `skip` rows are passed over first. Throws DbError.
    void forEachRow(const QList<int> &fields, const std::function<bool(const QVector<QVariant> &)> &row,
                    const QStringList &orderFirst = {}, qint64 skip = 0) const;

    // "select <selectList> from <source>" with the same bound values, e.g.
    // aggregate("count(*), sum(xfje)").
    QVariantList aggregate(const QString &selectList) const;

    // The first row at or after `fromRow`, in the current order, whose field
    // (one of fieldNames()) matches a LIKE pattern written with a backslash as the
    // escape (see likePattern); -1 when there is none. The search runs in SQL
    // over the same statement, so no rows are fetched. A field that is not
    // one of the statement's throws DbError.
    int findRow(const QString &field, const QString &pattern, int fromRow = 0) const;
    // The first row, in the current order, whose field holds exactly this
    // value (compared as text, so also in the case of its letters); -1 when
    // there is none, or for a null or empty value or a field the statement
    // does not have. Searched as findRow is.
    int rowOf(const QString &field, const QVariant &value) const;

    QStringList fieldNames() const { return m_names; }
    int fieldIndex(const QString &name) const;
    // A field of a row, read on demand; NULL when the row cannot be read.
    QVariant value(int row, const QString &name) const;
    QVariant value(int row, int column) const;

    // The text colour of a row (invalid colour: the default).
    void setRowColor(std::function<QColor(int row)> color) { m_rowColor = std::move(color); }
    void setColumnTitle(int column, const QString &title);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Changes whenever the rows may have changed (setQuery, refresh, clear),
    // not on a new order: counts and sums over the selection stay valid
    // while it stays the same.
    quint64 selection() const { return m_selection; }

    // Rows read from the database since the last setQuery/refresh/sort.
    qint64 rowsFetched() const { return m_fetched; }
    // The last error met while reading a page on demand.
    QString lastError() const { return m_lastError; }
    // How many reads of a page on demand have failed since the model was
    // made: a caller that reads rows compares it before and after to know
    // that one of its reads failed (one failure met twice has one text).
    quint64 readFailures() const { return m_readFailures; }

private:
    using Page = QList<QVector<QVariant>>;
    void reload(bool recount = true, qint64 knownCount = -1);
    const Page *page(int number) const;
    QString orderClause() const;
    QString reverseOrderClause() const;
    // The statement's source as the rows are read: the selection's own, or
    // held to the rows it listed (rereadRows).
    QString from() const;

    Connection *m_conn;
    QString m_columns;
    QString m_source;
    QVariantMap m_binds;
    QString m_tieBreak;
    QStringList m_sortable;
    QString m_orderColumn;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    QStringList m_names;
    QHash<QString, int> m_index;
    QHash<int, QString> m_titles;
    int m_count = 0;
    std::function<QColor(int)> m_rowColor;
    mutable QHash<int, Page> m_pages;
    mutable QList<int> m_recent; // page numbers, most recent last
    mutable qint64 m_fetched = 0;
    quint64 m_selection = 0;
    mutable QString m_lastError;
    mutable quint64 m_readFailures = 0;
    // The last row kept by rereadRows (the least qint64: an empty list
    // keeps none).
    std::optional<qint64> m_lastRowid;
};

} // namespace platform::db
