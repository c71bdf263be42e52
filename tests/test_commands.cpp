// The main window's commands reach the windows of the subsystems as the
// program installs them.
#include "cards/commands.h"
#include "cards/form_dorv_rl.h"
#include "cards/form_dorv_sk.h"
#include "consumption/commands.h"
#include "consumption/form_ckywcl.h"
#include "core/tabbedchildwindow.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"

#include <QTabBar>
#include <QtTest>

using testsupport::MainProgram;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void cardRegisterOpensOnceWithItsPage()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        cards::installCommands(*p.main);
        p.main->setCurrentOperator(QStringLiteral("营业员")); // lacks n3
        QVERIFY(p.main->isCommandEnabled(QStringLiteral("N3")));

        p.main->runCommand(QStringLiteral("N3"));
        QCOMPARE(dialogs.lastBox().text(), QStringLiteral("你未被授权使用此功能！"));
        QVERIFY(!cards::Form_dorv_rl());

        p.main->setCurrentOperator(QStringLiteral("超级管理员"));
        p.main->runCommand(QStringLiteral("N3"));
        cards::Tform_dorv_rl *window = cards::Form_dorv_rl();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("磁卡综合管理"));
        QCOMPARE(p.main->tabStrip()->count(), 2);
        QCOMPARE(p.main->tabStrip()->tabText(1), QStringLiteral("磁卡综合管理"));

        // Open: brought forward without the right check, even for an
        // operator who lacks it now.
        p.main->setCurrentOperator(QStringLiteral("营业员"));
        const int boxes = dialogs.boxes().size();
        p.main->runCommand(QStringLiteral("N3"));
        QCOMPARE(dialogs.boxes().size(), boxes);
        QCOMPARE(cards::Form_dorv_rl(), window);
        QCOMPARE(p.main->tabStrip()->count(), 2);
        QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'N3'").toInt(), 2);

        QVERIFY(window->closeWindow());
        QTRY_VERIFY(!cards::Form_dorv_rl());
        QCOMPARE(p.main->tabStrip()->count(), 1);
    }

    void consumptionWindowKeepsItsInstanceAndLocksTheMainWindow()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        consumption::installCommands(*p.main);
        consumption::TForm_ckywcl *window = consumption::Form_ckywcl();
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        p.main->setCurrentOperator(QStringLiteral("营业员")); // holds n4
        p.main->setEnabled(true);

        p.main->runCommand(QStringLiteral("N4"));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("磁卡消费业务处理"));
        QVERIFY(!p.main->isEnabled());
        QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'N4'").toInt(), 1);

        window->close();
        QTRY_VERIFY(p.main->isEnabled());
        QCOMPARE(consumption::Form_ckywcl(), window); // kept for the next opening
        p.main->runCommand(QStringLiteral("N4"));
        QVERIFY(window->isVisible());
        window->close();
    }

    void cardSaleOpensANewWindowOverTheLockedMainWindow()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        cards::installCommands(*p.main);
        p.main->setCurrentOperator(QStringLiteral("营业员")); // holds n33
        p.main->setEnabled(true);

        p.main->runCommand(QStringLiteral("N33"));
        QWidget *sale = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<cards::Tform_dorv_sk *>(w) && w->isVisible())
                sale = w;
        }
        QVERIFY(sale);
        QCOMPARE(sale->windowTitle(), QStringLiteral("磁卡销售管理"));
        QVERIFY(!p.main->isEnabled());
        QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'N33'").toInt(), 1);
        sale->close();
        QTRY_VERIFY(p.main->isEnabled());
    }
};

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
