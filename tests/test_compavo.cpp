// The compaction program: its window driven in this process with the dialogs
// double, and, for a full disk and a kill, the same run in a real process (this
// program started again with "--compavo <program folder> yes|no", which
// answers the question and then ends as the compaction program does).
#include "dbtools/compaction.h"
#include "dbtools/form_compavo.h"
#include "dbtools/zipmorn.h"
#include "platform/db/dblock.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "support/filebytes.h"
#include "support/fixture.h"
#include "support/lockholder.h"
#include "support/main_program.h"
#include "support/scripted_dialogs.h"
#include "support/sqlite_file.h"
#include "ui_form_compavo.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using platform::DialogAnswer;
using testsupport::execSql;
using testsupport::readAll;
using testsupport::selectRows;
using testsupport::writeBytes;

namespace {

const QString kQuestion = QStringLiteral("压缩数据库操作可能会需要很长时间，期间请不要关闭本程序！");

QString databaseOf(const testsupport::ProgramFolder &folder) { return folder.file("data/dorvxt.dll"); }

// Cards and a journal of `journal` rows of about 250 bytes each, of which
// every row whose id is a multiple of `keepEvery` stays and the rest are
// deleted (keepEvery 1 keeps all; a negative value deletes every -keepEvery-th).
bool fillVenue(const QString &db, int cards, int journal, int keepEvery)
{
    QString sql = QStringLiteral(
                      "begin;"
                      "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                      "insert into card (kh, zt, je, sfjc_zkk) "
                      "select printf('K%05d', i), '正常', i * 1.5, '计次卡' from n;"
                      "with recursive n(i) as (select 1 union all select i + 1 from n where i < %2) "
                      "insert into card_xf (kh, xfrq, xfsm, xfje, czy, xfrqrq) "
                      "select printf('K%05d', i % %1 + 1), '2026-01-01 10:00:00', hex(randomblob(110)), "
                      "i % 100, '营业员', '2026-01-01 10:00:00' from n;")
                      .arg(cards)
                      .arg(journal);
    if (keepEvery > 1)
        sql += QStringLiteral("delete from card_xf where id % %1 <> 0;").arg(keepEvery);
    else if (keepEvery < 0)
        sql += QStringLiteral("delete from card_xf where id % %1 = 0;").arg(-keepEvery);
    sql += QStringLiteral("commit;");
    return execSql(db, sql);
}

// Every table with its row count, and the integrity check, of a database file.
QStringList contentOf(const QString &db)
{
    QStringList out;
    for (const QString &table :
         selectRows(db, "select name from sqlite_schema where type = 'table' order by name"))
        out << table + "=" + selectRows(db, "select count(*) from \"" + table + "\"").value(0);
    out << "integrity=" + selectRows(db, "pragma integrity_check").join(',');
    return out;
}

// The database files in data/ (the lock file left out), sorted.
QStringList databaseFiles(const testsupport::ProgramFolder &folder)
{
    QStringList names = QDir(folder.file("data")).entryList({"dorvxt*"}, QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll("dorvxt.lock");
    return names;
}

// The bytes of the database as it rests: inflated from dorvxt.dlll when that
// is there, else dorvxt.dll.
QByteArray restingBytes(const testsupport::ProgramFolder &folder)
{
    if (!QFileInfo::exists(folder.file("data/dorvxt.dlll")))
        return readAll(databaseOf(folder));
    QTemporaryDir dir;
    platform::files::inflateFile(folder.file("data/dorvxt.dlll"), dir.filePath("plain"));
    return readAll(dir.filePath("plain"));
}

struct Run {
    bool normalExit = false;
    QStringList boxes; // the texts of the boxes shown, in order
};

// The compaction program's run in a process of its own (see the top).
QProcess *startRun(const testsupport::ProgramFolder &folder, bool yes, const std::function<void()> &setup = {})
{
    auto *p = new QProcess;
    if (setup)
        p->setChildProcessModifier(setup);
    p->start(QCoreApplication::applicationFilePath(),
             {"--compavo", folder.path(), yes ? "yes" : "no"});
    return p;
}

Run finishRun(QProcess *p)
{
    Run run;
    run.normalExit = p->waitForFinished(120000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            run.boxes << QString::fromUtf8(line).replace("\\n", "\n");
    }
    delete p;
    return run;
}

// The child: the window answers and the program ends as the compaction
// program does.
int compavoChild(int argc, char *argv[])
{
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    platform::Paths::setProgramFolder(folder);
    testsupport::ScriptedDialogs dialogs;
    dialogs.answer(std::strcmp(argv[3], "yes") == 0 ? DialogAnswer::Yes : DialogAnswer::No);
    {
        dbtools::TForm_compavo window;
        window.show();
        window.BitBtn1Click();
    }
    dbtools::restDatabase(folder);
    for (QString text : dialogs.texts())
        std::printf("%s\n", text.replace("\n", "\\n").toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestCompavo : public QObject {
    Q_OBJECT
private slots:
    void answeringNoCompactsNothingAndLeavesItCompressed();
    void compactsDatabaseWithDeletedRows();
    void compressedDatabaseIsInflatedFirst();
    void lockHeldByAnotherProcessChangesNothing();
    void fullDiskLeavesDatabaseUnchanged();
    void killedMidwayLeavesDatabaseUnchanged();
};

void TestCompavo::answeringNoCompactsNothingAndLeavesItCompressed()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(fillVenue(databaseOf(folder), 50, 3000, 10));
    const QByteArray before = readAll(databaseOf(folder));

    testsupport::ScriptedDialogs dialogs;
    dialogs.answer(DialogAnswer::No);
    dbtools::TForm_compavo window;
    QCOMPARE(window.windowTitle(), QString("压缩数据"));
    QCOMPARE(window.form()->BitBtn1->text(), QString("压缩数据库[&C]"));
    window.show();
    window.BitBtn1Click();
    QVERIFY(!window.isVisible());
    QCOMPARE(dialogs.boxes().size(), 1);
    const testsupport::DialogCall ask = dialogs.lastBox();
    QCOMPARE(ask.text(), kQuestion);
    QCOMPARE(ask.caption(), QString("提示"));
    QCOMPARE(ask.request.buttons, platform::DialogButtons::YesNo);
    QCOMPARE(readAll(databaseOf(folder)), before);

    dbtools::restDatabase(folder.path());
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));
    QCOMPARE(restingBytes(folder), before);
}

void TestCompavo::compactsDatabaseWithDeletedRows()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QString db = databaseOf(folder);
    QVERIFY(fillVenue(db, 200, 20000, 10));
    QVERIFY(QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QFile::Permissions permissions = QFileInfo(db).permissions();
    const QStringList content = contentOf(db);
    QVERIFY(content.contains("card=200") && content.contains("card_xf=2000"));
    const qint64 sizeBefore = QFileInfo(db).size();

    testsupport::ScriptedDialogs dialogs;
    dialogs.answer(DialogAnswer::Yes);
    {
        dbtools::TForm_compavo window;
        window.show();
        window.BitBtn1Click();
        QVERIFY(!window.isVisible());
    }
    QCOMPARE(dialogs.texts(), QStringList({kQuestion, "压缩数据库成功！"}));
    QCOMPARE(dialogs.lastBox().caption(), QString("提示"));
    QCOMPARE(dialogs.lastBox().request.icon, platform::DialogIcon::Information);

    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dll"}));
    QVERIFY2(QFileInfo(db).size() < sizeBefore / 3,
             qPrintable(QString("%1 -> %2 bytes").arg(sizeBefore).arg(QFileInfo(db).size())));
    QCOMPARE(contentOf(db), content);
    QCOMPARE(QFileInfo(db).permissions(), permissions);

    // It rests compressed, and the main program opens it.
    dbtools::restDatabase(folder.path());
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));
    testsupport::MainProgram korvanta;
    QVERIFY(korvanta.main->holdsDatabase());
    QCOMPARE(korvanta.scalar("select count(*) from card").toInt(), 200);
    QCOMPARE(korvanta.scalar("select count(*) from card_xf").toInt(), 2000);
    QCOMPARE(korvanta.scalar("select kh from card where kh = 'K00123'").toString(), QString("K00123"));
}

void TestCompavo::compressedDatabaseIsInflatedFirst()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QString db = databaseOf(folder);
    QVERIFY(fillVenue(db, 100, 10000, 5));
    const QStringList content = contentOf(db);
    const qint64 sizeBefore = QFileInfo(db).size();
    QCOMPARE(dbtools::compressDatabase(folder.path()), dbtools::CompressOutcome::Compressed);
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));

    testsupport::ScriptedDialogs dialogs;
    dialogs.answer(DialogAnswer::Yes);
    dbtools::TForm_compavo window;
    window.show();
    window.BitBtn1Click();
    QCOMPARE(dialogs.texts(), QStringList({kQuestion, "压缩数据库成功！"}));
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dll"}));
    QVERIFY(QFileInfo(db).size() < sizeBefore);
    QCOMPARE(contentOf(db), content);

    dbtools::restDatabase(folder.path());
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));
}

void TestCompavo::lockHeldByAnotherProcessChangesNothing()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(fillVenue(databaseOf(folder), 50, 3000, 10));
    const QByteArray before = readAll(databaseOf(folder));
    testsupport::LockHolder holder(folder.file("data/dorvxt.lock"));
    QVERIFY(holder.isHolding());

    testsupport::ScriptedDialogs dialogs;
    dialogs.answer(DialogAnswer::Yes);
    dbtools::TForm_compavo window;
    window.show();
    window.BitBtn1Click();
    QCOMPARE(dialogs.texts(), QStringList({kQuestion, "压缩数据库失败,可能数据库正被打开！"}));
    QCOMPARE(dialogs.lastBox().caption(), QString("提示"));
    QCOMPARE(dialogs.lastBox().request.icon, platform::DialogIcon::Information);

    // Nor does the end of the program touch it while the lock is held.
    dbtools::restDatabase(folder.path());
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dll"}));
    QCOMPARE(readAll(databaseOf(folder)), before);
}

void TestCompavo::fullDiskLeavesDatabaseUnchanged()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(fillVenue(databaseOf(folder), 100, 20000, 4));
    const QByteArray before = readAll(databaseOf(folder));

    const Run run = finishRun(startRun(folder, true, [] {
        const struct rlimit limit = {64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }));
    QVERIFY(run.normalExit);
    QCOMPARE(run.boxes.size(), 2);
    QCOMPARE(run.boxes.first(), kQuestion);
    // The cause in the system's words only (SQLite's own text goes to the log).
    QCOMPARE(run.boxes.last(), "压缩数据库失败！\n错误:数据库 " + QDir(folder.file("data")).absolutePath()
                                   + "/dorvxt.dll 出错：磁盘空间已满，本次操作没有保存，请清理磁盘空间后再试！");

    // No temporary file stays; the database, compressed or not, is the one before.
    const QStringList files = databaseFiles(folder);
    QVERIFY2(files == QStringList({"dorvxt.dll"}) || files == QStringList({"dorvxt.dlll"}), qPrintable(files.join(' ')));
    QCOMPARE(restingBytes(folder), before);
}

void TestCompavo::killedMidwayLeavesDatabaseUnchanged()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(fillVenue(databaseOf(folder), 500, 150000, -5));
    const QByteArray before = readAll(databaseOf(folder));

    // Killed as soon as its temporary file is there.
    QProcess *p = startRun(folder, true);
    QVERIFY(p->waitForStarted(10000));
    const QString prefix = "dorvxt.dll" + platform::files::temporarySuffix();
    QDir data(folder.file("data"));
    bool seen = false;
    QDeadlineTimer deadline(60000);
    while (!seen && p->state() == QProcess::Running && !deadline.hasExpired()) {
        seen = !data.entryList({prefix + "*"}, QDir::Files | QDir::Hidden).isEmpty();
        if (!seen)
            QThread::usleep(200);
    }
    ::kill(pid_t(p->processId()), SIGKILL);
    QVERIFY(p->waitForFinished(10000));
    QVERIFY2(seen, "the run ended before its temporary file was seen");
    QCOMPARE(p->exitStatus(), QProcess::CrashExit);
    delete p;
    QCOMPARE(readAll(databaseOf(folder)), before);

    // Any program that takes the database lock next removes the partial copy
    // and a journal of it; other files stay.
    QVERIFY(writeBytes(data.filePath(prefix + "AbC123-journal"), "journal"));
    QVERIFY(writeBytes(data.filePath(prefix + "AbC1234"), "not ours"));
    {
        platform::DatabaseLock lock(folder.file("data/dorvxt.lock"));
        QVERIFY(lock.tryLock());
        QCOMPARE(data.entryList({prefix + "*"}, QDir::Files | QDir::Hidden), QStringList{prefix + "AbC1234"});
    }
    QVERIFY(QFile::remove(data.filePath(prefix + "AbC1234")));

    // The next run (answered No) compresses.
    const Run next = finishRun(startRun(folder, false));
    QVERIFY(next.normalExit);
    QCOMPARE(next.boxes, QStringList({kQuestion}));
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));
    QCOMPARE(restingBytes(folder), before);
}

int main(int argc, char *argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], "--compavo") == 0)
        return compavoChild(argc, argv);
    QApplication app(argc, argv);
    TestCompavo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_compavo.moc"
