/*
 * Edits the tree of hourly-priced rooms stored in 房台号表, and in its two pick modes hands the picked
 * room and price back to the consumption window. A TreeEditor built from roomTree and roomTexts
 * does the adding, saving, cancelling, deleting and modifying. This window supplies the price box
 * to it through readValues and showValues, and checks the right through mayEdit. The caption set
 * by openSettings or openPick is the mode, and closeEvent and BitBtn7Click read it back through
 * CaptionMode. openPick disables the consumption window and keeps it in m_pickFor, and closing
 * outside the settings mode enables it again.
 */
#include "consumption/rooms/form_hplb.h"
#include "ui_form_hplb.h"
#include "ui_form_ckywcl.h"

#include "consumption/counter/form_ckywcl.h"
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
#include "platform/values/money.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace consumption {

using platform::dialogs;
using platform::Money;

const QString Tform_hplb::kSettings = QStringLiteral("房台号设置");
const QString Tform_hplb::kPrepaidPick = QStringLiteral("预付款计时选择房台号");
const QString Tform_hplb::kRealTimePick = QStringLiteral("实时计时选择房台号");

namespace {

const QString kRight = QStringLiteral("N48");

// The rooms: names as wide as the room column of the timing records.
TreeTableLayout roomTree()
{
    TreeTableLayout layout;
    layout.table = QStringLiteral("房台号表");
    layout.rootName = QStringLiteral("房台号");
    // 30 matches the limit named in the nameTooLong notice of roomTexts.
    layout.maxNameLength = 30;
    layout.references = {{QStringLiteral("card_js"), QStringLiteral("fth")}};
    // dj is the one value column: the hourly price that the readValues and showValues closures in
    // the constructor write and show.
    layout.valueColumns = {QStringLiteral("dj")};
    return layout;
}

TreeEditorTexts roomTexts()
{
    TreeEditorTexts t;
    t.sameAsParent = QStringLiteral("房台号和从属于不可以相同！");
    t.emptyName = QStringLiteral("请录入房台号！");
    t.nameTaken = QStringLiteral("录入房台号已经存在！");
    t.nameTooLong = QStringLiteral("房台号不可以超过30个字！");
    t.addedTop = QStringLiteral("房台号父类别增加成功！");
    t.addedChild = QStringLiteral("房台号子类别增加成功！");
    t.modifiedTop = QStringLiteral("房台号父类别修改成功！");
    t.modifiedChild = QStringLiteral("房台号修改成功！");
    t.selectFirst = QStringLiteral("请选择房台号！");
    t.deleted = QStringLiteral("房台号已经被删除！");
    return t;
}

} // namespace

Tform_hplb::Tform_hplb(core::Services &services, QWidget *parent)
    : QWidget(parent, platform::look::borderFlags(Qt::Window, platform::look::BorderIcon::SystemMenu))
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_hplb>())
{
    ui->setupUi(this);
    // The window is fixed at whichever is larger of its designed size and its layout's hint, so it
    // cannot be resized.
    setFixedSize(sizeHint().expandedTo(size()));
    core::kit::prepareOperationWindow(this, {{ui->Edit4}, {}, {}, true});

    m_tree = std::make_unique<TreeEditor>(TreeTable(core::dataModule().conn, roomTree()),
                                          treeEditorWidgets(ui.get(), {ui->Edit4}), roomTexts());
    // The price: empty stores none; a price below 0 could never be charged.
    m_tree->readValues = [this]() -> std::optional<QVariantMap> {
        // Surrounding spaces are dropped, so a box holding only spaces stores a null price rather
        // than failing the conversion.
        const QString text = ui->Edit4->text().trimmed();
        if (text.isEmpty())
            return QVariantMap{{QStringLiteral("dj"), QVariant()}};
        const Money price = Money::fromText(text); // not a number: the conversion notice
        if (price.isNegative()) {
            dialogs().beep();
            dialogs().information(QStringLiteral("价格不可以小于0！"));
            ui->Edit4->setFocus();
            // A refused price returns no values, after the notice and with the focus put back on
            // the price box.
            return std::nullopt;
        }
        // For example " 12.5 " is stored as the database form of 12.50.
        return QVariantMap{{QStringLiteral("dj"), price.toDatabase()}};
    };
    m_tree->showValues = [this](const std::optional<QVariantMap> &row) {
        const QVariant price = row ? row->value(QStringLiteral("dj")) : QVariant();
        // A null dj shows an empty box, not 0.00, so a room without a price stays distinguishable
        // from a free one.
        ui->Edit4->setText(price.isNull() ? QString() : Money::fromDatabase(price).toPlainText());
    };
    m_tree->mayEdit = [this] { return mayEdit(); };

    // The tree's own clicks reach the editor; the handlers below are the
    // window's names for them.
    core::kit::connectButtons<Tform_hplb>(this, {
        {ui->BitBtn1, &Tform_hplb::BitBtn1Click},
        {ui->BitBtn2, &Tform_hplb::BitBtn2Click},
        {ui->BitBtn3, &Tform_hplb::BitBtn3Click},
        {ui->BitBtn4, &Tform_hplb::BitBtn4Click},
        {ui->BitBtn5, &Tform_hplb::BitBtn5Click},
        {ui->BitBtn6, &Tform_hplb::BitBtn6Click},
        {ui->BitBtn7, &Tform_hplb::BitBtn7Click},
        {ui->BitBtn9, &Tform_hplb::BitBtn9Click},
    });
}

Tform_hplb::~Tform_hplb() = default;

bool Tform_hplb::mayEdit() const
{
    // Checked where the change is made: a pick mode is opened by the
    // consumption operator, who may lack the right.
    return core::kit::requireRight(kRight);
}

void Tform_hplb::openSettings()
{
    core::CaptionMode::set(this, kSettings);
    // The settings mode has no pick: 选中 is disabled and m_pickFor is cleared, so neither
    // BitBtn7Click nor closeEvent has a consumption window to write into or re-enable.
    ui->BitBtn7->setEnabled(false);
    m_pickFor.clear();
    if (core::Tform_main *m = m_services.mainWindow())
        m->recordUse(kRight);
    show();
    raise();
    activateWindow();
    core::OwnerWindowLock::attach(this);
}

void Tform_hplb::openPick(TForm_ckywcl &window, const QString &mode)
{
    core::CaptionMode::set(this, mode);
    ui->BitBtn7->setEnabled(true);
    // m_pickFor is a QPointer, so it reads as null once the consumption window is destroyed, and
    // the later checks of it then skip that window.
    m_pickFor = &window;
    // Disabled first: the list then opens as a window of the consumption
    // window, which the window manager keeps it above (platform/ui/desktop.h).
    window.setEnabled(false);
    show();
    raise();
    activateWindow();
}

void Tform_hplb::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events sent by the window system, such as a restore, neither re-centre the window nor
    // reopen the tree; only the program's own show() does.
    if (event->spontaneous())
        return;
    platform::desktop::centreOver(this, nullptr);
    // FormShow runs guarded, so an exception from opening the tree does not escape the show event.
    platform::guarded([this] { FormShow(); });
}

void Tform_hplb::FormShow()
{
    m_tree->opening();
}

void Tform_hplb::closeEvent(QCloseEvent *event)
{
    ui->BitBtn7->setEnabled(false);
    // Only a pick mode disabled a consumption window, so only a pick mode enables it again.
    if (!core::CaptionMode::is(this, kSettings) && m_pickFor)
        m_pickFor->setEnabled(true);
    // The settings mode's lock on the main window ends as the window hides.
    QWidget::closeEvent(event);
}

void Tform_hplb::TreeView1Click() { m_tree->click(); }
void Tform_hplb::TreeView1DblClick() { m_tree->doubleClick(); }
void Tform_hplb::BitBtn1Click() { m_tree->addPressed(); }
void Tform_hplb::BitBtn2Click() { m_tree->savePressed(); }
void Tform_hplb::BitBtn3Click() { m_tree->cancelPressed(); }
void Tform_hplb::BitBtn4Click() { m_tree->deletePressed(); }
void Tform_hplb::BitBtn5Click() { m_tree->modifyPressed(); }
void Tform_hplb::BitBtn6Click() { close(); }

void Tform_hplb::BitBtn9Click()
{
    if (!mayEdit())
        return;
    // repair returns how many faults it fixed, and the tree is rebuilt afterwards so the view
    // matches the repaired table.
    const int count = m_tree->table().repair();
    dialogs().appMessage(QStringLiteral("树形目录维护完成,共修复") + QString::number(count) + QStringLiteral("个错误！"));
    m_tree->rebuild();
}

void Tform_hplb::BitBtn7Click()
{
    const QString name = m_tree->currentName();
    if (name.isEmpty()) {
        dialogs().beep();
        dialogs().appMessage(QStringLiteral("请选择房台号！"));
        return;
    }
    const std::optional<QVariantMap> row = m_tree->table().row(name);
    // A name without a row gives a zero price, which fails the check below, so nothing is written
    // back and the window just closes.
    const Money price = row ? Money::fromDatabase(row->value(QStringLiteral("dj"))) : Money();
    // Only a room with a price is handed back (a price below 0 cannot be
    // charged either).
    if (price > Money() && m_pickFor) {
        Ui::TForm_ckywcl *w = m_pickFor->form();
        const QString room = row->value(QStringLiteral("hplb")).toString();
        if (core::CaptionMode::is(this, kPrepaidPick)) {
            if (!w->Edit4->text().isEmpty()) {
                // Hours are the prepaid amount divided by the hourly price, rounded half away from
                // zero to 2 places: 100 at 40 an hour gives "2.50", and 100 at 30 gives "3.33".
                const double hours = Money::fromText(w->Edit4->text()).toDouble() / price.toDouble();
                w->Edit10->setText(QString::number(platform::roundHalfAway(hours, 2), 'f', 2));
            }
            w->Edit8->setText(room);
        } else if (core::CaptionMode::is(this, kRealTimePick)) {
            w->Edit35->setText(room);
        }
        // Both pick modes show the price, as text with two decimals, in the consumption window's
        // Label34.
        w->Label34->setText(price.toText2());
    }
    close();
    ui->BitBtn7->setEnabled(false);
}

} // namespace consumption
