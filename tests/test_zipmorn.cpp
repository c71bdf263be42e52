/*
 * Tests the database compressor, run both as the separate Zipmorn program and in process, together
 * with the start-up inflation that undoes its work. Each test builds a program folder with a plain
 * database in data/ and then either runs Zipmorn as a child process or calls compressDatabase
 * directly. It then checks which files remain (plain, compressed, journal, temporary, stale) and
 * compares their contents byte for byte. Compressed output is decoded independently by Python's
 * zlib and also by inflateDatabaseAtStart. Other tests kill, signal or file-size-limit the child
 * partway through to show that the plain database survives and that later runs clear any
 * leftovers.
 */
#include "core/mainwindow/startup.h"
#include "dbtools/zipmorn.h"
#include "platform/db/dblock.h"
#include "platform/files/files.h"
#include "support/filebytes.h"
#include "support/fixture.h"
#include "support/lockholder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using platform::files::StartInflation;
// Registering StartInflation as a metatype lets it serve as a QTest data column type
// (addColumn<StartInflation>) and be read back with QFETCH.
Q_DECLARE_METATYPE(StartInflation)

namespace {

using testsupport::readAll;
using testsupport::sampleBytes;
using testsupport::writeBytes;

// Sets a file's modification time to a fixed second.
bool setMtime(const QString &path, time_t seconds)
{
    // Access and modification times both get the same whole second with zero nanoseconds, so an
    // age given in seconds compares exactly against another file's age.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // With AT_FDCWD and flags 0, a relative path resolves against the working directory and
    // symbolic links are followed; only a zero return counts as success.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The database files in data/ (dorvxt.*), sorted; the lock file is left out.
QStringList databaseFiles(const testsupport::ProgramFolder &folder)
{
    // Sorting by name keeps the comparisons with literal lists stable, and the pattern also
    // catches journals, temporary files and stale copies, so any leftover makes those comparisons
    // fail.
    QStringList names = QDir(folder.file("data")).entryList({"dorvxt*"}, QDir::Files | QDir::Hidden, QDir::Name);
    // The lock file is created by whoever takes the lock and stays on disk, so it is dropped to
    // keep the expected lists independent of locking.
    names.removeAll("dorvxt.lock");
    return names;
}

// Runs the folder's Zipmorn; true when it ended normally with status 0.
bool runZipmorn(const testsupport::ProgramFolder &folder, const std::function<void()> &childSetup = {})
{
    // On timeout the function returns false, and the QProcess destructor then kills the child that
    // is still running.
    QProcess p;
    if (childSetup)
        p.setChildProcessModifier(childSetup);
    p.start(folder.program("Zipmorn"), {});
    if (!p.waitForFinished(120000))
        return false;
    // Even tests that expect the database to stay plain require exit status 0, so Zipmorn has to
    // decline the work rather than fail.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Decodes a zlib stream with a decoder independent of the program under test. The assert rejects
// streams that are truncated or followed by extra bytes, and the fixed error text can never equal
// real data, so a failure shows up in the QCOMPARE.
QByteArray pythonInflate(const QString &path)
{
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import zlib,sys\n"
             "d=zlib.decompressobj(); b=d.decompress(open(sys.argv[1],'rb').read())\n"
             "assert d.eof and not d.unused_data\n"
             "sys.stdout.buffer.write(b)",
             path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "python could not inflate";
    return p.readAllStandardOutput();
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix.
class TestZipmorn : public QObject {
    Q_OBJECT
private slots:
    void roundTripThroughZipmornAndStart();
    void databaseStaysPlainWhenItCannotBeCompressed_data();
    void databaseStaysPlainWhenItCannotBeCompressed();
    void compressedFileAloneIsLeftAlone();
    void killedMidwayKeepsPlainDatabase();
    void fullDiskKeepsPlainDatabase();
    void compressInProcessReportsOutcome();
    void compressedFileIsReplacedOnlyByANewerPlainFile_data();
    void compressedFileIsReplacedOnlyByANewerPlainFile();
    void parallelStreamInflatesByteForByte_data();
    void parallelStreamInflatesByteForByte();
    void stopRequestAtRandomMomentsKeepsPlainDatabase();
    void startAsksRunningCompressorToStop();
    void startInflation_data();
    void startInflation();
};

void TestZipmorn::roundTripThroughZipmornAndStart()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    // The size is deliberately not a round power of two, so the data does not end on a block
    // boundary.
    const QByteArray db = sampleBytes(3 * (1 << 20) + 16534, 11);
    QVERIFY(writeBytes(folder.file("data/dorvxt.dll"), db));

    QVERIFY(runZipmorn(folder));
    // A successful run removes the plain file, leaving only the compressed one.
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));
    const QByteArray packed = readAll(folder.file("data/dorvxt.dlll"));
    QVERIFY(packed.size() < db.size());
    // 0x78 is the standard zlib header byte for deflate with a 32 KB window.
    QCOMPARE(quint8(packed.at(0)), quint8(0x78));
    QCOMPARE(quint8(packed.at(1)), quint8(0xDA)); // level 9
    QCOMPARE(pythonInflate(folder.file("data/dorvxt.dlll")), db);

    // Inflation at start turns dorvxt.dlll back into dorvxt.dll, and no compressed copy remains
    // afterwards.
    QCOMPARE(platform::files::inflateDatabaseAtStart(folder.path()), StartInflation::Inflated);
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dll"}));
    QCOMPARE(readAll(folder.file("data/dorvxt.dll")), db);
}

void TestZipmorn::databaseStaysPlainWhenItCannotBeCompressed_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("lock held by another process") << "locked" << false;
    QTest::newRow("hot journal beside the database") << "journal" << false;
    // A journal of zero bytes is not treated as hot: compression goes ahead and leaves the empty
    // journal where it was.
    QTest::newRow("empty journal") << "empty journal" << true;
}

void TestZipmorn::databaseStaysPlainWhenItCannotBeCompressed()
{
    QFETCH(QString, situation);
    QFETCH(bool, compressed);
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QByteArray db = sampleBytes(200000, 5);
    QVERIFY(writeBytes(folder.file("data/dorvxt.dll"), db));

    std::unique_ptr<testsupport::LockHolder> holder;
    QStringList expected = {compressed ? "dorvxt.dlll" : "dorvxt.dll"};
    if (situation == "locked") {
        // The holder is kept in a unique_ptr so the lock stays taken through runZipmorn and is
        // released only when the test ends.
        holder = std::make_unique<testsupport::LockHolder>(folder.file("data/dorvxt.lock"));
        QVERIFY(holder->isHolding());
    } else if (situation == "journal") {
        QVERIFY(writeBytes(folder.file("data/dorvxt.dll-journal"), sampleBytes(4096, 2)));
        // A hot journal blocks compression, and both files are expected to stay untouched.
        expected = QStringList({"dorvxt.dll", "dorvxt.dll-journal"});
    } else {
        QVERIFY(writeBytes(folder.file("data/dorvxt.dll-journal"), QByteArray()));
        expected.append("dorvxt.dll-journal");
        // Sorting matches the order of databaseFiles: the '-' in "dorvxt.dll-journal" sorts before
        // the final 'l' of "dorvxt.dlll", giving {"dorvxt.dll-journal", "dorvxt.dlll"}.
        expected.sort();
    }

    QVERIFY(runZipmorn(folder));
    QCOMPARE(databaseFiles(folder), expected);
    if (compressed)
        QCOMPARE(pythonInflate(folder.file("data/dorvxt.dlll")), db);
    else
        QCOMPARE(readAll(folder.file("data/dorvxt.dll")), db);
}

void TestZipmorn::compressedFileAloneIsLeftAlone()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    // The plain database already present in the fresh folder is removed, so only a compressed file
    // exists; its content is not a valid stream, and Zipmorn must neither read nor replace it.
    QVERIFY(QFile::remove(folder.file("data/dorvxt.dll")));
    QVERIFY(writeBytes(folder.file("data/dorvxt.dlll"), "whatever rests here"));
    QVERIFY(runZipmorn(folder));
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));
    QCOMPARE(readAll(folder.file("data/dorvxt.dlll")), QByteArray("whatever rests here"));
}

void TestZipmorn::killedMidwayKeepsPlainDatabase()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    // 24 MiB keeps the compression running long enough to be caught partway through.
    const QByteArray db = sampleBytes(24 << 20, 17);
    QVERIFY(writeBytes(folder.file("data/dorvxt.dll"), db));

    QProcess p;
    p.start(folder.program("Zipmorn"), {});
    QVERIFY(p.waitForStarted());
    // Wait until the compressed data has begun to reach the disk.
    QDir data(folder.file("data"));
    // Temporary output is named after the compressed file, then the temporary suffix, then a
    // variable part.
    const QString pattern = "dorvxt.dlll" + platform::files::temporarySuffix() + "*";
    QElapsedTimer clock;
    clock.start();
    bool writing = false;
    // Polls every 2 ms for at most 20 seconds, and gives up early if the child has already exited.
    while (!writing && clock.elapsed() < 20000 && p.state() == QProcess::Running) {
        const QFileInfoList temps = data.entryInfoList({pattern}, QDir::Files);
        writing = !temps.isEmpty() && temps.first().size() > 0;
        if (!writing)
            QTest::qWait(2);
    }
    QVERIFY2(writing, "Zipmorn ended before it could be stopped midway");
    ::kill(pid_t(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);

    // The plain database is intact; the partial file is not the compressed one.
    QCOMPARE(readAll(folder.file("data/dorvxt.dll")), db);
    // The compressed name appears only once the output is complete, so a run killed partway
    // through leaves no dorvxt.dlll.
    QVERIFY(!QFile::exists(folder.file("data/dorvxt.dlll")));
    // Exactly one partial file is left behind, and it stays until a later run clears it.
    QCOMPARE(data.entryList({pattern}, QDir::Files).size(), 1);

    // The next start opens the plain file as it is ...
    QCOMPARE(platform::files::inflateDatabaseAtStart(folder.path()), StartInflation::NoCompressedFile);
    QCOMPARE(readAll(folder.file("data/dorvxt.dll")), db);

    // ... and the next close compresses it and clears the leftover.
    QVERIFY(runZipmorn(folder));
    // Because databaseFiles would list any partial file, this comparison shows that the later run
    // removed the leftover.
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));
    QCOMPARE(platform::files::inflateDatabaseAtStart(folder.path()), StartInflation::Inflated);
    QCOMPARE(readAll(folder.file("data/dorvxt.dll")), db);
}

void TestZipmorn::fullDiskKeepsPlainDatabase()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QByteArray db = sampleBytes(3 << 20, 23);
    QVERIFY(writeBytes(folder.file("data/dorvxt.dll"), db));

    // Room for a quarter of a megabyte only: the compressed file does not fit.
    QVERIFY(runZipmorn(folder, [] {
        // Soft and hard limits of 256 KiB: under POSIX, a write past the limit raises SIGXFSZ, and
        // if that signal is ignored the write fails with EFBIG. The test still requires a clean
        // exit with only the plain file left.
        struct rlimit lim = {256 << 10, 256 << 10};
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }));
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dll"}));
    QCOMPARE(readAll(folder.file("data/dorvxt.dll")), db);
}

void TestZipmorn::compressInProcessReportsOutcome()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeBytes(folder.file("data/dorvxt.dll"), sampleBytes(50000, 3)));
    {
        testsupport::LockHolder holder(folder.file("data/dorvxt.lock"));
        QVERIFY(holder.isHolding());
        // The holder in this same process occupies the lock, so compressDatabase reports Locked;
        // leaving the block releases the lock.
        QCOMPARE(dbtools::compressDatabase(folder.path()), dbtools::CompressOutcome::Locked);
    }
    // A one-byte journal already counts as hot.
    QVERIFY(writeBytes(folder.file("data/dorvxt.dll-journal"), "x"));
    QCOMPARE(dbtools::compressDatabase(folder.path()), dbtools::CompressOutcome::HotJournal);
    QVERIFY(QFile::remove(folder.file("data/dorvxt.dll-journal")));
    QCOMPARE(dbtools::compressDatabase(folder.path()), dbtools::CompressOutcome::Compressed);
    // After a successful compression no plain file remains, so a second call reports NoDatabase
    // and leaves the compressed file alone.
    QCOMPARE(dbtools::compressDatabase(folder.path()), dbtools::CompressOutcome::NoDatabase);
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));
}

void TestZipmorn::compressedFileIsReplacedOnlyByANewerPlainFile_data()
{
    // The ages are seconds; the start restores the compressed file unless the
    // plain one is newer, and the compression keeps the same rule.
    QTest::addColumn<int>("plainAge");
    QTest::addColumn<int>("compressedAge");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("compressed newer") << 200 << 100 << false;
    QTest::newRow("both of the same age") << 100 << 100 << false;
    // Equal ages keep the compressed file; only a strictly newer plain file replaces it.
    QTest::newRow("plain newer") << 100 << 200 << true;
}

void TestZipmorn::compressedFileIsReplacedOnlyByANewerPlainFile()
{
    QFETCH(int, plainAge);
    QFETCH(int, compressedAge);
    QFETCH(bool, replaced);
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QString dll = folder.file("data/dorvxt.dll");
    const QString dlll = folder.file("data/dorvxt.dlll");
    const QByteArray plainDb = sampleBytes(300000, 41);
    // The compressed file is built from different content than the plain one, so the result shows
    // which of the two survived.
    QVERIFY(writeBytes(folder.file("rest.db"), sampleBytes(300000, 43)));
    platform::files::deflateFile(folder.file("rest.db"), dlll, 9);
    const QByteArray packed = readAll(dlll);
    QVERIFY(writeBytes(dll, plainDb));
    const time_t now = time(nullptr);
    QVERIFY(setMtime(dll, now - plainAge));
    QVERIFY(setMtime(dlll, now - compressedAge));

    QVERIFY(runZipmorn(folder));
    if (replaced) {
        QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dlll"}));
        // When the plain file wins, the new compressed file holds the plain contents.
        QCOMPARE(pythonInflate(dlll), plainDb);
        return;
    }
    QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dll", "dorvxt.dlll"}));
    QCOMPARE(readAll(dll), plainDb);
    QCOMPARE(readAll(dlll), packed);
    // The compression says why it left both.
    QCOMPARE(dbtools::compressDatabase(folder.path()), dbtools::CompressOutcome::NewerCompressed);
    // Reporting NewerCompressed does not alter the compressed file.
    QCOMPARE(readAll(dlll), packed);
}

void TestZipmorn::startInflation_data()
{
    // plain / compressed: what lies in data/ before the start ("" = no file);
    // the ages are seconds; "damaged" is a truncated stream.
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("compressed");
    QTest::addColumn<int>("plainAge");
    QTest::addColumn<int>("compressedAge");
    QTest::addColumn<StartInflation>("outcome");
    QTest::newRow("no compressed file") << true << "" << 0 << 0 << StartInflation::NoCompressedFile;
    QTest::newRow("only the compressed file") << false << "good" << 0 << 100 << StartInflation::Inflated;
    QTest::newRow("compressed newer than plain") << true << "good" << 200 << 100 << StartInflation::Inflated;
    QTest::newRow("both of the same age") << true << "good" << 100 << 100 << StartInflation::Inflated;
    // A newer plain file stays in use, and the compressed file is moved aside under a stale name
    // instead of being restored.
    QTest::newRow("plain newer than compressed") << true << "good" << 100 << 200 << StartInflation::StaleCompressedMoved;
    // A truncated stream fails the restore, and both the plain and the compressed file are left
    // exactly as they were.
    QTest::newRow("damaged, plain present") << true << "damaged" << 200 << 100 << StartInflation::Failed;
    QTest::newRow("damaged, no plain file") << false << "damaged" << 0 << 100 << StartInflation::Failed;
}

void TestZipmorn::startInflation()
{
    QFETCH(bool, plain);
    QFETCH(QString, compressed);
    QFETCH(int, plainAge);
    QFETCH(int, compressedAge);
    QFETCH(StartInflation, outcome);

    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QString dll = folder.file("data/dorvxt.dll");
    const QString dlll = folder.file("data/dorvxt.dlll");
    const QByteArray oldDb = sampleBytes(300000, 31);
    const QByteArray restDb = sampleBytes(400000, 37);
    QVERIFY(writeBytes(folder.file("rest.db"), restDb));
    QByteArray packed;
    if (!compressed.isEmpty()) {
        platform::files::deflateFile(folder.file("rest.db"), dlll, 9);
        packed = readAll(dlll);
        if (compressed == "damaged") {
            // Cutting the last 1000 bytes removes the end of the stream, which the inflater has to
            // detect.
            packed.chop(1000);
            QVERIFY(writeBytes(dlll, packed));
        }
    }
    if (plain)
        QVERIFY(writeBytes(dll, oldDb));
    else
        QFile::remove(dll);
    const time_t now = time(nullptr);
    if (plain)
        QVERIFY(setMtime(dll, now - plainAge));
    if (!compressed.isEmpty())
        QVERIFY(setMtime(dlll, now - compressedAge));
    // A partial file left by an inflation that was stopped.
    QVERIFY(writeBytes(dll + platform::files::temporarySuffix() + "Ab12Cd", "partial"));

    QString error;
    // The error text is checked only for the Failed outcome, where it must be non-empty.
    QCOMPARE(platform::files::inflateDatabaseAtStart(folder.path(), &error), outcome);

    QDir data(folder.file("data"));
    QVERIFY(data.entryList({"dorvxt.dll" + platform::files::temporarySuffix() + "*"}, QDir::Files).isEmpty());
    switch (outcome) {
    case StartInflation::NoCompressedFile:
        QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dll"}));
        QCOMPARE(readAll(dll), oldDb);
        break;
    case StartInflation::Inflated:
        QCOMPARE(databaseFiles(folder), QStringList({"dorvxt.dll"}));
        QCOMPARE(readAll(dll), restDb);
        break;
    case StartInflation::StaleCompressedMoved: {
        QCOMPARE(readAll(dll), oldDb);
        const QStringList names = databaseFiles(folder);
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.at(0), QString("dorvxt.dll"));
        // The stale copy keeps the compressed name with a ".stale-" tail; the part after the tail
        // is not checked.
        QVERIFY(names.at(1).startsWith("dorvxt.dlll.stale-"));
        QCOMPARE(readAll(folder.file("data/" + names.at(1))), packed);
        break;
    }
    case StartInflation::Failed:
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(dlll), packed);
        // The plain file exists after a failure exactly when it existed before.
        QCOMPARE(QFile::exists(dll), plain);
        if (plain)
            QCOMPARE(readAll(dll), oldDb);
        break;
    }
}

void TestZipmorn::parallelStreamInflatesByteForByte_data()
{
    // The rows straddle this block size: empty, under one block, exactly one, one plus a byte, and
    // multiples with and without a remainder.
    const qsizetype block = qsizetype(platform::files::deflateBlockSize());
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("threads");
    QTest::newRow("empty") << qsizetype(0) << 4;
    QTest::newRow("smaller than one block") << qsizetype(1000) << 4;
    QTest::newRow("exactly one block") << block << 4;
    QTest::newRow("one block and a byte") << block + 1 << 4;
    QTest::newRow("many blocks, one thread") << 7 * block + 123 << 1;
    QTest::newRow("many blocks, exact multiple") << 12 * block << 3;
    // A thread count of 0 is the case named "every core".
    QTest::newRow("many blocks, every core") << 40 * block + 5 << 0;
}

void TestZipmorn::parallelStreamInflatesByteForByte()
{
    QFETCH(qsizetype, size);
    QFETCH(int, threads);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Deriving the second argument from the size gives every row different data.
    const QByteArray plain = sampleBytes(size, quint32(size) + 7);
    QVERIFY(writeBytes(dir.filePath("in"), plain));
    QVERIFY(platform::files::deflateFile(dir.filePath("in"), dir.filePath("out"), 9, nullptr, threads));
    const QByteArray packed = readAll(dir.filePath("out"));
    QCOMPARE(quint8(packed.at(0)), quint8(0x78));
    QCOMPARE(quint8(packed.at(1)), quint8(0xDA));
    QCOMPARE(pythonInflate(dir.filePath("out")), plain);

    // Each block primed with the window before it: the size stays that of
    // one stream compressed in a single pass.
    const QByteArray single = qCompress(plain, 9);
    QVERIFY2(double(packed.size()) <= double(single.size() - 4) * 1.01 + 64,
             qPrintable(QString("%1 against %2").arg(packed.size()).arg(single.size() - 4)));

    // The start-up inflation reads it too.
    platform::files::inflateFile(dir.filePath("out"), dir.filePath("back"));
    QCOMPARE(readAll(dir.filePath("back")), plain);
}

void TestZipmorn::stopRequestAtRandomMomentsKeepsPlainDatabase()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QByteArray db = sampleBytes(12 << 20, 41);
    QVERIFY(writeBytes(folder.file("data/dorvxt.dll"), db));
    const QString partial = "dorvxt.dlll" + platform::files::temporarySuffix() + "*";
    QDir data(folder.file("data"));

    // A fixed seed makes the stop delays the same on every run.
    QRandomGenerator random(20261214);
    int stopped = 0;
    // Whichever way a round ends, it leaves a plain dorvxt.dll behind (restored by inflation if it
    // was compressed), so every round starts from the same state.
    for (int round = 0; round < 8; ++round) {
        QProcess p;
        p.start(folder.program("Zipmorn"), {});
        QVERIFY(p.waitForStarted());
        // Waits between 0 and 119 ms, so the signal lands at different stages of the work.
        QTest::qWait(int(random.bounded(120)));
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));

        // Stopped or finished, never half: the plain database or the whole
        // compressed one, and no partial file.
        QVERIFY(data.entryList({partial}, QDir::Files).isEmpty());
        const QStringList files = databaseFiles(folder);
        if (files == QStringList({"dorvxt.dll"})) {
            ++stopped;
            QCOMPARE(readAll(folder.file("data/dorvxt.dll")), db);
        } else {
            QCOMPARE(files, QStringList({"dorvxt.dlll"}));
            QCOMPARE(platform::files::inflateDatabaseAtStart(folder.path()), StartInflation::Inflated);
            QCOMPARE(readAll(folder.file("data/dorvxt.dll")), db);
        }
        // The lock is free again.
        testsupport::LockHolder after(folder.file("data/dorvxt.lock"));
        QVERIFY(after.isHolding());
    }
    // At least one round must actually interrupt the work; otherwise the test proves nothing about
    // stopping.
    QVERIFY2(stopped > 0, "no stop request arrived while Zipmorn worked");
}

void TestZipmorn::startAsksRunningCompressorToStop()
{
    testsupport::ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QString lockFile = folder.file("data/dorvxt.lock");

    // Another program (a second main program) holds the lock: no wait.
    {
        testsupport::LockHolder holder(lockFile);
        QVERIFY(holder.isHolding());
        QElapsedTimer clock;
        clock.start();
        bool waited = false;
        // When the lock is held by something that is not the compressor, the function returns
        // false at once: it neither calls the callback nor uses up its 3-second budget.
        QVERIFY(!core::waitForCompressorToStop(folder.file("data"), 3000, [&] { waited = true; }));
        QVERIFY(!waited);
        QVERIFY(clock.elapsed() < 1000);
    }

    // The compression of a large database is running: it gives way.
    const QByteArray db = sampleBytes(64 << 20, 43);
    QVERIFY(writeBytes(folder.file("data/dorvxt.dll"), db));
    QProcess p;
    p.start(folder.program("Zipmorn"), {});
    QVERIFY(p.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Writing has begun (a probe of the lock could make it give up instead).
    QDir data(folder.file("data"));
    const QString partial = "dorvxt.dlll" + platform::files::temporarySuffix() + "*";
    bool writing = false;
    // Polls every 1 ms for up to 10 seconds until a partial file appears, and stops early if the
    // child ends.
    while (!writing && clock.elapsed() < 10000 && p.state() == QProcess::Running) {
        writing = !data.entryList({partial}, QDir::Files).isEmpty();
        if (!writing)
            QTest::qWait(1);
    }
    QVERIFY2(writing, "Zipmorn never began to write");
    bool waited = false;
    // Returns true once the compressor has given way; the callback records that a wait actually
    // happened.
    QVERIFY(core::waitForCompressorToStop(folder.file("data"), 5000, [&] { waited = true; }));
    QVERIFY(p.waitForFinished(5000));
    // Only the plain file remaining shows that the compressor stopped. If the compressed file is
    // there instead, Zipmorn finished first and the case is skipped.
    if (databaseFiles(folder) == QStringList({"dorvxt.dll"})) {
        QVERIFY(waited);
        QCOMPARE(readAll(folder.file("data/dorvxt.dll")), db);
    } else {
        QSKIP("Zipmorn finished before it was asked to stop");
    }
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestZipmorn)
#include "test_zipmorn.moc"
