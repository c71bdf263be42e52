/*
 * Lists goods from the data module's shared goods model beside a tree of the categories in hplbb,
 * and opens the record and search dialogs that it owns. A tree click, a sort box or a refresh each
 * rebuild the model's query through select. The last clicked category and the sort column are kept
 * between these calls, and the category also prefills a new record. The caption set by openManager
 * or openPicker is the mode; in picker mode, 选中 or a double click hands the current row to the
 * bill's callback and closes the list.
 */
#include "consumption/goods/form_hpzl.h"
#include "ui_form_hpzl.h"

#include "consumption/goods/form_bchp.h"
#include "consumption/goods/form_gyscx.h"
#include "consumption/goods/form_hplb_lb.h"
#include "consumption/goods/goods.h"
#include "consumption/tree/treetable.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/desktop.h"
#include "platform/ui/look.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTableView>

namespace consumption {

using platform::DataGrid;
using platform::dialogs;
using platform::GridColumn;

const QString Tform_hpzl::kManage = QStringLiteral("商品资料设定");
const QString Tform_hpzl::kPicker = QStringLiteral("积分兑换单-选择商品");

namespace {

const QString kRight = QStringLiteral("N58");

// Field, caption, width and kind of each grid column; select also offers these fields as the
// sortable set.
QList<GridColumn> goodsColumns()
{
    using Kind = GridColumn::Kind;
    return {
        GridColumn::of("jm", "商品简称", 80),     GridColumn::of("bm", "商品编码", 65), GridColumn::of("qm", "商品全名", 85),
        GridColumn::of("xh", "型号", 65),         GridColumn::of("gg", "规格", 65),     GridColumn::of("dw", "单位", 45),
        GridColumn::of("dhjf", "兑换分数", 55, Kind::Number), GridColumn::of("dj", "单价", 50, Kind::Money),
        GridColumn::of("rbdj", "内部单价", 50, Kind::Money),
    };
}

// This is one model from the data module rather than one per window, so each select replaces what
// it holds, and the print sees that selection.
platform::db::LazyTableModel &goodsList()
{
    return core::dataModule().ADOhp;
}

} // namespace

Tform_hpzl::Tform_hpzl(core::Services &services, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_hpzl>())
    , m_record(std::make_unique<Tform_bchp>(services))
    , m_search(std::make_unique<Tform_gyscx>(services))
{
    ui->setupUi(this);
    platform::look::applyBackground(this);
    ui->TreeView1->setHeaderHidden(true);
    ui->TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);

    DataGrid *grid = ui->DBGrid1;
    grid->setColumns(goodsColumns());
    grid->setSource(&goodsList());

    // Panel 0 keeps its natural width for the fixed label; panel 1 stretches and shows the last
    // action.
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(ui->StatusBar1);
        ui->StatusBar1->addWidget(m_panels[i], i == 0 ? 0 : 1);
    }
    m_panels[0]->setText(QStringLiteral("提示"));

    core::kit::connectButtons<Tform_hpzl>(this, {
        {ui->ToolButton1, &Tform_hpzl::ToolButton1Click},   {ui->ToolButton2, &Tform_hpzl::ToolButton2Click},
        {ui->ToolButton3, &Tform_hpzl::ToolButton3Click},   {ui->ToolButton12, &Tform_hpzl::ToolButton12Click},
        {ui->ToolButton9, &Tform_hpzl::ToolButton9Click},   {ui->ToolButton13, &Tform_hpzl::ToolButton13Click},
        {ui->ToolButton10, &Tform_hpzl::ToolButton10Click}, {ui->ToolButton15, &Tform_hpzl::ToolButton15Click},
        {ui->ToolButton11, &Tform_hpzl::ToolButton11Click}, {ui->RadioButton1, &Tform_hpzl::RadioButton1Click},
        {ui->checkbox1, &Tform_hpzl::checkbox1Click},       {ui->checkbox2, &Tform_hpzl::checkbox2Click},
    });
    connect(ui->TreeView1, &QTreeWidget::itemClicked, this, [this] { platform::guarded([this] { TreeView1Click(); }); });
    connect(grid->view(), &QAbstractItemView::doubleClicked, this,
            [this] { platform::guarded([this] { DBGrid1DblClick(); }); });

    // Designed prints are offered while the program has a report manager.
    ui->ToolButton10->setEnabled(m_services.hasReportManager());
    // The button is re-checked each time Services signals a change, so it follows a report manager
    // that appears or goes while the list is open.
    connect(&m_services, &core::Services::changed, this,
            [this] { ui->ToolButton10->setEnabled(m_services.hasReportManager()); });

    // After a save the list shows the goods again with the editing commands,
    // on the row that was current: a modify never leaves another item there.
    m_record->saved = [this] {
        ui->DBGrid1->refreshKeepingRecord(QStringLiteral("bm"));
        // This is needed after an add: a first item turns an empty list into one whose modify,
        // delete, details and search buttons are usable.
        enableRecordButtons();
    };
}

Tform_hpzl::~Tform_hpzl() = default;

// Clearing the bill and the callback means closeEvent enables no bill, and 选中, already hidden, has
// nothing to answer.
void Tform_hpzl::openManager()
{
    core::CaptionMode::set(this, kManage);
    ui->ToolButton15->setVisible(false);
    m_bill.clear();
    m_pick = nullptr;
    show();
    raise();
    activateWindow();
    core::OwnerWindowLock::attach(this);
}

// The caption is set before the bill is disabled, because closeEvent enables the bill only when it
// reads the picker caption.
void Tform_hpzl::openPicker(QWidget &bill, Pick pick)
{
    core::CaptionMode::set(this, kPicker);
    ui->ToolButton15->setVisible(true);
    m_bill = &bill;
    m_pick = std::move(pick);
    show();
    raise();
    activateWindow();
    bill.setEnabled(false);
}

Tform_hpzl *Tform_hpzl::showPicker(core::Services &services, QWidget &bill, Pick pick)
{
    auto *list = new Tform_hpzl(services);
    // The list frees itself on close. It is also deleted if the services object goes first, since
    // it keeps a reference to that object. The connection's context is the list, so the connection
    // lapses if the list goes first.
    list->setAttribute(Qt::WA_DeleteOnClose, true);
    QObject::connect(&services, &QObject::destroyed, list, [list] { delete list; });
    list->openPicker(bill, std::move(pick));
    return list;
}

void Tform_hpzl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows made by the program recentre and reload; a restore by the window system keeps the
    // current filter and position.
    if (event->spontaneous())
        return;
    if (core::Tform_main *m = m_services.mainWindow())
        platform::desktop::centreOver(this, m);
    platform::guarded([this] { FormShow(); });
}

void Tform_hpzl::closeEvent(QCloseEvent *event)
{
    // The manager's lock on the main window ends as the list closes.
    if (m_bill && core::CaptionMode::is(this, kPicker))
        m_bill->setEnabled(true);
    ui->ToolButton15->setVisible(false);
    m_record->close();
    m_search->close();
    QWidget::closeEvent(event);
}

void Tform_hpzl::buildTree()
{
    // Three levels under the root are read; anything deeper in the table gets no node.
    QTreeWidget *tree = ui->TreeView1;
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, QStringList{goods::kCategoryRoot});
    const TreeTable categories(core::dataModule().conn, goodsCategoryTree());
    for (const TreeTable::Node &n1 : categories.tree()) {
        auto *i1 = new QTreeWidgetItem(root, QStringList{n1.name});
        for (const TreeTable::Node &n2 : n1.children) {
            auto *i2 = new QTreeWidgetItem(i1, QStringList{n2.name});
            for (const TreeTable::Node &n3 : n2.children)
                new QTreeWidgetItem(i2, QStringList{n3.name});
        }
    }
    root->setExpanded(true);
    // Nothing is current or selected afterwards, so TreeView1Click ignores the tree until a node
    // is actually chosen.
    tree->setCurrentItem(nullptr);
    tree->clearSelection();
}

void Tform_hpzl::FormShow()
{
    // Each show reloads the tree and every goods item and forgets the category, so a sort right
    // after opening covers all goods.
    buildTree();
    goodsList().setQuery(QStringLiteral("*"), goods::kTable);
    enableRecordButtons();
    m_panels[1]->setText(QStringLiteral("就绪..."));
    m_category.clear();
}

void Tform_hpzl::enableRecordButtons()
{
    // These are the four commands that need a current item: modify, delete, details and search.
    const bool any = goodsList().rowCount() > 0;
    for (QWidget *button : {ui->ToolButton2, ui->ToolButton3, ui->ToolButton9, ui->ToolButton12})
        button->setEnabled(any);
}

void Tform_hpzl::select(const QString &condition, const QVariantMap &binds, const QString &orderColumn,
                        bool descending)
{
    // With the condition sslb = :lb, the source becomes the goods table followed by where sslb =
    // :lb, and binds supplies :lb; an empty condition selects all goods.
    platform::db::LazyTableModel &list = goodsList();
    QString source = goods::kTable;
    if (!condition.isEmpty())
        source += QStringLiteral(" where ") + condition;
    list.setQuery(QStringLiteral("*"), source, binds);
    if (orderColumn.isEmpty())
        return;
    // The grid's columns and the two alert limits: a fixed list.
    QStringList sortable;
    for (const GridColumn &c : ui->DBGrid1->columns())
        sortable << c.field;
    // sortColumn can answer jjsx or jjxx for the two 警戒 captions, so without these two entries
    // those sorts would name a column outside the set.
    sortable << QStringLiteral("jjsx") << QStringLiteral("jjxx");
    list.setSortableColumns(sortable);
    list.setOrderBy(orderColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void Tform_hpzl::TreeView1Click()
{
    QTreeWidgetItem *node = ui->TreeView1->currentItem();
    if (!node || !node->isSelected())
        return;
    // A box text that sortColumn does not know keeps the previous column, which is jm at first.
    m_sortColumn = goods::sortColumn(ui->ComboBox1->currentText(), m_sortColumn);
    m_category = node->text(0);
    QVariantMap binds;
    // CheckBox4 decides whether child categories are included; the state of checkbox2 picks the
    // direction.
    const QString condition =
        goods::categoryCondition(core::dataModule().conn, m_category, ui->CheckBox4->isChecked(), binds);
    select(condition, binds, m_sortColumn, ui->checkbox2->isChecked());
    m_panels[1]->setText(QStringLiteral("按商品类别检索商品记录"));
}

void Tform_hpzl::RadioButton1Click()
{
    // Shows the tree again and forgets the category without requerying, so the grid keeps its rows
    // until the next click or sort.
    ui->RadioButton1->setChecked(true);
    ui->TreeView1->show();
    m_category.clear();
}

void Tform_hpzl::checkbox1Click()
{
    sortList(false);
    m_panels[1]->setText(QStringLiteral("以升序对检索商品记录排序"));
}

void Tform_hpzl::checkbox2Click()
{
    sortList(true);
    m_panels[1]->setText(QStringLiteral("以降序对检索商品记录排序"));
}

void Tform_hpzl::sortList(bool descending)
{
    m_sortColumn = goods::sortColumn(ui->ComboBox1->currentText(), m_sortColumn);
    QVariantMap binds;
    QString condition;
    // Only the exact category is filtered here, whatever CheckBox4 says; with no category clicked,
    // every item is sorted.
    if (!m_category.isEmpty()) {
        condition = QStringLiteral("sslb = :lb");
        binds.insert(QStringLiteral(":lb"), m_category);
    }
    select(condition, binds, m_sortColumn, descending);
}

void Tform_hpzl::ToolButton13Click()
{
    // All goods are listed by code, ascending, and the category is forgotten so that later sorts
    // cover everything.
    select({}, {}, QStringLiteral("bm"), false);
    m_panels[1]->setText(QStringLiteral("刷新记录"));
    enableRecordButtons();
    m_category.clear();
}

QString Tform_hpzl::currentCode() const
{
    if (ui->DBGrid1->isEmpty() || ui->DBGrid1->currentRow() < 0)
        return {};
    return platform::db::textOf(ui->DBGrid1->value(QStringLiteral("bm")));
}

QString Tform_hpzl::currentCodeOr(const QString &noneNotice) const
{
    const QString bm = currentCode();
    if (bm.isEmpty()) {
        dialogs().beep();
        dialogs().information(noneNotice);
    }
    return bm;
}

void Tform_hpzl::ToolButton1Click()
{
    m_record->open(*this, Tform_bchp::kAdd, {}, m_category);
    m_panels[1]->setText(QStringLiteral("添加记录"));
}

void Tform_hpzl::ToolButton2Click()
{
    const QString bm = currentCodeOr(QStringLiteral("当前没有记录可以修改！"));
    if (bm.isEmpty())
        return;
    m_record->open(*this, Tform_bchp::kModify, bm);
    m_panels[1]->setText(QStringLiteral("修改记录"));
}

void Tform_hpzl::ToolButton9Click()
{
    const QString bm = currentCodeOr(QStringLiteral("当前没有记录可以查看！"));
    if (bm.isEmpty())
        return;
    m_record->open(*this, Tform_bchp::kDetails, bm);
    m_panels[1]->setText(QStringLiteral("查看记录详细情况"));
}

void Tform_hpzl::ToolButton3Click()
{
    dialogs().beep();
    const QString bm = currentCodeOr(QStringLiteral("当前没有记录可以删除！"));
    if (bm.isEmpty())
        return;
    if (!dialogs().question(QStringLiteral("删除记录不能恢复，你确定要删除当前记录吗？")))
        return;
    // The row is gone after the delete, so the grid keeps its position rather than the record.
    goods::remove(core::dataModule().conn, bm);
    ui->DBGrid1->refreshKeepingRow();
    m_panels[1]->setText(QStringLiteral("删除记录"));
    enableRecordButtons();
}

void Tform_hpzl::ToolButton12Click()
{
    // The callback runs after a search finds goods, so the buttons follow the narrowed list.
    m_search->openGoods(*this, [this] { enableRecordButtons(); });
    m_panels[1]->setText(QStringLiteral("查询记录"));
}

void Tform_hpzl::ToolButton10Click()
{
    // The report prints the goods as the list last selected them.
    m_services.openReportManager(QStringLiteral("商品资料明细报表"));
}

void Tform_hpzl::ToolButton15Click()
{
    // Does nothing in manager mode or when there is no current row.
    if (!core::CaptionMode::is(this, kPicker) || ui->DBGrid1->isEmpty() || ui->DBGrid1->currentRow() < 0)
        return;
    auto text = [this](const char *field) {
        return platform::db::textOf(ui->DBGrid1->value(QString::fromLatin1(field)));
    };
    PickedGoods picked;
    picked.jm = text("jm");
    picked.bm = text("bm");
    picked.xh = text("xh");
    picked.gg = text("gg");
    picked.dw = text("dw");
    picked.cshw = text("cshw");
    // Kept as a variant so that an item without points reaches the bill as null.
    picked.dhjf = ui->DBGrid1->value(QStringLiteral("dhjf"));
    if (m_bill)
        m_bill->setEnabled(true);
    ui->ToolButton15->setVisible(false);
    // The callback is copied before close and called after it, so the bill receives the item once
    // it is enabled and the list has closed.
    const Pick pick = m_pick;
    close();
    if (pick)
        pick(picked);
}

void Tform_hpzl::DBGrid1DblClick()
{
    ToolButton15Click();
}

void Tform_hpzl::ToolButton11Click()
{
    close();
}

} // namespace consumption
