#pragma once
// The data a report reads: named data sets, each a table of rows and columns.
// Windows bind their datasets to the names the templates use ("消费业务打印",
// "会员资料报表", "查询日期", ...); a template reaches data only through them.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class QAbstractItemModel;
class QSqlQuery;

namespace platform::report {

// How far a long read or layout has come (done out of total); returning
// false cancels it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

class ReportDataSet {
public:
    virtual ~ReportDataSet() = default;
    virtual QStringList columns() const = 0;
    // Makes every row available (a lazily fetched model fetches the rest);
    // called once before a report is laid out, with the columns the report
    // reads (empty: all of them), which is all a data set needs to hold.
    // progress is told of every row or batch of rows as it comes (the layout
    // that asks paces it by time); false when progress cancelled the read.
    virtual bool fetchAll(const QList<int> &columns = {}, const Progress &progress = {})
    {
        Q_UNUSED(columns);
        Q_UNUSED(progress);
        return true;
    }
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;

    // Every row in order, once: row() gets the values of the given columns
    // (empty: all) and returns false to stop. A data set over a database
    // reads them with one statement stepped forward; the default walks
    // value().
    virtual void forEachRow(const QList<int> &columns, const std::function<bool(const QVector<QVariant> &)> &row) const;

    // Every row from the `first` on, read once in order like forEachRow, but
    // ordered by the `keys` columns first: by their values as text, compared
    // code unit by code unit, key after key, rows alike in every key keeping
    // the data set's own order. False, reading nothing, when the data set
    // cannot give that order itself (the caller then sorts the rows); a data
    // set over a database lets its statement's ORDER BY do it. Without keys
    // the default skips `first` rows of forEachRow.
    virtual bool forEachRowFrom(const QList<int> &keys, const QList<int> &columns, qint64 first,
                                const std::function<bool(const QVector<QVariant> &)> &row) const;

    // Index of a column compared without regard to case; -1 when absent.
    int columnIndex(const QString &name) const;
};

// Rows held in memory.
class MemoryDataSet : public ReportDataSet {
public:
    MemoryDataSet() = default;
    explicit MemoryDataSet(QStringList columns, QVector<QVector<QVariant>> rows = {});
    void setColumns(const QStringList &columns) { m_columns = columns; }
    void appendRow(const QVector<QVariant> &row) { m_rows.append(row); }
    void clear() { m_rows.clear(); }

    QStringList columns() const override { return m_columns; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override;

private:
    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
};

// A read-only view of a model's rows (a QSqlQueryModel, a lazily fetching
// table model, ...). Column names come from the SQL record of a
// QSqlQueryModel, otherwise from the horizontal header (role nameRole),
// unless given explicitly. Values are read with valueRole.
class ModelDataSet : public ReportDataSet {
public:
    explicit ModelDataSet(QAbstractItemModel *model, QStringList columns = {},
                          int valueRole = Qt::EditRole, int nameRole = Qt::DisplayRole);
    QStringList columns() const override;
    bool fetchAll(const QList<int> &columns = {}, const Progress &progress = {}) override;
    // Fetches further rows of the model as it goes.
    void forEachRow(const QList<int> &columns,
                    const std::function<bool(const QVector<QVariant> &)> &row) const override;
    int rowCount() const override;
    QVariant value(int row, int column) const override;

private:
    QPointer<QAbstractItemModel> m_model;
    QStringList m_columns;
    int m_valueRole;
    int m_nameRole;
};

// The rows of an executed SELECT, copied when the data set is made: a
// forward-only query can be read only once.
std::shared_ptr<MemoryDataSet> snapshot(QSqlQuery &query);

// The registry of named data sets. Names compare without regard to case.
// Several names may share one data set.
class ReportData {
public:
    void bind(const QString &name, std::shared_ptr<ReportDataSet> dataSet);
    void unbind(const QString &name);
    ReportDataSet *dataSet(const QString &name) const;
    bool contains(const QString &name) const { return dataSet(name) != nullptr; }
    // Names in the order they were first bound.
    QStringList names() const;

private:
    struct Entry {
        QString name;
        std::shared_ptr<ReportDataSet> set;
    };
    QList<Entry> m_entries;
};

} // namespace platform::report
