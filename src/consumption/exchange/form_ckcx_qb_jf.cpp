/*
 * Runs the points-exchange detail query: each stored bill line is shown in a grid bound to the
 * data module's ADOhpck_jf, with totals in the status bar and a floating, dockable remark panel.
 * open() reuses the existing window, or builds one, runs filteredQuery() and shows it as a tab.
 * Every list change goes through refresh(), which first computes the totals for a condition and
 * then sets the data set's query with that condition and the counted rows. The condition comes
 * from the bill query's filter panel, from the search dialog's single-field search, or is empty
 * for all lines. A delete always re-runs filteredQuery() afterwards.
 */
#include "consumption/exchange/form_ckcx_qb_jf.h"
#include "ui_form_ckcx_qb_jf.h"

#include "cards/ledger.h"
#include "consumption/exchange/exchange.h"
#include "consumption/exchange/form_ckcx_jf.h"
#include "consumption/goods/form_gyscx.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/reportdata.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace consumption {

using platform::GridColumn;
using Kind = platform::GridColumn::Kind;

const QString Tform_ckcx_qb_jf::kCaption = QStringLiteral("积分兑换-出库单查询详细");

Tform_ckcx_qb_jf::Tform_ckcx_qb_jf(core::Services &services, QWidget *parent)
    : core::TabbedChildWindow(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_ckcx_qb_jf>())
    , m_search(std::make_unique<Tform_gyscx>(services))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_ckcx_qb_jf"));
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->BitBtn11, 40);

    platform::look::addStatusPanel(ui->StatusBar1, 0, QStringLiteral("统计"));
    // The label of panel 1 is kept so that refresh() can write the totals line into it and
    // totalsText() can read it back.
    m_totals = platform::look::addStatusPanel(ui->StatusBar1, 1, {}, 1);

    platform::DataGrid *list = ui->DBGrid1;
    list->setColumns({
        GridColumn::of("djbh", "单据编号", 118),
        GridColumn::of("rdrq", "录单日期", 60, Kind::Date),
        GridColumn::of("dwjc", "兑换卡号", 60),
        GridColumn::of("jsr", "经手人", 45),
        GridColumn::of("ckmc", "出货仓库", 60).hidden(),
        GridColumn::of("zy", "摘要", 80),
        GridColumn::of("bm", "货品编码", 60),
        GridColumn::of("jm", "货品简名", 60),
        GridColumn::of("xh", "型号", 60),
        GridColumn::of("gg", "规格", 60),
        GridColumn::of("dw", "单位", 30),
        GridColumn::of("sl", "数量", 50, Kind::Number),
        GridColumn::of("chdj", "积分", 50, Kind::Number),
        GridColumn::of("je", "已兑换总积分", 60, Kind::Number),
        GridColumn::of("rkbz", "备注", 250),
    });
    list->footerBar()->hide(); // the totals are in the status bar
    // The grid is bound only when Form_data returns a data module; otherwise it has no source.
    if (core::TForm_data *data = core::Form_data())
        list->setSource(&data->ADOhpck_jf);
    // The double click and the context menu item both reach showRemark through platform::guarded.
    connect(list, &platform::DataGrid::rowDoubleClicked, this, [this] { platform::guarded([this] { showRemark(); }); });
    auto *remarkItem = new QAction(QStringLiteral("显示此条备注内容"), list->view());
    remarkItem->setObjectName(QStringLiteral("N1"));
    connect(remarkItem, &QAction::triggered, this, [this] { platform::guarded([this] { showRemark(); }); });
    list->view()->addAction(remarkItem);
    // With ActionsContextMenu, the view's actions become its right-click menu, so the remark item
    // is the only entry.
    list->view()->setContextMenuPolicy(Qt::ActionsContextMenu);

    // The list sits in a frame of its own that the remark panel can dock to.
    auto *host = new QMainWindow(this);
    host->setObjectName(QStringLiteral("ListHost"));
    // The Qt::Widget flag embeds the inner QMainWindow as a plain child instead of a top-level
    // window.
    host->setWindowFlags(Qt::Widget);
    // replaceWidget needs the list still in the layout, so it runs before setCentralWidget
    // reparents the list into the host.
    delete ui->leftLayout->replaceWidget(list, host); // the layout's item that held the list
    host->setCentralWidget(list);

    m_remarkPanel = new QDockWidget(host);
    m_remarkPanel->setObjectName(QStringLiteral("Panel3"));
    m_remarkPanel->setWindowTitle(QStringLiteral("备注"));
    m_remarkPanel->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto *content = new QWidget(m_remarkPanel);
    auto *layout = new QVBoxLayout(content);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("备注："), content));
    top->addStretch(1);
    auto *closeButton = new QToolButton(content);
    closeButton->setObjectName(QStringLiteral("SpeedButton1"));
    closeButton->setText(QStringLiteral("×"));
    closeButton->setAutoRaise(true);
    top->addWidget(closeButton);
    layout->addLayout(top);
    m_remark = new QPlainTextEdit(content);
    m_remark->setObjectName(QStringLiteral("Memo1"));
    m_remark->setReadOnly(true);
    layout->addWidget(m_remark);
    m_remarkPanel->setWidget(content);
    host->addDockWidget(Qt::RightDockWidgetArea, m_remarkPanel);
    // The panel starts floating, at 300×160, and hidden; showRemark places it the first time it is
    // shown.
    m_remarkPanel->setFloating(true);
    m_remarkPanel->resize(300, 160);
    m_remarkPanel->hide();
    // The close button only hides the panel, so the same panel and text box are reused by the next
    // showRemark.
    connect(closeButton, &QToolButton::clicked, m_remarkPanel, &QWidget::hide);

    core::kit::connectButtons<Tform_ckcx_qb_jf>(this, {
        {ui->BitBtn13, &Tform_ckcx_qb_jf::BitBtn13Click}, {ui->BitBtn14, &Tform_ckcx_qb_jf::BitBtn14Click},
        {ui->BitBtn8, &Tform_ckcx_qb_jf::BitBtn8Click},   {ui->BitBtn17, &Tform_ckcx_qb_jf::BitBtn17Click},
        {ui->BitBtn10, &Tform_ckcx_qb_jf::BitBtn10Click}, {ui->BitBtn4, &Tform_ckcx_qb_jf::BitBtn4Click},
        {ui->BitBtn11, &Tform_ckcx_qb_jf::BitBtn11Click},
    });
    // The print button follows the report manager's presence: it is checked once now and again on
    // every Services::changed.
    auto printable = [this] { ui->BitBtn10->setEnabled(m_services.hasReportManager()); };
    connect(&m_services, &core::Services::changed, this, printable);
    printable();
    keepAsOpenWindow();
}

Tform_ckcx_qb_jf::~Tform_ckcx_qb_jf() = default;

Tform_ckcx_qb_jf *Tform_ckcx_qb_jf::open(core::Services &services)
{
    // If a detail query is already open, it is brought forward and no second window is made.
    if (auto *window = instance<Tform_ckcx_qb_jf>()) {
        window->bringForward();
        return window;
    }
    core::Tform_main *mainWindow = services.mainWindow();
    // Without a main window, nothing is created and the caller gets nullptr.
    if (!mainWindow)
        return nullptr;
    auto *window = new Tform_ckcx_qb_jf(services);
    // A failure of the opening query is not reported; the window opens.
    try {
        // The query runs before showTabbedWindow, so the tab opens with the list already filled.
        window->filteredQuery();
    } catch (...) {
    }
    mainWindow->showTabbedWindow(window, kCaption);
    return window;
}

platform::DataGrid *Tform_ckcx_qb_jf::grid() const
{
    return ui->DBGrid1;
}

QString Tform_ckcx_qb_jf::totalsText() const
{
    return m_totals->text();
}

QString Tform_ckcx_qb_jf::remarkText() const
{
    return m_remark->toPlainText();
}

void Tform_ckcx_qb_jf::refresh(const QString &where, const QVariantMap &binds)
{
    core::TForm_data &data = core::dataModule();
    // The totals are computed first because their row count is passed to setQuery.
    const ExchangeTotals totals = exchangeLineTotals(data.conn, where, binds);
    m_totals->setText(exchangeTotalsLine(totals));
    // For example, the condition "bm = :value" gives kExchangeLines + " where bm = :value"; an
    // empty condition selects from kExchangeLines unfiltered.
    const QString source = where.isEmpty() ? kExchangeLines : kExchangeLines + QStringLiteral(" where ") + where;
    data.ADOhpck_jf.setQuery(QStringLiteral("*"), source, binds, QStringLiteral("id"), totals.rows);
}

void Tform_ckcx_qb_jf::filteredQuery()
{
    QVariantMap binds;
    QString where;
    // When the bill query is not open, the condition stays empty and every line is listed.
    if (auto *bills = instance<Tform_ckcx_jf>())
        where = bills->detailCondition(&binds);
    refresh(where, binds);
}

void Tform_ckcx_qb_jf::search(const QString &column, bool equal, const QString &value)
{
    static const QStringList searchable{QStringLiteral("djbh"), QStringLiteral("dwjc"), QStringLiteral("jsr"),
                                        QStringLiteral("bm"),   QStringLiteral("jm"),   QStringLiteral("xh"),
                                        QStringLiteral("gg"),   QStringLiteral("dw")};
    // The column name is spliced into the SQL text, so only these eight names are accepted; any
    // other name leaves the list as it was.
    if (!searchable.contains(column))
        return;
    // Equal compares exactly. Otherwise a LIKE with backslash as the escape matches values that
    // begin with the typed text, which likePattern turns into a starts-with pattern.
    const QString where = equal ? column + QStringLiteral(" = :value")
                                : column + QStringLiteral(" like :value escape '\\'");
    refresh(where, {{QStringLiteral(":value"),
                     equal ? value : platform::db::likePattern(value, platform::db::LikeMatch::StartsWith)}});
}

void Tform_ckcx_qb_jf::BitBtn13Click()
{
    grid()->first();
}

void Tform_ckcx_qb_jf::BitBtn14Click()
{
    grid()->last();
}

void Tform_ckcx_qb_jf::BitBtn8Click()
{
    // The label/column pairs offered here are the same eight columns that search() accepts.
    m_search->openSearch(*this, Tform_gyscx::kExchangeDetailSearch,
                         {{QStringLiteral("单据编号"), QStringLiteral("djbh")},
                          {QStringLiteral("兑换卡号"), QStringLiteral("dwjc")},
                          {QStringLiteral("经手人"), QStringLiteral("jsr")},
                          {QStringLiteral("货品编码"), QStringLiteral("bm")},
                          {QStringLiteral("货品简名"), QStringLiteral("jm")},
                          {QStringLiteral("型号"), QStringLiteral("xh")},
                          {QStringLiteral("规格"), QStringLiteral("gg")},
                          {QStringLiteral("单位"), QStringLiteral("dw")}},
                         [this](const QString &column, bool equal, const QString &value) {
                             search(column, equal, value);
                         });
}

void Tform_ckcx_qb_jf::BitBtn17Click()
{
    // Refresh lists every line with an empty condition; the bill query's filter is not applied.
    refresh(QString(), {});
}

void Tform_ckcx_qb_jf::BitBtn10Click()
{
    // The callback writes the report's date range: the bill query's print dates when that window
    // is open, otherwise a single entry with false and two empty dates.
    m_services.openReportManager(QStringLiteral("积分兑换明细报表"), [] {
        if (auto *bills = instance<Tform_ckcx_jf>())
            bills->ActprintdateExecute();
        else
            core::writeReportDateRanges({{false, {}, {}}});
    });
}

void Tform_ckcx_qb_jf::BitBtn4Click()
{
    if (grid()->isEmpty())
        return;
    platform::Dialogs &dialogs = platform::dialogs();
    dialogs.beep();
    if (!dialogs.question(QStringLiteral("你确定要删除此条记录,记录删除后不可恢复。你确定要删除？")))
        return;
    // The id is read from the current row before any requery moves the cursor.
    const qint64 id = grid()->value(QStringLiteral("id")).toLongLong();
    core::TForm_data &data = core::dataModule();
    LastLine lastLine = LastLine::KeepHeader;
    // The header question is asked only when this bill has exactly one line; a yes there also
    // deletes the bill's other records, and any other path keeps them.
    if (exchangeBillLineCount(data.conn, id) == 1 &&
        dialogs.confirm(QStringLiteral("这是此张单据的最后一条记录,是否要删除和此单据有关的其它单据记录。"
                                       "yes>删除和此条单据有关的其它单据记录。"
                                       "n0>仅删除此条记录，不删除其它有关记录？")))
        lastLine = LastLine::DeleteHeader;
    bool deleted = false;
    try {
        // A card refusal shows its notice and returns without requerying.
        deleted = deleteExchangeLine(data.conn, id, lastLine);
    } catch (const cards::CardRefused &refused) {
        dialogs.information(refused.notice());
        return;
    }
    // The row is remembered so that the cursor returns near it. For example, deleting row 4 of 5
    // leaves 4 rows, and the cursor goes to qMin(4, 3) = 3.
    const int row = grid()->currentRow();
    // The requery uses the bill query's filter, not the search condition, so a searched list
    // becomes the filtered list.
    filteredQuery();
    if (!grid()->isEmpty())
        grid()->setCurrentRow(qMin(row, grid()->rowCount() - 1));
    // The success notice appears only when deleteExchangeLine returned true; the list is requeried
    // either way.
    if (deleted)
        dialogs.information(QStringLiteral("此条记录已成功被删除！"));
}

void Tform_ckcx_qb_jf::BitBtn11Click()
{
    close();
}

void Tform_ckcx_qb_jf::showRemark()
{
    if (grid()->isEmpty())
        return;
    // The remark text comes from the current row's rkbz column through textOf.
    m_remark->setPlainText(platform::db::textOf(grid()->value(QStringLiteral("rkbz"))));
    if (m_remarkPanel->isFloating() && !m_remarkPlaced) {
        // First shown over the list's upper right corner; where the operator
        // moves or docks it, it stays.
        const QWidget *list = grid();
        // For example, with an 800-wide list and a 300-wide panel, the panel goes to (480, 40) in
        // list coordinates, mapped to the screen; a narrow list clamps x to 0. A docked panel is
        // never moved, and the placement happens only once.
        m_remarkPanel->move(list->mapToGlobal(QPoint(qMax(0, list->width() - m_remarkPanel->width() - 20), 40)));
        m_remarkPlaced = true;
    }
    m_remarkPanel->show();
    m_remarkPanel->raise();
}

} // namespace consumption
