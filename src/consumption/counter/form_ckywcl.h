#pragma once
#include <functional>
#include "consumption/counter/consumption_posting.h"
#include "platform/values/money.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace Ui { class TForm_ckywcl; }
namespace core { class Services; }

namespace platform::db { class Query; }

namespace consumption {

class TForm_khjs;
class TForm_mmxz;
class Tform_xtds;

// The counter's consumption window: looks a card up, computes the received
// amount, and saves a consumption paid from the card's stored value or in
// cash, or one of a customer without a card. One instance lives from start-up
// to exit; closing hides it and each showing reads the settings again.
//
// Other windows reach its boxes through form(): the deposit window hands a new
// balance back through DepositHandBack(); the room list writes the room boxes
// (Edit8, Edit10, Edit35, Label34); the real-time end dialog fills Edit1,
// Edit35 and Edit4, calls Button1Click() and hands its measured timing over
// with setRealTimeEnd().
class TForm_ckywcl : public QWidget {
    Q_OBJECT
public:
    explicit TForm_ckywcl(core::Services &services, QWidget *parent = nullptr);
    ~TForm_ckywcl() override;

    Ui::TForm_ckywcl *form() const { return ui.get(); }
    core::Services &services() const { return m_services; }

    // Each showing: settings, reset, description list, dialog groups, the
    // unlock right.
    void FormShow();
    // Reset to idle.
    void ActclearExecute();

    enum class LookupResult { Found, Refused, NotFound };
    // The card lookup of the card box. `wholeFill` also fills the discount,
    // the points rule and the total spent; the save's own lookup leaves them
    // for the card last looked up, so a discount changed by the operator
    // stays. The found row is left in the data module's ADOty1.
    LookupResult ConsumptionCardLookup(bool wholeFill = true);
    // The lookup without the automatic save.
    void Button1Click();

    // The amount rule: received amount and balance after from the amount and
    // the discount. A received amount typed in the manual mode and confirmed
    // with Enter is kept; only the balance after follows it.
    void RecomputeReceived();

    void BitBtn2Click(); // 保存&S
    void BitBtn3Click(); // 取消&C
    void BitBtn1Click(); // 退出&X
    void BitBtn4Click(); // 历史记录

    // 历史记录 shows the card history of the services (in the consumption
    // records window); while the services hold none it is disabled.
    void SpeedButton2Click(); // 解锁
    // 查看: the lockers rented by the card in the card box, read-only.
    void SpeedButton3Click();

    // The password step: a protected card opens the password dialog and waits;
    // any other card is posted at once.
    void Action_xfbcExecute();

    // The card posting, run by the password dialog once the password is
    // accepted or not needed: the rows in one transaction, then the receipt,
    // the dialog closed, the notice, the last-consumption summary and the
    // reset. `afterPasswordEntry` shows the notice even with 自动刷卡 ticked.
    void PostCardConsumption(TForm_mmxz *dialog, bool afterPasswordEntry);
    // The consumption of a customer without a card.
    void PostTemporaryConsumption();
    // The receipt after saving (only while 保存后打印 is ticked): the plain
    // receipt on the default printer, or the designed receipt. The postings
    // run it after their rows are committed.
    void ActprintExecute();
    // The lines of the plain receipt, from the window as it stands.
    QStringList receiptLines() const;
    // 设置: the designed receipt of the window as it stands: the operator
    // stored for the reports, the buffer row filled, the report manager shown
    // on "消费业务票据". Does nothing while no report manager is set.
    void SpeedButton4Click();
    // Fills the one row of report_card_xf (edits it, or appends it when the
    // table is empty) from the boxes and leaves ADOreport_one open on it.
    void Actprint1Execute();

    // The designed receipt goes through the services' report manager; while
    // they hold none it is not offered: "设置的报表..." and 设置 are disabled.
    bool designedReceiptAvailable() const;

    // The deposit window's hand-back after a deposit made from the low-balance
    // prompt: the new balance into the balance box, the amount rule, the
    // window enabled again and the save run from its first step.
    void DepositHandBack(platform::Money newBalance);
    // The balance after a deposit in the balance box, with the received
    // amount and the balance after recomputed by the amount rule.
    void showDepositedBalance(platform::Money newBalance);
    // The real-time end dialog's measured timing, written by the posting that
    // takes the timing over.
    void setRealTimeEnd(const RealTimeEnd &end) { m_realTimeEnd = end; }

    // The room picks (选择房台号 of the prepaid and the real-time group) and
    // the real-time timing's 计时开始 and 计时结束: the room list and the
    // timing dialogs kept in the services.
    void SpeedButton1Click();
    void SpeedButton6Click();
    void BitBtn5Click();
    void BitBtn6Click();

    // The received amount follows the discount (按折扣计算) or is typed
    // (按手动录入).
    bool manualMode() const;

    // The dialogs while they are open (null otherwise).
    TForm_mmxz *passwordDialog() const;
    Tform_xtds *lowBalancePrompt() const;
    TForm_khjs *unlockDialog() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool keyPressed(QObject *box, int key);
    void Edit1KeyPress();
    void receivedEnter();
    void recomputeBalanceAfter();
    void setDiscountFromReceived();
    void refuseLookup(const QString &message);
    void fillFromCard(const platform::db::Query &card, bool wholeFill);
    void showPhoto(const QString &cardNumber);
    void readSettings();
    void readDialogSettings();
    void resetUnbuiltCommands();
    void offerRoomsAndTiming();
    void offerReceiptChoices();
    bool refuseNegative();
    // The boxes as a consumption: what every consumption writes, and with a
    // card what the card's posting adds.
    Consumption collectConsumption() const;
    CardConsumption collectCardConsumption() const;
    std::optional<PrepaidTiming> collectPrepaid() const;
    void setLastConsumptionSummary(const QString &text);
    void enableMainWindow();

    core::Services &m_services;
    std::unique_ptr<Ui::TForm_ckywcl> ui;
    std::unique_ptr<TForm_khjs> m_unlockDialog;
    QPointer<TForm_mmxz> m_passwordDialog;
    QPointer<Tform_xtds> m_lowBalancePrompt;

    // The card number of the last lookup that filled the window.
    QString m_lookedUpCard;
    // A received amount typed in the manual mode and confirmed with Enter.
    bool m_receivedConfirmed = false;
    std::optional<RealTimeEnd> m_realTimeEnd;

    // card_cssz.ini as read at the previous showing: a missing key keeps it.
    struct IniValues {
        QString ssje, xffs, ssjeksz, xffsksz, xfzkkt, sdk, sk, sdkksz;
    } m_ini;
};

// The one consumption window of the running program (null before it exists).
// The consumption window the program keeps from its start (in the services),
// or null.
TForm_ckywcl *keptConsumptionWindow(core::Services &services);

} // namespace consumption
