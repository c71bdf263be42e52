// The data maintenance window (deleting journal, log and timing rows of a
// date range) and the data initialization window (emptying the database and
// ending the program), opened from their commands.
#include "core/maintenance/data_maintenance.h"
#include "core/mainwindow/form_main.h"
#include "core/maintenance/form_sjcsh.h"
#include "core/maintenance/form_sjkwh.h"
#include "core/operators/form_user.h"
#include "core/maintenance/maintenance_commands.h"
#include "platform/system/clock.h"
#include "platform/values/password.h"
#include "support/filebytes.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"
#include "support/sqlite_file.h"
#include "support/program.h"
#include "ui_form_sjkwh.h"
#include "ui_form_user.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QtTest>

using namespace core;
using platform::DialogAnswer;
using platform::DialogKind;
using testsupport::MainProgram;
using testsupport::ProgramFolder;
using testsupport::RecordingShell;
using testsupport::ScriptedDialogs;

namespace {

// Made the current operator in every Program. After initialization it must be the only yhzl row,
// with no password.
const QString kAdmin = QStringLiteral("超级管理员");

// Members are built in declaration order and destroyed in reverse, so folder, shell and dialogs
// exist before the program is made and outlive it. `p` is a pointer so a case can reset it to end
// the program midway.
struct Program {
    ProgramFolder folder;
    RecordingShell shell;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainProgram> p = std::make_unique<MainProgram>();
    Program()
    {
        // The commands must be installed before runCommand can open the maintenance or
        // initialization window.
        installMaintenanceCommands(p->services());
        p->main->setCurrentOperator(kAdmin);
    }
    ~Program()
    {
        // Deletes any maintenance or initialization window still open, and resets the clock, so no
        // state from one case reaches the next.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<Tform_sjkwh *>(w) || qobject_cast<TForm_sjcsh *>(w))
                delete w;
        platform::Clock::reset();
    }
    // Opens through the command, which also records one row in kjczmxb. Returns the shown window,
    // or null if none was shown.
    Tform_sjkwh *openMaintenance()
    {
        p->main->runCommand("N17");
        return testsupport::shownWindow<Tform_sjkwh>();
    }
    int count(const QString &table) { return p->scalar("select count(*) from " + table).toInt(); }
    // A journal, a log and a timing row stamped `time` (the log row in the
    // form given), each marked with `mark`.
    void stamp(const QString &mark, const QString &time, const QString &logTime = {})
    {
        p->exec("insert into card_xf (kh, xfrq, czy) values (:m, :t, 'x')", {{"m", mark}, {"t", time}});
        // With no `logTime` the log row gets the same text as the other two, in the one-blank
        // form.
        p->exec("insert into card_XGJR (kh, xgsj, czy) values (:m, :t, 'x')",
                {{"m", mark}, {"t", logTime.isEmpty() ? time : logTime}});
        p->exec("insert into card_js (kh, yjssj) values (:m, :t)", {{"m", mark}, {"t", time}});
    }
    // Ordered by id, so the marks come back in stamping order.
    QStringList marks(const QString &table) { return p->column("select kh from " + table + " order by id"); }
};

} // namespace

class TestDataMaintenance : public QObject {
    Q_OBJECT
private slots:
    void openingPresetsTheRangeAndShowsTheHint()
    {
        Program s;
        // With the clock fixed on 2024-06-30, the window presets from 2023-07-01 and to
        // 2024-04-01.
        platform::Clock::setFixed(QDateTime(QDate(2024, 6, 30), QTime(15, 20)));
        Tform_sjkwh *w = s.openMaintenance();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("数据维护"));
        // The main window is disabled while maintenance is open, and enabled again once BitBtn2
        // closes it and queued events have run.
        QVERIFY(!s.p->main->isEnabled());
        QCOMPARE(s.p->column("select cz_name from kjczmxb"), QStringList({"N17"}));
        auto *f = w->form();
        QCOMPARE(f->DateTimePicker1->date(), QDate(2023, 7, 1));
        QCOMPARE(f->DateTimePicker2->date(), QDate(2024, 4, 1));
        QCOMPARE(f->BitBtn1->text(), QString("下一步"));
        QVERIFY(f->GroupBox1->isVisible());
        QVERIFY(!f->GroupBox2->isVisible());
        // The first BitBtn1 click only turns the page: GroupBox1 gives way to GroupBox2, the
        // caption changes, and no dialog appears.
        w->BitBtn1Click();
        QCOMPARE(f->BitBtn1->text(), QString("清理"));
        QVERIFY(!f->GroupBox1->isVisible());
        QVERIFY(f->GroupBox2->isVisible());
        QVERIFY(s.dialogs.calls().isEmpty());
        w->BitBtn2Click();
        QCoreApplication::processEvents();
        QVERIFY(s.p->main->isEnabled());
    }

    void anOperatorWithoutTheRightIsRefused_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("数据维护") << "N17";
        QTest::newRow("数据初始化") << "N44";
    }
    void anOperatorWithoutTheRightIsRefused()
    {
        QFETCH(QString, item);
        Program s;
        // The operator is inserted without any yhqxb rows.
        s.p->exec("insert into yhzl (yhmc, mm) values ('新手', '')");
        s.p->main->setCurrentOperator("新手");
        s.p->main->runCommand(item);
        QCOMPARE(s.dialogs.texts(), QStringList({"你未被授权使用此功能！"}));
        QVERIFY(!testsupport::shownWindow<Tform_sjkwh>() && !testsupport::shownWindow<TForm_sjcsh>());
        // A refusal records no usage row, unlike a successful opening.
        QCOMPARE(s.count("kjczmxb"), 0);
    }

    void f3OpensTheMaintenance()
    {
        Program s;
        QVERIFY(s.p->main->dispatchShortcut(QKeyCombination(Qt::Key_F3)));
        QVERIFY(testsupport::shownWindow<Tform_sjkwh>());
    }

    // Three ways to delete nothing. With no box ticked the run still confirms and reports done. A
    // cancelled confirmation stops before any notice. A from date after the to date gives an empty
    // range that still reports done.
    void nothingTickedOrCancelledOrAnEmptyRangeDeletesNothing_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<DialogAnswer>("answer");
        QTest::addColumn<QStringList>("texts");
        const QStringList asked{"你确定要整理数据库，数据库整理后不可恢复！"};
        const QStringList done = asked + QStringList{"数据库整理完毕！"};
        QTest::newRow("no box ticked") << false << QDate(2020, 1, 1) << QDate(2030, 1, 1) << DialogAnswer::Ok << done;
        QTest::newRow("cancelled") << true << QDate(2020, 1, 1) << QDate(2030, 1, 1) << DialogAnswer::Cancel << asked;
        QTest::newRow("from after to") << true << QDate(2024, 3, 2) << QDate(2024, 3, 1) << DialogAnswer::Ok << done;
    }
    void nothingTickedOrCancelledOrAnEmptyRangeDeletesNothing()
    {
        QFETCH(bool, tick);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(DialogAnswer, answer);
        QFETCH(QStringList, texts);
        Program s;
        // Two rows a day apart, so any deletion in the wide range would change the counts.
        s.stamp("a", "2024-03-01 12:00:00");
        s.stamp("b", "2024-03-02 00:00:00");
        Tform_sjkwh *w = s.openMaintenance();
        auto *f = w->form();
        w->BitBtn1Click();
        f->DateTimePicker1->setDate(from);
        f->DateTimePicker2->setDate(to);
        for (QCheckBox *box : {f->CheckBox1, f->CheckBox2, f->CheckBox3})
            box->setChecked(tick);
        s.dialogs.answer(answer);
        // When a done notice is expected a second answer is queued for it. Cancel shows that
        // either button dismisses it.
        if (texts.size() > 1)
            s.dialogs.answer(DialogAnswer::Cancel); // either button closes the notice
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.texts(), texts);
        const auto boxes = s.dialogs.boxes();
        QCOMPARE(boxes.first().caption(), QString("询问"));
        QCOMPARE(boxes.first().request.icon, platform::DialogIcon::Question);
        QCOMPARE(boxes.first().request.buttons, platform::DialogButtons::OkCancel);
        if (texts.size() > 1) {
            QCOMPARE(boxes.last().caption(), QString("提示"));
            QCOMPARE(boxes.last().request.buttons, platform::DialogButtons::OkCancel);
        }
        for (const char *table : {"card_xf", "card_XGJR", "card_js"})
            QCOMPARE(s.count(table), 2);
        // Boxes are cleared after any run that goes through, even one that deletes nothing. Only a
        // cancelled confirmation leaves them ticked.
        QCOMPARE(f->CheckBox1->isChecked(), tick && answer == DialogAnswer::Cancel);
    }

    void theRangeRunsFromTheStartOfTheFromDayToTheStartOfTheToDay()
    {
        Program s;
        // The log rows in both forms: two blanks (as written) and one.
        s.stamp("before", "2023-12-31 23:59:59", "2023-12-31  23:59:59");
        s.stamp("from", "2024-01-01 00:00:00", "2024-01-01 00:00:00");
        s.stamp("inside", "2024-02-10 08:30:00", "2024-02-10  08:30:00");
        s.stamp("to", "2024-03-01 00:00:00", "2024-03-01  00:00:00");
        s.stamp("after", "2024-03-01 00:00:01", "2024-03-01  00:00:01");
        s.stamp("after1", "2024-03-01 00:00:01", "2024-03-01 00:00:01");
        s.stamp("before1", "2023-12-31 23:59:59", "2023-12-31 23:59:59");
        s.stamp("from2", "2024-01-01 00:00:00", "2024-01-01  00:00:00");
        // From 2024-01-01 to 2024-03-01, rows from 00:00:00 of the from day through exactly
        // 00:00:00 of the to day are deleted. "to" goes while "after", one second later, stays.
        // Both spellings of the log time are handled alike, so all three tables keep the same four
        // marks.
        const QStringList kept{"before", "after", "after1", "before1"};
        Tform_sjkwh *w = s.openMaintenance();
        auto *f = w->form();
        w->BitBtn1Click();
        f->DateTimePicker1->setDate(QDate(2024, 1, 1));
        f->DateTimePicker2->setDate(QDate(2024, 3, 1));
        for (QCheckBox *box : {f->CheckBox1, f->CheckBox2, f->CheckBox3})
            box->setChecked(true);
        // One Ok for the confirmation, one for the done notice.
        s.dialogs.answer({DialogAnswer::Ok, DialogAnswer::Ok});
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.texts().last(), QString("数据库整理完毕！"));
        QCOMPARE(s.marks("card_xf"), kept);
        QCOMPARE(s.marks("card_XGJR"), kept);
        QCOMPARE(s.marks("card_js"), kept);
        for (QCheckBox *box : {f->CheckBox1, f->CheckBox2, f->CheckBox3})
            QVERIFY(!box->isChecked());
    }

    void eachBoxDeletesItsOwnTable_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("table");
        QTest::newRow("消费记录") << 0 << "card_xf";
        QTest::newRow("操作记录") << 1 << "card_XGJR";
        QTest::newRow("计时消费记录") << 2 << "card_js";
    }
    void eachBoxDeletesItsOwnTable()
    {
        QFETCH(int, box);
        QFETCH(QString, table);
        Program s;
        s.stamp("in", "2024-02-01 10:00:00", "2024-02-01  10:00:00");
        // A timing row is taken by its expected end, not its start.
        s.p->exec("update card_js set ksxfsj = '2023-01-01 10:00:00'");
        Tform_sjkwh *w = s.openMaintenance();
        auto *f = w->form();
        w->BitBtn1Click();
        f->DateTimePicker1->setDate(QDate(2024, 1, 1));
        f->DateTimePicker2->setDate(QDate(2024, 3, 1));
        // Only the chosen box is ticked, so each of the other two tables keeps its single row.
        QList<QCheckBox *>({f->CheckBox1, f->CheckBox2, f->CheckBox3}).at(box)->setChecked(true);
        s.dialogs.answer({DialogAnswer::Ok, DialogAnswer::Ok});
        w->BitBtn1Click();
        for (const char *t : {"card_xf", "card_XGJR", "card_js"})
            QCOMPARE(s.count(t), t == table ? 0 : 1);
    }

    void aFailureAtTheLastDeleteLeavesEveryRow()
    {
        Program s;
        s.stamp("in", "2024-02-01 10:00:00", "2024-02-01  10:00:00");
        Tform_sjkwh *w = s.openMaintenance();
        auto *f = w->form();
        w->BitBtn1Click();
        f->DateTimePicker1->setDate(QDate(2024, 1, 1));
        f->DateTimePicker2->setDate(QDate(2024, 3, 1));
        for (QCheckBox *box : {f->CheckBox1, f->CheckBox2, f->CheckBox3})
            box->setChecked(true);
        // Only the confirmation is answered; the error notice takes the place of the done notice.
        s.dialogs.answer(DialogAnswer::Ok);
        // As the case name states, the first two writes pass and the third delete fails. Every
        // table still holding its row shows the three deletes are undone together.
        s.p->data->conn.failWriteAfter(2);
        w->BitBtn1Click();
        // The fault is cleared before counting, since the counts read through the same connection.
        s.p->data->conn.clearWriteFault();
        QCOMPARE(s.dialogs.texts().last(), QString("整理数据库出错，请选择后重新整理！"));
        QCOMPARE(s.dialogs.lastBox().caption(), QString("提示"));
        for (const char *t : {"card_xf", "card_XGJR", "card_js"})
            QCOMPARE(s.count(t), 1);
        // The boxes stay ticked after a failure.
        QVERIFY(f->CheckBox1->isChecked());
    }

    // --- initialization ------------------------------------------------------------

    void initializationEmptiesAndKeepsTheTablesAndEndsTheProgram()
    {
        Program s;
        MainProgram &p = *s.p;
        // The built-in operator with a password, another operator, and rows
        // in tables the initialization empties and keeps.
        p.exec("update yhzl set mm = :m where yhmc = :n", {{"m", platform::password::hash("secret")}, {"n", kAdmin}});
        p.exec("insert into yhzl (yhmc, mm) values ('收银员', 'pw')");
        p.exec("insert into yhqxb (yhmc, yhqx, pd) values ('收银员', 'n4', 'true')");
        s.stamp("a", "2024-02-01 10:00:00");
        p.exec("insert into card (kh, zt) values ('1001', '正常')");
        p.exec("insert into cwg (bm) values ('G01')");
        p.exec("insert into kjcz (cz_name, cz_cs) values ('N4', 3)");
        p.exec("insert into yyb (lj) values ('sound/woman/a.wav')");
        p.exec("insert into krlx (krlx, bz) values ('散客', '无')");
        p.exec("insert into xfsm (xfsm) values ('茶水')");
        // Tables the initialization must leave alone. Each count must be non-zero first, so
        // comparing them afterwards means something.
        const QStringList kept{"cssd_jsxf", "yyb", "krlx", "xfsm"};
        QMap<QString, int> keptCounts;
        for (const QString &t : kept) {
            keptCounts[t] = s.count(t);
            QVERIFY2(keptCounts[t] > 0, qPrintable(t));
        }
        // The report files are kept as bytes to show initialization does not touch them.
        const QByteArray reportBytes = testsupport::readAll(s.folder.file("data/report.mdb"));
        const QByteArray reportOneBytes = testsupport::readAll(s.folder.file("data/report_one.mdb"));

        p.main->runCommand("N44");
        TForm_sjcsh *w = testsupport::shownWindow<TForm_sjcsh>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("数据初始化"));
        QVERIFY(!p.main->isEnabled());
        s.dialogs.answer(DialogAnswer::Yes);
        w->BitBtn1Click();

        const auto calls = s.dialogs.calls();
        QCOMPARE(calls.size(), 2); // no exit question, no backup reminder
        QCOMPARE(calls[0].request.kind, DialogKind::Confirmation);
        QCOMPARE(calls[0].text(), QString("你确定要进行数据初始化吗，强烈建议：数据初始化前备份数据？"));
        QCOMPARE(calls[1].request.kind, DialogKind::Plain);
        QCOMPARE(calls[1].text(), QString("数据初始化完毕,系统将自动退出，请重新启动系统！"));
        // The program sets Label_main to OK, lets go of the database and starts Zipmorn through
        // the recording shell. The test later runs Zipmorn itself.
        QCOMPARE(p.main->Label_main()->text(), QString("OK"));
        QVERIFY(!p.main->holdsDatabase());
        QVERIFY(s.shell.started("Zipmorn"));

        const QString db = s.folder.file("data/dorvxt.dll");
        using testsupport::selectRows;
        // Every table listed by initializedTables must be empty; the name is quoted for the query.
        for (const QString &t : initializedTables())
            QVERIFY2(selectRows(db, "select count(*) from \"" + t + "\"") == QStringList({"0"}), qPrintable(t));
        for (const QString &t : kept)
            QCOMPARE(selectRows(db, "select count(*) from " + t), QStringList({QString::number(keptCounts[t])}));
        // ifnull maps a null password to empty, so this accepts the built-in operator with either
        // a null or an empty password as the only row.
        QCOMPARE(selectRows(db, "select yhmc || '|' || ifnull(mm, '') from yhzl"), QStringList({kAdmin + "|"}));
        // All 81 rights rows are granted to the built-in operator, and no other operator keeps
        // any.
        QCOMPARE(selectRows(db, "select count(*) from yhqxb where yhmc = '超级管理员' and pd = 'true'"),
                 QStringList({"81"}));
        QCOMPARE(selectRows(db, "select count(*) from yhqxb"), QStringList({"81"}));
        QCOMPARE(testsupport::readAll(s.folder.file("data/report.mdb")), reportBytes);
        QCOMPARE(testsupport::readAll(s.folder.file("data/report_one.mdb")), reportOneBytes);

        // The compressor does what every close starts it for.
        s.p.reset();
        QProcess zip;
        zip.start(s.folder.program("Zipmorn"), {});
        QVERIFY(zip.waitForFinished(30000));
        // Afterwards dorvxt.dlll exists and dorvxt.dll is gone.
        QVERIFY(QFile::exists(s.folder.file("data/dorvxt.dlll")));
        QVERIFY(!QFile::exists(db));

        // The next start: "超级管理员" logs in without a password.
        s.dialogs.clear();
        MainProgram again;
        again.main->show();
        TForm_user *login = again.main->loginWindow();
        QVERIFY(login);
        login->form()->ComboBox1->setEditText(kAdmin);
        login->form()->Edit1->clear();
        login->BitBtn1Click();
        // A login with an empty password must raise no dialog at all.
        QVERIFY2(s.dialogs.calls().isEmpty(), qPrintable(s.dialogs.texts().join('\n')));
        QCOMPARE(again.main->CurrentOperator(), kAdmin);
        QVERIFY(again.main->hasOperatorRight("N44"));
        QCOMPARE(again.scalar("select count(*) from cssd").toInt(), 0);
        again.main->Label_main()->setText("OK");
        again.main->close();
    }

    void aFailureMidwayLeavesTheDatabaseAsItWasAndTheProgramRunning()
    {
        Program s;
        MainProgram &p = *s.p;
        s.stamp("a", "2024-02-01 10:00:00");
        p.exec("insert into yhzl (yhmc, mm) values ('收银员', 'pw')");
        p.main->runCommand("N44"); // records its use
        TForm_sjcsh *w = testsupport::shownWindow<TForm_sjcsh>();
        p.data->conn.close(); // every page on disk
        const QString db = s.folder.file("data/dorvxt.dll");
        // Taken after close so that both byte comparisons see everything on disk.
        const QByteArray before = testsupport::readAll(db);
        s.dialogs.answer(DialogAnswer::Yes);
        // The ninth write fails partway through. Afterwards the file is byte for byte as before,
        // the database is still held, the label is empty, the window stays open and Zipmorn is not
        // started.
        p.data->conn.failWriteAfter(9);
        w->BitBtn1Click();
        p.data->conn.clearWriteFault();
        QCOMPARE(s.dialogs.texts().last(), QString("数据初始化失败，请重新初始化！"));
        QCOMPARE(s.dialogs.lastBox().request.kind, DialogKind::Plain);
        QVERIFY(p.main->holdsDatabase());
        QVERIFY(p.main->Label_main()->text().isEmpty());
        QVERIFY(w->isVisible());
        QVERIFY(!s.shell.started("Zipmorn"));
        p.data->conn.close();
        QCOMPARE(testsupport::readAll(db), before);

        // No changes nothing either.
        s.dialogs.answer(DialogAnswer::No);
        // No to the confirmation must leave the file unchanged as well.
        w->BitBtn1Click();
        p.data->conn.close();
        QCOMPARE(testsupport::readAll(db), before);
        // Closing the initialization window enables the main window again once events have run.
        w->BitBtn2Click();
        QCoreApplication::processEvents();
        QVERIFY(p.main->isEnabled());
    }
};

QTEST_MAIN(TestDataMaintenance)
#include "test_data_maintenance.moc"
