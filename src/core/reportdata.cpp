#include "core/reportdata.h"

#include "core/form_data.h"
#include "core/form_main.h"
#include "platform/values/datetext.h"
#include "platform/db/db.h"
#include "report/report_data.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <stdexcept>

namespace core {

using platform::db::DbError;
using platform::db::LazyTableModel;
using platform::db::Query;
using platform::report::ReportDataSet;

namespace {

// A grid dataset of the data module as a report data set. A report reads
// every row, so the rows are copied once when the layout asks for all of
// them (fetchAll): reading them through the model's page cache would fetch
// pages again and again once a group reorders the rows. The copy is dropped
// as soon as the model is re-queried or changed. Column names are the
// statement's field names, whatever titles the grid shows.
class TableModelDataSet : public ReportDataSet {
public:
    explicit TableModelDataSet(LazyTableModel &model)
        : m_model(&model)
    {
        auto drop = [this] { m_rows.reset(); };
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, &m_watch, drop);
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &m_watch, drop);
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_watch, drop);
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_watch, drop);
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_watch, drop);
    }

    QStringList columns() const override { return m_model ? m_model->fieldNames() : QStringList(); }

    void fetchAll() override
    {
        m_rows.reset();
        if (!m_model)
            return;
        const int rows = m_model->rowCount();
        const int cols = int(m_model->fieldNames().size());
        QList<QVector<QVariant>> copy;
        copy.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            QVector<QVariant> row(cols);
            for (int c = 0; c < cols; ++c)
                row[c] = read(r, c);
            copy.append(std::move(row));
        }
        m_rows = std::move(copy);
    }

    int rowCount() const override
    {
        if (m_rows)
            return int(m_rows->size());
        return m_model ? m_model->rowCount() : 0;
    }

    QVariant value(int row, int column) const override
    {
        if (m_rows) {
            if (row < 0 || row >= m_rows->size() || column < 0 || column >= (*m_rows)[row].size())
                return {};
            return (*m_rows)[row][column];
        }
        if (!m_model || row < 0 || row >= m_model->rowCount())
            return {};
        return read(row, column);
    }

private:
    // A field of a row inside the model's rows. A database value is always a
    // valid QVariant (NULL included); an invalid one means the page could not
    // be read, and a report must not print blanks for rows it failed to read.
    QVariant read(int row, int column) const
    {
        const QVariant v = m_model->value(row, column);
        if (!v.isValid() && column >= 0 && column < m_model->fieldNames().size())
            throw DbError(m_model->lastError().isEmpty() ? QStringLiteral("无法读取报表数据")
                                                         : m_model->lastError());
        return v;
    }

    QPointer<LazyTableModel> m_model;
    std::optional<QList<QVector<QVariant>>> m_rows;
    QObject m_watch; // ends the connections with this data set
};

// A query of the data module (the print buffers, the report_sys row) as a
// report data set: the rows it read when it was last opened.
class QueryDataSet : public ReportDataSet {
public:
    explicit QueryDataSet(Query &query)
        : m_query(&query)
    {
    }
    QStringList columns() const override { return m_query->isOpen() ? m_query->fieldNames() : QStringList(); }
    int rowCount() const override { return m_query->isOpen() ? m_query->recordCount() : 0; }
    QVariant value(int row, int column) const override { return m_query->valueAt(row, column); }

private:
    Query *m_query;
};


void openOn(Query &query, const QString &table)
{
    query.setSql(QStringLiteral("select * From ") + table);
    query.open();
}

QVariant textValue(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

void bindReportData(TForm_data &data, platform::report::ReportData &registry)
{
    auto buffer = std::make_shared<QueryDataSet>(data.ADOreport_one);
    for (const char *name : {"消费业务打印", "会员资料打印", "存款信息打印", "消费统计报表"})
        registry.bind(QString::fromUtf8(name), buffer);
    const struct {
        const char *name;
        LazyTableModel *model;
    } grids[] = {
        {"会员资料报表", &data.ADOdorv},        {"会员消费记录", &data.ADOxfjr},
        {"用户操作记录", &data.ADOczjr},        {"预计时消费记录", &data.ADOjsxf},
        {"所有计时消费记录", &data.ADOsyjsxf},  {"积分信息表", &data.ADOckcx_jf},
        {"兑换积分信息详表", &data.ADOhpck_jf}, {"商品资料明细表", &data.ADOhp},
        {"储物柜明细表", &data.ADOcwg},         {"公司信息", &data.ADOksmc},
    };
    for (const auto &g : grids)
        registry.bind(QString::fromUtf8(g.name), std::make_shared<TableModelDataSet>(*g.model));
    registry.bind(QStringLiteral("查询日期"), std::make_shared<QueryDataSet>(data.ADOdate));
}


void storePrintOperator()
{
    TForm_data &data = dataModule();
    platform::db::RowBuffer row(data.dateConn, QStringLiteral("report_sys"));
    row.setValue(QStringLiteral("yhmc"), currentOperatorName());
    row.post();
    openReportParameters();
}

void openReportParameters()
{
    openOn(dataModule().ADOdate, QStringLiteral("report_sys"));
}

void writeReportDateRanges(const QList<DateRange> &ranges)
{
    if (ranges.size() > 4)
        throw std::invalid_argument("report_sys holds at most four date ranges");
    TForm_data &data = dataModule();
    platform::db::RowBuffer row(data.dateConn, QStringLiteral("report_sys"));
    const QString none = QStringLiteral("0000-00-00");
    for (int i = 0; i < ranges.size(); ++i) {
        const DateRange &r = ranges[i];
        row.setValue(QStringLiteral("date%1").arg(2 * i + 1),
                     r.ticked ? platform::datetext::dateText(r.from) : none);
        row.setValue(QStringLiteral("date%1").arg(2 * i + 2),
                     r.ticked ? platform::datetext::dateText(r.to) : none);
    }
    row.post();
    openReportParameters();
}

bool isOneRowReportBuffer(const QString &table)
{
    return table == QLatin1String("report_card_xf") || table == QLatin1String("report_card_zl")
           || table == QLatin1String("report_ckck");
}

void writeReportBuffer(const QString &table, const QMap<QString, QString> &values)
{
    if (!isOneRowReportBuffer(table))
        throw std::invalid_argument("not a one-row print buffer");
    TForm_data &data = dataModule();
    platform::db::RowBuffer row(data.reportOneConn, table);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.setValue(it.key(), textValue(it.value()));
    row.post();
    openOn(data.ADOreport_one, table);
}

void writeReportRows(const QString &table, const QList<QMap<QString, QString>> &rows)
{
    writeReportRows(table, int(rows.size()), [&rows](int i) { return rows.at(i); });
}

void writeReportRows(const QString &table, int count, const std::function<QMap<QString, QString>(int)> &rowAt)
{
    if (table != QLatin1String("report_xftj"))
        throw std::invalid_argument("not a per-card print buffer");
    TForm_data &data = dataModule();
    platform::db::transaction(data.reportOneConn, [&] {
        Query empty(data.reportOneConn);
        empty.setSql(QStringLiteral("delete from ") + table);
        empty.execSql();
        for (int i = 0; i < count; ++i) {
            const QMap<QString, QString> values = rowAt(i);
            QVariantMap row;
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                row.insert(it.key(), textValue(it.value()));
            platform::db::insertRow(data.reportOneConn, table, row);
        }
    });
    openOn(data.ADOreport_one, table);
}

} // namespace core
