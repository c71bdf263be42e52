/*
 * Runs the count recharge window, which adds uses to a card and pays money onto its balance. An
 * opener creates the window either on the register's current card or on a card number from the
 * gate. It fills the boxes from the register row or from a fresh read of the card, then preloads
 * the amount and count boxes. Enter in the amount box shows the new total and moves to the count
 * box; Enter there shows the total uses and moves to Save. Save checks both inputs and posts them
 * through writeCountRecharge. It then puts the stored values back into the boxes, refreshes the
 * register, optionally prints the plain receipt, and closes.
 */
#include "cards/form_ckck_cc.h"
#include "ui_form_ckck_cc.h"

#include "cards/form_dorv_rl.h"
#include "cards/ledger.h"
#include "cards/plainreceipt.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/grid.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QRegularExpression>

#include <optional>
#include <stdexcept>

namespace cards {

using platform::Money;

// Both captions are the only ones BitBtn1Click accepts; it throws for any other caption, so a
// window must get its mode before it can save.
const QString Tform_ckck_cc::RegisterMode = QStringLiteral("磁卡冲次");
const QString Tform_ckck_cc::GateMode = QStringLiteral("磁卡冲次管理");

namespace {

const QString kAmountRefusal = QStringLiteral("存入金额不可以为空或小于0！");
const QString kCountEmpty = QStringLiteral("冲次次数不可为空！");
const QString kCountRefusal = QStringLiteral("冲次次数只能为整数，且不可以小于0！");

// Every read and write in this window goes through the data module's one shared connection.
platform::db::Connection &connection()
{
    return core::dataModule().conn;
}

// The uses added: a whole number not below 0. A text that is no number at
// all throws ConversionError (the general notice); a number that is not
// whole or below 0 gives the refusal. Empty when refused.
std::optional<qint64> addedUses(const QString &typed)
{
    const QString text = typed.trimmed();
    // The pattern takes an optional plus sign and 1 to 15 digits, which toLongLong converts
    // without overflow. For example, "+12" gives 12, while "3.5", "-2" and a 16-digit text fall
    // through.
    static const QRegularExpression whole(QStringLiteral("^\\+?[0-9]{1,15}$"));
    if (whole.match(text).hasMatch())
        return text.toLongLong();
    // For "3.5" or "-2" the parse succeeds, so the refusal below is shown instead.
    platform::parseNumber(text); // a text that is not a number stops here
    platform::dialogs().appMessage(kCountRefusal);
    return std::nullopt;
}

} // namespace

// Only this opener sets m_register, so only here does a save refresh a card list.
Tform_ckck_cc *Tform_ckck_cc::openFromRegister(Tform_dorv_rl &cardRegister)
{
    auto *window = new Tform_ckck_cc(cardRegister.services());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->m_register = &cardRegister;
    core::CaptionMode::set(window, RegisterMode);
    window->ActdisplayExecute();
    core::kit::showCentred(window);
    // The amount box gets its focus and selection only after showCentred, when the window is on
    // screen.
    window->prepareAmount();
    // Only the register path attaches the owner lock; the gate path leaves the main window as the
    // gate left it.
    core::OwnerWindowLock::attach(window);
    return window;
}

Tform_ckck_cc *Tform_ckck_cc::openFromGate(core::Services &services, const QString &cardNumber)
{
    auto *window = new Tform_ckck_cc(services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    core::CaptionMode::set(window, GateMode);
    // The number goes into 卡号 first because Actdisplay2Execute reads the card by that box.
    window->ui->Edit1->setText(cardNumber);
    window->Actdisplay2Execute();
    core::kit::showCentred(window);
    window->prepareAmount();
    return window;
}

void Tform_ckck_cc::installRegisterCommand(core::Services &services)
{
    // The returned window is dropped here; WA_DeleteOnClose frees it when it closes.
    Tform_dorv_rl::setHandler(services, Tform_dorv_rl::Command::CountRecharge,
                              [](Tform_dorv_rl &r) { openFromRegister(r); });
}

Tform_ckck_cc::Tform_ckck_cc(core::Services &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_ckck_cc>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_ckck_cc"));
    setWindowFlags(platform::look::borderFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                               platform::look::BorderIcon::SystemMenu));
    core::kit::prepareOperationWindow(this, {{ui->Edit4, ui->Edit8}, {}, {}});
    // Both boxes are filtered so Enter runs their handlers instead of reaching the dialog's
    // default button.
    ui->Edit4->installEventFilter(this);
    ui->Edit8->installEventFilter(this);
    // The receipt is off for each new window; Save prints only when the operator ticks the box.
    ui->CheckBox1->setChecked(false);
    core::kit::connectButtons<Tform_ckck_cc>(this, {
        {ui->BitBtn1, &Tform_ckck_cc::BitBtn1Click},
        {ui->BitBtn2, &Tform_ckck_cc::BitBtn2Click},
    });
}

Tform_ckck_cc::~Tform_ckck_cc() = default;

QString Tform_ckck_cc::mode() const
{
    return core::CaptionMode::of(this);
}

// Balance and uses each go into two boxes. Until Enter or Save recomputes them, the totals equal
// the current values, as if nothing were added.
void Tform_ckck_cc::showCard(const QString &kh, const QString &holder, const QString &balance, const QString &uses)
{
    ui->Edit1->setText(kh);
    ui->Edit2->setText(holder);
    ui->Edit3->setText(balance);
    ui->Edit5->setText(balance);
    ui->Edit7->setText(uses);
    ui->Edit9->setText(uses);
}

void Tform_ckck_cc::prepareAmount()
{
    ui->Edit4->setText(QStringLiteral("0.00"));
    ui->Edit8->setText(QStringLiteral("0"));
    ui->Edit4->setFocus();
    ui->Edit4->selectAll();
}

void Tform_ckck_cc::ActdisplayExecute()
{
    // With no register, or an empty grid, the boxes stay empty.
    if (!m_register || m_register->grid()->isEmpty())
        return;
    // The holder comes from ckr, the balance from je with two decimals, and the uses from xfcs.
    showCard(m_register->currentCardNumber(), platform::db::textOf(m_register->currentValue(QStringLiteral("ckr"))),
             platform::db::moneyOf(m_register->currentValue(QStringLiteral("je"))).toText2(),
             platform::db::textOf(m_register->currentValue(QStringLiteral("xfcs"))));
}

void Tform_ckck_cc::Actdisplay2Execute()
{
    QVariantMap card;
    try {
        // An unknown number makes readCard throw CardRefused; the boxes are left as they are and
        // no notice is shown here.
        card = readCard(connection(), ui->Edit1->text());
    } catch (const CardRefused &) {
        return;
    }
    showCard(platform::db::textOf(card.value(QStringLiteral("kh"))), platform::db::textOf(card.value(QStringLiteral("ckr"))),
             platform::db::moneyOf(card.value(QStringLiteral("je"))).toText2(),
             platform::db::textOf(card.value(QStringLiteral("xfcs"))));
}

bool Tform_ckck_cc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == ui->Edit4 || watched == ui->Edit8)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->Edit4)
                platform::guarded([this] { Edit4KeyPress(); });
            else
                platform::guarded([this] { Edit8KeyPress(); });
            // Returning true consumes the Enter, so QDialog does not also press its default
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tform_ckck_cc::Edit4KeyPress()
{
    if (ui->Edit4->text().trimmed().isEmpty()) {
        platform::dialogs().appMessage(kAmountRefusal);
        return;
    }
    // Only an empty box is refused here; a zero or negative amount is refused by Save. For
    // example, 卡中金额 12.50 and a typed 3 show 15.50 in 合计.
    const Money amount = Money::fromText(ui->Edit4->text()).round2();
    ui->Edit5->setText((Money::fromText(ui->Edit3->text()) + amount).round2().toText2());
    ui->Edit8->setFocus();
}

void Tform_ckck_cc::Edit8KeyPress()
{
    if (ui->Edit8->text().trimmed().isEmpty()) {
        platform::dialogs().appMessage(kCountEmpty);
        return;
    }
    // No whole-number check happens here: 7 uses and a typed 5 show 12. Save alone applies the
    // whole-number rule through addedUses.
    const double total = platform::parseNumber(ui->Edit7->text()) + platform::parseNumber(ui->Edit8->text());
    ui->Edit9->setText(platform::plainNumberText(total));
    ui->BitBtn1->setFocus();
}

void Tform_ckck_cc::BitBtn1Click()
{
    const QString m = mode();
    if (m != RegisterMode && m != GateMode)
        throw std::logic_error("the count recharge window has no mode");

    // The amount, rounded once: what is checked is what is stored.
    const QString typedAmount = ui->Edit4->text().trimmed();
    if (typedAmount.isEmpty()) {
        platform::dialogs().appMessage(kAmountRefusal);
        return;
    }
    const Money paid = Money::fromText(typedAmount).round2();
    // A typed "0.004" rounds to 0.00 and is refused like 0 or a negative amount.
    if (paid <= Money()) {
        platform::dialogs().appMessage(kAmountRefusal);
        return;
    }
    if (ui->Edit8->text().trimmed().isEmpty()) {
        platform::dialogs().appMessage(kCountEmpty);
        return;
    }
    const std::optional<qint64> added = addedUses(ui->Edit8->text());
    // addedUses has already shown its refusal. Zero added uses passes, as long as the amount is
    // above 0.
    if (!added)
        return;

    const QString kh = ui->Edit1->text();
    CountRecharge stored;
    try {
        // The writer reads the card again inside its transaction, and its result, not the boxes,
        // gives the values shown next. A CardRefused shows its notice and leaves the window open
        // with its boxes unchanged.
        stored = writeCountRecharge(connection(), kh, paid, double(*added), core::currentOperatorName());
    } catch (const CardRefused &refused) {
        platform::dialogs().appMessage(refused.notice());
        return;
    }

    // The boxes show what was stored.
    ui->Edit3->setText(stored.balanceBefore.toText2());
    ui->Edit4->setText(paid.toText2());
    ui->Edit5->setText(stored.balance.toText2());
    ui->Edit7->setText(stored.usesBefore);
    // The count is rewritten in its plain form, so a typed "+05" shows as 5.
    ui->Edit8->setText(QString::number(*added));
    ui->Edit9->setText(stored.uses);
    // A window opened from the gate has no register, so nothing is refreshed.
    if (m_register)
        m_register->refreshList();

    // The posting is stored: a failing print is reported as such and the save
    // goes on.
    if (ui->CheckBox1->isChecked())
        platform::guardedAfterSaving([this] { printPlainReceipt(receiptLines()); });

    platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】磁卡冲次成功！").arg(kh));
    // Closing frees the window because of WA_DeleteOnClose.
    close();
}

void Tform_ckck_cc::BitBtn2Click()
{
    close();
}

void Tform_ckck_cc::reject()
{
    // Esc closes the window as "退出&X" does.
    close();
}

void Tform_ckck_cc::closeEvent(QCloseEvent *event)
{
    // Closing is never refused, whatever the state of the boxes.
    event->accept();
}

QStringList Tform_ckck_cc::receiptLines() const
{
    // The receipt carries the title, the current time, card number, holder, the six labelled box
    // values and the operator.
    return plainReceiptLines(QStringLiteral("磁卡冲次记录"), platform::Clock::now(), ui->Edit1->text(), ui->Edit2->text(),
                             {QStringLiteral("卡中金额：") + ui->Edit3->text(),
                              QStringLiteral("冲次金额：") + ui->Edit4->text(),
                              QStringLiteral("合计金额：") + ui->Edit5->text(),
                              QStringLiteral("卡中次数：") + ui->Edit7->text(),
                              QStringLiteral("冲卡次数：") + ui->Edit8->text(),
                              QStringLiteral("  总次数：") + ui->Edit9->text()},
                             core::currentOperatorName());
}

} // namespace cards
