#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui { class Tform_ckck_cc; }
namespace core { class Services; }

namespace cards {

class Tform_dorv_rl;

// The count recharge window: adds allowed uses to a card with a use limit and
// takes the money paid for them onto its balance. Its caption is its mode:
// "磁卡冲次" on the card register's current card, "磁卡冲次管理" on the card
// given at the card password gate. The save posts through the shared writer,
// which reads the card again in its transaction; the boxes and the receipt
// then show what was stored.
class Tform_ckck_cc : public QDialog {
    Q_OBJECT
public:
    static const QString RegisterMode; // "磁卡冲次"
    static const QString GateMode;     // "磁卡冲次管理"

    // The register's "冲次&Q" (its card-kind checks have run): the main window
    // stays disabled while the window is open.
    static Tform_ckck_cc *openFromRegister(Tform_dorv_rl &cardRegister);
    // The gate, on the card with that number.
    static Tform_ckck_cc *openFromGate(core::Services &services, const QString &cardNumber);
    // Gives the card register its "冲次&Q" command.
    static void installRegisterCommand(core::Services &services);

    explicit Tform_ckck_cc(core::Services &services, QWidget *parent = nullptr);
    ~Tform_ckck_cc() override;

    QString mode() const;

    // Fill the boxes from the register's current card; from the card re-read
    // by the number in 卡号 (nothing when there is none).
    void ActdisplayExecute();
    void Actdisplay2Execute();

    void Edit4KeyPress(); // Enter in 冲卡金额
    void Edit8KeyPress(); // Enter in 冲卡次数
    void BitBtn1Click();  // 保存&S
    void BitBtn2Click();  // 退出&X

    // The lines of the plain receipt "磁卡冲次记录" from the boxes.
    QStringList receiptLines() const;

    Ui::Tform_ckck_cc *form() const { return ui.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showCard(const QString &kh, const QString &holder, const QString &balance, const QString &uses);
    void prepareAmount();

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_ckck_cc> ui;
    QPointer<Tform_dorv_rl> m_register;
};

} // namespace cards
