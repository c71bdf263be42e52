// "压缩数据库" in the main window: the question, the recorded use, and the
// close that starts the compaction program in place of the compressor.
#include "core/maintenance/compaction_command.h"
#include "platform/system/shell.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/scripted_dialogs.h"
#include "support/sqlite_file.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QtTest>

using platform::DialogAnswer;
using testsupport::MainProgram;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;
using testsupport::selectRows;

namespace {

const QString kOperator = QStringLiteral("营业员");

// Records the programs started; a program starts when its file is there, as
// a real start would.
class Launches {
public:
    Launches()
    {
        m_previous = platform::Shell::setLauncher([this](const QString &program, const QStringList &, const QString &) {
            const bool ok = QFileInfo(program).isExecutable();
            tried.append(QFileInfo(program).fileName() + (ok ? "" : " (failed)"));
            return ok;
        });
    }
    ~Launches() { platform::Shell::setLauncher(std::move(m_previous)); }
    QStringList tried;

private:
    platform::Shell::Launcher m_previous;
};

} // namespace

class TestCompactionCommand : public QObject {
    Q_OBJECT
private slots:
    void cancelKeepsTheProgramAndRecordsTheUse()
    {
        ProgramFolder folder;
        Launches launches;
        ScriptedDialogs dialogs;
        MainProgram p;
        core::installCompactionCommand(*p.main);
        p.main->setCurrentOperator(kOperator);
        QVERIFY(p.main->isCommandEnabled("N69"));

        dialogs.answer(DialogAnswer::Cancel);
        p.main->runCommand("N69");
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.lastBox().text(),
                 QString("压缩数据库需要退出系统才能进行，确定要退出【Mirvane磁卡消费管理系统V6.0】吗？"));
        QCOMPARE(dialogs.lastBox().caption(), QString("询问"));
        QCOMPARE(dialogs.lastBox().request.icon, platform::DialogIcon::Question);
        QCOMPARE(dialogs.lastBox().request.buttons, platform::DialogButtons::OkCancel);
        QVERIFY(p.main->holdsDatabase());
        QVERIFY(p.main->Label_main()->text().isEmpty());
        QCOMPARE(p.column("select cz_name || '|' || cz_caption || '|' || cz_user from kjczmxb"),
                 QStringList({"N69|压缩数据库|营业员"}));
        QCOMPARE(p.scalar("select cz_cs from kjcz where cz_name = 'N69'").toInt(), 1);
        QVERIFY(launches.tried.isEmpty());
    }

    void okClosesAndStartsTheCompactionProgram_data()
    {
        QTest::addColumn<bool>("compavoThere");
        QTest::addColumn<QStringList>("started");
        QTest::newRow("Compavo there") << true << QStringList({"Compavo"});
        QTest::newRow("Compavo missing") << false << QStringList({"Compavo (failed)", "Zipmorn"});
    }

    void okClosesAndStartsTheCompactionProgram()
    {
        QFETCH(bool, compavoThere);
        QFETCH(QStringList, started);
        ProgramFolder folder;
        QVERIFY(QFileInfo(folder.program("Compavo")).isExecutable());
        if (!compavoThere)
            QVERIFY(QFile::remove(folder.program("Compavo")));
        Launches launches;
        ScriptedDialogs dialogs;
        MainProgram p;
        core::installCompactionCommand(*p.main);
        p.main->setCurrentOperator(kOperator);
        p.exec("insert into kjcz_date (cz_name, cz_caption, cz_user, cz_date) values "
               "('N62', '层叠', :u, '2026-03-04 05:00:00')",
               {{"u", kOperator}});

        dialogs.answer(DialogAnswer::Ok);
        p.main->runCommand("N69");
        // Only the question: no exit question, no backup reminder.
        QCOMPARE(dialogs.calls().size(), 1);
        QCOMPARE(dialogs.lastBox().caption(), QString("询问"));
        QCOMPARE(p.main->Label_main()->text(), QString("OK"));
        QVERIFY(!p.main->holdsDatabase());
        QCOMPARE(launches.tried, started);

        const QString db = folder.file("data/dorvxt.dll");
        QCOMPARE(selectRows(db, "select count(*) from kjcz_date"), QStringList({"0"}));
        QCOMPARE(selectRows(db, "select cz_name || '|' || cz_user from kjczmxb"), QStringList({"N69|营业员"}));
        QCOMPARE(selectRows(db, "select cz_cs from kjcz where cz_name = 'N69'"), QStringList({"1"}));
    }
};

QTEST_MAIN(TestCompactionCommand)
#include "test_compaction_command.moc"
