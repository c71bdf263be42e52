#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

namespace Ui { class Tform_ckjy; }
namespace core { class Services; }

namespace cards {

class Tform_dorv_rl;

// The disable window: writes the reason into the card's state `zt`, which
// takes the card out of use, and the log row of the disable. Its caption is
// its mode: "磁卡禁用" on the card register's current card, "磁卡禁用管理" on
// the card given at the card password gate.
class Tform_ckjy : public QDialog {
    Q_OBJECT
public:
    static const QString RegisterMode; // "磁卡禁用"
    static const QString GateMode;     // "磁卡禁用管理"

    // The register's "禁用&J": the main window stays disabled while the
    // window is open.
    static Tform_ckjy *openFromRegister(Tform_dorv_rl &cardRegister);
    // The gate, on the card with that number.
    static Tform_ckjy *openFromGate(core::Services &services, const QString &cardNumber);
    // Gives the card register its "禁用&J" command.
    static void installRegisterCommand(core::Services &services);

    explicit Tform_ckjy(core::Services &services, QWidget *parent = nullptr);
    ~Tform_ckjy() override;

    QString mode() const;

    // Fill the boxes from the register's current card; from the card whose
    // number is in 卡号 (left as they are when there is none).
    void ActdisplayExecute();
    void Actdisplay1Execute();

    void BitBtn1Click(); // 保存&S (also Enter in the reason box)
    void BitBtn2Click(); // 退出&X

    Ui::Tform_ckjy *form() const { return ui.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void prepareReason();

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_ckjy> ui;
    QPointer<Tform_dorv_rl> m_register;
};

} // namespace cards
