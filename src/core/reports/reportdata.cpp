#include "core/reports/reportdata.h"

#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/values/datetext.h"
#include "platform/db/db.h"
#include "report/report_data.h"

#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>
#include <stdexcept>

namespace core {

using platform::db::DbError;
using platform::db::LazyTableModel;
using platform::db::Query;
using platform::report::ReportDataSet;

namespace {

// A grid dataset of the data module as a report data set. A report reads
// every row, so when the layout asks for all of them (fetchAll) the columns it
// reads are copied once, by one statement stepped forward in the grid's
// order: reading them through the model's pages would run a statement per
// page at ever larger offsets. The copy is dropped as soon as the model is
// re-queried or changed. Column names are the statement's field names,
// whatever titles the grid shows.
class TableModelDataSet : public ReportDataSet {
public:
    explicit TableModelDataSet(LazyTableModel &model)
        : m_model(&model)
    {
        auto drop = [this] { m_copy.reset(); };
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, &m_watch, drop);
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &m_watch, drop);
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_watch, drop);
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_watch, drop);
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_watch, drop);
    }

    QStringList columns() const override { return m_model ? m_model->fieldNames() : QStringList(); }

    bool fetchAll(const QList<int> &wanted, const platform::report::Progress &progress) override
    {
        m_copy.reset();
        if (!m_model)
            return true;
        const int all = int(m_model->fieldNames().size());
        Copy copy;
        copy.slot.assign(size_t(all), -1);
        QList<int> held;
        for (int c : wanted)
            if (c >= 0 && c < all && copy.slot[size_t(c)] < 0) {
                copy.slot[size_t(c)] = int(held.size());
                held << c;
            }
        if (wanted.isEmpty())
            for (int c = 0; c < all; ++c) {
                copy.slot[size_t(c)] = c;
                held << c;
            }
        if (held.isEmpty() && all > 0) { // the rows are counted all the same
            copy.slot[0] = 0;
            held << 0;
        }
        copy.width = int(held.size());
        const qint64 total = m_model->rowCount();
        copy.values.reserve(size_t(total) * size_t(copy.width));
        bool cancelled = false;
        m_model->forEachRow(held, [&](const QVector<QVariant> &row) {
            copy.values.insert(copy.values.end(), row.cbegin(), row.cend());
            ++copy.rows;
            if (progress && !progress(copy.rows, total))
                cancelled = true;
            return !cancelled;
        });
        if (cancelled)
            return false;
        copy.values.shrink_to_fit();
        m_copy = std::move(copy);
        return true;
    }

    // Without a copy, straight from the database by the model's statement.
    void forEachRow(const QList<int> &columns,
                    const std::function<bool(const QVector<QVariant> &)> &row) const override
    {
        if (m_copy || !m_model) {
            ReportDataSet::forEachRow(columns, row);
            return;
        }
        m_model->forEachRow(columns, row);
    }

    // Without a copy, the model's statement ordered by the keys first.
    bool forEachRowFrom(const QList<int> &keys, const QList<int> &columns, qint64 first,
                        const std::function<bool(const QVector<QVariant> &)> &row) const override
    {
        if (m_copy || !m_model)
            return ReportDataSet::forEachRowFrom(keys, columns, first, row);
        QStringList order;
        for (int k : keys)
            order << m_model->fieldNames().value(k);
        m_model->forEachRow(columns, row, order, first);
        return true;
    }

    int rowCount() const override
    {
        if (m_copy)
            return int(m_copy->rows);
        return m_model ? m_model->rowCount() : 0;
    }

    QVariant value(int row, int column) const override
    {
        if (m_copy && row >= 0 && row < m_copy->rows && column >= 0 && column < int(m_copy->slot.size())) {
            const int at = m_copy->slot[size_t(column)];
            if (at >= 0)
                return m_copy->values[size_t(row) * size_t(m_copy->width) + size_t(at)];
        }
        if (!m_model || row < 0 || row >= m_model->rowCount())
            return {};
        return read(row, column);
    }

private:
    // The copied columns of every row, row after row.
    struct Copy {
        std::vector<int> slot; // field -> place in a copied row, -1 when not copied
        int width = 0;
        qint64 rows = 0;
        std::vector<QVariant> values;
    };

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
    std::optional<Copy> m_copy;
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

void refillReportRows(platform::db::Connection &source, const QString &table,
                      const std::function<void(platform::db::Connection &, const QString &)> &fill)
{
    if (table != QLatin1String("report_xftj"))
        throw std::invalid_argument("not a per-card print buffer");
    TForm_data &data = dataModule();
    // The buffer's database beside the source's (attached outside any
    // transaction: SQLite attaches only there), detached again in any case.
    {
        Query attach(source);
        attach.setSql(QStringLiteral("attach database :file as buffer"));
        attach.bind(QStringLiteral(":file"), QFileInfo(data.reportOneConn.fileName()).absoluteFilePath());
        attach.execSql();
    }
    struct Detach {
        platform::db::Connection &conn;
        ~Detach()
        {
            try {
                Query q(conn);
                q.setSql(QStringLiteral("detach database buffer"));
                q.execSql();
            } catch (const DbError &) {
            }
        }
    } detach{source};
    platform::db::transaction(source, [&] {
        Query empty(source);
        empty.setSql(QStringLiteral("delete from buffer.") + table);
        empty.execSql();
        fill(source, QStringLiteral("buffer."));
    });
    openOn(data.ADOreport_one, table);
}

} // namespace core
