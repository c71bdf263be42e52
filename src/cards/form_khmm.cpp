/*
 * The card password gate: a modeless dialog whose caption is its mode, read back through mode() at
 * each step. The operator enters a card number, which must exist, and in every mode but deposit
 * and count also the card's password. BitBtn1Click is the one place that acts on the mode. Count
 * and deposit skip the password and hand the card to their windows. The other modes check the
 * password when the card is protected, then either re-enable or refund the card in place, or close
 * the gate and open the modify, correction or disable window on the card. Enter and Up arrow reach
 * the handlers through an event filter on the two boxes. installGateCommands gives the main window
 * one command per mode, plus the password change.
 */
#include "cards/form_khmm.h"
#include "ui_form_khmm.h"

#include "cards/form_ckck.h"
#include "cards/form_ckck_cc.h"
#include "cards/form_ckjy.h"
#include "cards/form_dorv_sk.h"
#include "cards/form_xgczmm.h"
#include "core/mainwindow/form_main.h"
#include "cards/ledger.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/media/media.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace cards {

const QString TForm_KHMM::ModifyMode = QStringLiteral("磁卡修改-密码校验");
const QString TForm_KHMM::DepositMode = QStringLiteral("磁卡存款管理");
const QString TForm_KHMM::CountMode = QStringLiteral("磁卡冲次管理");
const QString TForm_KHMM::CorrectionMode = QStringLiteral("磁卡冲帐-密码校验");
const QString TForm_KHMM::RefundMode = QStringLiteral("磁卡退还-密码校验");
const QString TForm_KHMM::DisableMode = QStringLiteral("磁卡禁用-密码校验");
const QString TForm_KHMM::ReenableMode = QStringLiteral("磁卡解禁-密码校验");

namespace {

// The title of the information boxes shown for a wrong password and a refused refund.
const QString kTip = QStringLiteral("提示");

// The data module's connection; every read and write of this file goes through it.
platform::db::Connection &connection()
{
    return core::dataModule().conn;
}

} // namespace

// For example "enterpwd.wav" becomes sound/woman/enterpwd.wav in the program folder.
QString voicePromptFile(const char *name)
{
    return platform::Paths::inProgram(QStringLiteral("sound/woman/") + QString::fromLatin1(name));
}

// Reads the first row of cssd on each call, so a changed setting counts from the next prompt. A
// missing data module, an empty table, any other text than exactly "true", or any exception all
// give false.
bool voicePromptsOn()
{
    try {
        core::TForm_data *data = core::Form_data();
        if (!data)
            return false;
        platform::db::Query q(data->conn);
        q.setSql(QStringLiteral("select kjyy from cssd"));
        q.open();
        return !q.isEmpty() && q.asString(QStringLiteral("kjyy")) == QLatin1String("true");
    } catch (...) {
        return false;
    }
}

// The password box is disabled in deposit and count, the two modes whose checks never read it;
// closeEvent enables it again.
TForm_KHMM *TForm_KHMM::open(core::Services &services, const QString &mode)
{
    auto *gate = new TForm_KHMM(services);
    gate->setAttribute(Qt::WA_DeleteOnClose);
    // The same two modes that passwordAsked, Edit1KeyPress and BitBtn1Click let through without a
    // password.
    const bool withoutPassword = mode == DepositMode || mode == CountMode;
    gate->ui->Edit2->setEnabled(!withoutPassword);
    core::kit::showCentred(gate);
    core::CaptionMode::set(gate, mode);
    core::OwnerWindowLock::attach(gate);
    gate->activateWindow();
    gate->ui->Edit1->setFocus();
    return gate;
}

TForm_KHMM::TForm_KHMM(core::Services &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_KHMM>())
    , m_player(new platform::SoundPlayer(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_KHMM"));
    setWindowFlags(platform::look::borderFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                               platform::look::BorderIcon::SystemMenu));
    core::kit::prepareOperationWindow(this, {{ui->Edit1}, {ui->Edit2}, {}});
    // The filters take Enter and Up arrow in the two boxes before the dialog sees them, so they
    // run the handlers below.
    ui->Edit1->installEventFilter(this);
    ui->Edit2->installEventFilter(this);
    core::kit::connectButtons<TForm_KHMM>(this, {
        {ui->BitBtn1, &TForm_KHMM::BitBtn1Click},
        {ui->BitBtn2, &TForm_KHMM::BitBtn2Click},
    });
}

TForm_KHMM::~TForm_KHMM() = default;

QString TForm_KHMM::mode() const
{
    return core::CaptionMode::of(this);
}

// Enter runs the box's handler inside platform::guarded and is consumed (true), so the dialog does
// not act on it. Up arrow in the password box only moves the focus back. Every other key and
// object goes on to QDialog.
bool TForm_KHMM::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == ui->Edit1 || watched == ui->Edit2)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->Edit1)
                platform::guarded([this] { Edit1KeyPress(); });
            else
                platform::guarded([this] { Edit2KeyPress(); });
            return true;
        }
        if (key == Qt::Key_Up && watched == ui->Edit2) {
            Edit2KeyDown();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An empty result from the count query counts as no card.
bool TForm_KHMM::cardExists(const QString &kh) const
{
    const QVariantList found = platform::db::aggregate(
        connection(), QStringLiteral("select count(*) from card where kh = :kh"), {{QStringLiteral(":kh"), kh}});
    return !found.isEmpty() && found.first().toLongLong() > 0;
}

// Deposit and count never ask. Other modes ask only when the card's pz2 says it is protected;
// readCard throws CardRefused if the row is gone.
bool TForm_KHMM::passwordAsked(const QString &kh) const
{
    const QString m = mode();
    if (m == DepositMode || m == CountMode)
        return false;
    return isPasswordProtected(readCard(connection(), kh));
}

// Both reading the setting and playing are inside the try, so a broken setting table or sound file
// is silent.
void TForm_KHMM::playPrompt(const char *file)
{
    try {
        if (voicePromptsOn())
            m_player->play(voicePromptFile(file));
    } catch (...) {
        // A prompt never stands in the way of the check.
    }
}

// Unlike BitBtn1Click, an empty or unknown number here shows no notice: the box is just cleared
// for the next swipe. In the two modes without a password, Enter confirms straight away.
void TForm_KHMM::Edit1KeyPress()
{
    const QString kh = ui->Edit1->text();
    if (kh.isEmpty() || !cardExists(kh)) {
        ui->Edit1->clear();
        ui->Edit1->setFocus();
        return;
    }
    const QString m = mode();
    if (m == DepositMode || m == CountMode) {
        BitBtn1Click();
        return;
    }
    playPrompt("enterpwd.wav");
    ui->Edit2->setFocus();
}

// Enter in the password box confirms; BitBtn1Click checks the card number again, so a card box
// edited after the first Enter is still checked.
void TForm_KHMM::Edit2KeyPress()
{
    BitBtn1Click();
}

void TForm_KHMM::Edit2KeyDown()
{
    ui->Edit1->setFocus();
}

// The checks run in order: an empty number, a missing card, the count-mode kind checks, deposit,
// then the password, then the operation of the mode. Each refusal returns with the gate still
// open.
void TForm_KHMM::BitBtn1Click()
{
    const QString kh = ui->Edit1->text();
    if (kh.isEmpty()) {
        platform::dialogs().appMessage(QStringLiteral("卡号不可以为空，请刷卡或录入！"));
        ui->Edit1->setFocus();
        return;
    }
    if (!cardExists(kh)) {
        platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】的卡记录不存在！").arg(kh));
        return;
    }
    const QString m = mode();
    // Discount cards and count cards with 不限次 are refused here, before the gate closes; any other
    // kind goes to the count window.
    if (m == CountMode) {
        const QVariantMap card = readCard(connection(), kh);
        const QString kind = platform::db::textOf(card.value(QStringLiteral("sfjc_zkk")));
        if (kind == QStringLiteral("折扣卡")) {
            platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】的卡为折扣卡，无需冲次！").arg(kh));
            return;
        }
        if (kind == QStringLiteral("计次卡")
            && platform::db::textOf(card.value(QStringLiteral("cslx"))) == QStringLiteral("不限次")) {
            platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】的卡为不限期卡，无需冲次！").arg(kh));
            return;
        }
        close();
        Tform_ckck_cc::openFromGate(m_services, kh);
        return;
    }
    if (m == DepositMode) {
        close();
        Tform_ckck::openFromGate(m_services, Tform_ckck::GateDepositMode, kh);
        return;
    }
    // A wrong password clears only the password box, so the card number stays for the next try.
    if (passwordAsked(kh) && !cardPasswordMatches(connection(), kh, ui->Edit2->text())) {
        playPrompt("sorry.wav");
        platform::dialogs().information(QStringLiteral("密码错误，请重新录入！"), kTip);
        ui->Edit2->clear();
        ui->Edit2->setFocus();
        return;
    }
    // A caption that matches none of these modes does nothing and leaves the gate open.
    if (m == ReenableMode) {
        reenable(kh);
    } else if (m == RefundMode) {
        refund(kh);
    } else if (m == ModifyMode) {
        close();
        openCardModify(m_services, kh);
    } else if (m == CorrectionMode) {
        close();
        Tform_ckck::openFromGate(m_services, Tform_ckck::GateCorrectionMode, kh);
    } else if (m == DisableMode) {
        close();
        Tform_ckjy::openFromGate(m_services, kh);
    }
}

// The state is checked before asking, so no confirmation is asked for a normal card. writeReenable
// checks again inside its transaction and returns false if the card became normal meanwhile, which
// gives the same notice. A declined confirmation leaves the gate open; only success closes it.
void TForm_KHMM::reenable(const QString &kh)
{
    const QVariantMap card = readCard(connection(), kh);
    if (platform::db::textOf(card.value(QStringLiteral("zt"))) == QStringLiteral("正常")) {
        platform::dialogs().appMessage(QStringLiteral("卡号为【%1】磁卡状态正常，无需解禁！").arg(kh));
        return;
    }
    if (!platform::dialogs().confirm(QStringLiteral("你确定要对卡号为【%1】的磁卡进行解禁吗？").arg(kh)))
        return;
    try {
        if (!writeReenable(connection(), kh, core::currentOperatorName())) {
            platform::dialogs().appMessage(QStringLiteral("卡号为【%1】磁卡状态正常，无需解禁！").arg(kh));
            return;
        }
    } catch (const CardRefused &refused) {
        platform::dialogs().appMessage(refused.notice());
        return;
    }
    platform::dialogs().appMessage(QStringLiteral("卡号为【%1】磁卡解禁成功！").arg(kh));
    close();
}

// For all but count cards, the question shows the balance je with two decimals. Unlike reenable, a
// declined question closes the gate, and so does a refusal such as a running timing.
void TForm_KHMM::refund(const QString &kh)
{
    const QVariantMap card = readCard(connection(), kh);
    const QString question =
        platform::db::textOf(card.value(QStringLiteral("sfjc_zkk"))) != QStringLiteral("计次卡")
            ? QStringLiteral("磁卡中还有金额为【%1】元,磁卡退还后,磁卡记录将不存在。你确定要退还卡号为【%2】的磁卡吗？")
                  .arg(platform::db::moneyOf(card.value(QStringLiteral("je"))).toText2(), kh)
            : QStringLiteral("磁卡退还后,磁卡记录将不存在。你确定要退还卡号为【%1】的磁卡吗？").arg(kh);
    if (!platform::dialogs().confirm(question)) {
        close();
        return;
    }
    try {
        writeRefund(connection(), kh, core::currentOperatorName());
    } catch (const CardRefused &refused) {
        platform::dialogs().information(refused.notice(), kTip);
        close();
        return;
    }
    platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】磁卡退还成功！").arg(kh));
    close();
}

void TForm_KHMM::BitBtn2Click()
{
    close();
}

// Esc goes through close(), so closeEvent runs as for 取消&X.
void TForm_KHMM::reject()
{
    close();
}

// Stops a prompt still playing and enables the password box again, undoing what open did for
// deposit and count.
void TForm_KHMM::closeEvent(QCloseEvent *event)
{
    m_player->stop();
    ui->Edit2->setEnabled(true);
    event->accept();
}

// Without a main window nothing is registered. Each lambda keeps the services by pointer and the
// mode as a pointer to its static string, both of which outlive the loop. Each run opens a fresh
// gate and records the use under the menu item's name.
void installGateCommands(core::Services &services)
{
    core::Tform_main *m = services.mainWindow();
    if (!m)
        return;
    core::Services *s = &services;
    const std::pair<const char *, const QString *> gated[] = {
        {"N34", &TForm_KHMM::ModifyMode},     {"N35", &TForm_KHMM::DepositMode},
        {"N53", &TForm_KHMM::CountMode},      {"N47", &TForm_KHMM::CorrectionMode},
        {"N36", &TForm_KHMM::RefundMode},     {"N38", &TForm_KHMM::DisableMode},
        {"N42", &TForm_KHMM::ReenableMode},
    };
    for (const auto &[item, mode] : gated) {
        const QString name = QLatin1String(item);
        m->registerCommand(name, [m, s, name, mode] {
            TForm_KHMM *gate = TForm_KHMM::open(*s, *mode);
            m->recordUse(name);
            gate->activateWindow();
        });
    }
    m->registerCommand(QStringLiteral("N25"), [m, s] {
        TForm_xgczmm *window = TForm_xgczmm::open(*s);
        m->recordUse(QStringLiteral("N25"));
        window->activateWindow();
    });
}

} // namespace cards
