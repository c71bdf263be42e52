// Backup and restore through the library Salvik as the main program loads it
// (by full path from the program folder, one call, unloaded again), and the
// other external commands of the main window. The library's dialogs answer
// this program's scripted dialogs double.
//
// A restore that a killed program staged is put in place at the next start:
// the staging process is this program run again with
// "--stage-and-wait <program folder> <backup file>".
#include "backup/backupcopy.h"
#include "backup/form_ztsz.h"
#include "core/apptitle.h"
#include "core/maintenance/external_commands.h"
#include "platform/db/db.h"
#include "platform/db/dblock.h"
#include "platform/db/dbfile.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/system/library.h"
#include "support/file_chooser.h"
#include "support/filebytes.h"
#include "support/filesizelimit.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

using platform::DialogAnswer;
using platform::Paths;
using testsupport::readAll;
using testsupport::writeBytes;

namespace {

// Drives the main window's external commands through a temporary program folder, scripted dialog
// answers and a recording shell, then checks the backup files, the database bytes, the ini entries
// and the usage rows in kjczmxb that each run leaves. The tested commands are N15 (backup), N16
// (restore), N29 (version box), N28 and N27 (help and web site) and N18 (calculator). The dialogs
// are modal, so each test queues its answers and modal handlers first and only then calls
// runCommand; the handlers find widgets by object name and click them. A few tests call the backup
// and staging functions directly, without the main window. main re-enters this same executable in
// --stage-and-wait mode so that a test can kill a process that holds the database after it has
// staged a restore.
const QString kTitle = core::applicationTitle();

// The main program with the external commands, its operator logged in.
struct Program {
    // Declared before p, so the folder, dialog script and shell all exist before the main program
    // is built and are destroyed only after it.
    testsupport::ProgramFolder folder;
    testsupport::ScriptedDialogs dialogs;
    testsupport::RecordingShell shell;
    // Built in the constructor body, after every other member is in place; being the last member,
    // it is destroyed first.
    std::unique_ptr<testsupport::MainProgram> p;
    Program()
    {
        p = std::make_unique<testsupport::MainProgram>();
        p->main->setCurrentOperator(QStringLiteral("超级管理员"));
        // Installed after the operator is set, so every command below runs with that operator
        // logged in.
        core::installExternalCommands(*p->main);
    }
    // Counts the kjczmxb rows whose cz_name is the command; tests expect one row per run of the
    // command, including runs that show only an error box.
    int uses(const QString &item)
    {
        return p->scalar(QStringLiteral("select count(*) from kjczmxb where cz_name = :n"), {{"n", item}}).toInt();
    }
};

// Looks for a line edit first and then a label, because Label_lj and Edit1 may be either type. A
// missing widget gives a "<no name>" string, so an expected value can never match it by accident.
QString textOf(QDialog &d, const char *name)
{
    if (auto *e = d.findChild<QLineEdit *>(QString::fromLatin1(name)))
        return e->text();
    if (auto *l = d.findChild<QLabel *>(QString::fromLatin1(name)))
        return l->text();
    return QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// QFAIL records the failure and returns only from this helper; the caller's handler goes on with
// the widget left unchanged.
void setText(QDialog &d, const char *name, const QString &text)
{
    if (auto *e = d.findChild<QLineEdit *>(QString::fromLatin1(name)))
        e->setText(text);
    else if (auto *l = d.findChild<QLabel *>(QString::fromLatin1(name)))
        l->setText(text);
    else
        QFAIL(name);
}

void click(QDialog &d, const char *name)
{
    // QVERIFY returns from click on a null button, so a missing widget is reported rather than
    // dereferenced.
    auto *button = d.findChild<QAbstractButton *>(QString::fromLatin1(name));
    QVERIFY(button);
    button->click();
}

// A zero-padded year-month-day string, the form the backup dialog proposes as its default name and
// therefore the stem of the default .BF file.
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// The path where a staged restore waits for the current program folder; tests check whether it
// exists and compare its bytes.
QString staged() { return platform::dbfile::stagedRestore(Paths::programFolder()); }

QStringList filesIn(const QString &folder)
{
    // Hidden files are included so that leftover temporaries starting with a dot also count, and
    // the list is sorted by name so that it can be compared with a literal list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The data/ files of the database other than the database and its lock.
QStringList strayDataFiles()
{
    // Every known data file is removed from the list; anything left, such as a staging or
    // temporary file from a failed restore, makes the comparison with an empty list fail.
    QStringList names = filesIn(Paths::inProgram(QStringLiteral("data")));
    for (const QString known : {"dorvxt.dll", "dorvxt.lock", "report.mdb", "report_one.mdb", "picture.bmp", "picture01.bmp"})
        names.removeAll(known);
    return names;
}

// Runs the backup command with a scripted dialog that sets the folder (and the
// name, when given) and presses "备份&A".
void backUpWith(Program &prog, const QString &folder, const QString &name = {})
{
    // Queued before runCommand, because the backup dialog is modal and the script answers it as it
    // opens. Returning Accepted is only the dialog's result; the backup itself runs on the BitBtn1
    // click.
    prog.dialogs.answerModal([&](QDialog &d) {
        setText(d, "Label_lj", folder);
        if (!name.isEmpty())
            setText(d, "Edit1", name);
        click(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    prog.p->main->runCommand(QStringLiteral("N15"));
}

// Runs the restore command on a file, answering the question with Yes.
void restoreFrom(Program &prog, const QString &file)
{
    // The Yes is queued for the confirmation box that follows the click on BitBtn1 inside the
    // restore dialog.
    prog.dialogs.answer(DialogAnswer::Yes);
    prog.dialogs.answerModal([&](QDialog &d) {
        setText(d, "Label_lj", file);
        click(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    prog.p->main->runCommand(QStringLiteral("N16"));
}

// The child process: takes the database as the main program does, stages a
// restore and waits to be killed.
int stageAndWait(int argc, char **argv)
{
    // argv[2] is the program folder and argv[3] the backup file, as main passes them. Exit code 2
    // means the database lock was already held and 3 means staging failed; the parent then sees
    // the process end without printing "staged".
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    Paths::setProgramFolder(folder);
    // The lock and the open connection are held, as the main program holds them, so staging runs
    // against a database that is in use.
    platform::DatabaseLock lock;
    if (!lock.tryLock())
        return 2;
    platform::db::Connection conn(Paths::mainDatabase());
    conn.open();
    QWidget window;
    (new QProgressBar(&window))->setObjectName(QStringLiteral("ProgressBar1"));
    if (!backup::stageRestore(&window, QString::fromLocal8Bit(argv[3]), folder).isEmpty())
        return 3;
    std::puts("staged");
    // The flush sends "staged" through the pipe at once; the parent kills the process as soon as
    // it reads it.
    std::fflush(stdout);
    // The process sleeps until SIGKILL, so no destructor runs: the lock and the connection are
    // never released in the normal way.
    for (;;)
        ::pause();
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backupRestoreAndBackupAgain();
    void restoreGoesInPlaceAtCloseAndRestsCompressed();
    void stagedRestoreAppliedAtNextStartAfterKill();
    void stagedRestoreWinsOverCompressedFile();
    void backupHoldsOffCommits();
    void invalidBackupsRefused_data();
    void invalidBackupsRefused();
    void fullDiskLeavesDatabase();
    void databaseHeldByAnotherProgramIsSaidInChinese();
    void reminderBacksUpAtClose();
    void folderChooserFollowsSelection();
    void aLibraryThatCannotBeCalledIsNamedInChinese_data();
    void aLibraryThatCannotBeCalledIsNamedInChinese();
    void restoreChooserNamesTypesInChinese();
    void aStagedRestoreThatCannotGoInPlaceSaysWhy();
    void versionBox();
    void helpWebSiteAndCalculator();
    void startScreenColourKept();

private:
    // Stays for the whole run as the HOME folder, so that default backup folders land inside a
    // temporary directory.
    QTemporaryDir m_home;
};

void TestBackup::initTestCase()
{
    // The default backup folder lies in the home folder.
    QVERIFY(m_home.isValid());
    // Set in initTestCase, before any Program is built, so every backup dialog proposes
    // m_home/资料备份 as its default folder.
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

void TestBackup::backupRestoreAndBackupAgain()
{
    Program prog;
    QTemporaryDir out;
    // The nested folder does not exist yet; the backup has to create both levels before it can
    // write the file.
    const QString folder = out.filePath(QStringLiteral("备份/新文件夹")); // not there yet
    const QString bf = folder + "/" + today() + ".BF";

    // The first backup: today's date as the name, the default folder.
    prog.dialogs.answerModal([&](QDialog &d) {
        // QCOMPARE returns with no value on failure, which a handler returning int cannot hold, so
        // the checks run inside a void lambda that is called at once.
        [&] {
            QCOMPARE(d.windowTitle(), QStringLiteral("数据备份..."));
            QCOMPARE(textOf(d, "Edit1"), today());
            QCOMPARE(textOf(d, "Label_lj"), m_home.path() + QStringLiteral("/资料备份"));
        }();
        setText(d, "Label_lj", folder);
        click(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    prog.p->main->runCommand(QStringLiteral("N15"));
    QCOMPARE(prog.dialogs.lastBox().text(), QStringLiteral("数据备份成功！"));
    QCOMPARE(prog.dialogs.lastBox().caption(), QStringLiteral("数据备份"));
    QCOMPARE(filesIn(folder), QStringList{today() + ".BF"});
    // The backup is a byte-for-byte copy of the live database.
    QCOMPARE(readAll(bf), readAll(Paths::mainDatabase()));
    QCOMPARE(prog.uses("N15"), 1);
    // The ini keeps the last backup's full path, its folder and its name; the restore dialog later
    // proposes that path, and the next backup proposes that folder.
    const platform::IniFile ini(Paths::inProgram("qvsjbf.ini"));
    QCOMPARE(ini.readString("bflj", "备份路径"), bf);
    QCOMPARE(ini.readString("bflj01", "备份路径01"), folder);
    QCOMPARE(ini.readString("bfmc", "备份名称"), today());

    // The same name the same day is refused; the folder is proposed again.
    prog.dialogs.answerModal([&](QDialog &d) {
        // The folder written on the first run is proposed again; the name field is left at today's
        // date, which now clashes with the existing file.
        [&] { QCOMPARE(textOf(d, "Label_lj"), folder); }();
        click(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    prog.p->main->runCommand(QStringLiteral("N15"));
    QCOMPARE(prog.dialogs.lastBox().text(), folder + QStringLiteral("路径下【") + today()
                                                + QStringLiteral("】备份数据已经存在，请更改保存路径或更改备份名称!"));

    // The restore dialog proposes the file just written; No changes nothing.
    prog.dialogs.answer(DialogAnswer::No);
    prog.dialogs.answerModal([&](QDialog &d) {
        [&] {
            QCOMPARE(d.windowTitle(), QStringLiteral("数据恢复..."));
            QCOMPARE(textOf(d, "Label_lj"), bf);
            QCOMPARE(textOf(d, "Edit1"), today());
        }();
        click(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    prog.p->main->runCommand(QStringLiteral("N16"));
    QCOMPARE(prog.dialogs.lastBox().text(), QStringLiteral("你确定要恢复备份集为【") + bf + QStringLiteral("】的备份吗？"));
    QVERIFY(!QFileInfo::exists(staged()));

    // A file chosen with the file button, and Yes, stages it.
    prog.dialogs.answer(DialogAnswer::Yes);
    prog.dialogs.answerModal([&](QDialog &d) {
        // Label_lj is cleared so that only the file chosen in the chooser can fill it.
        setText(d, "Label_lj", QString());
        // The chooser's handler is queued inside the outer handler, before SpeedButton1 opens the
        // chooser as a second modal dialog.
        prog.dialogs.answerModal([&](QDialog &chooser) {
            auto *files = qobject_cast<QFileDialog *>(&chooser);
            [&] {
                QVERIFY(files);
                QCOMPARE(files->windowTitle(), QStringLiteral("选择备份文件..."));
            }();
            files->selectFile(bf);
            return int(QDialog::Accepted);
        });
        click(d, "SpeedButton1");
        [&] {
            QCOMPARE(textOf(d, "Label_lj"), bf);
            // The chooser puts the full path into both fields, not just the name.
            QCOMPARE(textOf(d, "Edit1"), bf);
        }();
        click(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    // Only the first N16 run, the one answered No, has been recorded so far; the run below brings
    // the count to two.
    QCOMPARE(prog.uses("N16"), 1);
    prog.p->main->runCommand(QStringLiteral("N16"));
    QCOMPARE(prog.dialogs.lastBox().text(), QStringLiteral("恢复数据成功，请退出系统后,重新启动本系统！"));
    // The program then closes by itself and the restore takes place.
    QCOMPARE(prog.p->main->Label_main()->text(), QStringLiteral("OK"));
    QVERIFY(!prog.p->main->holdsDatabase());
    QCOMPARE(readAll(Paths::mainDatabase()), readAll(bf));
    QCOMPARE(strayDataFiles(), QStringList());

    // And a backup again, under another name, in the same process.
    backUpWith(prog, folder, QStringLiteral("second"));
    QCOMPARE(prog.dialogs.lastBox().text(), QStringLiteral("数据备份成功！"));
    QCOMPARE(filesIn(folder), (QStringList{today() + ".BF", "second.BF"}));
    // checkDatabaseFile returns an empty string when the file opens and holds the main tables.
    QVERIFY(platform::dbfile::checkDatabaseFile(folder + "/second.BF", platform::dbfile::mainTables()).isEmpty());
}

void TestBackup::restoreGoesInPlaceAtCloseAndRestsCompressed()
{
    Program prog;
    QTemporaryDir out;
    backUpWith(prog, out.path(), QStringLiteral("before"));
    const QString bf = out.filePath("before.BF");
    const QByteArray backupBytes = readAll(bf);
    QVERIFY(!backupBytes.isEmpty());
    // The backup's boxes are cleared so that texts() lists only what the restore shows.
    prog.dialogs.clear();
    restoreFrom(prog, bf);

    // Once the restore is staged and its message acknowledged the program
    // ends, without the exit question or the backup reminder: no sale can
    // follow that the restore would silently undo. Its close put the backup
    // in place.
    QCOMPARE(prog.dialogs.texts(), (QStringList{QStringLiteral("你确定要恢复备份集为【") + bf + QStringLiteral("】的备份吗？"),
                                                QStringLiteral("恢复数据成功，请退出系统后,重新启动本系统！")}));
    QVERIFY(!prog.p->main->holdsDatabase());
    QCOMPARE(readAll(Paths::mainDatabase()), backupBytes);
    QVERIFY(!QFileInfo::exists(staged()));
    // The recording shell only notes the start of the compressor; the real compressor is run by
    // hand below.
    QVERIFY(prog.shell.started("Zipmorn"));

    // The compressor (the real one) then puts it to rest, and the next start
    // inflates the restored file.
    QProcess zip;
    // After the real compressor runs, only the compressed database is left, and inflating it at
    // start returns the restored bytes.
    zip.start(prog.folder.program("Zipmorn"));
    QVERIFY(zip.waitForFinished(30000));
    QCOMPARE(zip.exitCode(), 0);
    QVERIFY(QFileInfo::exists(Paths::compressedDatabase()));
    QVERIFY(!QFileInfo::exists(Paths::mainDatabase()));
    QCOMPARE(platform::files::inflateDatabaseAtStart(Paths::programFolder()), platform::files::StartInflation::Inflated);
    QCOMPARE(readAll(Paths::mainDatabase()), backupBytes);
}

void TestBackup::stagedRestoreAppliedAtNextStartAfterKill()
{
    testsupport::ProgramFolder folder;
    QTemporaryDir out;
    const QString bf = out.filePath("x.BF");
    {
        platform::db::Connection conn(Paths::mainDatabase());
        platform::db::Query q(conn);
        q.setSql("insert into kjczmxb (cz_name) values ('backup')");
        q.execSql();
        QWidget window;
        backup::backupDatabase(&window, Paths::mainDatabase(), bf);
        q.setSql("insert into kjczmxb (cz_name) values ('live')");
        q.execSql();
    }
    const QByteArray live = readAll(Paths::mainDatabase());

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--stage-and-wait", folder.path(), bf});
    QVERIFY(child.waitForStarted());
    QDeadlineTimer deadline(30000);
    // readAllStandardOutput drains what has arrived, so the loop ends once "staged" appears in one
    // read. It fails with the child's stderr if the child stops running or 30 seconds pass.
    while (!child.readAllStandardOutput().contains("staged")) {
        QVERIFY2(child.state() == QProcess::Running && !deadline.hasExpired(), child.readAllStandardError().constData());
        child.waitForReadyRead(100);
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));

    QCOMPARE(readAll(Paths::mainDatabase()), live); // never written by the staging
    QCOMPARE(readAll(staged()), readAll(bf));
    // A 512-byte journal filled with 'j' lies beside the database; the next start must remove it
    // rather than let it be applied to the restored file.
    QVERIFY(writeBytes(Paths::mainDatabase() + "-journal", QByteArray(512, 'j')));

    testsupport::ScriptedDialogs dialogs;
    // Starting the main program applies the staged restore: 'backup' is present, 'live' is gone,
    // and both the staged file and the journal have been removed.
    testsupport::MainProgram p;
    QVERIFY(p.main->holdsDatabase());
    QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'backup'").toInt(), 1);
    QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'live'").toInt(), 0);
    QVERIFY(!QFileInfo::exists(staged()));
    QVERIFY(!QFileInfo::exists(Paths::mainDatabase() + "-journal"));
    // After closeAll the database file matches the backup byte for byte.
    p.data->closeAll();
    QCOMPARE(readAll(Paths::mainDatabase()), readAll(bf));
}

void TestBackup::stagedRestoreWinsOverCompressedFile()
{
    // A close that could not put the restore in place, then compressed the
    // old database: the next start uses the restore, and the compressed
    // file is set aside, not inflated over it.
    testsupport::ProgramFolder folder;
    QTemporaryDir out;
    const QString bf = out.filePath("x.BF");
    // Staging succeeds here, but the database is then written and compressed as if the close had
    // not put the restore in place.
    QWidget window;
    backup::backupDatabase(&window, Paths::mainDatabase(), bf);
    QVERIFY(backup::stageRestore(&window, bf, folder.path()).isEmpty());
    {
        platform::db::Connection conn(Paths::mainDatabase());
        platform::db::Query q(conn);
        q.setSql("insert into kjczmxb (cz_name) values ('old')");
        q.execSql();
    }
    // The live database is compressed and then removed, so the start finds only the compressed
    // file and the staged restore.
    platform::files::deflateFile(Paths::mainDatabase(), Paths::compressedDatabase());
    QVERIFY(QFile::remove(Paths::mainDatabase()));

    testsupport::ScriptedDialogs dialogs;
    testsupport::MainProgram p;
    QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'old'").toInt(), 0);
    QVERIFY(!QFileInfo::exists(Paths::compressedDatabase()));
    // Exactly one set-aside file matching the stale pattern is left in data, and the compressed
    // database itself is gone.
    QCOMPARE(QDir(folder.file("data")).entryList({"dorvxt.dlll.stale-*"}, QDir::Files).size(), 1);
    p.data->closeAll();
    QCOMPARE(readAll(Paths::mainDatabase()), readAll(bf));
}

void TestBackup::backupHoldsOffCommits()
{
    testsupport::ProgramFolder folder;
    QTemporaryDir out;
    // Another connection commits pairs of rows, one transaction per pair.
    std::atomic<bool> stop{false};
    std::atomic<int> pairs{0}, failures{0};
    // A second connection, independent of the program's own, commits rows two at a time; every
    // pair shares a pz1 value n, so a backup that caught half a transaction would show a pz1 with
    // one row.
    std::thread writer([&] {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(Paths::mainDatabase()).constData(), &db) != SQLITE_OK) {
            ++failures;
            return;
        }
        // With a 20-second busy timeout the writer waits while a backup holds the database instead
        // of failing; any failure is counted and must stay zero.
        sqlite3_busy_timeout(db, 20000);
        for (int n = 0; !stop; ++n) {
            // BEGIN IMMEDIATE takes the write lock when the transaction starts, so both inserts
            // commit together or not at all.
            const QByteArray sql = QStringLiteral("BEGIN IMMEDIATE; insert into kjczmxb (cz_name, pz1) values ('pair', '%1');"
                                                  "insert into kjczmxb (cz_name, pz1) values ('pair', '%1'); COMMIT;")
                                       .arg(n).toUtf8();
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ++pairs;
            else {
                ++failures;
                // After a failed step a transaction may still be open; the rollback ends it so the
                // next pair starts clean.
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the pace of a timer, not a flood
        }
        sqlite3_close(db);
    });

    QWidget window;
    auto *bar = new QProgressBar(&window);
    bar->setObjectName("ProgressBar1");
    int withPairs = 0;
    // Eight backups are taken while the writer runs, 20 ms apart, so the writer can commit between
    // them.
    for (int i = 0; i < 8; ++i) {
        const QString bf = out.filePath(QString::number(i) + ".BF");
        backup::backupDatabase(&window, Paths::mainDatabase(), bf);
        QVERIFY(platform::dbfile::checkDatabaseFile(bf, platform::dbfile::mainTables()).isEmpty());
        platform::db::Connection conn(bf);
        const QVariantList split = platform::db::aggregate(
            conn, "select count(*) from (select pz1 from kjczmxb where cz_name = 'pair' group by pz1 having count(*) <> 2)");
        QCOMPARE(split.value(0).toInt(), 0); // whole pairs only
        // withPairs must end above zero, which shows that at least one backup saw committed pairs
        // and that the check on whole pairs was not made on empty data.
        if (platform::db::aggregate(conn, "select count(*) from kjczmxb where cz_name = 'pair'").value(0).toInt() > 0)
            ++withPairs;
        QThread::msleep(20);
    }
    stop = true;
    writer.join();
    QCOMPARE(failures.load(), 0);
    QVERIFY(pairs > 0);
    QVERIFY(withPairs > 0);
    QCOMPARE(filesIn(out.path()).size(), 8);
}

// Three files the restore must refuse: a real backup with damaged pages, text that is not a
// database, and a different database.
void TestBackup::invalidBackupsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("damaged backup") << "damaged";
    QTest::newRow("not a database") << "text";
    QTest::newRow("another database") << "other";
}

void TestBackup::invalidBackupsRefused()
{
    QFETCH(QString, kind);
    Program prog;
    QTemporaryDir out;
    const QString bf = out.filePath("bad.BF");
    if (kind == "damaged") {
        QWidget window;
        backup::backupDatabase(&window, Paths::mainDatabase(), bf);
        QByteArray bytes = readAll(bf);
        QVERIFY(bytes.size() > 8 * 4096);
        // Fills 200 bytes at offset 100 of every 4096-byte block from the third block up to, but
        // not including, the last. The check above the loop (more than 8 blocks) makes sure
        // several blocks are hit.
        for (qsizetype i = 2 * 4096; i < bytes.size() - 4096; i += 4096)
            bytes.replace(i + 100, 200, QByteArray(200, '\x5a'));
        QVERIFY(writeBytes(bf, bytes));
    } else if (kind == "text") {
        QVERIFY(writeBytes(bf, QByteArray("这不是数据库\n").repeated(100)));
    } else {
        // A copy of the report database, which is a readable database file but not a backup of the
        // main one.
        QVERIFY(QFile::copy(Paths::reportDatabase(), bf));
    }
    QByteArray before;
    prog.dialogs.answer(DialogAnswer::Yes);
    prog.dialogs.answerModal([&](QDialog &d) {
        setText(d, "Label_lj", bf);
        // The database bytes are taken inside the handler, right before the click, so the
        // comparison at the end covers only the restore attempt.
        before = readAll(Paths::mainDatabase());
        click(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    prog.p->main->runCommand(QStringLiteral("N16"));
    QCOMPARE(prog.dialogs.lastBox().text(), QStringLiteral("备份集【") + bf + QStringLiteral("】不是有效的备份数据,无法恢复！"));
    QCOMPARE(prog.dialogs.lastBox().caption(), QStringLiteral("恢复数据"));
    // A refused restore leaves no staging or temporary file in data and the database unchanged.
    QCOMPARE(strayDataFiles(), QStringList());
    QCOMPARE(readAll(Paths::mainDatabase()), before);
}

void TestBackup::fullDiskLeavesDatabase()
{
    Program prog;
    QTemporaryDir out;
    const qint64 size = QFileInfo(Paths::mainDatabase()).size();
    QVERIFY(size > 4096);
    QByteArray before;

    prog.dialogs.answerModal([&](QDialog &d) {
        setText(d, "Label_lj", out.path());
        before = readAll(Paths::mainDatabase());
        // The limit lives only inside the handler's scope, so only the click that writes the
        // backup runs with a maximum file size of half the database.
        testsupport::FileSizeLimit limit(rlim_t(size / 2));
        click(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    prog.p->main->runCommand(QStringLiteral("N15"));
    QVERIFY2(prog.dialogs.lastBox().text().startsWith(QStringLiteral("数据备份失败！")), qPrintable(prog.dialogs.lastBox().text()));
    // The message has to carry error text beyond its fixed opening, not just the opening alone.
    QVERIFY(prog.dialogs.lastBox().text().size() > QStringLiteral("数据备份失败！").size()); // with the error text
    // The file named is the one chosen, not the temporaries it is written through.
    QVERIFY2(prog.dialogs.lastBox().text().contains(out.path() + "/" + today() + ".BF"),
             qPrintable(prog.dialogs.lastBox().text()));
    QVERIFY2(!prog.dialogs.lastBox().text().contains(".part-"), qPrintable(prog.dialogs.lastBox().text()));
    // The failed backup leaves nothing in the target folder, not even a partial file.
    QCOMPARE(filesIn(out.path()), QStringList());
    QCOMPARE(readAll(Paths::mainDatabase()), before);

    // Once the limit is lifted a normal backup succeeds, and it is then restored under the same
    // half-size limit.
    backUpWith(prog, out.path(), QStringLiteral("good"));
    const QString bf = out.filePath("good.BF");
    QVERIFY(QFileInfo::exists(bf));
    prog.dialogs.answer(DialogAnswer::Yes);
    prog.dialogs.answerModal([&](QDialog &d) {
        setText(d, "Label_lj", bf);
        before = readAll(Paths::mainDatabase());
        testsupport::FileSizeLimit limit(rlim_t(size / 2));
        click(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    prog.p->main->runCommand(QStringLiteral("N16"));
    // A restore that cannot write its copy shows this message, leaves no stray files in data and
    // leaves the database unchanged.
    QCOMPARE(prog.dialogs.lastBox().text(), QStringLiteral("恢复数据失败,请重新恢复！"));
    QCOMPARE(strayDataFiles(), QStringList());
    QCOMPARE(readAll(Paths::mainDatabase()), before);
}

void TestBackup::databaseHeldByAnotherProgramIsSaidInChinese()
{
    Program prog;
    QTemporaryDir out;
    prog.dialogs.answerModal([&](QDialog &d) {
        setText(d, "Label_lj", out.path());
        // Another program in the middle of writing the database.
        sqlite3 *other = nullptr;
        sqlite3_open(QFile::encodeName(Paths::mainDatabase()).constData(), &other);
        // BEGIN EXCLUSIVE together with the delete keeps the database locked during the click. The
        // rollback after the click undoes the delete, so the rows are kept.
        const int held = sqlite3_exec(other, "BEGIN EXCLUSIVE; delete from kjczmxb;", nullptr, nullptr, nullptr);
        click(d, "BitBtn1");
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // If the exclusive lock was not obtained the handler returns Rejected; the backup's result
        // box then differs from the expected message and the test fails there.
        return held == SQLITE_OK ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    prog.p->main->runCommand(QStringLiteral("N15"));
    QCOMPARE(prog.dialogs.lastBox().text(),
             QStringLiteral("数据备份失败！无法读取数据库“%1”：数据库正被其他程序使用（例如另一个程序正在读取数据），"
                            "本次操作没有保存，请稍后再试一次！")
                 .arg(QDir::toNativeSeparators(Paths::mainDatabase())));
    QCOMPARE(filesIn(out.path()), QStringList());
}

void TestBackup::reminderBacksUpAtClose()
{
    Program prog;
    QTemporaryDir out;
    // Ok answers the exit question; the reminder dialog then opens as a modal dialog and is
    // handled below.
    prog.dialogs.answer(DialogAnswer::Ok); // the exit question
    prog.dialogs.answerModal([&](QDialog &reminder) {
        auto *button = reminder.findChild<QAbstractButton *>("BitBtn1");
        [&] { QVERIFY(button && button->isEnabled()); }();
        // The reminder's BitBtn1 opens the backup dialog, so its handler is queued before the
        // click.
        prog.dialogs.answerModal([&](QDialog &d) {
            setText(d, "Label_lj", out.path());
            click(d, "BitBtn1");
            return int(QDialog::Accepted);
        });
        button->click();
        // Returns whatever result the reminder set for itself after the backup.
        return reminder.result();
    });
    // FormCloseQuery returning true means the close goes ahead after the reminder's backup has
    // been written.
    QVERIFY(prog.p->main->FormCloseQuery());
    QCOMPARE(prog.dialogs.lastBox().text(), QStringLiteral("数据备份成功！"));
    QCOMPARE(filesIn(out.path()), QStringList{today() + ".BF"});
}

void TestBackup::folderChooserFollowsSelection()
{
    Program prog;
    QTemporaryDir out;
    QVERIFY(QDir().mkpath(out.filePath("甲/乙")));
    QString chosen;
    prog.dialogs.answerModal([&](QDialog &d) {
        setText(d, "Label_lj", out.filePath("甲"));
        prog.dialogs.answerModal([&](QDialog &chooser) {
            auto *list = chooser.findChild<QListWidget *>("DirectoryListBox1");
            [&] {
                QVERIFY(list);
                QCOMPARE(chooser.windowTitle(), QStringLiteral("选择保存路径..."));
                // List items carry their full path under Qt::UserRole; the current item starts at
                // the folder in Label_lj.
                QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), out.filePath("甲"));
            }();
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->data(Qt::UserRole).toString() == out.filePath("甲/乙"))
                    list->setCurrentRow(i);
            }
            // Rejecting the chooser still hands the selected folder back to Label_lj, as the check
            // on chosen shows.
            return int(QDialog::Rejected); // closed without "确定&S": the selection stays
        });
        click(d, "SpeedButton1");
        chosen = textOf(d, "Label_lj");
        // BitBtn2 closes the dialog without backing up, which the empty folder check below
        // confirms.
        click(d, "BitBtn2");
        return int(QDialog::Rejected);
    });
    prog.p->main->runCommand(QStringLiteral("N15"));
    QCOMPARE(chosen, out.filePath("甲/乙"));
    QCOMPARE(filesIn(out.filePath("甲/乙")), QStringList());
}

void TestBackup::aLibraryThatCannotBeCalledIsNamedInChinese_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("box"); // %1: the library's full path
    QTest::addColumn<QString>("logged");
    // The opening of each expected box; kTitle is the application title, and the "%1" in each
    // message is filled with the library's full path by the test.
    const QString backup = QStringLiteral("调用【") + kTitle + QStringLiteral("】数据备份信息出错！\n错误:");
    const QString restore = QStringLiteral("调用【") + kTitle + QStringLiteral("】数据恢复信息出错！\n错误:");
    const QString about = QStringLiteral("关于【") + kTitle + QStringLiteral("】系统版本信息调用出错！\n错误:");
    // Shared by the backup and version rows, where the library file is gone.
    const QString missing = QStringLiteral("找不到程序文件“%1”，请重新安装本系统！");
    // The last column is the loader's own error text, which must appear as a warning in the log.
    QTest::newRow("backup, library missing")
        << "N15" << "libSalvik.so" << "missing" << backup + missing << "cannot open shared object file";
    QTest::newRow("backup, library cut short")
        << "N15" << "libSalvik.so" << "truncated"
        << backup + QStringLiteral("程序文件“%1”已损坏或不是本系统的文件，无法加载，请重新安装本系统！")
        << "file too short";
    QTest::newRow("restore, another library")
        << "N16" << "libSalvik.so" << "other"
        << restore + QStringLiteral("程序文件“%1”中没有“showsjhf”，文件的版本不对，请重新安装本系统！")
        << "undefined symbol: showsjhf";
    QTest::newRow("about, library missing")
        << "N29" << "libVerlix.so" << "missing" << about + missing << "cannot open shared object file";
}

// The box says what failed and what to do in Chinese; the loader's own
// words go to the log.
void TestBackup::aLibraryThatCannotBeCalledIsNamedInChinese()
{
    QFETCH(QString, command);
    QFETCH(QString, library);
    QFETCH(QString, fault);
    QFETCH(QString, box);
    QFETCH(QString, logged);
    Program prog;
    // The library's full path in the program folder; it is the %1 in the expected box.
    const QString path = prog.folder.file(library);
    // The program folder's libraries are hard links to the built ones: the
    // damaged file is a new one.
    const QByteArray head = readAll(path).left(32);
    QVERIFY(QFile::remove(path));
    if (fault == "truncated")
        QVERIFY(writeBytes(path, head));
    else if (fault == "other")
        QVERIFY(QFile::copy(prog.folder.file("libVerlix.so"), path));

    // ignoreMessage also makes the test fail if the expected warning never comes, so the loader's
    // text has to reach the log.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
    prog.p->main->runCommand(command);
    // Exactly one box is shown, with the caption 提示.
    QCOMPARE(prog.dialogs.boxes().size(), 1);
    QCOMPARE(prog.dialogs.lastBox().text(), box.arg(path));
    QCOMPARE(prog.dialogs.lastBox().caption(), QStringLiteral("提示"));
    // The use is recorded even though the library could not be loaded.
    QCOMPARE(prog.uses(command), 1); // recorded before the library was loaded
}

// The restore's file chooser names folders and file types in Chinese.
void TestBackup::restoreChooserNamesTypesInChinese()
{
    Program prog;
    QTemporaryDir out;
    QVERIFY(QDir(out.path()).mkdir(QStringLiteral("甲")));
    QVERIFY(writeBytes(out.filePath("x.BF"), "x"));
    QMap<QString, QString> shown;
    prog.dialogs.answerModal([&](QDialog &d) {
        prog.dialogs.answerModal([&](QDialog &chooser) {
            // The cast is static; the chooser opened by SpeedButton1 is taken to be a QFileDialog.
            auto &files = static_cast<QFileDialog &>(chooser);
            files.setDirectory(out.path());
            // Each shown entry's name is paired with the type name the chooser displays for it.
            shown = testsupport::fileTypesShown(files, 2);
            return int(QDialog::Rejected);
        });
        click(d, "SpeedButton1");
        return int(QDialog::Rejected);
    });
    prog.p->main->runCommand(QStringLiteral("N16"));
    // The folder 甲 is named as a folder and x.BF as a BF file, both in Chinese.
    QCOMPARE(shown, (QMap<QString, QString>{{"甲", "文件夹"}, {"x.BF", "BF 文件"}}));
}

// A restore that cannot go in place says why in Chinese and stays staged;
// the system's own words go to the log.
void TestBackup::aStagedRestoreThatCannotGoInPlaceSaysWhy()
{
    testsupport::ProgramFolder folder;
    QTemporaryDir out;
    const QString bf = out.filePath("x.BF");
    QWidget window;
    backup::backupDatabase(&window, Paths::mainDatabase(), bf);
    QVERIFY(backup::stageRestore(&window, bf, folder.path()).isEmpty());
    // A folder where the database's journal would lie cannot be removed.
    const QString journal = Paths::mainDatabase() + "-journal";
    // Creating journal/x makes a folder that is not empty at the journal's path, so removing the
    // journal fails.
    QVERIFY(QDir().mkpath(journal + "/x"));
    QString error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("removing .*-journal: Is a directory"));
    // applyStagedRestore returns false and fills error; the staged file is left as it was, ready
    // for a later attempt.
    QVERIFY(!platform::dbfile::applyStagedRestore(folder.path(), &error));
    QCOMPARE(error, QStringLiteral("无法删除文件“%1”：这是一个文件夹").arg(journal));
    QCOMPARE(readAll(staged()), readAll(bf));

    // Nor is a name that is taken given to another file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("renaming .*: File exists"));
    try {
        // renameWithoutReplacing throws FileError when the target name exists; the QFAIL is
        // reached only if no exception is thrown.
        platform::dbfile::renameWithoutReplacing(staged(), bf);
        QFAIL("a file was renamed over another");
    } catch (const platform::FileError &e) {
        QCOMPARE(e.message(), QStringLiteral("无法重命名文件“%1”：文件已存在").arg(bf));
    }
}

void TestBackup::versionBox()
{
    Program prog;
    prog.p->main->runCommand(QStringLiteral("N29"));
    // The box is copied so that caption and text are read from the same box.
    const auto box = prog.dialogs.lastBox();
    QCOMPARE(box.caption(), QStringLiteral("关于..."));
    QVERIFY2(box.text().contains(QStringLiteral("Mirvane磁卡消费管理系统V6.0")), qPrintable(box.text()));
    // The version box also shows its latest-update line.
    QVERIFY(box.text().contains(QStringLiteral("最新更新：2026-12-01")));
    QCOMPARE(prog.uses("N29"), 1);
}

void TestBackup::helpWebSiteAndCalculator()
{
    Program prog;
    const QString help = prog.folder.file("cardhelp.chm");
    const QString question = QStringLiteral("帮助文件不存在，你可以从Tessaro网站上下载并复制到软件安装目录下即可，你现在就登录Tessaro网站下载吗?");

    // Absent help, addresses delivered empty: the question, and nothing opens.
    QVERIFY(!QFileInfo::exists(help));
    prog.dialogs.answer(DialogAnswer::Ok);
    prog.p->main->runCommand(QStringLiteral("N28"));
    QCOMPARE(prog.dialogs.lastBox().text(), question);
    QCOMPARE(prog.dialogs.lastBox().caption(), QStringLiteral("询问"));
    // The question box beeps exactly once.
    QCOMPARE(prog.dialogs.beeps(), 1);
    prog.p->main->runCommand(QStringLiteral("N27"));
    QVERIFY(prog.shell.opened.isEmpty());

    // The download and site addresses are read from korvanta.ini under these keys; once written,
    // Ok opens the download address and N27 opens the site.
    platform::IniFile ini(Paths::inProgram("korvanta.ini"));
    ini.writeString("bzxz", "帮助下载地址", "https://help.example.invalid/card");
    ini.writeString("wz", "网站地址", "https://www.example.invalid/");
    // Cancel on the question opens nothing, even with the address set.
    prog.dialogs.answer(DialogAnswer::Cancel);
    prog.p->main->runCommand(QStringLiteral("N28"));
    QVERIFY(prog.shell.opened.isEmpty());
    prog.dialogs.answer(DialogAnswer::Ok);
    prog.p->main->runCommand(QStringLiteral("N28"));
    prog.p->main->runCommand(QStringLiteral("N27"));
    QCOMPARE(prog.shell.opened, (QList<QUrl>{QUrl("https://help.example.invalid/card"), QUrl("https://www.example.invalid/")}));

    // Present help opens by its full path.
    QVERIFY(writeBytes(help, "chm"));
    prog.shell.opened.clear();
    prog.p->main->runCommand(QStringLiteral("N28"));
    QCOMPARE(prog.shell.opened, QList<QUrl>{QUrl::fromLocalFile(help)});

    prog.p->main->runCommand(QStringLiteral("N18"));
    QCOMPARE(prog.shell.starts.size(), 1);
    QCOMPARE(prog.shell.starts.first().program, QStringLiteral("/usr/bin/gnome-calculator"));
    // A calculator that cannot be started is said, not passed over.
    prog.shell.result = false;
    prog.p->main->runCommand(QStringLiteral("N18"));
    QCOMPARE(prog.dialogs.lastBox().text(), QStringLiteral("无法启动计算器程序：/usr/bin/gnome-calculator"));
    prog.shell.result = true;
    // Every run is recorded whatever its outcome: four runs of N28, two of N27 and two of N18.
    QCOMPARE(prog.uses("N28"), 4);
    QCOMPARE(prog.uses("N27"), 2);
    QCOMPARE(prog.uses("N18"), 2);
}

void TestBackup::startScreenColourKept()
{
    testsupport::ProgramFolder folder;
    testsupport::ScriptedDialogs dialogs;
    {
        // Scoped so that the form is destroyed before a second form reads the saved colour.
        backup::Tform_ztsz d;
        d.FormShow();
        d.showColour("#1a2b3c");
        d.BitBtn1Click();
    }
    // The colour is stored upper-cased: "#1a2b3c" is saved as "#1A2B3C" under ztys in qvckxf.ini.
    QCOMPARE(platform::IniFile(Paths::inProgram("qvckxf.ini")).readString("ztys", "字体颜色"), QStringLiteral("#1A2B3C"));
    // A new form shows the stored colour both as its chosen colour and in ColorBox1.
    backup::Tform_ztsz again;
    again.FormShow();
    QCOMPARE(again.chosenColour(), QStringLiteral("#1A2B3C"));
    QVERIFY(again.findChild<QComboBox *>("ColorBox1")->currentText() == QStringLiteral("#1A2B3C"));

    // The export: the dialog over the caller, the time of day back.
    platform::SharedLibrary salvik;
    // The library is loaded by its full path from the program folder, as the main program loads
    // it, and unloaded at the end.
    QVERIFY2(salvik.load(folder.file("libSalvik.so")), qPrintable(salvik.errorString()));
    // showjmsz takes a parent pointer and a caption and returns a double.
    const auto showjmsz = salvik.function<double (*)(void *, const char *)>("showjmsz");
    QVERIFY(showjmsz);
    QString caption;
    dialogs.answerModal([&](QDialog &d) {
        caption = d.windowTitle();
        return int(QDialog::Rejected);
    });
    // With a null parent the dialog still opens with the given caption, and the result lies in the
    // range 0 to just under 1.
    const double time = showjmsz(nullptr, "设置界面主题");
    QVERIFY(time >= 0.0 && time < 1.0);
    QCOMPARE(caption, QStringLiteral("设置界面主题"));
    QVERIFY(salvik.unload());
}

int main(int argc, char **argv)
{
    // The child mode is checked before any QApplication exists, so stageAndWait builds its own; at
    // least four arguments are needed because argv[2] and argv[3] are used.
    if (argc >= 4 && qstrcmp(argv[1], "--stage-and-wait") == 0)
        return stageAndWait(argc, argv);
    // In the normal case the test runs in this process, with the test object driven by QTest.
    QApplication app(argc, argv);
    TestBackup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_backup.moc"
