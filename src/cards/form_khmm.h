#pragma once
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui { class TForm_KHMM; }
namespace core { class Services; }
namespace platform { class SoundPlayer; }

namespace cards {

// The card password gate in front of the card commands of the main menu. The
// operator swipes or types a card number and, for a protected card in the
// modes that ask for it, the card's password; the gate then opens the card
// window of its mode on that card, or refunds or re-enables the card itself.
// Its caption is its mode.
class TForm_KHMM : public QDialog {
    Q_OBJECT
public:
    static const QString ModifyMode;     // "磁卡修改-密码校验"
    static const QString DepositMode;    // "磁卡存款管理" (no password)
    static const QString CountMode;      // "磁卡冲次管理" (no password)
    static const QString CorrectionMode; // "磁卡冲帐-密码校验"
    static const QString RefundMode;     // "磁卡退还-密码校验"
    static const QString DisableMode;    // "磁卡禁用-密码校验"
    static const QString ReenableMode;   // "磁卡解禁-密码校验"

    // The main-menu command: a new gate (freed when it closes), shown
    // modeless with both boxes empty and the focus in the card box, the
    // password box disabled in the two modes without a password, the main
    // window disabled until the gate closes.
    static TForm_KHMM *open(core::Services &services, const QString &mode);

    explicit TForm_KHMM(core::Services &services, QWidget *parent = nullptr);
    ~TForm_KHMM() override;

    QString mode() const;

    void Edit1KeyPress(); // Enter in the card box
    void Edit2KeyPress(); // Enter in the password box
    void Edit2KeyDown();  // Up arrow in the password box
    void BitBtn1Click();  // 确定&A
    void BitBtn2Click();  // 取消&X

    Ui::TForm_KHMM *form() const { return ui.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool cardExists(const QString &kh) const;
    bool passwordAsked(const QString &kh) const;
    void playPrompt(const char *file);
    void reenable(const QString &kh);
    void refund(const QString &kh);

    core::Services &m_services;
    std::unique_ptr<Ui::TForm_KHMM> ui;
    platform::SoundPlayer *m_player = nullptr;
};

// Gives the main menu its card commands behind the gate (磁卡修改, 磁卡存款,
// 磁卡冲次, 磁卡冲帐, 磁卡退还, 磁卡禁用, 磁卡解禁) and 磁卡密码修改.
void installGateCommands(core::Services &services);

// Whether the voice prompts are switched on (`kjyy` of `cssd` is "true").
// A failure while reading the setting counts as off.
bool voicePromptsOn();
// The recording of a voice prompt ("enterpwd.wav") in the program folder.
QString voicePromptFile(const char *name);

} // namespace cards
