// The data-source registration: its window driven in this process, and the
// program itself once as a real process. odbcinst reads ODBCSYSINI once per
// process, so this program keeps one system folder and rewrites its files
// for each case; isql runs with the same folder.
#include "dbtools/form_dasorel.h"
#include "dbtools/zipmorn.h"
#include "support/filebytes.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/scripted_dialogs.h"
#include "support/sqlite_file.h"
#include "ui_form_dasorel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using testsupport::readAll;
using testsupport::selectRows;
using testsupport::writeBytes;

namespace {

// The host's own driver registration. Most cases copy it into the test's system folder so that the
// expected `Driver=SQLite3` resolves, and initTestCase stops every case if the file is absent.
const QString kSystemDrivers = QStringLiteral("/etc/odbcinst.ini");

// The outcome of one isql run. `ok` is set only when isql ends normally with code 0 within the
// wait. `rows` holds the trimmed, non-blank lines of its output and `error` holds its standard
// error.
struct Isql {
    bool ok = false;
    QStringList rows;
    QString error;
};

// isql on veltranox with the given system folder and an empty user file.
Isql isql(const QString &systemFolder, const QString &sql)
{
    // The child gets this process's environment with both ODBC variables pointed at the given
    // folder. That way it resolves veltranox from the same files the window wrote.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ODBCSYSINI", systemFolder);
    env.insert("ODBCINI", systemFolder + "/user-odbc.ini");
    QProcess p;
    p.setProcessEnvironment(env);
    // `-b` runs isql in batch mode reading standard input, and `-d|` sets the column delimiter.
    // Closing the write channel after the statement gives isql end of input so it exits.
    p.start("isql", {"-b", "-d|", "veltranox"});
    p.write(sql.toUtf8() + "\n");
    p.closeWriteChannel();
    Isql result;
    // On timeout the result keeps `ok` false, with no rows and no error text.
    if (!p.waitForFinished(30000))
        return result;
    result.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    result.error = QString::fromUtf8(p.readAllStandardError());
    // For example, output "3\n\n" yields rows {"3"}: blank lines and surrounding blanks are
    // dropped.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            result.rows << QString::fromUtf8(line).trimmed();
    }
    return result;
}

// The section of the data source in an odbc.ini text, its lines in order.
QStringList sectionOf(const QByteArray &ini, const QString &name)
{
    // Every bracketed header decides whether the lines after it are taken, compared without case,
    // so "[VELTRANOX]" matches "veltranox". Lines before the first header are never taken. A
    // section written twice has both parts joined in order.
    QStringList lines;
    bool inside = false;
    for (const QByteArray &raw : ini.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('['))
            inside = line.compare("[" + name + "]", Qt::CaseInsensitive) == 0;
        else if (inside && !line.isEmpty())
            lines << line;
    }
    return lines;
}

// Three cards, the third with a non-ASCII number, so isql's count and ordering can be compared
// with what sqlite reads directly. Returns false if the insert fails.
bool addCards(const QString &db)
{
    return testsupport::execSql(db, "insert into card (kh, zt, je) values ('A100', '正常', 10), "
                                    "('A200', '正常', 20), ('卡300', '挂失', 0)");
}

} // namespace

// All cases share one system folder and rewrite its files. The ODBC variables set in initTestCase
// are read only once per process.
class TestDasorel : public QObject {
    Q_OBJECT

    QTemporaryDir m_system;
    // One case makes this path a directory so that writing it fails.
    QString odbcIni() const { return m_system.filePath("odbc.ini"); }

    // The system folder as a fresh install leaves it: the system's driver
    // registration (or `drivers`), no data sources.
    void resetSystemFolder(const QByteArray &drivers = QByteArray())
    {
        // Removing both a file and a directory of this name undoes the unwritable case's mkpath.
        QFile::remove(odbcIni());
        QDir(odbcIni()).removeRecursively();
        QFile::remove(m_system.filePath("odbcinst.ini"));
        // The default null array copies the host registration. Any non-null bytes replace it,
        // which lets a case leave SQLite3 unregistered.
        if (drivers.isNull())
            QVERIFY(QFile::copy(kSystemDrivers, m_system.filePath("odbcinst.ini")));
        else
            QVERIFY(writeBytes(m_system.filePath("odbcinst.ini"), drivers));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_system.isValid());
        QVERIFY(QFile::exists(kSystemDrivers));
        // Set before any window is built, and kept for the whole process.
        qputenv("ODBCSYSINI", QFile::encodeName(m_system.path()));
        qputenv("ODBCINI", QFile::encodeName(m_system.filePath("user-odbc.ini")));
    }

    void registersTheSourceThatIsqlReads()
    {
        resetSystemFolder();
        testsupport::ProgramFolder folder;
        const QString db = folder.file("data/dorvxt.dll");
        QVERIFY(addCards(db));

        dbtools::TForm_dasorel window;
        QCOMPARE(window.windowTitle(), QString("创建数据源"));
        QCOMPARE(window.form()->Label1->text(), QString("正在创建数据源,请稍等......"));
        // Constructing the window already writes the registration. After success the 3000 ms timer
        // is running, and calling its slot directly closes the window without waiting.
        QVERIFY(window.Timer1()->isActive());
        QCOMPARE(window.Timer1()->interval(), 3000);
        window.show();
        window.Timer1Timer();
        QVERIFY(!window.isVisible());

        const QByteArray ini = readAll(odbcIni());
        // Database is compared against the cleaned path. NoCreat=1 is what the next case relies on
        // when the file is gone.
        QCOMPARE(sectionOf(ini, "veltranox"),
                 QStringList({"Driver=SQLite3", "Database=" + QDir::cleanPath(db), "NoCreat=1"}));
        QCOMPARE(sectionOf(ini, "ODBC Data Sources"), QStringList({"veltranox=SQLite3"}));

        // isql reads what sqlite3 reads, also while the main program runs.
        testsupport::ScriptedDialogs dialogs;
        // The main program holds the database open while isql reads it. This shows the source
        // works alongside it.
        testsupport::MainProgram korvanta;
        QVERIFY(korvanta.main->holdsDatabase());
        const Isql count = isql(m_system.path(), "select count(*) from card");
        QVERIFY2(count.ok, qPrintable(count.error));
        QCOMPARE(count.rows, selectRows(db, "select count(*) from card"));
        QCOMPARE(count.rows, QStringList({"3"}));
        const Isql cards = isql(m_system.path(), "select kh from card order by kh");
        QVERIFY2(cards.ok, qPrintable(cards.error));
        QCOMPARE(cards.rows, selectRows(db, "select kh from card order by kh"));

        // A second run leaves the same file: one section, the same values.
        dbtools::TForm_dasorel again;
        QVERIFY(again.Timer1()->isActive());
        QCOMPARE(readAll(odbcIni()), ini);
        QCOMPARE(QString::fromUtf8(ini).count("[veltranox]"), 1);
    }

    void sourceNeverCreatesAnEmptyDatabase()
    {
        resetSystemFolder();
        testsupport::ProgramFolder folder;
        QVERIFY(addCards(folder.file("data/dorvxt.dll")));
        dbtools::TForm_dasorel window;
        QVERIFY(window.Timer1()->isActive());

        // After compressDatabase the database file is gone. isql failing while the file stays
        // absent shows the source did not create an empty database in its place.
        QCOMPARE(dbtools::compressDatabase(folder.path()), dbtools::CompressOutcome::Compressed);
        const Isql result = isql(m_system.path(), "select count(*) from card");
        QVERIFY(!result.ok);
        QVERIFY(!QFile::exists(folder.file("data/dorvxt.dll")));
    }

    void withoutRegisteredDriverTheLibraryPathIsWritten()
    {
        // Only a driver named SQLite is registered, so SQLite3 is unknown and the window must
        // write a library path instead.
        resetSystemFolder("[SQLite]\nDescription=SQLite ODBC Driver\nDriver=libsqliteodbc.so\n");
        testsupport::ProgramFolder folder;
        QVERIFY(addCards(folder.file("data/dorvxt.dll")));
        dbtools::TForm_dasorel window;
        QVERIFY(window.Timer1()->isActive());
        const QStringList section = sectionOf(readAll(odbcIni()), "veltranox");
        QCOMPARE(section.size(), 3);
        // Only the prefix and suffix are checked, leaving the directory between them open.
        QVERIFY2(section.first().startsWith("Driver=/usr/lib/") && section.first().endsWith("/odbc/libsqlite3odbc.so"),
                 qPrintable(section.first()));
        // That is where Debian puts it, so the source works.
        const Isql count = isql(m_system.path(), "select count(*) from card");
        QVERIFY2(count.ok, qPrintable(count.error));
        QCOMPARE(count.rows, QStringList({"3"}));
    }

    void unwritableSourceIsAFailureAndTheWindowStays()
    {
        resetSystemFolder();
        // A directory at odbc.ini's path makes opening it as a file fail whatever the permissions.
        QVERIFY(QDir().mkpath(odbcIni())); // even root cannot write a file there
        testsupport::ProgramFolder folder;
        dbtools::TForm_dasorel window;
        window.show();
        // On failure the label shows the failure text, the timer stays stopped and the window
        // stays shown.
        QCOMPARE(window.form()->Label1->text(), QString("创建数据源失败，请手动创建！"));
        QVERIFY(!window.Timer1()->isActive());
        QVERIFY(window.isVisible());
    }

    // The program as the installation runs it: it registers and ends by itself.
    void programRegistersAndEnds()
    {
        // A separate folder for the child process. ODBCINI is inherited from this process, where
        // initTestCase set it.
        QTemporaryDir system;
        QVERIFY(QFile::copy(kSystemDrivers, system.filePath("odbcinst.ini")));
        testsupport::ProgramFolder folder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ODBCSYSINI", system.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(folder.program("Dasorel"), {});
        // The program must end by itself, within 30 s and with code 0.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(sectionOf(readAll(system.filePath("odbc.ini")), "veltranox"),
                 QStringList({"Driver=SQLite3", "Database=" + QDir::cleanPath(folder.file("data/dorvxt.dll")),
                              "NoCreat=1"}));
    }
};

QTEST_MAIN(TestDasorel)
#include "test_dasorel.moc"
