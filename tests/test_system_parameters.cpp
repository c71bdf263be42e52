// The system parameters window: five tabs, each saved on its own into
// card_cssz.ini, the cssd row or an operator's cssd_jsxf row, and what a save
// changes at once in the main window.
#include "core/settings/form_cssd.h"
#include "core/operators/operator_commands.h"
#include "platform/ini/ini.h"
#include "platform/media/media.h"
#include "support/filesizelimit.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/scripted_dialogs.h"
#include "ui_form_cssd.h"
#include "ui_form_main.h"

#include <QApplication>
#include <QPointer>
#include <QFile>
#include <QtTest>

using namespace core;
using testsupport::MainProgram;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

namespace {

// The operator the program logs in as, whose cssd_jsxf row the timing tab shows first.
const QString kAdmin = QStringLiteral("超级管理员");

// Members are built in declaration order, so the folder and dialogs exist before the main program
// and are destroyed after it.
struct Program {
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    MainProgram p;
    // Each AutoUnlock call the window makes, as its on flag and hours text.
    QList<std::pair<bool, QString>> unlockCalls;
    // How many times the window asked for the reminder to be reloaded.
    int reloads = 0;
    Program()
    {
        // Installed before an operator is set; the window opened by N20 is run through the
        // program's services.
        installOperatorCommands(p.services());
        p.main->setCurrentOperator(kAdmin);
        // AutoUnlock and ReloadReminder are replaced by recorders, so tests see what a save asks
        // of the main window.
        p.services().provide<void(bool, const QString &)>(
            TForm_cssd::AutoUnlock, [this](bool on, const QString &hours) { unlockCalls.append({on, hours}); });
        p.services().provide<void()>(TForm_cssd::ReloadReminder, [this] { ++reloads; });
    }
    ~Program()
    {
        // QPointer guards against a window that is already gone when another is deleted; a null
        // pointer is skipped by delete.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TForm_cssd *>(w))
                windows << w;
        qDeleteAll(windows);
    }
    // Closes any open parameters window, processes events so the closes take effect, then runs N20
    // and returns the visible window it opened, or nullptr.
    TForm_cssd *open()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TForm_cssd *>(w))
                w->close();
        QCoreApplication::processEvents();
        p.main->runCommand("N20");
        // Closed windows may still exist, so only a visible one is taken as the new window.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<TForm_cssd *>(w); found && found->isVisible())
                return found;
        return nullptr;
    }
    // Reads the file anew each call, so it sees what a save wrote to disk.
    QString ini(const QString &section, const QString &key)
    {
        return platform::IniFile(folder.file("card_cssz.ini")).readString(section, key);
    }
    // The raw bytes let a test show a refused or failed save left the file exactly as it was.
    QByteArray iniBytes()
    {
        QFile f(folder.file("card_cssz.ini"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Joins the operator's row with '|', NULL sj and jgtx shown as "null" and NULL fs, sjdw and
    // txyy as empty; the delivered admin row reads "0|提前|5.0|分钟|3.0|否|是|": reminder off, 5.0
    // minutes ahead, interval 3.0, no auto-end, voice on, no music file.
    QString reminderRow(const QString &name)
    {
        return p.scalar("select jsxftx || '|' || ifnull(fs, '') || '|' || ifnull(sj, 'null') || '|' || "
                        "ifnull(sjdw, '') || '|' || ifnull(jgtx, 'null') || '|' || zdjsjs || '|' || czyyytx || "
                        "'|' || ifnull(txyy, '') from cssd_jsxf where yhmc = :n",
                        {{"n", name}})
            .toString();
    }
};

} // namespace

class TestSystemParameters : public QObject {
    Q_OBJECT
private slots:
    void opensWithTheDeliveredSettings()
    {
        Program s;
        TForm_cssd *w = s.open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("参数设定"));
        // The main window is disabled while the parameters window is open and enabled again once
        // BitBtn2 closes it.
        QVERIFY(!s.p.main->isEnabled());
        auto *f = w->form();
        QCOMPARE(f->PageControl1->count(), 5);
        // 消费模式 with the delivered ini file, which has none of its keys
        QVERIFY(!f->CheckBox20->isChecked() && !f->CheckBox22->isChecked() && !f->CheckBox23->isChecked());
        QVERIFY(f->CheckBox21->isChecked());
        QCOMPARE(f->ComboBox7->currentText(), QString("8"));
        // 其它设置
        QVERIFY(f->RadioButton1->isChecked() && f->RadioButton3->isChecked());
        QVERIFY(f->CheckBox4->isChecked() && f->CheckBox10->isChecked() && !f->CheckBox8->isChecked());
        QCOMPARE(f->ComboBox3->currentText(), QString("5"));
        // 常规 and 对话框设置 from the delivered cssd row
        QCOMPARE(f->Edit3->text(), QString("磁卡消费小票"));
        QVERIFY(f->CheckBox19->isChecked() && !f->CheckBox18->isChecked() && f->RadioButton8->isChecked());
        QCOMPARE(f->ComboBox1->currentText(), QString("女"));
        // 计时设置: the logged-in operator's row, reminder off
        QCOMPARE(f->ComboBox4->currentText(), kAdmin);
        QVERIFY(!f->CheckBox12->isChecked());
        QCOMPARE(f->Edit6->text(), QString("5"));
        QCOMPARE(f->Edit8->text(), QString("3"));
        // with the reminder off every reminder control is disabled, the
        // auto-end, voice and music boxes included
        QVERIFY(!f->Edit6->isEnabled() && !f->CheckBox13->isEnabled() && !f->CheckBox14->isEnabled()
                && !f->Edit9->isEnabled());
        // Checking the reminder enables its controls at once.
        f->CheckBox12->setChecked(true);
        QVERIFY(f->Edit6->isEnabled() && f->CheckBox13->isEnabled() && f->Edit9->isEnabled());
        w->form()->BitBtn2->click();
        QCoreApplication::processEvents();
        QVERIFY(s.p.main->isEnabled());
    }

    void otherSettingsCheckTheDaysAndWriteTheirTwelveKeys()
    {
        Program s;
        TForm_cssd *w = s.open();
        const QByteArray before = s.iniBytes();
        // A non-integer day count is refused with a box and the ini file keeps every byte.
        w->form()->ComboBox3->setEditText("5a");
        w->BitBtn5Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("天数请选择或录入整数！"));
        QCOMPARE(s.iniBytes(), before);

        // A leading space is accepted: " 7" is stored as 7.
        w->form()->ComboBox3->setEditText(" 7");
        w->form()->RadioButton2->setChecked(true);
        // With RadioButton2, RadioButton4 and CheckBox8 on and CheckBox4 off, the keys read as the
        // checks below show.
        w->form()->RadioButton4->setChecked(true);
        w->form()->CheckBox4->setChecked(false);
        w->form()->CheckBox8->setChecked(true);
        w->BitBtn5Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("其它设置参数设定完成！"));
        QCOMPARE(s.ini("xqts", "消费天数"), QString("7"));
        QCOMPARE(s.ini("ssje", "实收金额"), QString("sd"));
        QCOMPARE(s.ini("xffs", "消费方式"), QString("xjxf"));
        QCOMPARE(s.ini("xfzkkt", "消费折扣可调"), QString("false"));
        QCOMPARE(s.ini("tsck", "提醒窗口"), QString("true"));
        QCOMPARE(s.ini("ssjeksz", "实收金额可设置"), QString("false")); // the hidden box as shown
        QCOMPARE(s.ini("jrxtdkwebxxc", "进入系统打开WEB信息窗"), QString("true"));
        // the tab's save touches nothing of the other tabs
        QVERIFY(!platform::IniFile(s.folder.file("card_cssz.ini")).hasKey("zdjs", "js"));
    }

    void consumptionModeSwitchesTheUnlockTimerWithItsHours()
    {
        Program s;
        TForm_cssd *w = s.open();
        auto *f = w->form();
        f->CheckBox22->setChecked(true);
        // "x" is refused with a box and no AutoUnlock call is made.
        f->ComboBox7->setEditText("x");
        w->BitBtn14Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("锁定时间请选择或录入整数！"));
        QVERIFY(s.unlockCalls.isEmpty());

        // "012" is read as a whole number and stored and passed on as "12".
        f->ComboBox7->setEditText("012");
        f->CheckBox20->setChecked(true);
        f->CheckBox21->setChecked(false);
        w->BitBtn14Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("消费方式设置参数设定完成！"));
        // One call turns unlock on with the hours; CheckBox20 on and CheckBox21 off are written as
        // T and F.
        QCOMPARE(s.unlockCalls, (QList<std::pair<bool, QString>>{{true, "12"}}));
        QCOMPARE(s.ini("zdjs", "js"), QString("T"));
        QCOMPARE(s.ini("sdsj", "sdsj"), QString("12"));
        QCOMPARE(s.ini("xfhsdk", "sdk"), QString("T"));
        QCOMPARE(s.ini("xfhsdkksz", "sdkksz"), QString("F"));
        QCOMPARE(s.ini("zdsk", "sk"), QString("F"));

        f->CheckBox22->setChecked(false);
        w->BitBtn14Click();
        // Turning CheckBox22 off calls AutoUnlock with false and empty hours and writes F.
        QCOMPARE(s.unlockCalls.last(), (std::pair<bool, QString>{false, QString()}));
        QCOMPARE(s.ini("zdjs", "js"), QString("F"));

        // reopened, the window shows what was saved
        w = s.open();
        QVERIFY(w->form()->CheckBox20->isChecked() && !w->form()->CheckBox21->isChecked());
        QCOMPARE(w->form()->ComboBox7->currentText(), QString("12"));
    }

    void aFailedIniWriteKeepsTheOldFileAndTheTimer()
    {
        Program s;
        TForm_cssd *w = s.open();
        const QByteArray before = s.iniBytes();
        w->form()->CheckBox22->setChecked(true);
        w->form()->ComboBox3->setEditText("9");
        {
            // Both saves fail under the 16-byte limit.
            testsupport::FileSizeLimit limit(16);
            w->BitBtn14Click();
            QCOMPARE(s.dialogs.lastBox().text(), QString("其它设置参数设定失败，请重新设置！"));
            w->BitBtn5Click();
            QCOMPARE(s.dialogs.lastBox().text(), QString("其它设置参数设定失败，请重新设置！"));
        }
        // The ini file is unchanged and the unlock timer was never switched, though CheckBox22 was
        // checked.
        QCOMPARE(s.iniBytes(), before);
        QVERIFY(s.unlockCalls.isEmpty());
    }

    void timingSettingsCheckThenStoreTheRowAndReArmTheReminder()
    {
        Program s;
        // ssjs starts at 0 so the test can show that only an accepted save sets it.
        s.p.exec("update cssd set ssjs = 0");
        TForm_cssd *w = s.open();
        auto *f = w->form();
        f->CheckBox11->setChecked(true);
        f->CheckBox12->setChecked(true);
        f->RadioButton6->setChecked(true);
        // RadioButton6 selects the delayed mode, whose time in Edit7 is then required.
        f->Edit7->clear();
        w->BitBtn7Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("请录入延迟的时间"));
        f->Edit7->setText("2");
        f->ComboBox6->setCurrentText("小时");
        f->Edit8->setText("-1");
        w->BitBtn7Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("录入的间隔提醒时间不能小于零！"));
        // An interval of no whole number of milliseconds, named in minutes.
        f->Edit8->setText("0.33333");
        w->BitBtn7Click();
        QCOMPARE(s.dialogs.lastBox().text(),
                 QString("每隔【0.33333】分钟提醒无效，请录入能换算为整毫秒的分钟数（如0.5）！"));
        // refused saves write nothing, ssjs included
        QCOMPARE(s.p.scalar("select ssjs from cssd").toInt(), 0);
        // Refused saves leave the admin row as delivered and trigger no reload.
        QCOMPARE(s.reminderRow(kAdmin), QString("0|提前|5.0|分钟|3.0|否|是|"));
        QCOMPARE(s.reloads, 0);

        // An interval of 0 is accepted, and the save writes ssjs 1, the new row and one reload.
        f->Edit8->setText("0");
        f->CheckBox13->setChecked(true);
        f->Edit9->setText("/tmp/a.mp3");
        w->BitBtn7Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("计时设置成功！"));
        QCOMPARE(s.p.scalar("select ssjs from cssd").toInt(), 1);
        QCOMPARE(s.reminderRow(kAdmin), QString("1|延迟|2.0|小时|0.0|是|是|/tmp/a.mp3"));
        QCOMPARE(s.reloads, 1);
    }

    void anOperatorWithoutAReminderRowGetsOneWithoutChecks()
    {
        Program s;
        // A new operator with no cssd_jsxf row.
        s.p.exec("insert into yhzl (yhmc, mm) values ('张三', '')");
        TForm_cssd *w = s.open();
        auto *f = w->form();
        f->ComboBox4->setEditText("张三");
        QVERIFY(!f->CheckBox12->isChecked());
        // With no row the reminder is off and the time and interval boxes are empty.
        QVERIFY(f->Edit6->text().isEmpty() && f->Edit8->text().isEmpty());
        w->BitBtn7Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("计时设置成功！"));
        // The save inserts a row without the number checks: sj and jgtx are NULL, with 提前 and 分钟
        // as mode and unit.
        QCOMPARE(s.reminderRow("张三"), QString("0|提前|null|分钟|null|否|否|"));

        // A name that is only spaces is refused.
        f->ComboBox4->setEditText("  ");
        w->BitBtn7Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("请选择需要提醒的操作员！"));
    }

    void aSaveWithoutTheTimersReArmsThroughTheLoginStep()
    {
        Program s;
        // With ReloadReminder given an empty callable, the save re-arms the reminder through the
        // main window's after-login step instead.
        s.p.services().provide<void()>(TForm_cssd::ReloadReminder, {});
        int armed = 0;
        s.p.main->afterLogin().loadTimingReminder = [&armed] { ++armed; };
        TForm_cssd *w = s.open();
        w->BitBtn7Click();
        QCOMPARE(armed, 1);
    }

    void generalAndDialogTabsWriteTheCssdRow()
    {
        Program s;
        TForm_cssd *w = s.open();
        auto *f = w->form();
        // Text beyond a box's column (30) is cut.
        f->Edit3->setText(QString(31, QChar(u'票')));
        QCOMPARE(f->Edit3->text().size(), 30);

        f->Edit3->setText("小票");
        f->Edit1->setText("现金");
        f->CheckBox1->setChecked(true);
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("常规参数设定完成！"));
        // sysx keeps 女 from the delivered row; CheckBox1 is written as kjyy true.
        QCOMPARE(s.p.scalar("select pz1 || '|' || xfsm || '|' || kjyy || '|' || sysx from cssd").toString(),
                 QString("小票|现金|true|女"));

        // The main window's ComboBox1 is shown before the dialog-tab save and hidden at once after
        // it.
        QVERIFY(s.p.main->form()->ComboBox1->isVisibleTo(s.p.main.get()));
        f->CheckBox18->setChecked(true);
        f->RadioButton7->setChecked(true);
        f->CheckBox19->setChecked(false);
        w->BitBtn12Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("对话框设置成功！"));
        QVERIFY(!s.p.main->form()->ComboBox1->isVisibleTo(s.p.main.get()));
        QCOMPARE(s.p.scalar("select yckjcz || '|' || aczcsxs || '|' || tcsxsbfdhk from cssd").toString(),
                 QString("true|true|false"));
        // Both saves update the one existing row instead of adding rows.
        QCOMPARE(s.p.scalar("select count(*) from cssd").toInt(), 1);
    }

    void anEmptiedCssdGetsItsRowFromTheFirstSave()
    {
        Program s;
        // With cssd empty the first save inserts a row, leaving fields such as pz1 NULL.
        s.p.exec("delete from cssd");
        TForm_cssd *w = s.open();
        w->BitBtn12Click();
        QCOMPARE(s.p.scalar("select count(*) from cssd").toInt(), 1);
        QVERIFY(s.p.scalar("select pz1 from cssd").isNull());
        w = s.open();
        // NULL fields are shown as the default texts, and a second save adds no row.
        QCOMPARE(w->form()->Edit3->text(), QString("磁卡消费小票"));
        QCOMPARE(w->form()->Edit4->text(), QString("保存好小票，以备查询。"));
        w->BitBtn12Click();
        QCOMPARE(s.p.scalar("select count(*) from cssd").toInt(), 1);
    }

    void theVoiceTestPlaysThePromptOrSaysWhy()
    {
        Program s;
        QStringList played;
        // setRecorder returns the previous recorder, put back at the end so later tests play as
        // before.
        const auto old = platform::SoundPlayer::setRecorder([&played](const QString &p) { played << p; });
        TForm_cssd *w = s.open();
        // With the voice box off the test plays nothing and shows no box.
        w->BitBtn3Click(); // voice off: nothing
        QVERIFY(played.isEmpty());
        w->form()->CheckBox1->setChecked(true);
        w->BitBtn3Click();
        QCOMPARE(played.size(), 1);
        QVERIFY(played.first().endsWith("sound/woman/sorry.wav"));
        QVERIFY(s.dialogs.texts().isEmpty()); // the delivered recording is there
        // Once the recording is gone the test shows a box instead.
        QFile::remove(s.folder.file("sound/woman/sorry.wav"));
        w->BitBtn3Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("声音文件不存在或出错！"));
        platform::SoundPlayer::setRecorder(old);
    }

    // 测试&S plays the music box's file, or the delivered chime when the box
    // is empty; a file that cannot play says so; 停止 pauses and resumes.
    void theMusicTestPlaysPausesAndResumes()
    {
        Program s;
        QStringList played;
        // The previous recorder is kept and put back at the end.
        const auto old = platform::MusicPlayer::setRecorder([&played](const QString &p) { played << p; });
        TForm_cssd *w = s.open();
        QVERIFY(w->form()->BitBtn10->isEnabled() || !w->form()->CheckBox12->isChecked());
        // An empty music box plays the delivered cstx.mp3.
        w->form()->Edit9->clear();
        w->BitBtn10Click();
        QCOMPARE(played.size(), 1);
        QVERIFY(played.first().endsWith("sound/woman/cstx.mp3"));
        w->BitBtn11Click(); // pause
        w->BitBtn11Click(); // resume
        // Pausing and resuming show no box.
        QVERIFY(s.dialogs.boxes().isEmpty());
        // A file that does not exist shows a box.
        w->form()->Edit9->setText(s.folder.file("sound/woman/none.mp3"));
        w->BitBtn10Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("音乐文件不存在或出错！"));
        platform::MusicPlayer::setRecorder(old);
    }
};

QTEST_MAIN(TestSystemParameters)
#include "test_system_parameters.moc"
