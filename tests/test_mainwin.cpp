// The main window shell: the rights check over every menu command, the use
// statistics, the quick-operation box, the shortcut keys, the tab strip and
// its child windows, the window lock, the clock and the report operator row.
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/operators/form_user.h"
#include "core/ownerwindowlock.h"
#include "core/tabbedchildwindow.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"
#include "ui_form_main.h"
#include "ui_form_user.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace core;
using platform::DialogAnswer;
using testsupport::MainProgram;
using testsupport::ProgramFolder;
using testsupport::RecordingShell;
using testsupport::ScriptedDialogs;

namespace {

const QString kOperator = QStringLiteral("收银员");

// A query window as the later windows are made.
class ProbeWindow : public TabbedChildWindow {
    Q_OBJECT
public:
    int closes = 0;
protected:
    void FormClose() override { ++closes; }
};

class RecordsProbe : public ProbeWindow {
    Q_OBJECT
};

// Gives `who` exactly these yhqxb rows (right code -> pd).
void setRights(MainProgram &p, const QString &who, const QList<QPair<QString, QString>> &rights)
{
    p.exec("delete from yhqxb where yhmc = :u", {{"u", who}});
    for (const auto &[code, pd] : rights)
        p.exec("insert into yhqxb (yhmc, yhqx, pd) values (:u, :c, :p)", {{"u", who}, {"c", code}, {"p", pd}});
}

// Registers a stand-in for every command whose window is not built yet, as
// the later windows will; returns how often each ran.
std::shared_ptr<QHash<QString, int>> registerProbes(Tform_main &main)
{
    auto runs = std::make_shared<QHash<QString, int>>();
    for (QAction *action : main.commandActions()) {
        const QString item = action->objectName();
        if (main.isCommandEnabled(item) || item == QLatin1String("N37"))
            continue;
        if (main.commandGate(item) == CommandGate::QueryWindow) {
            main.registerQueryWindow(item, "probe:" + item, "probe " + item, [runs, item] {
                ++(*runs)[item];
                return new ProbeWindow;
            });
        } else {
            main.registerCommand(item, [runs, item, &main] {
                ++(*runs)[item];
                main.recordUse(item);
            });
        }
    }
    return runs;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { platform::Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))); }
    void cleanup() { platform::Clock::reset(); }

    // At start only the commands this program already has are usable; the
    // others are in the menu, disabled, and running them does nothing.
    void commandsWithoutTheirWindowAreDisabled()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainProgram p;
        p.main->setCurrentOperator("超级管理员");
        const QSet<QString> usable = {"N26", "N31", "N32", "N62", "N63", "N65", "N11", "N8", "N43", "N67"};
        QCOMPARE(p.main->commandActions().size(), 56);
        for (QAction *action : p.main->commandActions()) {
            const QString item = action->objectName();
            QVERIFY2(p.main->isCommandEnabled(item) == usable.contains(item), qPrintable(item));
            if (!usable.contains(item)) {
                p.main->runCommand(item);
                QVERIFY2(dialogs.calls().isEmpty(), qPrintable(item));
            }
        }
        QCOMPARE(p.scalar("select count(*) from kjczmxb").toInt(), 0);
        // The toolbar follows the menu.
        QVERIFY(!p.main->findChild<QToolButton *>("ToolButton1")->isEnabled()); // 磁卡消费
        QVERIFY(p.main->findChild<QToolButton *>("ToolButton11")->isEnabled()); // 退出系统
        p.main->registerCommand("N4", [] {});
        QVERIFY(p.main->findChild<QToolButton *>("ToolButton1")->isEnabled());
        // A query-window item takes its window, not a plain handler.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, p.main->registerCommand("N5", [] {}));
    }

    // An operator holding only n4 (and n5 as "True"): every gated command
    // beeps and refuses, N4 passes on its lower-case code, every open command
    // runs, the hidden items do nothing.
    void rightsOverEveryCommand()
    {
        ProgramFolder folder;
        RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        p.exec("insert into yhzl (yhmc, mm) values (:u, '')", {{"u", kOperator}});
        setRights(p, kOperator, {{"n4", "true"}, {"n5", "True"}, {"n7", "false"}});
        p.main->setCurrentOperator(kOperator);
        auto runs = registerProbes(*p.main);

        for (QAction *action : p.main->commandActions()) {
            const QString item = action->objectName();
            const CommandGate gate = p.main->commandGate(item);
            const int usesBefore = p.scalar("select count(*) from kjczmxb").toInt();
            const int loginsBefore = p.main->loginWindow() ? 1 : 0;
            dialogs.clear();
            if (item == QLatin1String("N32"))
                dialogs.answer(DialogAnswer::Cancel); // the exit question
            p.main->runCommand(item);

            const bool gated = gate == CommandGate::Checked || gate == CommandGate::QueryWindow;
            if (gated && item != QLatin1String("N4")) {
                QVERIFY2(dialogs.beeps() == 1 && dialogs.boxes().size() == 1, qPrintable(item));
                QCOMPARE(dialogs.lastBox().text(), QString("你未被授权使用此功能！"));
                QCOMPARE(dialogs.lastBox().caption(), QString("警告"));
                QCOMPARE(dialogs.lastBox().request.icon, platform::DialogIcon::Information);
                QVERIFY2(runs->value(item) == 0, qPrintable(item));
                QVERIFY2(p.scalar("select count(*) from kjczmxb").toInt() == usesBefore, qPrintable(item));
                QCOMPARE(p.main->loginWindow() ? 1 : 0, loginsBefore);
            } else if (gate == CommandGate::NoAction) {
                QVERIFY2(dialogs.calls().isEmpty(), qPrintable(item));
            } else if (item == QLatin1String("N32")) {
                QCOMPARE(dialogs.lastBox().text(), QString("你确定要退出【Mirvane磁卡消费管理系统V6.0】吗？"));
                QVERIFY(p.main->holdsDatabase()); // still running
            } else {
                // N4 and the open commands: no refusal, and they record.
                QVERIFY2(dialogs.boxes().isEmpty(), qPrintable(item));
                QVERIFY2(p.scalar("select count(*) from kjczmxb").toInt() == usesBefore + 1, qPrintable(item));
                QCOMPARE(p.main->Label_name()->text(), item);
            }
        }
        QCOMPARE(runs->value("N4"), 1);
        QVERIFY(shell.starts.isEmpty());
    }

    void rightCheckMatchesTheOperatorAndTheCodeOnly()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainProgram p;
        setRights(p, kOperator, {{"n4", "true"}, {"n9", "TRUE"}, {"n13", " true"}});
        setRights(p, "另一人", {{"n20", "true"}});
        p.main->setCurrentOperator(kOperator);
        QVERIFY(p.main->CheckOperatorRight("N4"));
        QVERIFY(p.main->CheckOperatorRight("n4"));
        QVERIFY(dialogs.calls().isEmpty());
        for (const char *item : {"N9", "N13", "N20", "N41"})
            QVERIFY2(!p.main->hasOperatorRight(item), item);
        // Text that reaches the statement only as a bound value.
        p.main->setCurrentOperator("x' or '1'='1");
        QVERIFY(!p.main->hasOperatorRight("N4"));
        // A database that cannot be read refuses with the error, not silently.
        p.data->closeAll();
        p.data->conn.setFileName(folder.file("data/missing.dll"));
        QVERIFY_THROWS_EXCEPTION(platform::db::DbError, p.main->CheckOperatorRight("N4"));
        dialogs.clear();
        p.main->registerCommand("N4", [] { QFAIL("ran without a right check"); });
        p.main->runCommand("N4");
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.lastBox().request.kind, platform::DialogKind::ErrorBox);
    }

    void usesAreRecordedInTheThreeTables()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainProgram p;
        p.main->setCurrentOperator(kOperator);
        p.main->runCommand("N62");
        p.main->runCommand("N63");
        platform::Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(6, 0, 0)));
        p.main->runCommand("N62");
        p.main->setCurrentOperator("另一人");
        p.main->runCommand("N62");

        QCOMPARE(p.column("select cz_name || '|' || cz_caption || '|' || cz_user || '|' || cz_date "
                          "from kjczmxb order by ID"),
                 QStringList({"N62|层叠|收银员|2026-03-04 05:06:07", "N63|水平平铺|收银员|2026-03-04 05:06:07",
                              "N62|层叠|收银员|2026-03-04 06:00:00", "N62|层叠|另一人|2026-03-04 06:00:00"}));
        // Recency: one row per command and operator, the last use last.
        QCOMPARE(p.column("select cz_name || '|' || cz_user || '|' || cz_date from kjcz_date order by ID"),
                 QStringList({"N63|收银员|2026-03-04 05:06:07", "N62|收银员|2026-03-04 06:00:00",
                              "N62|另一人|2026-03-04 06:00:00"}));
        QCOMPARE(p.column("select cz_name || '|' || cz_caption || '|' || cz_user || '|' || cz_cs "
                          "from kjcz order by ID"),
                 QStringList({"N62|层叠|收银员|2", "N63|水平平铺|收银员|1", "N62|层叠|另一人|1"}));
        QVERIFY(dialogs.calls().isEmpty());

        // A failure while recording is silent and leaves no part of a use.
        p.data->conn.failWriteAfter(1);
        p.main->runCommand("N63");
        p.data->conn.clearWriteFault();
        QVERIFY(dialogs.calls().isEmpty());
        QCOMPARE(p.scalar("select count(*) from kjczmxb").toInt(), 4);
    }

    void quickOperationBoxListsAndRuns_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QStringList>("listed");
        const QStringList byCount = {"水平平铺", "最大化", "层叠"};
        const QStringList byRecency = {"层叠", "水平平铺"};
        QTest::newRow("true: by count") << QVariant("true") << byCount;
        QTest::newRow("false: recency") << QVariant("false") << byRecency;
        QTest::newRow("True: recency") << QVariant("True") << byRecency;
        QTest::newRow("null: recency") << QVariant() << byRecency;
    }
    void quickOperationBoxListsAndRuns()
    {
        QFETCH(QVariant, setting);
        QFETCH(QStringList, listed);
        ProgramFolder folder;
        RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        p.exec("update cssd set aczcsxs = :v", {{"v", setting}});
        // Counts: 层叠 2 (older row), 水平平铺 5, 最大化 2 (newer row).
        for (const auto &[name, caption, cs] :
             {std::tuple{"N62", "层叠", 2}, {"N63", "水平平铺", 5}, {"N65", "最大化", 2}})
            p.exec("insert into kjcz (cz_name, cz_caption, cz_user, cz_cs) values (:n, :c, :u, :s)",
                   {{"n", name}, {"c", caption}, {"u", kOperator}, {"s", cs}});
        p.exec("insert into kjcz (cz_name, cz_caption, cz_user, cz_cs) values ('N4', '磁卡消费', '另一人', 9)");
        for (const auto &[name, caption] : {std::pair{"N63", "水平平铺"}, {"N62", "层叠"}})
            p.exec("insert into kjcz_date (cz_name, cz_caption, cz_user, cz_date) values "
                   "(:n, :c, :u, '2026-03-04 05:00:00')",
                   {{"n", name}, {"c", caption}, {"u", kOperator}});
        p.main->setCurrentOperator(kOperator);

        QComboBox *box = p.main->form()->ComboBox1;
        QCOMPARE(box->currentText(), QString("选择快捷操作..."));
        QCOMPARE(box->maxVisibleItems(), 15);
        QCOMPARE(box->width(), 118);
        p.main->ComboBox1DropDown();
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        QCOMPARE(items, listed);
        // Filling the list changes neither the text nor anything else.
        QCOMPARE(box->currentText(), QString("选择快捷操作..."));
        QCOMPARE(p.scalar("select count(*) from kjczmxb").toInt(), 0);

        // A chosen caption runs its command as the menu would.
        box->setEditText("层叠");
        p.main->ComboBox1Change();
        QCOMPARE(p.column("select cz_name from kjczmxb"), QStringList({"N62"}));
        // "退出系统" starts the normal exit.
        dialogs.answer(DialogAnswer::Cancel);
        box->setEditText("退出系统");
        p.main->ComboBox1Change();
        QCOMPARE(dialogs.lastBox().caption(), QString("询问"));
        // Text that is no caption runs nothing.
        box->setEditText("层");
        p.main->ComboBox1Change();
        QCOMPARE(p.scalar("select count(*) from kjczmxb").toInt(), 1);
    }

    // The box the operator left outside the pages keeps the main window's
    // focus while the program is in the back, however short: the page in
    // front, activated again as the program comes back, does not take it for
    // the box it had last, whether the main window was in front or another
    // window of the program, which then closes and hands the keyboard back.
    void quickOperationBoxKeepsTheFocusWhileTheProgramIsInTheBack_data()
    {
        QTest::addColumn<bool>("overAnotherWindow");
        QTest::newRow("main window in front") << false;
        QTest::newRow("another window in front") << true;
    }
    void quickOperationBoxKeepsTheFocusWhileTheProgramIsInTheBack()
    {
        QFETCH(bool, overAnotherWindow);
        ProgramFolder folder;
        RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        p.main->show();
        TForm_user *login = p.main->loginWindow();
        QVERIFY(login);
        login->form()->ComboBox1->setEditText(QStringLiteral("超级管理员"));
        login->BitBtn1Click();
        QVERIFY(p.main->isEnabled());
        // A page in front whose second box had the focus last.
        auto *page = new ProbeWindow;
        auto *rows = new QVBoxLayout(page);
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        rows->addWidget(first);
        rows->addWidget(second);
        p.main->showTabbedWindow(page, "磁卡资料查询");
        QApplication::setActiveWindow(p.main.get());
        QVERIFY(QTest::qWaitForWindowActive(p.main.get()));
        first->setFocus(Qt::OtherFocusReason);
        second->setFocus(Qt::TabFocusReason);
        QComboBox *quick = p.main->form()->ComboBox1;
        quick->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), quick);

        QWidget other;
        (new QVBoxLayout(&other))->addWidget(new QLineEdit);
        QWidget *front = p.main.get();
        if (overAnotherWindow) {
            other.show();
            QApplication::setActiveWindow(&other);
            QVERIFY(QTest::qWaitForWindowActive(&other));
            front = &other;
        }
        // No window of the program has the keyboard for a moment; the
        // application is told it went to the back and came to the front.
        QApplication::setActiveWindow(nullptr);
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(qApp, &deactivate);
        QEvent activate(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(qApp, &activate);
        QApplication::setActiveWindow(front);
        QVERIFY(QTest::qWaitForWindowActive(front));
        QCOMPARE(p.main->focusWidget(), quick);
        if (overAnotherWindow) {
            other.close();
            QTRY_VERIFY(p.main->isActiveWindow());
        }
        QTRY_COMPARE(QApplication::focusWidget(), quick);
        QVERIFY(!second->hasFocus());
    }

    void shortcutsRunTheFirstItemInMenuOrder()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainProgram p;
        setRights(p, kOperator, {{"n37", "true"}, {"n15", "true"}, {"n28", "true"}});
        p.main->setCurrentOperator(kOperator);
        int backups = 0, help = 0, edits = 0;
        p.main->registerCommand("N28", [&] { ++help; });

        // F1: the backup item comes first; while it is disabled nothing runs,
        // and the help item never gets the key.
        QVERIFY(!p.main->dispatchShortcut(QKeyCombination(Qt::Key_F1)));
        p.main->registerCommand("N15", [&] { ++backups; });
        QVERIFY(p.main->dispatchShortcut(QKeyCombination(Qt::Key_F1)));
        QCOMPARE(backups, 1);
        QCOMPARE(help, 0);

        // Ctrl+G: the hidden 磁卡过户, usable once 磁卡修改 is, runs the whole
        // 磁卡修改 command with its own check.
        QVERIFY(!p.main->dispatchShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key_G)));
        p.main->registerCommand("N34", [&] {
            ++edits;
            p.main->recordUse("N34");
        });
        QVERIFY(p.main->isCommandEnabled("N37"));
        QVERIFY(p.main->dispatchShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key_G)));
        QCOMPARE(edits, 0);
        QCOMPARE(dialogs.beeps(), 1);
        QCOMPARE(dialogs.texts(), QStringList({"你未被授权使用此功能！"}));
        setRights(p, kOperator, {{"n37", "true"}, {"n34", "true"}});
        dialogs.clear();
        QVERIFY(p.main->dispatchShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key_G)));
        QCOMPARE(edits, 1);
        QCOMPARE(p.column("select cz_name from kjczmxb"), QStringList({"N34"}));
        // Without n37 the first check refuses already.
        setRights(p, kOperator, {{"n34", "true"}});
        QVERIFY(p.main->dispatchShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key_G)));
        QCOMPARE(edits, 1);
        QCOMPARE(dialogs.beeps(), 1);

        // F5: the hidden 手动升级, which does nothing.
        dialogs.clear();
        QVERIFY(p.main->dispatchShortcut(QKeyCombination(Qt::Key_F5)));
        QVERIFY(dialogs.calls().isEmpty());
        // Another modifier is another key.
        QVERIFY(!p.main->dispatchShortcut(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_G)));
    }

    // The keys as they arrive: in any widget of the main window while it is
    // enabled; nowhere while a dialog keeps it disabled.
    void shortcutKeysReachTheDispatcher()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainProgram p;
        p.main->setCurrentOperator("超级管理员");
        int edits = 0;
        p.main->registerCommand("N34", [&] { ++edits; });
        QWidget *inside = p.main->form()->ComboBox1->lineEdit();
        QTest::keyPress(inside, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(edits, 1);
        QTest::keyPress(inside, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(edits, 2);
        QDialog dialog;
        dialog.show();
        OwnerWindowLock::attach(&dialog);
        QTest::keyPress(inside, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(edits, 2);
        dialog.close();
        QTest::keyPress(inside, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(edits, 3);
    }

    void tabStripAndQueryWindows()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainProgram p;
        setRights(p, kOperator, {{"n5", "true"}, {"n9", "true"}});
        p.main->setCurrentOperator(kOperator);
        p.main->registerQueryWindow<ProbeWindow>("N5", "磁卡资料查询");
        QTabBar *tabs = p.main->tabStrip();
        QMdiArea *area = p.main->clientArea();
        auto *chart = new QWidget;
        chart->setWindowTitle("导航图");
        p.main->showChild(chart);
        p.main->setNavigationChart(chart);
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QString("导航图"));

        p.main->runCommand("N5");
        auto *query = TabbedChildWindow::instance<ProbeWindow>();
        QVERIFY(query);
        QCOMPARE(CaptionMode::of(query), QString("磁卡资料查询"));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("磁卡资料查询"));
        QCOMPARE(area->activeSubWindow()->widget(), query);

        // A second query window (another class: the records) beside it.
        auto *records = new RecordsProbe;
        p.main->showTabbedWindow(records, "磁卡消费记录查询");
        QCOMPARE(tabs->count(), 3);

        // Clicking a page shows its window; "导航图" the chart.
        QVERIFY(p.main->selectTabPage("磁卡资料查询"));
        p.main->Tabbedform1Click();
        QCOMPARE(area->activeSubWindow()->widget(), query);
        QVERIFY(p.main->selectTabPage("导航图"));
        p.main->Tabbedform1Click();
        QCOMPARE(area->activeSubWindow()->widget(), chart);
        // Activation selects the window's own page.
        records->bringForward();
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("磁卡消费记录查询"));

        // The right withdrawn: the open window still comes forward, unchecked,
        // as the one instance.
        setRights(p, kOperator, {});
        p.main->runCommand("N5");
        QVERIFY(dialogs.calls().isEmpty());
        QCOMPARE(TabbedChildWindow::instance<ProbeWindow>(), query);
        QCOMPARE(area->activeSubWindow()->widget(), query);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(p.column("select cz_name from kjczmxb"), QStringList({"N5", "N5"}));

        // A page whose text maps to no open window: the chart; a text outside
        // the list: nothing.
        p.main->addTabPage("磁卡消费统计", nullptr);
        p.main->Tabbedform1Click();
        QCOMPARE(area->activeSubWindow()->widget(), chart);
        records->bringForward();
        p.main->addTabPage("别的页", records);
        p.main->Tabbedform1Click();
        QCOMPARE(area->activeSubWindow()->widget(), records);
        QCOMPARE(tabs->count(), 5);

        // Closing a window that is not the active one takes its own page only.
        records->bringForward();
        QVERIFY(query->closeWindow());
        QCOMPARE(query->closes, 1);
        QVERIFY(!TabbedChildWindow::instance<ProbeWindow>());
        QCOMPARE(TabbedChildWindow::instance<RecordsProbe>(), records);
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts.append(tabs->tabText(i));
        QCOMPARE(texts, QStringList({"导航图", "磁卡消费记录查询", "磁卡消费统计", "别的页"}));
        QTRY_COMPARE(area->subWindowList().size(), 2); // the frame went too

        // The first page is never removed.
        tabs->setCurrentIndex(0);
        p.main->Actiontabbedform01Execute();
        QCOMPARE(tabs->tabText(0), QString("导航图"));
        QCOMPARE(tabs->count(), 4);

        // Opening again after the close makes a new window and page.
        setRights(p, kOperator, {{"n5", "true"}});
        p.main->runCommand("N5");
        QVERIFY(TabbedChildWindow::instance("ProbeWindow"));
        QCOMPARE(tabs->count(), 5);
    }

    void windowLockKeepsTheMainWindowDisabledWhileADialogIsOpen()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainProgram p;
        QVERIFY(p.main->isEnabled());

        QDialog first, second;
        first.show();
        OwnerWindowLock::attach(&first);
        QVERIFY(!p.main->isEnabled());
        second.show();
        OwnerWindowLock::attach(&second);
        first.close();
        QVERIFY(!p.main->isEnabled()); // the second dialog is still open
        second.close();
        QVERIFY(p.main->isEnabled());

        // A dialog that fails before it shows, and one destroyed while open.
        {
            QDialog failed;
            OwnerWindowLock::attach(&failed);
            QVERIFY(!p.main->isEnabled());
            QTRY_VERIFY(p.main->isEnabled());
        }
        {
            auto *gone = new QDialog;
            gone->show();
            OwnerWindowLock::attach(gone);
            delete gone;
            QVERIFY(p.main->isEnabled());
        }
        // A child of the main window would be disabled with it.
        auto *inside = new QDialog(p.main.get());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, OwnerWindowLock::attach(inside));
        QVERIFY(p.main->isEnabled());
    }

    void clockAndStatusBar()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainProgram p;
        QCOMPARE(p.main->statusPanel(0)->text(), QString("操作员"));
        QCOMPARE(p.main->statusPanel(2)->text(), QString("系统时间"));
        QCOMPARE(p.main->CurrentTimeText(), QString()); // the first second
        QVERIFY(p.main->Timer1()->isActive());
        QCOMPARE(p.main->Timer1()->interval(), 1000);
        p.main->Timer1Timer();
        QCOMPARE(p.main->CurrentTimeText(), QString("2026-03-04 05:06:07"));
        QCOMPARE(p.main->form()->ToolBar1->height(), 57);
        QCOMPARE(p.main->form()->Tabbedform1->height(), 21);
        QCOMPARE(p.main->clientArea()->background().color(), QColor(53, 94, 138));
    }

    void reportOperatorRow()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainProgram p;
        auto rows = [&] {
            platform::db::Query q(p.data->dateConn);
            q.setSql("select yhmc from report_sys");
            q.open();
            QStringList out;
            for (q.first(); !q.eof(); q.next())
                out.append(q.asString("yhmc"));
            return out;
        };
        p.main->setCurrentOperator(kOperator);
        p.main->ActxtdyExecute();
        QCOMPARE(rows(), QStringList({kOperator}));
        platform::db::Query del(p.data->dateConn);
        del.setSql("delete from report_sys");
        del.execSql();
        p.main->setCurrentOperator("超级管理员");
        p.main->ActxtdyExecute();
        QCOMPARE(rows(), QStringList({"超级管理员"}));
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwin.moc"
