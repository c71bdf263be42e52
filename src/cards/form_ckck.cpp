/*
 * Runs the card deposit and correction window, opened in one of five modes: from the card
 * register, from the gate, or from a consumption window that hands over its amount boxes. The mode
 * is set through CaptionMode, and the window deletes itself on close. BitBtn1Click checks the
 * amount, posts it through writeDeposit or writeCorrection, and shows the stored balances. It then
 * refreshes the register or ADOty1, updates the consumption window, optionally prints, and closes.
 */
#include "cards/form_ckck.h"
#include "core/services.h"
#include "core/windowkit.h"

#include "cards/ledger.h"
#include "cards/form_dorv_rl.h"
#include "cards/plainreceipt.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/ownerwindowlock.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "ui_form_ckck.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QStandardItemModel>

#include <stdexcept>

namespace cards {

using platform::Money;

const QString Tform_ckck::DepositMode = QStringLiteral("磁卡存款");
const QString Tform_ckck::CorrectionMode = QStringLiteral("磁卡冲帐");
const QString Tform_ckck::GateDepositMode = QStringLiteral("磁卡存款管理");
const QString Tform_ckck::GateCorrectionMode = QStringLiteral("磁卡冲帐管理");
const QString Tform_ckck::ConsumptionDepositMode = QStringLiteral("消费-磁卡存款");

namespace {

const QString kDepositRefusal = QStringLiteral("存入金额不可以为空或小于0！");
const QString kCorrectionRefusal = QStringLiteral("冲帐金额不可以为空或等于0！");


using core::dataModule;

QString currentOperator() { return core::currentOperatorName(); }

// Opens ADOty1 on the stored row of a card.
void openCardQuery(const QString &cardNumber)
{
    // ADOty1 is the data module's shared query, so this replaces whatever it last held;
    // Actdisplay1Execute reads the same query.
    platform::db::Query &q = dataModule().ADOty1;
    q.setSql(QStringLiteral("select %1 from card where kh = :kh").arg(core::TForm_data::cardColumns()));
    q.bind(QStringLiteral(":kh"), cardNumber);
    q.open();
}


} // namespace

// With an empty amount or discount, only the balance is filled. For example, balance 100, amount
// 50 and discount 0.8 give received 40.00 and balanceAfter 60.00. A discount of 0 keeps the typed
// amount "50" as received, and balanceAfter is 50.00.
HandOverValues recomputeReceived(Money newBalance, const QString &amountText, const QString &discountText)
{
    HandOverValues values;
    values.balance = newBalance.toText2();
    if (amountText.isEmpty() || discountText.isEmpty())
        return values;
    const Money amount = Money::fromText(amountText);
    const double discount = platform::parseNumber(discountText);
    Money received = amount;
    if (discount != 0) {
        received = (amount * discount).round2();
        values.received = received.toText2();
    } else {
        values.received = amountText;
    }
    values.balanceAfter = (newBalance - received).round2().toText2();
    return values;
}

// --- opening -------------------------------------------------------------------

Tform_ckck *Tform_ckck::openFromRegister(Tform_dorv_rl &cardRegister, const QString &mode)
{
    // Only the two register modes are accepted here, since this path refreshes the register and
    // locks its owner window.
    if (mode != DepositMode && mode != CorrectionMode)
        throw std::logic_error("the register opens the deposit window in a register mode only");
    auto *window = new Tform_ckck(cardRegister.services());
    window->setAttribute(Qt::WA_DeleteOnClose);
    core::CaptionMode::set(window, mode);
    window->setCardRegister(&cardRegister);
    // Fills the boxes from the register's current row; an empty grid leaves them blank.
    window->ActdisplayExecute();
    core::kit::showCentred(window);
    core::OwnerWindowLock::attach(window);
    window->prepareAmount();
    return window;
}

Tform_ckck *Tform_ckck::openFromGate(core::Services &services, const QString &mode, const QString &cardNumber)
{
    if (mode != GateDepositMode && mode != GateCorrectionMode)
        throw std::logic_error("the gate opens the deposit window in a gate mode only");
    auto *window = new Tform_ckck(services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    core::CaptionMode::set(window, mode);
    // The gate passes only the card number; Actdisplay2Execute loads the holder and balance from
    // the database.
    window->ui->Edit1->setText(cardNumber);
    window->Actdisplay2Execute();
    core::kit::showCentred(window);
    window->prepareAmount();
    return window;
}

Tform_ckck *Tform_ckck::openForConsumption(core::Services &services, const ConsumptionHandOver &handOver)
{
    auto *window = new Tform_ckck(services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    core::CaptionMode::set(window, ConsumptionDepositMode);
    window->setConsumptionHandOver(handOver);
    window->Actdisplay1Execute();
    core::kit::showCentred(window, handOver.window);
    window->prepareAmount();
    // The consumption window stays disabled until closeEvent enables it again.
    if (handOver.window)
        handOver.window->setEnabled(false);
    return window;
}

void Tform_ckck::installRegisterCommands(core::Services &services)
{
    Tform_dorv_rl::setHandler(services, Tform_dorv_rl::Command::Deposit,
                              [](Tform_dorv_rl &r) { openFromRegister(r, DepositMode); });
    Tform_dorv_rl::setHandler(services, Tform_dorv_rl::Command::Correction,
                              [](Tform_dorv_rl &r) { openFromRegister(r, CorrectionMode); });
}

// Returns the most recently constructed window that is still open; m_openedAt orders the windows,
// and closeEvent removes a window from consideration.
Tform_ckck *Tform_ckck::current()
{
    Tform_ckck *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<Tform_ckck *>(top);
        if (window && window->m_open && (!found || window->m_openedAt > found->m_openedAt))
            found = window;
    }
    return found;
}

// --- the window ----------------------------------------------------------------

Tform_ckck::Tform_ckck(core::Services &services, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_ckck>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_ckck"));
    platform::look::applyBackground(this);
    platform::look::acceptNumberKeys(ui->Edit4);
    ui->Edit4->installEventFilter(this);

    // Without the report manager the designed print is not offered.
    const bool designed = m_services.hasReportManager();
    // Without a report manager, item 1 of the receipt-kind box is disabled and item 0 is selected
    // instead.
    ui->BitBtn3->setEnabled(designed);
    if (auto *items = qobject_cast<QStandardItemModel *>(ui->ComboBox1->model()))
        items->item(1)->setEnabled(designed);
    ui->ComboBox1->setCurrentIndex(designed ? 1 : 0);

    core::kit::connectButtons<Tform_ckck>(this, {
        {ui->BitBtn1, &Tform_ckck::BitBtn1Click},
        {ui->BitBtn2, &Tform_ckck::BitBtn2Click},
        {ui->BitBtn3, &Tform_ckck::BitBtn3Click},
    });

    // A process-wide counter gives each window an increasing opening number, which current()
    // compares.
    static quint64 openings = 0;
    m_openedAt = ++openings;
}

Tform_ckck::~Tform_ckck() = default;

QString Tform_ckck::mode() const
{
    return core::CaptionMode::of(this);
}

bool Tform_ckck::isDepositMode() const
{
    const QString m = mode();
    return m == DepositMode || m == GateDepositMode || m == ConsumptionDepositMode;
}

bool Tform_ckck::isConsumptionMode() const
{
    return mode() == ConsumptionDepositMode;
}

void Tform_ckck::setCardRegister(Tform_dorv_rl *cardRegister)
{
    m_register = cardRegister;
}

void Tform_ckck::setConsumptionHandOver(const ConsumptionHandOver &handOver)
{
    m_handOver = handOver;
}

void Tform_ckck::showCard(const QString &cardNumber, const QString &holder, Money balance)
{
    ui->Edit1->setText(cardNumber);
    ui->Edit2->setText(holder);
    ui->Edit3->setText(balance.toText2());
    ui->Edit5->setText(balance.toText2());
}

void Tform_ckck::prepareAmount()
{
    ui->Edit4->setText(QStringLiteral("0.00"));
    ui->Edit4->setFocus();
    ui->Edit4->selectAll();
}

void Tform_ckck::ActdisplayExecute()
{
    if (!m_register || m_register->grid()->isEmpty())
        return;
    showCard(m_register->currentCardNumber(), platform::db::textOf(m_register->currentValue(QStringLiteral("ckr"))),
             platform::db::moneyOf(m_register->currentValue(QStringLiteral("je"))));
}

void Tform_ckck::Actdisplay1Execute()
{
    const platform::db::Query &q = dataModule().ADOty1;
    // Needs ADOty1 already open on a row; a closed query, or one before or past its rows, leaves
    // the boxes empty.
    if (!q.isOpen() || q.bof() || q.eof())
        return;
    showCard(q.asString(QStringLiteral("kh")), q.asString(QStringLiteral("ckr")), q.asMoney(QStringLiteral("je")));
}

void Tform_ckck::Actdisplay2Execute()
{
    openCardQuery(ui->Edit1->text());
    const platform::db::Query &q = dataModule().ADOty1;
    if (q.isEmpty())
        return;
    showCard(q.asString(QStringLiteral("kh")), q.asString(QStringLiteral("ckr")), q.asMoney(QStringLiteral("je")));
}

bool Tform_ckck::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit4 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the amount box is consumed here: it previews the new total and moves the focus
        // to the save button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            platform::guarded([this] { Edit4KeyPress(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tform_ckck::Edit4KeyPress()
{
    if (ui->Edit4->text().isEmpty()) {
        platform::dialogs().appMessage(kDepositRefusal);
        return;
    }
    // Example: a balance of 120.50 plus a typed 30 shows 150.50.
    const Money amount = Money::fromText(ui->Edit4->text()).round2();
    const Money total = (Money::fromText(ui->Edit3->text()) + amount).round2();
    ui->Edit5->setText(total.toText2());
    ui->BitBtn1->setFocus();
}

void Tform_ckck::BitBtn1Click()
{
    const QString m = mode();
    if (m != DepositMode && m != CorrectionMode && m != GateDepositMode && m != GateCorrectionMode
        && m != ConsumptionDepositMode)
        throw std::logic_error("the deposit window has no mode");
    const bool deposit = isDepositMode();
    const QString &refusal = deposit ? kDepositRefusal : kCorrectionRefusal;

    // The amount, rounded once: what is checked is what is stored.
    const QString typed = ui->Edit4->text().trimmed();
    if (typed.isEmpty()) {
        platform::dialogs().appMessage(refusal);
        return;
    }
    const Money amount = Money::fromText(typed).round2();
    // A deposit must be positive, while a correction may be negative but not zero. For example,
    // -20 is a valid correction, but 0.004 rounds to 0.00 and is refused.
    if (deposit ? amount <= Money() : amount.isZero()) {
        platform::dialogs().appMessage(refusal);
        return;
    }

    // The consumption window's boxes must read as numbers before anything
    // is written, so that a deposit never stops half-way through its mode.
    QString consumptionAmount, consumptionDiscount;
    if (isConsumptionMode()) {
        consumptionAmount = m_handOver.amount ? m_handOver.amount->text() : QString();
        consumptionDiscount = m_handOver.discount ? m_handOver.discount->text() : QString();
        // The result is discarded; the boxes are computed again after the write, using the stored
        // balance.
        recomputeReceived(Money(), consumptionAmount, consumptionDiscount);
    }

    const QString cardNumber = ui->Edit1->text();
    Money before;
    Money after;
    try {
        platform::db::Connection &conn = dataModule().conn;
        // Each writer returns the new balance and fills before with the earlier balance. A
        // CardRefused exception ends the save with a notice and leaves the boxes unchanged.
        after = deposit ? writeDeposit(conn, cardNumber, amount, currentOperator(), &before)
                        : writeCorrection(conn, cardNumber, amount, currentOperator(), &before);
    } catch (const CardRefused &refused) {
        platform::dialogs().information(refused.notice());
        return;
    }

    // The boxes show what was stored.
    ui->Edit3->setText(before.toText2());
    ui->Edit4->setText(amount.toText2());
    ui->Edit5->setText(after.toText2());
    // The register modes refresh the register's list; the gate and consumption modes reload ADOty1
    // for the card.
    if (m == DepositMode || m == CorrectionMode) {
        if (m_register)
            m_register->refreshList();
    } else {
        openCardQuery(cardNumber);
    }

    // A showBalance callback takes precedence. Otherwise each handed-over box is set only when it
    // exists and its value was computed; for example, after 150, amount 50 and discount 0.9 give
    // 45.00 and 105.00.
    if (isConsumptionMode() && m_handOver.showBalance) {
        m_handOver.showBalance(after);
    } else if (isConsumptionMode()) {
        const HandOverValues values = recomputeReceived(after, consumptionAmount, consumptionDiscount);
        if (m_handOver.balance)
            m_handOver.balance->setText(values.balance);
        if (values.received && m_handOver.received)
            m_handOver.received->setText(*values.received);
        if (values.balanceAfter && m_handOver.balanceAfter)
            m_handOver.balanceAfter->setText(*values.balanceAfter);
    }

    // The posting is stored: a failing print is reported as such and the save
    // goes on.
    if (ui->CheckBox1->isChecked()) {
        platform::guardedAfterSaving([this] {
            if (ui->ComboBox1->currentText().trimmed() == kPlainReceipt)
                printReceipt();
            else
                printDesignedReport();
        });
    }

    platform::dialogs().appMessage(deposit ? QStringLiteral("卡号为：【%1】磁卡存款成功！").arg(cardNumber)
                                           : QStringLiteral("卡号为：【%1】磁卡冲帐成功！").arg(cardNumber));

    // saveAgain is copied before close(), because closing frees the window and m_handOver with it.
    const std::function<void()> saveAgain = isConsumptionMode() ? m_handOver.saveAgain : nullptr;
    close(); // frees the window
    if (saveAgain)
        saveAgain();
}

void Tform_ckck::BitBtn2Click()
{
    close();
}

void Tform_ckck::BitBtn3Click()
{
    printDesignedReport();
}

void Tform_ckck::closeEvent(QCloseEvent *event)
{
    // Enables the consumption window again, which openForConsumption disabled, however this window
    // is closed.
    if (isConsumptionMode() && m_handOver.window)
        m_handOver.window->setEnabled(true);
    // Marks the window as closed so current() no longer returns it.
    m_open = false;
    event->accept();
}

// --- printing ------------------------------------------------------------------

QStringList Tform_ckck::receiptLines() const
{
    // Reads the boxes as shown, which after a save hold the stored before, amount and after
    // values.
    return plainReceiptLines(QStringLiteral("磁卡存款记录"), platform::Clock::now(), ui->Edit1->text(),
                             ui->Edit2->text(),
                             {QStringLiteral("卡中金额：") + ui->Edit3->text(),
                              QStringLiteral("存款金额：") + ui->Edit4->text(),
                              QStringLiteral("合计金额：") + ui->Edit5->text()},
                             currentOperator());
}

void Tform_ckck::printReceipt()
{
    printPlainReceipt(receiptLines());
}

QString Tform_ckck::reportCategory() const
{
    // All three deposit modes print under the deposit category, and both correction modes print
    // under the correction category.
    return isDepositMode() ? QStringLiteral("存款信息打印") : QStringLiteral("冲帐信息打印");
}

void Tform_ckck::fillReportBuffer()
{
    using core::kit::bufferMoney;
    core::kit::fillReportBuffer(QStringLiteral("report_ckck"),
                                {
                                    {QStringLiteral("卡号"), ui->Edit1->text().trimmed()},
                                    {QStringLiteral("持卡人"), ui->Edit2->text().trimmed()},
                                    {QStringLiteral("卡中金额"), bufferMoney(ui->Edit3->text())},
                                    {QStringLiteral("存款金额"), bufferMoney(ui->Edit4->text())},
                                    {QStringLiteral("总计金额"), bufferMoney(ui->Edit5->text())},
                                });
}

void Tform_ckck::printDesignedReport()
{
    if (!m_services.hasReportManager())
        return; // not offered: the button and the receipt kind are disabled
    m_services.openReportManager(reportCategory(), [this] { fillReportBuffer(); });
}

} // namespace cards
