// The login window at start, at the operator switch and at the lock: the
// password check, what a successful login opens, and Cancel in each mode.
#include "core/apptitle.h"
#include "core/mainwindow/form_main.h"
#include "core/operators/form_user.h"
#include "core/tabbedchildwindow.h"
#include "platform/ini/ini.h"
#include "platform/values/password.h"
#include "platform/files/paths.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"
#include "ui_form_main.h"
#include "ui_form_user.h"

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QtTest>

using namespace core;
using platform::DialogAnswer;
using platform::DialogKind;
using testsupport::MainProgram;
using testsupport::ProgramFolder;
using testsupport::RecordingShell;
using testsupport::ScriptedDialogs;

namespace {

const QString kAdmin = QStringLiteral("超级管理员");

// An empty subclass that gives TabbedChildWindow::instance a type of its own, so the tests can see
// whether the window registered under N5 is open without touching any other tabbed window.
class ProbeQuery : public TabbedChildWindow {
    Q_OBJECT
};

// The program up to its first showing, which opens the login.
struct Started {
    // Members are built in this order and destroyed in reverse, so the folder, the recording shell
    // and the scripted dialogs exist before the program is made in the constructor body and
    // outlive it at teardown.
    ProgramFolder folder;
    RecordingShell shell;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainProgram> program;

    // beforeShow runs after the program is built but before its first show, so ini values and
    // hooks set there are already in place when that showing opens the login; the default empty
    // function is skipped by the check below.
    explicit Started(const std::function<void(MainProgram &)> &beforeShow = {})
    {
        program = std::make_unique<MainProgram>();
        if (beforeShow)
            beforeShow(*program);
        program->main->show();
    }
    Tform_main &main() { return *program->main; }
    MainProgram &p() { return *program; }
    TForm_user *login() { return program->main->loginWindow(); }

    void settings(const QString &section, const QString &key, const QString &value)
    {
        platform::IniFile(folder.file("card_cssz.ini")).writeString(section, key, value);
    }
    // Stores the password text exactly as given, plain or already hashed, and adds one yhqxb row
    // with pd 'true' for each right; the tests pass rights in lower case, such as "n26", while
    // commands are named "N26".
    void addOperator(const QString &name, const QString &stored, const QStringList &rights = {})
    {
        p().exec("insert into yhzl (yhmc, mm) values (:n, :m)", {{"n", name}, {"m", stored}});
        for (const QString &r : rights)
            p().exec("insert into yhqxb (yhmc, yhqx, pd) values (:n, :r, 'true')", {{"n", name}, {"r", r}});
    }
    // Types a name and a password into the open login and presses OK.
    void logIn(const QString &name, const QString &password)
    {
        TForm_user *w = login();
        QVERIFY(w);
        w->form()->ComboBox1->setEditText(name);
        w->form()->Edit1->setText(password);
        // Calls the OK handler directly instead of clicking, so the check runs synchronously and
        // its dialogs are already recorded when this returns.
        w->BitBtn1Click();
    }
};

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void firstShowingOpensTheLoginOverTheDisabledMainWindow()
    {
        // Sets yckjcz to 'true' before the first showing; the check on the main window's ComboBox1
        // further down depends on it.
        Started s([](MainProgram &p) { p.exec("update cssd set yckjcz = 'true'"); });
        TForm_user *login = s.login();
        QVERIFY(login && login->isVisible());
        QCOMPARE(login->windowTitle(), QString("用户登陆"));
        QCOMPARE(login->mode(), applicationTitle());
        QCOMPARE(login->windowModality(), Qt::ApplicationModal);
        QVERIFY(login->staysOnTop());
        QVERIFY(!s.main().isEnabled());
        QCOMPARE(s.main().CurrentOperator(), QString());
        QStringList names;
        for (int i = 0; i < login->form()->ComboBox1->count(); ++i)
            names.append(login->form()->ComboBox1->itemText(i));
        // The operators the data holds at start, in list order; the first one logs in with an
        // empty password in the other tests.
        QCOMPARE(names, QStringList({kAdmin, "营业员"}));
        QVERIFY(login->form()->ComboBox1->currentText().isEmpty());
        QVERIFY(s.main().form()->ComboBox1->isHidden()); // yckjcz "true"
        // The box sits 118 plus 8 pixels in from the right edge: a 1024-wide window puts it at x
        // 898.
        QCOMPARE(s.main().form()->ComboBox1->x(), s.main().width() - 118 - 8);
        // A second showing does not open another login.
        s.main().hide();
        // Showing the main window again returns the same login and asks nothing, so only the first
        // showing opens one.
        s.main().show();
        QCOMPARE(s.login(), login);
        QVERIFY(s.dialogs.calls().isEmpty());
    }

    void refusals_data()
    {
        // Each row gives the typed name and password and the one message expected; only an empty
        // name has its own text, and an unknown name is answered like a wrong password.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "" << "x" << "用户名称不可为空，请选择！";
        QTest::newRow("unknown name, empty password") << "无此人" << "" << "密码错误，请重新录入！";
        QTest::newRow("wrong plain password") << "老员工" << "pw2" << "密码错误，请重新录入！";
        // The typed text is one character short of the "s3cret" whose hash is stored.
        QTest::newRow("wrong hashed password") << "新员工" << "s3cre" << "密码错误，请重新录入！";
        // "HASH" is a marker replaced by the stored hash itself, so the row checks that typing the
        // stored text verbatim does not log in.
        QTest::newRow("the hash typed as text") << "新员工" << "HASH" << "密码错误，请重新录入！";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        Started s;
        s.addOperator("老员工", "pw1");
        const QString hash = platform::password::hash("s3cret");
        s.addOperator("新员工", hash);
        if (password == "HASH")
            password = hash;
        s.logIn(name, password);
        QCOMPARE(s.dialogs.texts(), QStringList({message}));
        QCOMPARE(s.dialogs.lastBox().request.kind, DialogKind::Plain);
        QVERIFY(s.login()->isVisible());
        QVERIFY(!s.main().isEnabled());
        QCOMPARE(s.main().CurrentOperator(), QString());
        // A wrong password empties the box and ends staying on top; an empty
        // name changes nothing.
        const bool wrong = message.startsWith("密码错误");
        // The box is empty either because a wrong password cleared it or because nothing was
        // typed; in the empty-name row the typed "x" stays.
        QCOMPARE(s.login()->form()->Edit1->text().isEmpty(), wrong || password.isEmpty());
        // Staying on top survives an empty-name refusal but ends with the first password refusal.
        QCOMPARE(s.login()->staysOnTop(), !wrong);
    }

    void acceptedPasswords_data()
    {
        // A stored value starting with '#' means that the rest is hashed before it is stored; the
        // others are stored as they are.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        // Adds no operator and relies on the delivered operator's empty password.
        QTest::newRow("delivered empty password") << "" << "" << kAdmin;
        QTest::newRow("legacy plain text") << "pw1" << "pw1" << "收银员";
        QTest::newRow("hashed") << "#s3cret" << "s3cret" << "收银员";
        // Stores "Cashier" and types "cashier", so name matching ignores case while panel 1 keeps
        // the stored spelling.
        QTest::newRow("name typed in another case") << "pw1" << "pw1" << "cashier";
    }
    void acceptedPasswords()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        Started s;
        const bool hashed = stored.startsWith('#');
        if (name == "cashier")
            s.addOperator("Cashier", stored);
        else if (name != kAdmin)
            s.addOperator(name, hashed ? platform::password::hash(stored.mid(1)) : stored);
        s.logIn(name, typed);
        QVERIFY(s.dialogs.calls().isEmpty());
        QVERIFY(s.main().isEnabled());
        QVERIFY(s.login()->isHidden());
        // Panel 1 holds the name as stored.
        QCOMPARE(s.main().CurrentOperator(), name == "cashier" ? QString("Cashier") : name);
    }

    void cancelAtStartEndsTheProgram_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("取消&X") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAtStartEndsTheProgram()
    {
        QFETCH(bool, closeBox);
        Started s;
        // Puts a kjcz_date row in place before the cancel; the later check that no dialog was
        // shown covers this case too.
        s.p().exec("insert into kjcz_date (cz_name, cz_caption, cz_user) values ('N62', '层叠', '超级管理员')");
        if (closeBox)
            QVERIFY(s.login()->close());
        else
            s.login()->BitBtn2Click();
        // Cancel at start leaves "OK" in Label_main, hides the main window, starts Zipmorn and
        // releases the database, and it does so in both rows.
        QCOMPARE(s.main().Label_main()->text(), QString("OK"));
        QVERIFY(!s.main().isVisible());
        QVERIFY(s.dialogs.calls().isEmpty()); // no exit question, no reminder
        QVERIFY(s.shell.started("Zipmorn"));
        QVERIFY(!s.main().holdsDatabase());
        // Polls through the event loop, because the login is gone only after pending events have
        // run.
        QTRY_VERIFY(!s.login());
    }

    void lockScreen()
    {
        Started s;
        s.logIn(kAdmin, "");
        // Logged in as the delivered operator, N31 reopens the login in lock mode,
        // application-modal, and leaves the main window disabled.
        s.main().runCommand("N31");
        TForm_user *lock = s.login();
        QVERIFY(lock->isVisible());
        QCOMPARE(lock->mode(), QString("锁定系统"));
        QCOMPARE(lock->windowModality(), Qt::ApplicationModal);
        QVERIFY(!s.main().isEnabled());
        // The main window's timer keeps running while the screen is locked.
        QVERIFY(s.main().Timer1()->isActive());
        // The lock command is recorded once in kjczmxb.
        QCOMPARE(s.p().column("select cz_name from kjczmxb"), QStringList({"N31"}));
        QCOMPARE(s.main().CurrentOperator(), kAdmin); // until a login succeeds

        // Another operator may open it.
        s.addOperator("营业员2", "");
        s.logIn("营业员2", "");
        QVERIFY(s.main().isEnabled());
        QCOMPARE(s.main().CurrentOperator(), QString("营业员2"));

        // Cancel at the lock ends the program without the exit question.
        s.p().exec("insert into yhqxb (yhmc, yhqx, pd) values ('营业员2', 'n31', 'true')");
        s.main().runCommand("N31");
        s.login()->BitBtn2Click();
        QCOMPARE(s.main().Label_main()->text(), QString("OK"));
        QVERIFY(!s.main().isVisible());
        QVERIFY(s.dialogs.calls().isEmpty());
        QVERIFY(s.shell.started("Zipmorn"));
        // Cancel at the lock also empties kjcz_date.
        QCOMPARE(s.p().scalar("select count(*) from kjcz_date").toInt(), 0);
    }

    void operatorSwitch_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("取消&X") << false;
        QTest::newRow("close box") << true;
    }
    void operatorSwitch()
    {
        QFETCH(bool, closeBox);
        Started s;
        s.logIn(kAdmin, "");
        s.main().runCommand("N26");
        TForm_user *sw = s.login();
        QCOMPARE(sw->mode(), QString("更换操作员"));
        // Unlike the start and lock logins, the switch login is non-modal, yet it still disables
        // the main window until it closes.
        QCOMPARE(sw->windowModality(), Qt::NonModal);
        QVERIFY(!s.main().isEnabled());
        // Cancel keeps the operator and the program.
        if (closeBox)
            QVERIFY(sw->close());
        else
            sw->BitBtn2Click();
        QVERIFY(s.main().isEnabled());
        QVERIFY(s.main().isVisible());
        QCOMPARE(s.main().CurrentOperator(), kAdmin);
        // Unlike Cancel at start, nothing is written to Label_main and no program is started.
        QVERIFY(s.main().Label_main()->text().isEmpty());
        QVERIFY(s.shell.starts.isEmpty());
        QTRY_VERIFY(!s.login());

        // A successful switch replaces the operator.
        s.main().runCommand("N26");
        s.logIn("营业员", "");
        QVERIFY(s.main().isEnabled());
        QCOMPARE(s.main().CurrentOperator(), QString("营业员"));
    }

    // Windows opened under the previous operator stay only where the new one
    // holds their right.
    void aSwitchClosesWindowsTheNewOperatorMayNotUse()
    {
        Started s;
        // The first operator holds only n26; the second also holds n5, the right for the probe
        // window.
        s.addOperator("查询员", "", {"n26"});
        s.addOperator("统计员", "", {"n26", "n5"});
        s.main().registerQueryWindow<ProbeQuery>("N5", "磁卡资料查询");
        s.logIn(kAdmin, "");
        s.main().runCommand("N5");
        QVERIFY(TabbedChildWindow::instance<ProbeQuery>());

        s.main().runCommand("N26");
        s.logIn("统计员", "");
        // The probe window survives the switch to an operator who holds n5.
        QVERIFY(TabbedChildWindow::instance<ProbeQuery>());
        s.main().runCommand("N26");
        s.logIn("查询员", "");
        // Switching to the operator without n5 closes the probe window and leaves one tab on the
        // strip.
        QVERIFY(!TabbedChildWindow::instance<ProbeQuery>());
        QCOMPARE(s.main().tabStrip()->count(), 1);
    }

    void whatASuccessfulLoginOpens_data()
    {
        // tsck and ywclck are the raw ini texts; reminder and consumption say whether each window
        // is expected to open once.
        QTest::addColumn<QString>("tsck");
        QTest::addColumn<QString>("ywclck");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<bool>("consumption");
        QTest::newRow("both false") << "false" << "false" << false << false;
        QTest::newRow("reminder only") << "true" << "false" << true << false;
        // With both set, only the reminder opens and consumption is skipped.
        QTest::newRow("both: only the reminder") << "true" << "true" << true << false;
        QTest::newRow("consumption") << "false" << "true" << false << true;
        // Only the lower-case text "true" turns a window on; "True" counts as off.
        QTest::newRow("True counts for neither") << "True" << "True" << false << false;
        // The ini layer drops blanks around a value, so these arrive as "true".
        QTest::newRow("blanks around") << "  true " << " true" << true << false;
        QTest::newRow("blanks, consumption") << "false" << " true " << false << true;
    }
    void whatASuccessfulLoginOpens()
    {
        QFETCH(QString, tsck);
        QFETCH(QString, ywclck);
        QFETCH(bool, reminder);
        QFETCH(bool, consumption);
        int reminders = 0, consumptions = 0, timings = 0;
        QList<QStringList> web;
        Started s([&](MainProgram &p) {
            platform::IniFile ini(platform::Paths::inProgram("card_cssz.ini"));
            ini.writeString("tsck", "提醒窗口", tsck);
            ini.writeString("ywclck", "业务处理窗口", ywclck);
            // The web window is turned off, so the web hook must never run.
            ini.writeString("jrxtdkwebxxc", "进入系统打开WEB信息窗", "false");
            // Replaces N4 with a counter, so opening the consumption window shows up as one run of
            // N4.
            p.main->registerCommand("N4", [&] { ++consumptions; });
            p.main->afterLogin().openExpiryReminder = [&] { ++reminders; };
            p.main->afterLogin().loadTimingReminder = [&] { ++timings; };
            p.main->afterLogin().showWebAddresses = [&](const QStringList &lines) { web.append(lines); };
        });
        s.logIn(kAdmin, "");
        QCOMPARE(reminders, reminder ? 1 : 0);
        QCOMPARE(consumptions, consumption ? 1 : 0);
        // The timing reminder loads once after every successful login, whatever the two settings
        // say.
        QCOMPARE(timings, 1);
        QVERIFY(web.isEmpty());
        QVERIFY(s.dialogs.calls().isEmpty());
    }

    // The consumption window after login for an operator without n4: the
    // login succeeds, then the command refuses.
    void consumptionAfterLoginIsStillGated()
    {
        int consumptions = 0;
        Started s([&](MainProgram &p) {
            platform::IniFile(platform::Paths::inProgram("card_cssz.ini")).writeString("ywclck", "业务处理窗口", "true");
            p.main->registerCommand("N4", [&] { ++consumptions; });
        });
        // The operator holds n5 but not n4, so the N4 that runs after login is refused.
        s.addOperator("收银员", "pw", {"n5"});
        s.logIn("收银员", "pw");
        QCOMPARE(s.main().CurrentOperator(), QString("收银员"));
        QVERIFY(s.main().isEnabled());
        QVERIFY(s.login()->isHidden());
        QCOMPARE(consumptions, 0);
        // The refusal gives one beep and one message, and the login itself is not undone.
        QCOMPARE(s.dialogs.beeps(), 1);
        QCOMPARE(s.dialogs.texts(), QStringList({"你未被授权使用此功能！"}));
        // The same path as the menu's: the right check of N4.
        s.dialogs.clear();
        // The upper-case command "N4" is checked against the lower-case right "n4": false before
        // the row is added, true after.
        QVERIFY(!s.main().CheckOperatorRight("N4"));
        s.p().exec("insert into yhqxb (yhmc, yhqx, pd) values ('收银员', 'n4', 'true')");
        QVERIFY(s.main().CheckOperatorRight("N4"));
    }

    // A setting that cannot be read keeps the value of the previous showing.
    void missingStartSettingsKeepThePreviousValues()
    {
        int reminders = 0;
        Started s([&](MainProgram &p) {
            platform::IniFile(platform::Paths::inProgram("card_cssz.ini")).writeString("tsck", "提醒窗口", "true");
            p.main->afterLogin().openExpiryReminder = [&] { ++reminders; };
        });
        // The static value is read at showing and keeps "true" for later checks.
        QCOMPARE(TForm_user::tsckSetting(), QString("true"));
        s.logIn(kAdmin, "");
        QCOMPARE(reminders, 1);
        // Deleting the key makes the next showing keep the last value read, so the reminder opens
        // again and the count goes from 1 to 2.
        platform::IniFile(s.folder.file("card_cssz.ini")).deleteKey("tsck", "提醒窗口");
        s.main().runCommand("N26");
        QCOMPARE(TForm_user::tsckSetting(), QString("true"));
        s.logIn(kAdmin, "");
        QCOMPARE(reminders, 2);
        // An explicit "false" is read and replaces the kept value, so the count stays at 2.
        platform::IniFile(s.folder.file("card_cssz.ini")).writeString("tsck", "提醒窗口", "false");
        s.main().runCommand("N26");
        s.logIn(kAdmin, "");
        QCOMPARE(reminders, 2);
    }

    // The web window's addresses come from txt/http.txt in the program
    // folder, whatever the current folder is; the last line is the one opened.
    void webAddressesAfterLogin()
    {
        QList<QStringList> web;
        Started s([&](MainProgram &p) {
            platform::IniFile(platform::Paths::inProgram("card_cssz.ini"))
                .writeString("jrxtdkwebxxc", "进入系统打开WEB信息窗", "true");
            p.main->afterLogin().showWebAddresses = [&](const QStringList &lines) { web.append(lines); };
        });
        QFile file(s.folder.file("txt/http.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The lines end in CR LF and come back to the hook without their line ends.
        file.write("http://a.example/\r\nhttp://b.example/\r\nhttp://c.example/\r\n");
        file.close();
        QTemporaryDir elsewhere;
        const QString before = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        s.logIn(kAdmin, "");
        QDir::setCurrent(before);
        QCOMPARE(web.size(), 1);
        QCOMPARE(web.first(), QStringList({"http://a.example/", "http://b.example/", "http://c.example/"}));
        QVERIFY(s.dialogs.calls().isEmpty()); // the web command itself is not built: nothing shown
    }

    void aNameChoiceMovesTheFocusToThePassword()
    {
        Started s;
        s.main().activateWindow();
        TForm_user *login = s.login();
        login->activateWindow();
        // Waits for the login to become active, because a widget in an inactive window does not
        // get focus.
        QVERIFY(QTest::qWaitForWindowActive(login));
        login->form()->ComboBox1->setFocus();
        // Choosing the second name must hand focus to the password box; this is polled because the
        // focus change is processed through events.
        login->form()->ComboBox1->setCurrentIndex(1);
        QTRY_VERIFY(login->form()->Edit1->hasFocus());
    }
};

// Builds the application object and runs every private slot in turn; each slot ending in _data
// supplies the rows for the test slot of the same name.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
