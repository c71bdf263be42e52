#pragma once
#include "consumption/rooms/timingquery.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <memory>

class QTimer;
namespace Ui { class TForm_jsxfcx; }
namespace core { class Services; }
namespace platform { class DataGrid; class SoundPlayer; }

namespace consumption {

// The prepaid timings "预计时消费查询": created once at start and shown by
// its menu command or by the main window's reminder ("预计时提醒"), over
// the data module's ADOjsxf. Ends one or all running timings (unlocking
// their cards), restarts an ended one, and calls a customer whose time is
// up by speaking the card number.
class TForm_jsxfcx : public QWidget {
    Q_OBJECT
public:
    explicit TForm_jsxfcx(core::Services &services, QWidget *parent = nullptr);
    ~TForm_jsxfcx() override;

    void FormShow();
    void FormClose();

    void ToolButton12Click(); // 查询
    void ToolButton4Click();  // 全部
    void ToolButton1Click();  // 第一条
    void ToolButton16Click(); // 最后条
    void ToolButton13Click(); // 计时结束
    void ToolButton3Click();  // 全部结束
    void ToolButton2Click();  // 重新计时
    void ToolButton11Click(); // 退出
    void BitBtn10Click();     // 打印
    void BitBtn1Click();      // 停止操作员提醒
    void BitBtn2Click();      // 播放客户到时信息
    void BitBtn3Click();      // stop playing
    void Timer1Timer();       // the playing
    void ComboBox2Change();   // rounds

    QColor rowColor(int row) const;
    platform::DataGrid *grid() const;
    QTimer *Timer1() const { return m_timer1; }
    // The files of the number being spoken, as read from yyb.
    QStringList spokenFiles() const { return m_files; }

    Ui::TForm_jsxfcx *form() const { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Plays a file of sound/woman named in a yyb path ("\sound\woman\8.wav");
    // false when it is missing, unplayable or named outside that folder.
    bool playVoice(const QString &path);
    void stopSpeaking(bool failed);
    bool mayChange();

    core::Services &m_services;
    std::unique_ptr<Ui::TForm_jsxfcx> ui;
    TimingFilterPanel m_panel;
    QList<core::kit::Filter> m_filters;
    QTimer *m_timer1 = nullptr;
    platform::SoundPlayer *m_voice = nullptr;
    QStringList m_files;
    int m_fileCounter = 0;
    int m_roundCounter = 0;
    bool m_changingRounds = false;
};

// Pauses the reminder music while it plays (closing a timing window); music
// that is paused stays paused.
void pauseReminderMusic();

} // namespace consumption
