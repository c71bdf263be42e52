#pragma once
#include "platform/values/money.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Ui { class Tform_ckck; }
namespace core { class Services; }

namespace cards {

class Tform_dorv_rl;

// The consumption window's side of the mode "消费-磁卡存款": the window the
// deposit interrupts (disabled while the deposit window is open, enabled
// again when it closes), the boxes the deposit reads and writes, and the
// consumption window's save, run again after a saved deposit.
struct ConsumptionHandOver {
    QPointer<QWidget> window;
    QPointer<QLineEdit> balance;      // 卡中金额, written
    QPointer<QLineEdit> amount;       // 消费金额, read
    QPointer<QLineEdit> discount;     // 折扣, read
    QPointer<QLineEdit> received;     // 实收金额, written
    QPointer<QLineEdit> balanceAfter; // 结存金额, written
    std::function<void()> saveAgain;
    // When set, the consumption window shows the new balance and recomputes
    // its received amount and balance after by its own amount rule (which
    // keeps a received amount the operator confirmed by hand); otherwise the
    // boxes above are written here.
    std::function<void(platform::Money newBalance)> showBalance = {};
};

// What a deposit hands back to the consumption window: the new balance, and,
// when both the consumption amount and the discount are given, the received
// amount and the balance after.
struct HandOverValues {
    QString balance;
    std::optional<QString> received;
    std::optional<QString> balanceAfter;
};
// Received := amount × discount with two decimals, or the amount's text
// unchanged when the discount is 0; balance after := new balance − received.
// A text that is not a number throws platform::ConversionError.
HandOverValues recomputeReceived(platform::Money newBalance, const QString &amountText,
                                 const QString &discountText);

// The deposit and correction window. Its caption is its mode:
// - "磁卡存款", "磁卡冲帐": opened from the card register on its current card;
// - "磁卡存款管理", "磁卡冲帐管理": opened from the card password gate on a
//   card number;
// - "消费-磁卡存款": opened from the consumption window's low-balance prompt
//   on the card its lookup left in the data module's ADOty1; after the save
//   the consumption window gets the new values and saves again.
// A save posts through the shared writer, which reads the balance again in
// its transaction; the boxes and the receipt then show what was stored.
class Tform_ckck : public QWidget {
    Q_OBJECT
public:
    static const QString DepositMode;             // "磁卡存款"
    static const QString CorrectionMode;          // "磁卡冲帐"
    static const QString GateDepositMode;         // "磁卡存款管理"
    static const QString GateCorrectionMode;      // "磁卡冲帐管理"
    static const QString ConsumptionDepositMode;  // "消费-磁卡存款"

    // --- Opening ----------------------------------------------------------
    // Each opener creates a new window (freed when it closes), sets its mode,
    // fills it, puts "0.00" into the amount box with the focus and shows it
    // modeless.
    //
    // On the register's current card, mode DepositMode or CorrectionMode;
    // the main window stays disabled while the window is open.
    static Tform_ckck *openFromRegister(Tform_dorv_rl &cardRegister, const QString &mode);
    // On the card with that number, mode GateDepositMode or
    // GateCorrectionMode (the gate has closed and enabled the main window).
    static Tform_ckck *openFromGate(core::Services &services, const QString &mode, const QString &cardNumber);
    // On the card row in ADOty1, mode ConsumptionDepositMode; disables the
    // consumption window until the deposit window closes.
    static Tform_ckck *openForConsumption(core::Services &services, const ConsumptionHandOver &handOver);
    // Gives the card register its "存款&C" and "冲帐&C" commands.
    static void installRegisterCommands(core::Services &services);

    // The designed print goes through the services' report manager; without
    // one it is disabled and receipts are plain.
    explicit Tform_ckck(core::Services &services, QWidget *parent = nullptr);
    ~Tform_ckck() override;

    QString mode() const;
    bool isDepositMode() const;

    void setCardRegister(Tform_dorv_rl *cardRegister);
    void setConsumptionHandOver(const ConsumptionHandOver &handOver);

    // Fill the boxes: from the register's current row; from the row that
    // ADOty1 holds (nothing when it holds none); from the card re-read into
    // ADOty1 by the number in 卡号 (nothing when there is none).
    void ActdisplayExecute();
    void Actdisplay1Execute();
    void Actdisplay2Execute();

    // Enter in 存款金额: the total, and the focus on "保存&S".
    void Edit4KeyPress();
    void BitBtn1Click(); // 保存&S
    void BitBtn2Click(); // 退出&X
    void BitBtn3Click(); // 打印设置

    // The one row of report_ckck from the five boxes, left open in
    // ADOreport_one for the report.
    void fillReportBuffer();
    // "存款信息打印" in the deposit modes, "冲帐信息打印" in the others.
    QString reportCategory() const;
    // The lines of the plain receipt from the boxes as they stand.
    QStringList receiptLines() const;

    // The open deposit window (the one opened last when there are several),
    // or null.
    static Tform_ckck *current();

    Ui::Tform_ckck *form() const { return ui.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCard(const QString &cardNumber, const QString &holder, platform::Money balance);
    void prepareAmount();
    void printReceipt();
    void printDesignedReport();
    bool isConsumptionMode() const;

    core::Services &m_services;
    bool m_open = true;
    quint64 m_openedAt = 0;
    std::unique_ptr<Ui::Tform_ckck> ui;
    QPointer<Tform_dorv_rl> m_register;
    ConsumptionHandOver m_handOver;
};

} // namespace cards
