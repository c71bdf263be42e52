/*
 * Edits the goods categories in hplbb and, in pick mode, hands one chosen name back to its opener.
 * A TreeEditor does the work, built over the category table, the form's widgets and messages
 * worded for goods; the buttons and tree clicks only forward to it. The caption set by
 * openSettings or openPick is the mode that closeEvent tests.
 */
#include "consumption/goods/form_hplb_lb.h"
#include "ui_form_hplb_lb.h"

#include "consumption/goods/goods.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

#include "platform/ui/desktop.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace consumption {

using platform::dialogs;

const QString Tform_hplb_lb::kSettings = QStringLiteral("商品类别设定");
const QString Tform_hplb_lb::kGoodsPick = QStringLiteral("商品资料--选择商品类别");

namespace {

// The right that every tree change is checked against and that openSettings records as used.
const QString kRight = QStringLiteral("N57");

// Messages the shared tree editor shows for each rejected input and each finished add, modify or
// delete, worded for goods categories.
TreeEditorTexts categoryTexts()
{
    TreeEditorTexts t;
    t.sameAsParent = QStringLiteral("商品类别和从属于不可以相同！");
    t.emptyName = QStringLiteral("请录入商品类别！");
    t.nameTaken = QStringLiteral("录入商品类别已经存在！");
    t.nameTooLong = QStringLiteral("商品类别不可以超过30个字！");
    t.addedTop = QStringLiteral("货品父类别增加成功！");
    t.addedChild = QStringLiteral("货品子类别增加成功！");
    t.modifiedTop = QStringLiteral("货品父类别修改成功！");
    t.modifiedChild = QStringLiteral("商品类别修改成功！");
    t.selectFirst = QStringLiteral("请选择商品类别！");
    t.deleted = QStringLiteral("商品类别已经被删除！");
    return t;
}

} // namespace

// The 30-character limit matches the one tooLong puts on a goods item's sslb, which is the column
// named here as the place goods refer to a category.
TreeTableLayout goodsCategoryTree()
{
    TreeTableLayout layout;
    layout.table = goods::kCategoryTable;
    layout.rootName = goods::kCategoryRoot;
    layout.maxNameLength = 30;
    layout.references = {{goods::kTable, QStringLiteral("sslb")}};
    return layout;
}

Tform_hplb_lb::Tform_hplb_lb(core::Services &services, QWidget *parent)
    : QWidget(parent, platform::look::borderFlags(Qt::Window, platform::look::BorderIcon::SystemMenu))
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_hplb_lb>())
{
    ui->setupUi(this);
    // The size is fixed at the larger of the designed hint and the current size in each direction:
    // a 400x300 hint with a 420x280 size gives 420x300.
    setFixedSize(sizeHint().expandedTo(size()));
    core::kit::prepareOperationWindow(this, {{}, {}, {}, true});

    m_tree = std::make_unique<TreeEditor>(TreeTable(core::dataModule().conn, goodsCategoryTree()),
                                          treeEditorWidgets(ui.get()), categoryTexts());
    // Checked where the change is made: the pick is opened by whoever keeps
    // the goods, who may lack the right to the categories.
    m_tree->mayEdit = [] { return core::kit::requireRight(kRight); };

    core::kit::connectButtons<Tform_hplb_lb>(this, {
        {ui->BitBtn1, &Tform_hplb_lb::BitBtn1Click},
        {ui->BitBtn2, &Tform_hplb_lb::BitBtn2Click},
        {ui->BitBtn3, &Tform_hplb_lb::BitBtn3Click},
        {ui->BitBtn4, &Tform_hplb_lb::BitBtn4Click},
        {ui->BitBtn5, &Tform_hplb_lb::BitBtn5Click},
        {ui->BitBtn6, &Tform_hplb_lb::BitBtn6Click},
        {ui->BitBtn7, &Tform_hplb_lb::BitBtn7Click},
    });
}

Tform_hplb_lb::~Tform_hplb_lb() = default;

void Tform_hplb_lb::openSettings()
{
    // Clearing the pick target and the callback keeps a settings session from re-enabling or
    // answering a dialog left from an earlier pick.
    ui->BitBtn7->setEnabled(false);
    m_pickFor.clear();
    m_pick = nullptr;
    show();
    raise();
    activateWindow();
    core::OwnerWindowLock::attach(this);
    if (core::Tform_main *m = m_services.mainWindow())
        m->recordUse(kRight);
    core::CaptionMode::set(this, kSettings);
}

void Tform_hplb_lb::openPick(QWidget &dialog, std::function<void(const QString &)> pick)
{
    // The caption goes first so that closeEvent, which tests it, treats this session as a pick;
    // the QPointer lets closeEvent skip a dialog that was destroyed in the meantime.
    core::CaptionMode::set(this, kGoodsPick);
    ui->BitBtn7->setEnabled(true);
    m_pickFor = &dialog;
    m_pick = std::move(pick);
    ui->Edit1->clear();
    ui->combobox1->clear();
    dialog.setEnabled(false);
    show();
    raise();
    activateWindow();
}

void Tform_hplb_lb::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows that come from the window system, such as a restore, leave the window where it is and
    // do not reload the tree.
    if (event->spontaneous())
        return;
    platform::desktop::centreOver(this, nullptr);
    platform::guarded([this] { FormShow(); });
}

void Tform_hplb_lb::FormShow()
{
    m_tree->opening();
}

void Tform_hplb_lb::closeEvent(QCloseEvent *event)
{
    ui->BitBtn7->setEnabled(false);
    if (core::CaptionMode::is(this, kGoodsPick) && m_pickFor)
        m_pickFor->setEnabled(true);
    // The settings mode's lock on the main window ends as the window closes.
    QWidget::closeEvent(event);
}

void Tform_hplb_lb::TreeView1Click() { m_tree->click(); }
void Tform_hplb_lb::TreeView1DblClick() { m_tree->doubleClick(); }
void Tform_hplb_lb::BitBtn1Click() { m_tree->addPressed(); }
void Tform_hplb_lb::BitBtn2Click() { m_tree->savePressed(); }
void Tform_hplb_lb::BitBtn3Click() { m_tree->cancelPressed(); }
void Tform_hplb_lb::BitBtn4Click() { m_tree->deletePressed(); }
void Tform_hplb_lb::BitBtn5Click() { m_tree->modifyPressed(); }
void Tform_hplb_lb::BitBtn6Click() { close(); }

void Tform_hplb_lb::BitBtn7Click()
{
    // An empty current name means nothing usable is selected: there is a beep and a notice, and
    // the window stays open.
    const QString name = m_tree->currentName();
    if (name.isEmpty()) {
        dialogs().beep();
        dialogs().appMessage(QStringLiteral("请选择商品类别！"));
        return;
    }
    // Any node is taken, the root as well.
    if (m_pick)
        m_pick(name);
    // The callback runs before close, while the dialog is still disabled; closeEvent then enables
    // it.
    close();
    ui->BitBtn7->setEnabled(false);
}

} // namespace consumption
