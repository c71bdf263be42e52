/*
 * Implements the report data sets and the registry that names them. The base class walks rows by
 * calling value() cell by cell. An in-memory table answers from its own vectors. A view over a Qt
 * item model fetches lazily loaded rows as it walks, and snapshot() copies a SQL query's result
 * into memory. The layout reads rows through forEachRow or forEachRowFrom after fetchAll. Both
 * column names and registry names are matched without regard to case, and the first match wins.
 */
#include "report/report_data.h"

#include <QAbstractItemModel>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace platform::report {

// A linear scan over columns(), which a model-backed set may rebuild on every call. With columns
// "Id" and "ID", a lookup of "id" returns 0.
int ReportDataSet::columnIndex(const QString &name) const
{
    const QStringList cols = columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ReportDataSet::forEachRow(const QList<int> &columns,
                               const std::function<bool(const QVector<QVariant> &)> &row) const
{
    // An empty column list means every column in order. With three columns, cols becomes 0, 1, 2
    // and each callback gets a three-element vector.
    QList<int> cols = columns;
    if (cols.isEmpty())
        for (int c = 0; c < this->columns().size(); ++c)
            cols << c;
    // One buffer is reused for every row and overwritten in place, so a callback that needs a row
    // after it returns must keep its own copy.
    QVector<QVariant> values(cols.size());
    const int rows = rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < cols.size(); ++i)
            values[i] = value(r, cols[i]);
        // A false from the callback ends the walk at once, and no further rows are read.
        if (!row(values))
            return;
    }
}

bool ReportDataSet::forEachRowFrom(const QList<int> &keys, const QList<int> &columns, qint64 first,
                                   const std::function<bool(const QVector<QVariant> &)> &row) const
{
    // Ordering by keys is left to the caller: any non-empty key list returns false before a single
    // row is read.
    if (!keys.isEmpty())
        return false;
    qint64 at = 0;
    // The first `first` rows are counted off without calling row. With first = 2, rows 0 and 1
    // make at++ < first true and continue the walk; from row 2 on, row() decides and its false
    // stops the walk. Zero or a negative first skips nothing.
    forEachRow(columns, [&](const QVector<QVariant> &values) { return at++ < first || row(values); });
    return true;
}

MemoryDataSet::MemoryDataSet(QStringList columns, QVector<QVector<QVariant>> rows)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
{
}

QVariant MemoryDataSet::value(int row, int column) const
{
    // A row or column out of range gives an invalid QVariant instead of failing. A row shorter
    // than the column list reads as empty in its missing cells.
    if (row < 0 || row >= m_rows.size())
        return {};
    const auto &r = m_rows[row];
    if (column < 0 || column >= r.size())
        return {};
    return r[column];
}

ModelDataSet::ModelDataSet(QAbstractItemModel *model, QStringList columns, int valueRole, int nameRole)
    : m_model(model)
    , m_columns(std::move(columns))
    , m_valueRole(valueRole)
    , m_nameRole(nameRole)
{
}

QStringList ModelDataSet::columns() const
{
    // Explicitly given names win. With no model, the given list (possibly empty) is returned as it
    // is.
    if (!m_columns.isEmpty() || !m_model)
        return m_columns;
    QStringList names;
    // A SQL query model takes its names from the record's field names, not from the header role.
    if (auto *sql = qobject_cast<QSqlQueryModel *>(m_model.data())) {
        const QSqlRecord rec = sql->record();
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i);
        return names;
    }
    // Other models give one name per column from the horizontal header data in nameRole. A column
    // without header data gets an empty name.
    for (int c = 0; c < m_model->columnCount(); ++c)
        names << m_model->headerData(c, Qt::Horizontal, m_nameRole).toString();
    return names;
}

bool ModelDataSet::fetchAll(const QList<int> &, const Progress &progress)
{
    // The column hint is ignored: the whole model is fetched.
    if (!m_model)
        return true;
    // Fetches batch after batch from the root until the model reports no more. progress gets the
    // row count so far with a total of 0. A false from progress stops the read and keeps the rows
    // already fetched.
    while (m_model->canFetchMore(QModelIndex())) {
        m_model->fetchMore(QModelIndex());
        if (progress && !progress(m_model->rowCount(), 0))
            return false;
    }
    return true;
}

void ModelDataSet::forEachRow(const QList<int> &columns,
                              const std::function<bool(const QVector<QVariant> &)> &row) const
{
    // The model is held through a QPointer, so a destroyed model reads as null and the walk yields
    // no rows.
    if (!m_model)
        return;
    QList<int> cols = columns;
    if (cols.isEmpty())
        for (int c = 0; c < this->columns().size(); ++c)
            cols << c;
    QVector<QVariant> values(cols.size());
    for (int r = 0;; ++r) {
        // The row count is read again on each pass because fetchMore can grow it. At the end of
        // the loaded rows, one more batch is fetched. The walk stops when the model has no more
        // rows or when the fetch added none.
        if (r >= m_model->rowCount()) {
            if (!m_model->canFetchMore(QModelIndex()))
                return;
            m_model->fetchMore(QModelIndex());
            if (r >= m_model->rowCount())
                return;
        }
        for (int i = 0; i < cols.size(); ++i)
            values[i] = value(r, cols[i]);
        if (!row(values))
            return;
    }
}

int ModelDataSet::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

QVariant ModelDataSet::value(int row, int column) const
{
    if (!m_model)
        return {};
    // Each cell is read in m_valueRole, which is EditRole unless the constructor was given
    // another.
    return m_model->data(m_model->index(row, column), m_valueRole);
}

std::shared_ptr<MemoryDataSet> snapshot(QSqlQuery &query)
{
    auto set = std::make_shared<MemoryDataSet>();
    // Column names come from the record even for an inactive query, so an unexecuted query yields
    // a set with columns and no rows.
    const QSqlRecord rec = query.record();
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i)
        cols << rec.fieldName(i);
    set->setColumns(cols);
    if (!query.isActive())
        return set;
    // A scrollable query is rewound to before its first row, so rows already stepped past are read
    // again. A forward-only query is read from where it stands.
    if (!query.isForwardOnly())
        query.seek(QSql::BeforeFirstRow);
    while (query.next()) {
        // Each copied row holds one value per record field, in field order.
        QVector<QVariant> row(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            row[i] = query.value(i);
        set->appendRow(row);
    }
    return set;
}

void ReportData::bind(const QString &name, std::shared_ptr<ReportDataSet> dataSet)
{
    // Rebinding a name (in any case) replaces its data set but keeps the first-bound spelling and
    // position. Only a new name is appended, so names stay unique.
    for (auto &e : m_entries) {
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.set = std::move(dataSet);
            return;
        }
    }
    m_entries.append({name, std::move(dataSet)});
}

void ReportData::unbind(const QString &name)
{
    // Because bind keeps names unique, at most one entry is removed. An unknown name does nothing.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            m_entries.removeAt(i);
            return;
        }
}

// The registry keeps shared ownership; the returned raw pointer lives only as long as some
// shared_ptr still holds that set.
ReportDataSet *ReportData::dataSet(const QString &name) const
{
    for (const auto &e : m_entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.set.get();
    return nullptr;
}

QStringList ReportData::names() const
{
    QStringList out;
    for (const auto &e : m_entries)
        out << e.name;
    return out;
}

} // namespace platform::report
