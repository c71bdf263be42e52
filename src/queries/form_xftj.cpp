/*
 * Builds the per-card consumption statistics and the window that shows them. statisticsStatement
 * turns the ticked filters into one grouped statement with bound values. readStatistics runs it
 * into the temporary table temp.xftj_run on the connection and reads that table back as
 * CardStatistics rows, which StatisticsModel shows followed by a totals row. The query button
 * clears the model, runs the statement, keeps the filter in m_lastFilter and fills the status line
 * and the five summary boxes from row 0. The history button reads its scope and counts back from
 * those boxes, and the print copies temp.xftj_run into the report buffer, or reruns the statement
 * built from m_lastFilter when that table is gone.
 */
#include "queries/form_xftj.h"

#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/reportdata.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"
#include "platform/ui/look.h"
#include "queries/cardhistory.h"
#include "ui_form_xftj.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSqlQuery>
#include <QSqlError>
#include <QTableView>

namespace queries {

using platform::Money;

namespace {

// Both tables are indexed by StatisticsModel::Column, so each keeps nine entries in the enum's
// order (ColumnCount is 9).
const char *const kHeaders[] = {"序号", "卡号", "持卡人", "顾客类型", "消费次数", "存款次数", "消费总额", "存款总额", "余额"};
const int kWidths[] = {35, 100, 70, 70, 70, 70, 90, 90, 90};

// A sum in ten-thousandths: each amount is taken exactly before it is added.
QString units(const QString &column, const QString &condition = {})
{
    // Each amount is scaled and rounded to an integer before summing, e.g. 12.34567 becomes
    // round(123456.7) = 123457, so the sum is integer arithmetic. With a condition, rows failing
    // it give NULL, which sum skips, and coalesce turns a group with nothing summed into 0.
    const QString amount = QStringLiteral("cast(round(%1 * 10000) as integer)").arg(column);
    if (condition.isEmpty())
        return QStringLiteral("coalesce(sum(%1), 0)").arg(amount);
    return QStringLiteral("coalesce(sum(case when %1 then %2 end), 0)").arg(condition, amount);
}

} // namespace

// --- the run ----------------------------------------------------------------

StatisticsStatement statisticsStatement(const StatisticsFilter &filter)
{
    QStringList where;
    QVariantMap binds;
    // An empty optional means the filter is not ticked; a ticked but empty box still filters on
    // "".
    if (filter.kh) {
        where << QStringLiteral("kh = :kh");
        binds.insert(QStringLiteral(":kh"), *filter.kh);
    }
    if (filter.ckr) {
        where << QStringLiteral("ckr = :ckr");
        binds.insert(QStringLiteral(":ckr"), *filter.ckr);
    }

    // With a date range every figure keeps to it. Without one the groups and
    // sums start at 2000-01-01 while the counts take every row of the card.
    QString groupSums;
    QString having;
    // Both bounds carry the time 00:00:00, so :to is the start of the last day as text, not its
    // end.
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")); };
    if (filter.days) {
        where << QStringLiteral("xfrqrq >= :from and xfrqrq <= :to");
        binds.insert(QStringLiteral(":from"), day(filter.days->first));
        binds.insert(QStringLiteral(":to"), day(filter.days->second));
        groupSums = units(QStringLiteral("xfje")) + QStringLiteral(" as xf, ") + units(QStringLiteral("ckje"))
                    + QStringLiteral(" as ck");
    } else {
        // The date test goes into the case expressions, not the where clause, so count(*) and dep
        // still see every row of the card.
        const QString dated = QStringLiteral("xfrqrq >= :since");
        binds.insert(QStringLiteral(":since"), day(QDate(2000, 1, 1)));
        groupSums = units(QStringLiteral("xfje"), dated) + QStringLiteral(" as xf, ") + units(QStringLiteral("ckje"), dated)
                    + QStringLiteral(" as ck");
        // Cards with no row dated since 2000-01-01 are dropped from the result, although their
        // older rows would have counted.
        having = QStringLiteral(" having count(case when %1 then 1 end) > 0").arg(dated);
    }

    // Over the whole journal the table is read in its own order and grouped
    // in a sorter: visiting it in card order through the index on the card
    // number reads its pages at random, about twice as slow. A filter keeps
    // to its index.
    const QString table = where.isEmpty() ? QStringLiteral("card_xf not indexed") : QStringLiteral("card_xf");
    // The inner query yields kh, xf, ck, n and dep per card number; dep counts rows whose ckje is
    // not 0, negative refunds included.
    const QString journal =
        QStringLiteral("select kh, %1, count(*) as n, count(case when ckje <> 0 then 1 end) as dep from %2%3 "
                       "group by kh%4")
            .arg(groupSums, table,
                 where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and ")), having);
    // With a holder filter the card lookup must match the holder too, reusing :ckr, so a card row
    // under another holder leaves has false.
    const QString cardJoin = filter.ckr ? QStringLiteral("c.kh = g.kh and c.ckr = :ckr") : QStringLiteral("c.kh = g.kh");
    // The left join keeps journal groups whose card row is missing: has is then false and ckr,
    // gklx and je are NULL.
    return {QStringLiteral("select g.kh as kh, g.xf as xf, g.ck as ck, g.n as n, g.dep as dep, "
                           "c.kh is not null as has, c.ckr as ckr, c.gklx as gklx, c.je as je from (%1) g "
                           "left join card c on %2 order by g.kh")
                .arg(journal, cardJoin),
            binds};
}

namespace {

// A statement the database refused, in the system's words; the database's
// own text goes to the log.
platform::db::DbError refusal(const QSqlError &error)
{
    // When the native code is not a number, code 1 is passed; the database's own text is preferred
    // over the general error text.
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known);
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return platform::db::DbError(platform::db::resultText(known ? code : 1 /* SQLITE_ERROR */, detail));
}

} // namespace

std::vector<CardStatistics> readStatistics(platform::db::Connection &conn, const StatisticsFilter &filter)
{
    const StatisticsStatement statement = statisticsStatement(filter);

    // The run's rows are kept on the connection (temp.xftj_run), in order,
    // for the print to copy; the grid reads them from there, forward once.
    {
        // The table is dropped first because each run recreates it with create table ... as, which
        // would fail if the previous run's table were still there.
        QSqlQuery drop(conn.database());
        if (!drop.exec(QStringLiteral("drop table if exists temp.xftj_run")))
            throw refusal(drop.lastError());
        QSqlQuery keep(conn.database());
        // The values are bound after prepare; the same map serves the fallback in the print.
        if (!keep.prepare(QStringLiteral("create temp table xftj_run as ") + statement.sql))
            throw refusal(keep.lastError());
        for (auto it = statement.binds.cbegin(); it != statement.binds.cend(); ++it)
            keep.bindValue(it.key(), it.value());
        if (!keep.exec())
            throw refusal(keep.lastError());
    }
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    // Ordering by rowid gives back the insertion order, which is the statement's order by card
    // number.
    if (!q.exec(QStringLiteral("select kh, xf, ck, n, dep, has, ckr, gklx, je from temp.xftj_run order by rowid")))
        throw refusal(q.lastError());

    std::vector<CardStatistics> rows;
    while (q.next()) {
        CardStatistics s;
        s.kh = q.value(0).toString();
        // xf and ck are sums in ten-thousandths, hence fromUnits; the balance je is a stored
        // amount and goes through moneyOf.
        s.xfje = Money::fromUnits(q.value(1).toLongLong());
        s.ckje = Money::fromUnits(q.value(2).toLongLong());
        s.rows = q.value(3).toLongLong();
        s.deposits = q.value(4).toLongLong();
        s.hasCard = q.value(5).toInt() != 0;
        // Without a card row, ckr, gklx and balance keep their defaults, so cell shows them blank.
        if (s.hasCard) {
            s.ckr = q.value(6).toString();
            s.gklx = q.value(7).toString();
            s.balance = platform::db::moneyOf(q.value(8));
        }
        rows.push_back(std::move(s));
    }
    // next() also returns false on a failed step, so the last error tells a read failure from the
    // end of the rows.
    if (q.lastError().isValid())
        throw refusal(q.lastError());
    return rows;
}

// --- the grid ---------------------------------------------------------------

StatisticsModel::StatisticsModel(QObject *parent) : QAbstractTableModel(parent) {}

// m_ran goes false, so rowCount still gives one row but cell shows it empty; shrink_to_fit
// releases the storage of a large run.
void StatisticsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_totals = {};
    m_ran = false;
    endResetModel();
}

// Consumptions are the rows minus the deposits of each card, e.g. 5 rows with 2 deposits add 3
// consumptions and 2 deposits.
void StatisticsModel::setRows(std::vector<CardStatistics> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_totals = {};
    for (const CardStatistics &s : m_rows) {
        m_totals.consumptions += s.rows - s.deposits;
        m_totals.deposits += s.deposits;
        // The totals add the values as shown, with two decimals.
        m_totals.xfje += s.xfje.round2();
        m_totals.ckje += s.ckje.round2();
        // Only cards with a card row add a balance, matching the blank balance cells.
        if (s.hasCard)
            m_totals.balance += s.balance.round2();
    }
    m_ran = true;
    endResetModel();
}

// With 3 card rows, rows 0 to 2 are cards and row 3 is the totals row; before a run row 0 equals
// cardRows() but m_ran is false, so it stays empty.
QString StatisticsModel::cell(int row, int column) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (row < cardRows()) {
        const CardStatistics &s = m_rows[size_t(row)];
        switch (column) {
        case Number: return QString::number(row + 1);
        case Kh: return s.kh;
        case Ckr: return s.ckr;
        case Gklx: return s.gklx;
        // A row with a nonzero ckje counts as a deposit only, even when it also has a consumption
        // amount.
        case Consumptions: return QString::number(s.rows - s.deposits);
        case Deposits: return QString::number(s.deposits);
        case Xfje: return s.xfje.toText2();
        case Ckje: return s.ckje.toText2();
        case Balance: return s.hasCard ? s.balance.toText2() : QString();
        }
        return {};
    }
    if (row == cardRows() && m_ran) {
        switch (column) {
        case Number: return QStringLiteral("合计");
        case Consumptions: return QString::number(m_totals.consumptions);
        case Deposits: return QString::number(m_totals.deposits);
        case Xfje: return m_totals.xfje.toText2();
        case Ckje: return m_totals.ckje.toText2();
        case Balance: return m_totals.balance.toText2();
        default: return {};
        }
    }
    return {};
}

int StatisticsModel::rowCount(const QModelIndex &parent) const
{
    // The extra row is the totals row after a run and an empty row before one, so the grid never
    // has zero rows.
    return parent.isValid() ? 0 : cardRows() + 1; // the totals row, or the one empty row
}

int StatisticsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatisticsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), index.column());
    case Qt::BackgroundRole:
        // The fixed first column.
        if (index.column() == Number)
            return QBrush(platform::look::backgroundColor());
        return {};
    case Qt::TextAlignmentRole:
        // Columns from Consumptions to Balance hold numbers and are right-aligned; the text
        // columns are left-aligned.
        if (index.column() >= Consumptions)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Any other section, orientation or role falls back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString statisticsSummaryLine(int cardRows, const StatisticsModel::Totals &totals)
{
    // The sums use toPlainText, while the grid cells use toText2.
    return QStringLiteral("合计:%1条记录;消费次数：%2次;存款次数 ：%3次,消费总金额：%4元；存款总金额：%5元；余额：%6元。")
        .arg(cardRows)
        .arg(totals.consumptions)
        .arg(totals.deposits)
        .arg(totals.xfje.toPlainText(), totals.ckje.toPlainText(), totals.balance.toPlainText());
}

// --- the window ---------------------------------------------------------------

TForm_XFTJ::TForm_XFTJ(core::Services &services, QWidget *parent)
    : core::TabbedChildWindow(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_XFTJ>())
{
    // setupUi runs first because every later line reaches the widgets through ui.
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_XFTJ"));
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->BitBtn11, 40);
    platform::look::acceptNumberKeys(ui->Edit2);

    // m_summary holds the line that BitBtn8Click writes and clears.
    m_summary = platform::look::addStatusPanel(ui->StatusBar1, 0, {}, 1);

    // The summary is shown, not edited.
    platform::look::makeSummaryBoxes({ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7});

    // The window is the model's parent and deletes it.
    m_model = new StatisticsModel(this);
    QTableView *grid = ui->StringGrid1;
    grid->setModel(m_model);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    for (int c = 0; c < StatisticsModel::ColumnCount; ++c)
        grid->setColumnWidth(c, kWidths[c]);
    platform::fitColumnsToContents(grid);
    // currentRowChanged follows keyboard moves; clicked also covers a click on the row that is
    // already current, which emits no row change.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    StringGrid1Click();
            });
    connect(grid, &QTableView::clicked, this, [this] { StringGrid1Click(); });

    core::kit::connectButtons<TForm_XFTJ>(this, {
        {ui->BitBtn8, &TForm_XFTJ::BitBtn8Click},
        {ui->BitBtn10, &TForm_XFTJ::BitBtn10Click},
        {ui->BitBtn9, &TForm_XFTJ::BitBtn9Click},
        {ui->BitBtn11, &TForm_XFTJ::BitBtn11Click},
    });
}

TForm_XFTJ::~TForm_XFTJ() = default;

// Opening leaves the grid in its pre-run state of one empty row; the summary boxes and status line
// are not touched here.
void TForm_XFTJ::FormShow()
{
    ui->Edit2->clear();
    ui->Edit1->clear();
    const QDate today = platform::Clock::today();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today);
    m_model->clear();
}

int TForm_XFTJ::currentRow() const
{
    return ui->StringGrid1->currentIndex().row();
}

void TForm_XFTJ::setCurrentRow(int row)
{
    // The index is placed in the card-number column; the whole row is selected because of
    // SelectRows.
    ui->StringGrid1->setCurrentIndex(m_model->index(row, StatisticsModel::Kh));
}

QString TForm_XFTJ::summaryText() const
{
    return m_summary->text();
}

QStringList TForm_XFTJ::summaryGroup() const
{
    return {ui->Edit3->text(), ui->Edit4->text(), ui->Edit5->text(), ui->Edit6->text(), ui->Edit7->text()};
}

// On the totals row Kh and Ckr are empty while Balance holds the total, which BitBtn9Click uses to
// recognise that row.
void TForm_XFTJ::showRowInSummary(int row)
{
    ui->Edit3->setText(m_model->cell(row, StatisticsModel::Kh));
    ui->Edit4->setText(m_model->cell(row, StatisticsModel::Ckr));
    ui->Edit5->setText(m_model->cell(row, StatisticsModel::Consumptions));
    ui->Edit6->setText(m_model->cell(row, StatisticsModel::Deposits));
    ui->Edit7->setText(m_model->cell(row, StatisticsModel::Balance));
}

// The model and status line are cleared before the run; m_lastFilter is set only after
// readStatistics returns, so a refused run leaves the previous filter with an empty model.
void TForm_XFTJ::BitBtn8Click()
{
    m_model->clear();
    m_summary->clear();

    StatisticsFilter filter;
    if (ui->CheckBox1->isChecked())
        filter.kh = ui->Edit2->text();
    if (ui->CheckBox2->isChecked())
        filter.ckr = ui->Edit1->text();
    if (ui->CheckBox4->isChecked())
        filter.days = std::make_pair(ui->DateTimePicker1->date(), ui->DateTimePicker2->date());

    m_model->setRows(readStatistics(core::dataModule().conn, filter));
    m_lastFilter = filter;
    m_summary->setText(statisticsSummaryLine(m_model->cardRows(), m_model->totals()));
    // The summary group shows the first row (the totals row when there is
    // no card row).
    setCurrentRow(0);
    // Called directly so the boxes are filled even if setting the current row emits no change.
    showRowInSummary(0);
}

void TForm_XFTJ::StringGrid1Click()
{
    const int row = currentRow();
    if (row >= 0)
        showRowInSummary(row);
}

void TForm_XFTJ::BitBtn9Click()
{
    // The totals row has no card number but a balance: every journal row.
    const bool allRows = ui->Edit3->text().isEmpty() && !ui->Edit7->text().isEmpty();
    const CardScope scope = allRows ? CardScope::allRows() : CardScope(m_model->cell(currentRow(), StatisticsModel::Kh));
    // The counts are passed only when both boxes parse as numbers: after a run they always do,
    // before one they are empty and nullopt is passed.
    bool consumptionsOk = false;
    bool depositsOk = false;
    HistoryCounts counts;
    counts.consumptions = ui->Edit5->text().toLongLong(&consumptionsOk);
    counts.deposits = ui->Edit6->text().toLongLong(&depositsOk);
    ShowCardHistory(m_services, scope, ui->Edit4->text(), ui->Edit7->text(),
                    consumptionsOk && depositsOk ? std::optional<HistoryCounts>(counts) : std::nullopt);
}

void TForm_XFTJ::BitBtn10Click()
{
    // The callback first writes the date range, flagged by whether the date filter is ticked, then
    // refills the report buffer.
    m_services.openReportManager(QStringLiteral("会员消费统计报表打印"), [this] {
        core::writeReportDateRanges(
            {{ui->CheckBox4->isChecked(), ui->DateTimePicker1->date(), ui->DateTimePicker2->date()}});
        // One buffer row per card row of the last run, in grid order: the
        // run's rows, kept on the connection, copied into the buffer by one
        // insert ... select (the run's statement again should the
        // connection have been opened anew since). The cells as the grid
        // shows them: amounts to two decimals (half away from zero), an
        // empty text as NULL, no balance without a card row (the column's
        // default).
        const bool ran = m_model->hasTotals();
        core::refillReportRows(core::dataModule().conn, QStringLiteral("report_xftj"),
                               [&](platform::db::Connection &conn, const QString &buffer) {
            if (!ran)
                return; // no run: an empty buffer
            // The run's table lives on the connection, so it is looked up in temp.sqlite_master
            // rather than assumed.
            const bool kept = platform::db::aggregate(conn, QStringLiteral("select count(*) from temp.sqlite_master "
                                                                           "where type = 'table' and name = 'xftj_run'"))
                                  .value(0)
                                  .toInt()
                              > 0;
            const StatisticsStatement statement = statisticsStatement(m_lastFilter);
            // Rounds ten-thousandths to cents half away from zero by integer division: 12345 gives
            // (12345+50)/100 = 123, i.e. 1.23; 12350 gives 1.24; -12350 gives -((50+12350)/100) =
            // -124, i.e. -1.24.
            const auto cents = [](const QString &units) {
                return QStringLiteral("((case when %1 < 0 then -((50 - %1) / 100) else (%1 + 50) / 100 end) / 100.0)")
                    .arg(units);
            };
            platform::db::Query fill(conn);
            // The balance je is scaled to ten-thousandths the same way as the sums, so the same
            // cents rounding applies to all three amounts.
            fill.setSql(QStringLiteral("insert into %1report_xftj (卡号, 持卡人, 顾客类型, 消费次数, 存款次数, 消费总额, "
                                       "存款总额, 余额) "
                                       "select nullif(s.kh, ''), case when s.has then nullif(s.ckr, '') end, "
                                       "case when s.has then nullif(s.gklx, '') end, s.n - s.dep, s.dep, %2, %3, "
                                       "case when s.has then %4 else 0 end from %5 s order by %6")
                            .arg(buffer, cents(QStringLiteral("s.xf")), cents(QStringLiteral("s.ck")),
                                 cents(QStringLiteral("cast(round(coalesce(s.je, 0) * 10000) as integer)")),
                                 kept ? QStringLiteral("temp.xftj_run") : QStringLiteral("(%1)").arg(statement.sql),
                                 kept ? QStringLiteral("s.rowid") : QStringLiteral("s.kh")));
            // Only the rerun statement has parameters; the kept table is read as it is.
            if (!kept)
                for (auto it = statement.binds.cbegin(); it != statement.binds.cend(); ++it)
                    fill.bind(it.key(), it.value());
            fill.execSql();
        });
    });
}

void TForm_XFTJ::BitBtn11Click()
{
    close();
}

void installConsumptionStatistics(core::Services &services)
{
    // The window opens under the command key N7 with the caption 磁卡消费统计.
    services.mainWindow()->registerShownQueryWindow<TForm_XFTJ>(QStringLiteral("N7"), QStringLiteral("磁卡消费统计"));
}

} // namespace queries
