// "智能升级" in the main window: right check, recorded use, the question,
// then Updrell started by full path and the main window closed without the
// exit question.
#include "core/maintenance/upgradecommand.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"

#include <QLabel>
#include <QtTest>

using testsupport::MainProgram;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

class TestUpgradeCommand : public QObject {
    Q_OBJECT
private slots:
    void upgradeClosesTheProgramAndStartsTheUpgrader()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        core::installUpgradeCommand(*p.main);
        QVERIFY(p.main->isCommandEnabled(QStringLiteral("N66")));
        p.main->setEnabled(true);
        p.main->show();

        // Without the right: refused, nothing recorded.
        p.exec(QStringLiteral("update yhqxb set pd = 'false' where yhmc = '营业员' and yhqx = 'n66'"));
        p.main->setCurrentOperator(QStringLiteral("营业员"));
        p.main->runCommand(QStringLiteral("N66"));
        QCOMPARE(dialogs.lastBox().text(), QStringLiteral("你未被授权使用此功能！"));
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from kjczmxb where cz_name = 'N66'")).toInt(), 0);

        // Cancel: the use is recorded, the program stays.
        p.main->setCurrentOperator(QStringLiteral("超级管理员"));
        dialogs.clear();
        dialogs.answer(platform::DialogAnswer::Cancel);
        p.main->runCommand(QStringLiteral("N66"));
        QCOMPARE(dialogs.lastBox().text(),
                 QStringLiteral("智能升级需要退出系统后才能进行,确定要退出系统进行智能升级吗？"));
        QCOMPARE(dialogs.lastBox().caption(), QStringLiteral("升级询问"));
        QCOMPARE(dialogs.lastBox().request.icon, platform::DialogIcon::Question);
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from kjczmxb where cz_name = 'N66'")).toInt(), 1);
        QVERIFY(shell.starts.isEmpty());
        QVERIFY(p.main->isVisible());

        // OK: Updrell by full path first, then the close without the exit
        // question or the backup reminder, which starts the compressor.
        dialogs.clear();
        dialogs.answer(platform::DialogAnswer::Ok);
        p.main->runCommand(QStringLiteral("N66"));
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(p.main->Label_main()->text(), QStringLiteral("OK"));
        QVERIFY(!p.main->isVisible());
        QCOMPARE(shell.starts.size(), 2);
        QCOMPARE(shell.starts.at(0).program, folder.file(QStringLiteral("Updrell")));
        QVERIFY(shell.starts.at(0).arguments.isEmpty());
        QCOMPARE(shell.starts.at(1).program, folder.file(QStringLiteral("Zipmorn")));
    }
};

QTEST_MAIN(TestUpgradeCommand)
#include "test_upgrade_command.moc"
