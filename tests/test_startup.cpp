// Start-up and close of the main program: the database at rest, the main
// caption, the installation path, the data module, the exit question, the
// backup reminder and the start of the compressor.
#include "core/apptitle.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/mainwindow/startup.h"
#include "core/maintenance/form_sjbfdhk.h"
#include "platform/db/db.h"
#include "platform/db/dblock.h"
#include "platform/files/files.h"
#include "platform/ini/ini.h"
#include "platform/files/paths.h"
#include "platform/ui/guard.h"
#include "program/install.h"
#include "support/filebytes.h"
#include "support/filesizelimit.h"
#include "support/fixture.h"
#include "support/lockholder.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"
#include "ui_form_sjbfdhk.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace core;
using platform::DialogAnswer;
using testsupport::ProgramFolder;
using testsupport::RecordingShell;
using testsupport::ScriptedDialogs;

namespace {

// The main window and the data module as the program creates them, on the
// files each test lays out first.
struct Program : testsupport::MainProgram {
    // Returns what the main window's close reports, so false means the close was refused, as when
    // the exit question is cancelled.
    bool close() { return main->close(); }
};

// Opens its own connection on the file, apart from any the program holds, so it reads what reached
// the disk; it returns the first field of the current row as a number and suits single-value
// queries such as count(*).
qint64 count(const QString &file, const QString &sql)
{
    platform::db::Connection c(file);
    c.open();
    platform::db::Query q(c);
    q.setSql(sql);
    q.open();
    // The first field is looked up by the first name the query reports, so the column's alias does
    // not matter.
    return q.value(q.fieldNames().first()).toLongLong();
}

// Runs a statement that returns no rows on a connection of its own; tests use it to lay out rows
// before the program opens the file.
void exec(const QString &file, const QString &sql)
{
    platform::db::Connection c(file);
    c.open();
    platform::db::Query q(c);
    q.setSql(sql);
    q.execSql();
}

using testsupport::readAll;

// The program started as its own process: this test program run again with
// "--start <program folder>", the boxes answered by the dialogs double and
// their texts printed, one a line, when it ends.
int startProgram(int argc, char *argv[])
{
    // With SIGXFSZ ignored, a write past a file size limit fails with an error instead of ending
    // the process, so the program can report a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::GuardedApplication app(argc, argv);
    // main only comes here with at least three arguments, so argv[2] is the program folder given
    // after "--start".
    platform::Paths::setProgramFolder(QString::fromLocal8Bit(argv[2]));
    ScriptedDialogs dialogs;
    // The child has no script for its boxes, so boxes without one are let through and their texts
    // are still collected.
    dialogs.allowUnscripted(true);
    // The status becomes the process's exit code, which the parent test compares with 1 when the
    // database cannot be had.
    const int status = runKorvanta(app, program::installCommands);
    // The parent splits standard output on newlines and compares the lines with the texts it
    // expects, one box per line.
    for (const QString &text : dialogs.texts())
        std::printf("%s\n", qUtf8Printable(text));
    // Flushed before returning so the printed texts reach the parent's pipe before the process
    // ends.
    std::fflush(stdout);
    return status;
}

// A reminder script that records that the reminder was shown and leaves it.
std::function<int(QDialog &)> leaveReminder(int *shown)
{
    // Every modal dialog is rejected, reminder or not; only reminder forms raise the count, so the
    // caller learns whether the reminder appeared.
    return [shown](QDialog &d) {
        if (qobject_cast<TForm_sjbfdhk *>(&d))
            ++*shown;
        return int(QDialog::Rejected);
    };
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void restoresTheDatabaseAtRest()
    {
        ProgramFolder folder;
        const QString plain = folder.file("data/dorvxt.dll");
        const QString packed = folder.file("data/dorvxt.dlll");
        // A row added before compressing makes the restored file differ from the fixture's, so the
        // byte comparison below proves the inflate.
        exec(plain, "insert into card (kh, zt, je) values ('A1', '正常', 12.5)");
        const QByteArray original = readAll(plain);
        // The whole database is compressed at level 9 and the plain file removed, leaving only the
        // compressed file as it rests after a close.
        platform::files::deflateFile(plain, packed, 9);
        QFile::remove(plain);

        ScriptedDialogs dialogs;
        Program program;
        QVERIFY(program.main->holdsDatabase());
        QVERIFY(!QFile::exists(packed));
        // The restored file must match the bytes read before compressing exactly, and the
        // compressed file must be gone.
        QCOMPARE(readAll(plain), original);
        QVERIFY(program.data->mainDatabaseOpen());
        QVERIFY(program.data->reportDatabasesOpen());
        QCOMPARE(program.data->ADOdorv.rowCount(), 1);
        QVERIFY(dialogs.calls().isEmpty());
    }

    void aDamagedStreamLeavesBothFiles()
    {
        ProgramFolder folder;
        const QString plain = folder.file("data/dorvxt.dll");
        const QString packed = folder.file("data/dorvxt.dlll");
        QFile f(packed);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Content that does not inflate; the plain file from the fixture is left beside it.
        f.write("\x78\xda not a deflate stream at all");
        f.close();
        // The fixture's plain database is read first so the test can show the failed inflate did
        // not overwrite it.
        const QByteArray before = readAll(plain);

        ScriptedDialogs dialogs;
        Program program;
        // Neither file is removed or changed, the box list stays empty, and the program still
        // opens the plain database.
        QVERIFY(QFile::exists(packed));
        QCOMPARE(readAll(plain), before);
        QVERIFY(program.data->mainDatabaseOpen());
        QVERIFY(dialogs.calls().isEmpty());
    }

    // A start that cannot have the main database says why in the system's
    // words and then ends by itself with status 1, before the windows that
    // read the database are created. The rows for rights run the program as
    // a user without root's rights.
    void aStartWithoutTheDatabaseSaysWhyAndEnds_data()
    {
        // fault picks the setup: "held" has another holder of the lock, "folder" makes the data
        // folder read-only, and "file" leaves the folder writable but the database file read-only.
        QTest::addColumn<QString>("fault");
        // The text's <data> is replaced by the data folder's absolute native path before the
        // comparison.
        QTest::addColumn<QString>("text");
        QTest::newRow("second start") << "held" << "数据库连接异常:数据库正由另一个程序使用。";
        QTest::newRow("data folder not writable")
            << "folder"
            << "数据库连接异常:数据文件夹【<data>】不可写入（磁盘只读或没有写入权限），请检查磁盘及文件夹的写入权限后再启动！";
        QTest::newRow("database file read-only")
            << "file"
            << "数据库连接异常:数据库文件【<data>/dorvxt.dll】不可写入（只读文件或没有写入权限），请检查数据库文件的写入权限后再启动！";
    }
    void aStartWithoutTheDatabaseSaysWhyAndEnds()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        ProgramFolder folder;
        // Absolute, because the message quotes the folder in that form.
        const QString data = QDir(folder.file("data")).absolutePath();
        const QByteArray before = readAll(folder.file("data/dorvxt.dll"));
        // Declared here so the other holder keeps its lock until the child has ended and the
        // checks are done.
        std::unique_ptr<testsupport::LockHolder> other;
        // Created before the branch so the rights rows can give it a child process modifier before
        // it starts.
        QProcess start;
        if (fault == "held") {
            // The holder takes dorvxt.lock beside the database, the lock a start must win.
            other = std::make_unique<testsupport::LockHolder>(folder.file("data/dorvxt.lock"));
            QVERIFY(other->isHolding());
        } else {
            // Root writes anywhere: the program then runs as nobody.
            if (::geteuid() == 0) {
                const passwd *nobody = ::getpwnam("nobody");
                if (!nobody)
                    QSKIP("no user without root's rights");
                const uid_t uid = nobody->pw_uid;
                const gid_t gid = nobody->pw_gid;
                // The modifier runs in the child after fork and before exec; supplementary groups
                // are dropped and the group set before the user, since once the user is not root
                // the group can no longer be changed.
                start.setChildProcessModifier([uid, gid] {
                    // On failure the child ends with 97, which fails the exit-code check instead
                    // of running with root's rights.
                    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                        ::_exit(97);
                });
                // Read and search rights for group and others on the path folder.path() + ".."
                // names let the child, now nobody, reach the program folder.
                QVERIFY(QFile::setPermissions(QDir(folder.path() + "..").absolutePath(),
                                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                                  | QFile::ExeGroup));
            }
            // Read and search for everyone, write for no one: the "folder" row uses this as is.
            const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                  | QFile::ReadOther | QFile::ExeOther;
            if (fault == "folder") {
                QVERIFY(QFile::setPermissions(data, readOnly));
            } else {
                // For the "file" row the folder gets write rights for all, so only the database
                // file's own read-only rights stand in the way.
                QVERIFY(QFile::setPermissions(data, readOnly | QFile::WriteOwner | QFile::WriteGroup
                                                        | QFile::WriteOther));
                QVERIFY(QFile::setPermissions(folder.file("data/dorvxt.dll"),
                                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            }
        }
        // The test program runs again with "--start", which main sends to startProgram.
        start.start(QCoreApplication::applicationFilePath(), {"--start", folder.path()});
        QVERIFY2(start.waitForStarted(10000), qPrintable(start.errorString()));
        // Up to 60 seconds for the child to end; if it is still running it is killed so the test
        // cannot hang.
        const bool ended = start.waitForFinished(60000);
        if (!ended)
            start.kill();
        // The owner gets write rights back on the data folder before any check can return early.
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(ended, "the program went on without its database");
        const QString err = QString::fromLocal8Bit(start.readAllStandardError());
        // A normal exit rules out a crash or the kill above; standard error is shown if not.
        QVERIFY2(start.exitStatus() == QProcess::NormalExit, qPrintable(err));
        QCOMPARE(start.exitCode(), 1);
        // Exactly one line is expected: the one box the child showed before ending.
        QCOMPARE(QString::fromUtf8(start.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 QStringList{QString(text).replace("<data>", QDir::toNativeSeparators(data))});
        if (other) // the holder's database is not touched
            QCOMPARE(readAll(folder.file("data/dorvxt.dll")), before);
    }

    // The database at rest cannot be restored on a full disk: the message
    // says so (the compressed file is there), and the file stays as it was.
    void aFullDiskAtTheRestoreIsSaidSo()
    {
        ProgramFolder folder;
        const QString plain = folder.file("data/dorvxt.dll");
        const QString packed = folder.file("data/dorvxt.dlll");
        platform::files::deflateFile(plain, packed, 9);
        QVERIFY(QFile::remove(plain));
        // The compressed bytes are kept to show the failed restore leaves them unchanged.
        const QByteArray before = readAll(packed);

        ScriptedDialogs dialogs;
        {
            // The program is created and destroyed inside the limit's scope; the box texts are
            // checked after it ends.
            testsupport::FileSizeLimit full(4096);
            Program program;
            QVERIFY(!program.data->mainDatabaseOpen());
        }
        // The message quotes the compressed file's absolute native path.
        QCOMPARE(dialogs.texts(), QStringList{"数据库连接异常:磁盘空间已满，数据库文件【"
                                              + QDir::toNativeSeparators(QDir(packed).absolutePath())
                                              + "】无法解压，请清理磁盘空间后再启动！"});
        QCOMPARE(readAll(packed), before);
        // No partial plain file is left behind after the failed inflate.
        QVERIFY(!QFile::exists(plain));
    }

    // A plain file older than the compressed one beside it, which the full
    // disk keeps from being inflated: the program does not start on the
    // older data. It says why and ends, and both files stay as they were,
    // also after the compressor that its close starts.
    void anOlderPlainFileIsNotStartedOnWhenTheNewerCannotBeInflated()
    {
        ProgramFolder folder;
        const QString data = QDir(folder.file("data")).absolutePath();
        const QString plain = data + "/dorvxt.dll";
        const QString packed = data + "/dorvxt.dlll";
        // The fixture's database, before the row below, is the older data.
        const QByteArray older = readAll(plain);
        // The added row puts newer data into the compressed file only, since the plain file is
        // then written back with the older bytes.
        exec(plain, "insert into card (kh, zt, je) values ('B0001', '正常', 40)");
        platform::files::deflateFile(plain, packed, 9);
        QVERIFY(testsupport::writeBytes(plain, older));
        // Access and modification times are both set an hour back, so the plain file is older than
        // the compressed one beside it.
        const timespec hourAgo{::time(nullptr) - 3600, 0};
        const timespec times[2] = {hourAgo, hourAgo};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(plain).constData(), times, 0) == 0);
        const QByteArray newer = readAll(packed);
        // The database is larger than the 4096-byte limit set on the child below, so the inflate
        // cannot complete.
        QVERIFY(older.size() > 4096);

        QProcess start;
        // The limit is set in the child only, soft and hard, so this test process keeps writing
        // freely; startProgram ignores SIGXFSZ, so the failed write is reported rather than
        // killing the child.
        start.setChildProcessModifier([] {
            rlimit lim{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        });
        start.start(QCoreApplication::applicationFilePath(), {"--start", folder.path()});
        QVERIFY2(start.waitForStarted(10000), qPrintable(start.errorString()));
        const bool ended = start.waitForFinished(60000);
        if (!ended)
            start.kill();
        QVERIFY2(ended, "the program went on with the older database");
        QCOMPARE(start.exitCode(), 1);
        // data is already absolute, so the path needs only native separators.
        QCOMPARE(QString::fromUtf8(start.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 QStringList{"数据库连接异常:磁盘空间已满，数据库文件【" + QDir::toNativeSeparators(packed)
                             + "】无法解压，请清理磁盘空间后再启动！"});
        // The compressor that the close started has run and ended.
        const QString mark = platform::CompressorMark::besideLock(data + "/dorvxt.lock");
        // QTRY polls until the mark file has content and can be taken, or fails after 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(mark).size() > 0 && platform::CompressorMark(mark).take(), 30000);
        // The compressor neither replaced the older plain file nor changed the compressed one.
        QCOMPARE(readAll(plain), older);
        QCOMPARE(readAll(packed), newer);

        // With room again the start restores the newer data.
        ScriptedDialogs dialogs;
        // This process has no size limit, so the start can inflate the newer data.
        Program program;
        QVERIFY(program.data->mainDatabaseOpen());
        QVERIFY(!QFile::exists(packed));
        // The row that exists only in the newer data is there after the restore.
        QCOMPARE(count(plain, "select count(*) from card where kh = 'B0001'"), 1);
        QVERIFY(dialogs.calls().isEmpty());
    }

    void captionUnlockSettingsAndInstallationPath_data()
    {
        QTest::addColumn<QString>("copyright");
        QTest::addColumn<QString>("caption");
        QTest::newRow("own caption") << "示例会所收银系统" << "示例会所收银系统";
        QTest::newRow("empty value") << "" << applicationTitle();
    }
    void captionUnlockSettingsAndInstallationPath()
    {
        QFETCH(QString, copyright);
        QFETCH(QString, caption);
        ProgramFolder folder;
        platform::IniFile(folder.file("_qvbqxx.ini")).writeString("bqxx", "版权信息", copyright);
        platform::IniFile cssz(folder.file("card_cssz.ini"));
        // js "T" turns automatic unlock on, and sdsj "12" is the hour value the main window shows
        // in Label_xfsj.
        cssz.writeString("zdjs", "js", "T");
        cssz.writeString("sdsj", "sdsj", "12");

        ScriptedDialogs dialogs;
        Program program;
        QCOMPARE(program.main->windowTitle(), caption);
        QVERIFY(program.main->autoUnlockOn());
        QCOMPARE(program.main->Label_xfsj()->text(), QString("12"));
        // Read by bare file name; the start wrote the program folder as the installation path into
        // this file in the configuration folder.
        QCOMPARE(platform::IniFile("path_dorvxtV6.ini").readString("path", "安装路径"), folder.path());
        QVERIFY(QFile::exists(folder.configFolder() + "path_dorvxtV6.ini"));
    }

    void withoutTheUnlockSettingsTheDefaultsStay()
    {
        ProgramFolder folder;
        // Only _qvbqxx.ini is removed; the delivered card_cssz.ini has no zdjs or sdsj keys, so
        // unlock stays off and the label keeps 8.
        QFile::remove(folder.file("_qvbqxx.ini"));
        ScriptedDialogs dialogs;
        Program program;
        QCOMPARE(program.main->windowTitle(), applicationTitle());
        QVERIFY(!program.main->autoUnlockOn());
        QCOMPARE(program.main->Label_xfsj()->text(), QString("8"));
    }

    void aDatabaseHeldByAnotherProgramIsNotTouched()
    {
        ProgramFolder folder;
        const QString plain = folder.file("data/dorvxt.dll");
        const QString packed = folder.file("data/dorvxt.dlll");
        platform::files::deflateFile(plain, packed, 9);
        // The lock is taken in this process before the program starts, so the program finds it
        // held.
        platform::DatabaseLock other;
        QVERIFY(other.tryLock());

        ScriptedDialogs dialogs;
        Program program;
        QVERIFY(!program.main->holdsDatabase());
        // The compressed file is left alone because the lock was not won.
        QVERIFY(QFile::exists(packed)); // not inflated under another holder
        QVERIFY(!program.data->mainDatabaseOpen());
        // One 提示 box reports the connection error, and the report databases stay closed as well.
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(dialogs.lastBox().text().startsWith("数据库连接异常:"));
        QCOMPARE(dialogs.lastBox().caption(), QString("提示"));
        QVERIFY(!program.data->reportDatabasesOpen());

        // The first showing finds no database: the program ends on the
        // refusal, with no further box and no exit question.
        program.main->FormShow();
        // No box beyond the connection error; Label_main reads OK, the state in which a close
        // skips the exit question and reminder, as labelMainOkSkipsQuestionAndReminder shows.
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(program.main->Label_main()->text(), QString("OK"));
        // Any later database work reports itself, in Chinese.
        platform::db::Query q(program.data->conn);
        q.setSql("select * from cssd");
        try {
            q.open();
            QFAIL("a query ran without a database");
        } catch (const platform::db::DbError &e) {
            // The error's text is compared as UTF-8 decoded from what().
            QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("没有指定数据库文件！"));
        }
    }

    void exitQuestionCancelledTouchesNothing()
    {
        ProgramFolder folder;
        const QString db = folder.file("data/dorvxt.dll");
        // A kjcz_date row that a confirmed close empties, so its survival shows the cancelled
        // close changed nothing.
        exec(db, "insert into kjcz_date (cz_name, cz_caption, cz_user, cz_cs) values ('N4', '磁卡消费', '超级管理员', 1)");
        RecordingShell shell;
        ScriptedDialogs dialogs;
        Program program;
        // The exit question is answered with Cancel, so close returns false.
        dialogs.answer(DialogAnswer::Cancel);
        QVERIFY(!program.close());
        // One beep goes with the exit question.
        QCOMPARE(dialogs.beeps(), 1);
        QCOMPARE(dialogs.lastBox().text(),
                 QString("你确定要退出【Mirvane磁卡消费管理系统V6.0】吗？"));
        QCOMPARE(dialogs.lastBox().caption(), QString("询问"));
        // No compressor is started and the database lock is still held.
        QVERIFY(shell.starts.isEmpty());
        QVERIFY(program.main->holdsDatabase());
        // The program's connections are closed before the count reads the file on its own
        // connection.
        program.data->closeAll();
        QCOMPARE(count(db, "select count(*) from kjcz_date"), 1);
    }

    void closeAskedAndConfirmed_data()
    {
        // setting goes into cssd.tcsxsbfdhk; reminder says whether the backup reminder shows on
        // close.
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<bool>("reminder");
        QTest::newRow("delivered true") << QVariant("true") << true;
        // Only the exact string "false" suppresses the reminder; "False", empty, NULL and "true"
        // all show it.
        QTest::newRow("false") << QVariant("false") << false;
        QTest::newRow("False") << QVariant("False") << true;
        QTest::newRow("empty") << QVariant("") << true;
        // A null QVariant binds as SQL NULL.
        QTest::newRow("null") << QVariant() << true;
    }
    void closeAskedAndConfirmed()
    {
        QFETCH(QVariant, setting);
        QFETCH(bool, reminder);
        ProgramFolder folder;
        const QString db = folder.file("data/dorvxt.dll");
        {
            platform::db::Connection c(db);
            c.open();
            platform::db::Query q(c);
            q.setSql("update cssd set tcsxsbfdhk = :v");
            q.bind("v", setting);
            q.execSql();
            q.setSql("insert into kjcz_date (cz_name, cz_caption, cz_user, cz_cs) values ('N4', '磁卡消费', '超级管理员', 1)");
            q.execSql();
        }
        RecordingShell shell;
        ScriptedDialogs dialogs;
        int shown = 0;
        Program program;
        // The exit question is answered with Ok.
        dialogs.answer(DialogAnswer::Ok);
        // The reminder script is installed only where the reminder is expected.
        if (reminder)
            dialogs.answerModal(leaveReminder(&shown));
        QVERIFY(program.close());
        QCOMPARE(shown, reminder ? 1 : 0);
        // A confirmed close starts the compressor in the program folder once, with no arguments,
        // releases the lock, closes the main database and empties kjcz_date.
        QCOMPARE(shell.starts.size(), 1);
        QCOMPARE(shell.starts.first().program, folder.file("Zipmorn"));
        QVERIFY(shell.starts.first().arguments.isEmpty());
        QVERIFY(!program.main->holdsDatabase());
        QVERIFY(!program.data->mainDatabaseOpen());
        QCOMPARE(count(db, "select count(*) from kjcz_date"), 0);
    }

    void labelMainOkSkipsQuestionAndReminder()
    {
        ProgramFolder folder;
        const QString db = folder.file("data/dorvxt.dll");
        exec(db, "insert into kjcz_date (cz_name, cz_caption, cz_user, cz_cs) values ('N4', '磁卡消费', '超级管理员', 1)");
        RecordingShell shell;
        ScriptedDialogs dialogs;
        Program program;
        // With Label_main at OK no box appears at all, yet the close still starts the compressor
        // and empties kjcz_date.
        program.main->Label_main()->setText("OK");
        QVERIFY(program.close());
        QVERIFY(dialogs.calls().isEmpty());
        QVERIFY(shell.started("Zipmorn"));
        QCOMPARE(count(db, "select count(*) from kjcz_date"), 0);
    }

    void theReminderOffersTheBackupCommandWhenThereIsOne()
    {
        // The reminder form is made on its own, outside any program.
        TForm_sjbfdhk reminder;
        // BitBtn1 stays disabled until a backup command is given.
        QVERIFY(!reminder.form()->BitBtn1->isEnabled());
        int backups = 0;
        reminder.setBackupCommand([&] { ++backups; });
        QVERIFY(reminder.form()->BitBtn1->isEnabled());
        // BitBtn1 runs the command once and accepts the form; BitBtn2 rejects it.
        reminder.BitBtn1Click();
        QCOMPARE(backups, 1);
        QCOMPARE(reminder.result(), int(QDialog::Accepted));
        reminder.BitBtn2Click();
        QCOMPARE(reminder.result(), int(QDialog::Rejected));
    }

    // The whole cycle with the real compressor: after a close only the
    // compressed file rests, and the next start restores every row.
    void restsCompressedAndComesBack()
    {
        ProgramFolder folder;
        const QString plain = folder.file("data/dorvxt.dll");
        const QString packed = folder.file("data/dorvxt.dlll");
        {
            ScriptedDialogs dialogs;
            Program program;
            // A row written through the program's own dataset, so it travels through the
            // compressor.
            program.data->ADOty.setSql("insert into card (kh, zt, je) values ('B7', '正常', 99.5)");
            program.data->ADOty.execSql();
            // Label_main at OK makes the close skip the exit question and reminder.
            program.main->Label_main()->setText("OK");
            QVERIFY(program.close());
        }
        // The real compressor runs after the close; this polls up to 30 seconds until only the
        // compressed file is left.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(packed) && !QFile::exists(plain), 30000);
        {
            ScriptedDialogs dialogs;
            Program program;
            // The start inflated the database and removed the compressed file.
            QVERIFY(!QFile::exists(packed));
            // The lower-case 'b7' finds the row inserted as 'B7'.
            program.data->ADOty.setSql("select je from card where kh = 'b7'");
            program.data->ADOty.open();
            QCOMPARE(program.data->ADOty.asMoney("je").toDouble(), 99.5);
        }
    }
};

int main(int argc, char *argv[])
{
    // A "--start" run never builds the QApplication below; startProgram makes its own guarded
    // application.
    if (argc >= 3 && std::strcmp(argv[1], "--start") == 0)
        return startProgram(argc, argv);
    QApplication app(argc, argv);
    // The main window is laid out at 96 DPI whatever the screen reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_startup.moc"
