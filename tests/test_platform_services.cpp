/*
 * Exercises the platform services against the running system: the Clock that tests can pin to a
 * moment, Shell starting programs and commands and opening documents and addresses, and
 * SharedLibrary loading a library by full path. recordsInsteadOfStarting constructs a
 * RecordingShell first, so its starts and opens are captured and checked instead of being
 * launched. The other slots start a real script and load the real zlib, found through dladdr.
 */
#include "platform/system/clock.h"
#include "platform/system/library.h"
#include "platform/system/shell.h"
#include "support/recording_shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <zlib.h>

using namespace platform;

class TestPlatformServices : public QObject {
    Q_OBJECT
private slots:
    void clockIsSetByTestsAndKeepsWholeSeconds()
    {
        // The fixed moment carries 750 ms. now() drops them, so 23:59:58.750 reads as 23:59:58,
        // and today() still gives the leap day.
        const QDateTime fixed(QDate(2024, 2, 29), QTime(23, 59, 58, 750));
        Clock::setFixed(fixed);
        QCOMPARE(Clock::now(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
        QCOMPARE(Clock::today(), QDate(2024, 2, 29));
        Clock::reset();
        QVERIFY(!Clock::isFixed());
        // After reset the real clock is used, still without milliseconds, and it stays within two
        // seconds of the system time.
        const QDateTime now = Clock::now();
        QCOMPARE(now.time().msec(), 0);
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) <= 2);
    }

    void startsAProgramInItsFolderWithItsArguments()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath("Zipmorn");
        {
            QFile f(program);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script writes its working folder and each argument in brackets to a temporary
            // file, then renames it, so the test never reads a half-written out.txt.
            f.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > out.tmp && mv out.tmp out.txt\n");
        }
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);

        // Arguments holding a blank, a dollar sign and a semicolon must arrive unchanged, so they
        // are not expanded or split by a shell on the way.
        QVERIFY(Shell::startProgram(program, {"a b", "$HOME;x"}));
        const QString out = dir.filePath("out.txt");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // pwd prints the resolved folder, so the expected first line is the canonical path of the
        // temporary folder, which shows the program runs in its own folder.
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QDir(dir.path()).canonicalPath() + "\n[a b]\n[$HOME;x]\n");

        // A bare name with no folder and a path to a file that does not exist both fail to start.
        QVERIFY(!Shell::startProgram("Zipmorn"));
        QVERIFY(!Shell::startProgram(dir.filePath("missing")));
    }

    void recordsInsteadOfStarting()
    {
        QTemporaryDir dir;
        testsupport::RecordingShell shell;
        QVERIFY(Shell::startProgram(dir.filePath("Updrell")));
        QVERIFY(Shell::startCommand("gnome-calculator --mode \"basic view\""));
        // A command of only blanks is refused. In the other command the quoted part becomes one
        // argument, as the checks on starts[1] show.
        QVERIFY(!Shell::startCommand("   "));
        // openDocument fails while the file is missing and succeeds once an empty file exists at
        // that path.
        QVERIFY(!Shell::openDocument(dir.filePath("cardhelp.chm")));
        QFile(dir.filePath("cardhelp.chm")).open(QIODevice::WriteOnly);
        QVERIFY(Shell::openDocument(dir.filePath("cardhelp.chm")));
        // An address without a scheme is opened as an http URL.
        QVERIFY(Shell::openAddress("www.example.com"));

        QVERIFY(shell.started("Updrell"));
        QVERIFY(!shell.started("Zipmorn"));
        // Only the program and the command count as starts; the document and the address land in
        // opened, in call order.
        QCOMPARE(shell.starts.size(), 2);
        QCOMPARE(shell.starts[0].workingFolder, dir.path());
        QCOMPARE(shell.starts[1].program, QString("gnome-calculator"));
        QCOMPARE(shell.starts[1].arguments, QStringList({"--mode", "basic view"}));
        QCOMPARE(shell.opened, QList<QUrl>({QUrl::fromLocalFile(dir.filePath("cardhelp.chm")),
                                            QUrl("http://www.example.com")}));
    }

    void loadsALibraryByFullPath()
    {
        Dl_info info{};
        // dladdr reports the file this process loaded zlibVersion from, giving an absolute path to
        // load a second time.
        QVERIFY(dladdr(reinterpret_cast<void *>(&zlibVersion), &info) && info.dli_fname);
        const QString zlib = QFile::decodeName(info.dli_fname);
        QVERIFY(!QDir::isRelativePath(zlib));

        SharedLibrary lib;
        QVERIFY2(lib.load(zlib), qPrintable(lib.errorString()));
        auto version = lib.function<const char *(*)()>("zlibVersion");
        QVERIFY(version);
        QCOMPARE(QByteArray(version()), QByteArray(zlibVersion()));
        // A missing symbol gives null and an error text that names it. After unload, resolve fails
        // even for a symbol found before.
        QVERIFY(!lib.resolve("showsjbf"));
        QVERIFY(lib.errorString().contains("showsjbf"));
        QVERIFY(lib.unload());
        QVERIFY(!lib.resolve("zlibVersion"));

        QTemporaryDir dir;
        QVERIFY(!lib.load(dir.filePath("Salvik.so")));
        QVERIFY(lib.errorString().contains("Salvik.so"));
        // Loading by bare file name is refused even though the same library loads by full path.
        QVERIFY(!lib.load(QFileInfo(zlib).fileName()));
        QVERIFY(!lib.errorString().isEmpty());
        QVERIFY(!lib.isLoaded());
    }
};

QTEST_GUILESS_MAIN(TestPlatformServices)
#include "test_platform_services.moc"
