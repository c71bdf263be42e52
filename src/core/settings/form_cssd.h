#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TForm_cssd; }
namespace platform { class SoundPlayer; class MusicPlayer; }

namespace core {

class Services;

// The system parameters window ("参数设定"): five tabs, each saved by its own
// 确定&A into card_cssz.ini, the cssd row or the operator's cssd_jsxf row.
//
// What a save changes in the running main window goes through the services:
// "timers.reload" (void()) re-arms the logged-in operator's timing reminder,
// "timers.autoUnlock" (void(bool on, const QString &hours)) switches the
// automatic unlock and sets its hours.
class TForm_cssd : public QDialog {
    Q_OBJECT
public:
    static inline const QString ReloadReminder = QStringLiteral("timers.reload");
    static inline const QString AutoUnlock = QStringLiteral("timers.autoUnlock");

    explicit TForm_cssd(Services &services);
    ~TForm_cssd() override;

    // Reads the three stores into the controls.
    void FormShow();
    // The operator box changed: loads that operator's reminder row.
    void ComboBox4Change();
    // The reminder tick switches the reminder controls.
    void CheckBox12Click();

    void BitBtn1Click();  // 常规 确定&A
    void BitBtn3Click();  // 常规 测试&S
    void BitBtn4Click();  // 常规 设置 (printer setup)
    void BitBtn5Click();  // 其它设置 确定&A
    void BitBtn7Click();  // 计时设置 确定&A
    void BitBtn9Click();  // 计时设置 the music file
    void BitBtn10Click(); // 计时设置 测试&S: plays the reminder music
    void BitBtn11Click(); // 计时设置 停止: pauses or resumes it
    void BitBtn12Click(); // 对话框设置 确定&A
    void BitBtn14Click(); // 消费模式 确定&A
    void exitClick();     // 退出&X of every tab

    // Stores the reminder row of the operator in the operator box.
    void ActjssdExecute();

    Ui::TForm_cssd *form() const { return ui.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void readIni();
    void readCssd();
    void enableReminder(bool on);

    std::unique_ptr<Ui::TForm_cssd> ui;
    Services &m_services;
    platform::SoundPlayer *m_player = nullptr;
    platform::MusicPlayer *m_music = nullptr;
};

} // namespace core
