/*
 * Runs the points-exchange query window. Its grid shows exchange-bill headers through the data
 * module's ADOckcx_jf, narrowed by the date, bill-number, card and handler filters and ordered by
 * the chosen column. refresh is the one path that reloads the grid. It keeps the where text, binds
 * and order it was given, puts the row count and points total in the status bar, then sets the
 * grid's query. Buttons move through the grid, open a bill's view, the summary window or the
 * report manager, or delete the current bill and reload with the kept conditions.
 */
#include "consumption/exchange/form_ckcx_jf.h"
#include "ui_form_ckcx_jf.h"

#include "consumption/exchange/exchange.h"
#include "consumption/exchange/form_ckcx_qb_jf.h"
#include "consumption/exchange/form_hpck_jf.h"
#include "core/form_data.h"
#include "core/reports/reportdata.h"
#include "core/services.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace consumption {

using platform::GridColumn;
using Kind = platform::GridColumn::Kind;

const QString Tform_ckcx_jf::kCaption = QStringLiteral("积分兑换查询");

namespace {

// The 排序字段 choices and their columns.
QString sortColumn(const QString &choice)
{
    static const QHash<QString, QString> columns{
        {QStringLiteral("单据编号"), QStringLiteral("djbh")}, {QStringLiteral("录单日期"), QStringLiteral("rdrq")},
        {QStringLiteral("收货单位"), QStringLiteral("dwjc")}, {QStringLiteral("经手人"), QStringLiteral("jsr")},
        {QStringLiteral("出货仓库"), QStringLiteral("ckmc")}, {QStringLiteral("合计数量"), QStringLiteral("hjsl")},
        {QStringLiteral("合计总积分"), QStringLiteral("hjje")},
    };
    // A choice not in the table falls back to sorting by djbh.
    return columns.value(choice, QStringLiteral("djbh"));
}

} // namespace

Tform_ckcx_jf::Tform_ckcx_jf(core::Services &services, QWidget *parent)
    : core::kit::QueryWindow(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_ckcx_jf>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_ckcx_jf"));
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->BitBtn11, 40);
    platform::look::acceptNumberKeys(ui->ComboBox1->lineEdit());

    platform::look::addStatusPanel(ui->StatusBar1, 0, QStringLiteral("统计"));
    // Panel 1 holds the totals line that refresh writes.
    m_totals = platform::look::addStatusPanel(ui->StatusBar1, 1, {}, 1);

    platform::DataGrid *list = ui->DBGrid1;
    list->setColumns({
        GridColumn::of("djbh", "单据编号", 150),
        GridColumn::of("rdrq", "录单日期", 90, Kind::Date),
        GridColumn::of("dwjc", "兑换卡号", 100),
        GridColumn::of("jsr", "经手人", 70),
        GridColumn::of("ckmc", "出货仓库", 80).hidden(),
        GridColumn::of("hjsl", "合计数量", 70, Kind::Number),
        GridColumn::of("hjje", "合计积分", 80, Kind::Number),
        GridColumn::of("zy", "摘要", 250),
    });
    list->footerBar()->hide(); // the totals are in the status bar
    // Without the data module the grid gets no source.
    if (core::TForm_data *data = core::Form_data())
        list->setSource(&data->ADOckcx_jf);
    connect(list, &platform::DataGrid::rowDoubleClicked, this,
            [this] { platform::guarded([this] { BitBtn17Click(); }); });

    core::kit::connectButtons<Tform_ckcx_jf>(this, {
        {ui->BitBtn8, &Tform_ckcx_jf::BitBtn8Click},   {ui->BitBtn13, &Tform_ckcx_jf::BitBtn13Click},
        {ui->BitBtn14, &Tform_ckcx_jf::BitBtn14Click}, {ui->BitBtn17, &Tform_ckcx_jf::BitBtn17Click},
        {ui->BitBtn10, &Tform_ckcx_jf::BitBtn10Click}, {ui->BitBtn9, &Tform_ckcx_jf::BitBtn9Click},
        {ui->BitBtn4, &Tform_ckcx_jf::BitBtn4Click},   {ui->BitBtn11, &Tform_ckcx_jf::BitBtn11Click},
    });
    // Ticking the date filter and choosing the order query at once.
    core::kit::connectButtons(this, {
        {ui->CheckBox5, [this] { BitBtn8Click(); }},
        {ui->radiorkcx1, [this] { BitBtn8Click(); }},
        {ui->radiorkcx2, [this] { BitBtn8Click(); }},
    });
    // The print button follows whether the services have a report manager. It is checked now and
    // again on each changed signal.
    auto printable = [this] { ui->BitBtn10->setEnabled(m_services.hasReportManager()); };
    connect(&m_services, &core::Services::changed, this, printable);
    printable();

    setQueryTable(QStringLiteral("积分出库信息表"), QString());
    // BitBtn8Click and detailCondition turn this list into where text with binds through
    // whereText.
    setFilters({
        core::kit::dateRangeFilter(ui->CheckBox5, QStringLiteral("rdrq"), ui->DateTimePicker1, ui->DateTimePicker2),
        core::kit::filledTextFilter(ui->CheckBox1, QStringLiteral("djbh"), [this] { return ui->Edit1->text(); }),
        core::kit::filledTextFilter(ui->CheckBox2, QStringLiteral("dwjc"),
                                    [this] { return ui->ComboBox1->currentText(); }),
        core::kit::filledTextFilter(ui->CheckBox3, QStringLiteral("jsr"),
                                    [this] { return ui->combobox2->currentText(); }),
    });

    keepAsOpenWindow();
    // FormShow is called once here, in the constructor, to set the default boxes and the first
    // load.
    platform::guarded([this] { FormShow(); });
}

Tform_ckcx_jf::~Tform_ckcx_jf() = default;

platform::DataGrid *Tform_ckcx_jf::grid() const
{
    return ui->DBGrid1;
}

QString Tform_ckcx_jf::totalsText() const
{
    return m_totals->text();
}

void Tform_ckcx_jf::FormShow()
{
    for (QLineEdit *box : {ui->Edit1, ui->Edit3})
        box->clear();
    ui->ComboBox1->setCurrentText(QString());
    ui->combobox2->setCurrentText(QString());
    const QDate today = platform::Clock::today();
    // The date pickers default to thirty days back through today.
    ui->DateTimePicker1->setDate(today.addDays(-30));
    ui->DateTimePicker2->setDate(today);
    // The first load has no where text, so it shows every header ordered by id.
    refresh(QString(), {}, QStringLiteral("id"));
}

void Tform_ckcx_jf::refresh(const QString &where, const QVariantMap &binds, const QString &order)
{
    core::TForm_data &data = core::dataModule();
    // The conditions are kept so that a delete can reload the same selection.
    m_where = where;
    m_binds = binds;
    m_order = order;
    // The totals use the same where text and binds as the grid, so the status bar matches the
    // rows. The row count is also passed to setQuery.
    const ExchangeTotals totals = exchangeHeaderTotals(data.conn, where, binds);
    m_totals->setText(exchangeTotalsLine(totals));
    const QString source = where.isEmpty() ? kExchangeHeaders : kExchangeHeaders + QStringLiteral(" where ") + where;
    data.ADOckcx_jf.setQuery(QStringLiteral("*"), source, binds, order, totals.rows);
}

QString Tform_ckcx_jf::sortOrder() const
{
    // Example: 合计数量 with descending order gives "hjsl desc, id desc", and ascending gives "hjsl,
    // id". The id breaks ties.
    return sortColumn(ui->ComboBox4->currentText()) +
           (ui->radiorkcx2->isChecked() ? QStringLiteral(" desc, id desc") : QStringLiteral(", id"));
}

QString Tform_ckcx_jf::detailCondition(QVariantMap *binds) const
{
    // This is the header filters plus a bm filter on Edit3 under CheckBox7. The binds for all of
    // them are filled into *binds.
    QList<core::kit::Filter> detail = filters();
    detail << core::kit::filledTextFilter(ui->CheckBox7, QStringLiteral("bm"), [this] { return ui->Edit3->text(); });
    return core::kit::whereText(QString(), detail, binds);
}

void Tform_ckcx_jf::BitBtn8Click()
{
    QVariantMap binds;
    // The current filters and sort order build a fresh query. The date checkbox and both order
    // buttons also come here.
    const QString where = core::kit::whereText(QString(), filters(), &binds);
    refresh(where, binds, sortOrder());
}

void Tform_ckcx_jf::BitBtn13Click()
{
    grid()->first();
}

void Tform_ckcx_jf::BitBtn14Click()
{
    grid()->last();
}

void Tform_ckcx_jf::BitBtn17Click()
{
    if (grid()->isEmpty())
        return;
    // The view opens on the current row's djbh as text. An empty grid opens nothing.
    Tform_hpck_jf::openView(m_services, platform::db::textOf(grid()->value(QStringLiteral("djbh"))), this);
}

void Tform_ckcx_jf::ActprintdateExecute() const
{
    // The report receives the date range together with whether the date filter is ticked.
    core::writeReportDateRanges(
        {{ui->CheckBox5->isChecked(), ui->DateTimePicker1->date(), ui->DateTimePicker2->date()}});
}

void Tform_ckcx_jf::BitBtn10Click()
{
    m_services.openReportManager(QStringLiteral("积分兑换报表"), [this] { ActprintdateExecute(); });
}

void Tform_ckcx_jf::BitBtn9Click()
{
    Tform_ckcx_qb_jf::open(m_services);
}

void Tform_ckcx_jf::BitBtn4Click()
{
    if (grid()->isEmpty())
        return;
    platform::dialogs().beep();
    // Answering no leaves everything as it was.
    if (!platform::dialogs().question(
            QStringLiteral("你确定要删除此张单据,单据删除后不可恢复。你确定要删除？")))
        return;
    const qint64 id = grid()->value(QStringLiteral("id")).toLongLong();
    core::TForm_data &data = core::dataModule();
    const bool deleted = deleteExchangeBill(data.conn, id);
    // The list and the totals as they stand now, near the row deleted.
    const int row = grid()->currentRow();
    refresh(m_where, m_binds, m_order);
    if (!grid()->isEmpty())
        grid()->setCurrentRow(qMin(row, grid()->rowCount() - 1));
    // The message appears only when a header was found and deleted. If it was already gone, the
    // list still reloads, silently.
    if (deleted)
        platform::dialogs().information(QStringLiteral("此张单据已成功被删除！"));
}

void Tform_ckcx_jf::BitBtn11Click()
{
    close();
}

} // namespace consumption
