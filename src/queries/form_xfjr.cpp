/*
 * The consumption journal query: it lists the rows of card_xf on the data module's shared journal
 * dataset, narrowed by card number, holder and consumption date, with the row count and the
 * consumption and deposit sums in the status bar. journalTotals adds the money up in one aggregate
 * statement and totalsLine turns the result into text. The opening, "查询" and "刷新" each work out
 * the totals first and then pass their row count to setQuery with the list. Rows whose carried
 * balance is negative are drawn red. openXFJR reuses the open window or creates one, runs its
 * opening and shows it as a tab page.
 */
#include "queries/form_xfjr.h"
#include "core/services.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/form_report.h"
#include "core/reports/reportdata.h"

#include "core/form_data.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "ui_form_xfjr.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>

namespace queries {

using platform::DataGrid;
using platform::GridColumn;
using platform::Money;
using Kind = platform::GridColumn::Kind;

namespace {


const QString kCaption = QStringLiteral("磁卡消费记录查询");

// Nine columns; the centred ones are set to AlignHCenter, and the rest keep the alignment
// GridColumn::of gives them.
QList<GridColumn> listColumns()
{
    auto col = [](const char *field, const char *title, int width, Kind kind, bool centred) {
        const GridColumn c = GridColumn::of(field, title, width, kind);
        return centred ? c.aligned(Qt::AlignHCenter) : c;
    };
    return {
        col("xfrq", "消费日期", 140, Kind::Date, true),
        col("kh", "卡号", 90, Kind::Text, false),
        col("djh", "单据号", 100, Kind::Text, false),
        col("xfsm", "消费说明", 160, Kind::Text, true),
        col("ckr", "持卡人", 60, Kind::Text, true),
        col("xfje", "消费金额", 70, Kind::Money, false),
        col("ckje", "存款金额", 70, Kind::Money, false),
        col("jcje", "结存金额", 70, Kind::Money, false),
        col("czy", "操作员", 80, Kind::Text, false),
    };
}

using core::dataModule;

} // namespace

// --- totals -----------------------------------------------------------------

JournalTotals journalTotals(platform::db::Connection &conn, const QString &where, const QVariantMap &binds)
{
    // Each amount is rounded to ten-thousandths and cast to an integer before summing, so 12.5
    // adds 125000 exactly, and Money::fromUnits reads the integer sum back as money.
    QString sql = QStringLiteral(
        "select count(*), sum(cast(round(xfje * 10000) as integer)), sum(cast(round(ckje * 10000) as integer)) "
        "from card_xf");
    // An empty condition totals the whole journal; any other condition is appended as given, and
    // its placeholders are filled from binds.
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    const QVariantList row = platform::db::aggregate(conn, sql, binds);
    JournalTotals totals;
    // If fewer than three values come back, the totals keep their defaults; with no rows the sums
    // are null, and a null QVariant reads as 0, so both amounts are zero.
    if (row.size() >= 3) {
        totals.rows = row[0].toLongLong();
        totals.xfje = Money::fromUnits(row[1].toLongLong());
        totals.ckje = Money::fromUnits(row[2].toLongLong());
    }
    return totals;
}

QString totalsLine(TotalsForm form, const JournalTotals &totals)
{
    // The whole journal says "张磁卡记录" and a selection says "条记录"; the rest of the line is the same
    // for both.
    const QString what = form == TotalsForm::WholeJournal ? QStringLiteral("张磁卡记录") : QStringLiteral("条记录");
    // The multi-argument arg fills %2 to %4 in one pass, so text inside the amounts is not
    // substituted again.
    return QStringLiteral("合计：【%1】%2,合计消费金额：【%3】元,合计存款金额：【%4】元。")
        .arg(totals.rows)
        .arg(what, totals.xfje.toText2(), totals.ckje.toText2());
}

// --- the window -------------------------------------------------------------

TForm_XFJR::TForm_XFJR(core::Services &services, QWidget *parent)
    : core::kit::QueryWindow(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_XFJR>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_XFJR"));
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->BitBtn11, 40);
    platform::look::acceptNumberKeys(ui->Edit2);

    // The status panel created here holds the totals line that setTotalsText and totalsText use.
    m_totals = platform::look::addStatusPanel(ui->StatusBar1, 0, {}, 1);

    // The summary is shown, not edited.
    platform::look::makeSummaryBoxes({ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7});

    DataGrid *list = ui->DBGrid1;
    list->setColumns(listColumns());
    list->footerBar()->hide(); // the totals are in the status bar
    // With no data module the grid gets no source, and so it lists nothing.
    if (core::TForm_data *data = core::Form_data())
        list->setSource(&data->ADOxfjr);
    // The grid asks rowColor for the colour of each row it draws.
    list->setRowColor([this](int row) { return rowColor(row); });

    core::kit::connectButtons<TForm_XFJR>(this, {
        {ui->BitBtn10, &TForm_XFJR::BitBtn10Click},
        {ui->BitBtn8, &TForm_XFJR::BitBtn8Click},   {ui->BitBtn13, &TForm_XFJR::BitBtn13Click},
        {ui->BitBtn14, &TForm_XFJR::BitBtn14Click}, {ui->BitBtn17, &TForm_XFJR::BitBtn17Click},
        {ui->BitBtn11, &TForm_XFJR::BitBtn11Click},
    });

    // The filters over the journal; the operator column is never empty in a
    // filtered statement. The date column holds the day at midnight: both
    // days are included.
    setQueryTable(QStringLiteral("card_xf"), QStringLiteral("czy <> ''"));
    setFilters({
        core::kit::textFilter(ui->CheckBox1, QStringLiteral("kh"), [this] { return ui->Edit2->text(); }),
        core::kit::textFilter(ui->CheckBox2, QStringLiteral("ckr"), [this] { return ui->Edit1->text(); }),
        core::kit::dateRangeFilter(ui->CheckBox4, QStringLiteral("xfrqrq"), ui->DateTimePicker1, ui->DateTimePicker2),
    });

    keepAsOpenWindow();
}

TForm_XFJR::~TForm_XFJR() = default;

void TForm_XFJR::FormShow()
{
    ui->Edit2->clear();
    ui->Edit1->clear();
    const QDate today = platform::Clock::today();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today);

    core::TForm_data &data = dataModule();
    const JournalTotals totals = journalTotals(data.conn);
    // The opening orders by consumption date and then id, while "查询" and "刷新" order by id only.
    data.ADOxfjr.setQuery(QStringLiteral("*"), QStringLiteral("card_xf"), {}, QStringLiteral("xfrq, id"), totals.rows);
    setTotalsText(totalsLine(TotalsForm::WholeJournal, totals));
}

QString TForm_XFJR::queryCondition(QVariantMap *binds) const
{
    // The base condition goes in with the ticked filters, and binds receives the values for their
    // placeholders.
    return core::kit::whereText(QStringLiteral("czy <> ''"), filters(), binds);
}

QColor TForm_XFJR::rowColor(int row) const
{
    // The balance of that row, e.g. -3.50, makes the row red; zero or a positive balance returns
    // an invalid colour.
    try {
        if (platform::db::moneyOf(grid()->value(row, QStringLiteral("jcje"))).isNegative())
            return QColor(255, 0, 0);
    } catch (const std::exception &) {
        // A balance that does not read as a number colours nothing.
    }
    return {};
}

platform::DataGrid *TForm_XFJR::grid() const
{
    return ui->DBGrid1;
}

QString TForm_XFJR::totalsText() const
{
    return m_totals->text();
}

void TForm_XFJR::setTotalsText(const QString &text)
{
    m_totals->setText(text);
}

void TForm_XFJR::BitBtn8Click()
{
    core::TForm_data &data = dataModule();
    QVariantMap binds;
    const QString where = queryCondition(&binds);
    // The totals and the list use the same condition and binds, so the count in the status bar is
    // the count of the listed rows.
    const JournalTotals totals = journalTotals(data.conn, where, binds);
    setTotalsText(totalsLine(TotalsForm::Selection, totals));
    data.ADOxfjr.setQuery(QStringLiteral("*"), QStringLiteral("card_xf where ") + where, binds, QStringLiteral("id"),
                          totals.rows);
}

void TForm_XFJR::BitBtn13Click()
{
    grid()->first();
}

void TForm_XFJR::BitBtn14Click()
{
    grid()->last();
}

void TForm_XFJR::BitBtn17Click()
{
    // The filters are ignored here and the boxes keep their contents; only the whole journal is
    // counted and listed again.
    core::TForm_data &data = dataModule();
    const JournalTotals totals = journalTotals(data.conn);
    setTotalsText(totalsLine(TotalsForm::WholeJournal, totals));
    data.ADOxfjr.setQuery(QStringLiteral("*"), QStringLiteral("card_xf"), {}, QStringLiteral("id"), totals.rows);
}

void TForm_XFJR::BitBtn11Click()
{
    close();
}

// --- opening ----------------------------------------------------------------

void TForm_XFJR::BitBtn10Click()
{
    // The journal rows as listed, with the range of the consumption-date
    // filter.
    m_services.openReportManager(QStringLiteral("会员消费报表打印"), [this] {
        // The date range goes to the report together with the state of its tick, so an unticked
        // filter is written as well.
        core::writeReportDateRanges(
            {{ui->CheckBox4->isChecked(), ui->DateTimePicker1->date(), ui->DateTimePicker2->date()}});
    });
}

TForm_XFJR *openXFJR(core::Services &services, QWidget *parent)
{
    // At most one window: an open one is only brought forward and does not list again.
    if (auto *open = core::TabbedChildWindow::instance<TForm_XFJR>()) {
        open->bringForward();
        return open;
    }
    auto *window = new TForm_XFJR(services, parent);
    // A failure of the opening step is not reported; the window stays.
    try {
        // The rows are listed before the page is shown; if the listing throws, the window is still
        // shown with whatever the dataset holds.
        window->FormShow();
    } catch (...) {
    }
    core::kit::showQueryWindow(services, window, kCaption, parent);
    return window;
}

} // namespace queries
