/*
 * Tests the file helpers of platform::files and the DatabaseLock, each case inside its own
 * QTemporaryDir. Successful cases compare the bytes read back with the bytes written, and most
 * cases end with others() to prove that no temporary or stray file stayed beside the expected
 * ones. Failures are provoked by a FileSizeLimit held in scope, by a progress callback that
 * shrinks the source, by missing folders and by damaged zlib streams; each must throw FileError
 * and leave the earlier target bytes in place. Python's zlib and the gzip and flock tools act as
 * outside peers, so these tests need them installed.
 */
#include "platform/db/dblock.h"
#include "platform/files/files.h"
#include "support/filebytes.h"
#include "support/filesizelimit.h"
#include "support/lockholder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace platform;

namespace {

using testsupport::readAll;
using testsupport::sampleBytes;
using testsupport::writeBytes;

// Files in dir other than the ones named.
QStringList others(const QString &dir, const QStringList &expected)
{
    // Hidden and system entries are counted, so a dot-named temporary is caught. Folders are not
    // counted, so a folder a test makes stays out of the list.
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : expected)
        names.removeAll(e);
    return names;
}

// Python's zlib as an independent peer: "compress" or "decompress" a file.
bool pythonZlib(const QString &mode, const QString &in, const QString &out)
{
    // Compress writes at level 9. Decompress asserts that the stream ended and that nothing
    // follows it, so a truncated stream or trailing bytes make the script fail.
    const QString script = mode == "compress"
        ? QStringLiteral("import zlib,sys; open(sys.argv[2],'wb').write(zlib.compress(open(sys.argv[1],'rb').read(), 9))")
        : QStringLiteral("import zlib,sys\n"
                         "d=zlib.decompressobj(); b=d.decompress(open(sys.argv[1],'rb').read())\n"
                         "assert d.eof and not d.unused_data\n"
                         "open(sys.argv[2],'wb').write(b)");
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, in, out});
    // True only if Python ran within 60 seconds and exited normally with code 0; a missing
    // interpreter or a failed assert gives false.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

using testsupport::FileSizeLimit;

} // namespace

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void copyIsExactAndReportsProgress_data();
    void copyIsExactAndReportsProgress();
    void copyReplacesExistingTargetAndKeepsNoTemporary();
    void copyFailuresLeaveTargetUntouched();
    void copyShortReadIsAnError();
    void writeFileAtomicallyReplacesWholeFile();
    void replaceFilePutsTemporaryInPlace();
    void deflateInflateRoundTripWithPython_data();
    void deflateInflateRoundTripWithPython();
    void inflateRefusesBrokenStreams_data();
    void inflateRefusesBrokenStreams();
    void deflateWriteFailureRemovesTemporary();
    void bareNames_data();
    void bareNames();
    void safeRelativePaths_data();
    void safeRelativePaths();
    void safeRelativePathRefusesSymlinkEscape();
    void lockIsExclusiveAcrossProcesses();
    void lockIsExclusiveWithinProcess();
    void lockIsNotInheritedByChildren();
};

void TestFiles::copyIsExactAndReportsProgress_data()
{
    // Sizes around the copy block: none, less than one block, exactly one block of 1 MiB, and
    // three blocks plus 17 bytes.
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("23 bytes") << qsizetype(23);
    QTest::newRow("exactly one block") << qsizetype(1 << 20);
    QTest::newRow("several blocks and a remainder") << qsizetype(3 * (1 << 20) + 17);
}

void TestFiles::copyIsExactAndReportsProgress()
{
    QFETCH(qsizetype, size);
    QTemporaryDir dir;
    const QByteArray bytes = sampleBytes(size);
    QVERIFY(writeBytes(dir.filePath("src.bin"), bytes));

    // Records every progress call as a pair of done and total.
    QList<QPair<qint64, qint64>> calls;
    files::copyFile(dir.filePath("src.bin"), dir.filePath("dst.bin"),
                    [&](std::int64_t done, std::int64_t total) { calls.append({done, total}); });

    QCOMPARE(readAll(dir.filePath("dst.bin")), bytes);
    QVERIFY(!calls.isEmpty());
    // For the empty file the first and last calls are both (0, 0). Since done must rise strictly,
    // exactly one call is allowed in that case.
    QCOMPARE(calls.first(), (QPair<qint64, qint64>(0, size)));
    QCOMPARE(calls.last(), (QPair<qint64, qint64>(size, size)));
    // done rises strictly from call to call, while total stays the source size.
    for (int i = 1; i < calls.size(); ++i) {
        QVERIFY(calls[i].first > calls[i - 1].first);
        QCOMPARE(calls[i].second, qint64(size));
    }
    QCOMPARE(others(dir.path(), {"src.bin", "dst.bin"}), QStringList());
}

void TestFiles::copyReplacesExistingTargetAndKeepsNoTemporary()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("src"), "new content"));
    QVERIFY(writeBytes(dir.filePath("dst"), sampleBytes(5000)));
    // Gives the old target mode 0600, so the check after the copy can tell whether the replaced
    // file's permissions stayed.
    QVERIFY(::chmod(QFile::encodeName(dir.filePath("dst")).constData(), 0600) == 0);
    files::copyFile(dir.filePath("src"), dir.filePath("dst"));
    QCOMPARE(readAll(dir.filePath("dst")), QByteArray("new content"));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(dir.filePath("dst")).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600)); // the replaced file's permissions stay
    QCOMPARE(others(dir.path(), {"src", "dst"}), QStringList());
}

void TestFiles::copyFailuresLeaveTargetUntouched()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("dst"), "old"));

    // A missing source: an error before the target is touched.
    QVERIFY_THROWS_EXCEPTION(FileError, files::copyFile(dir.filePath("missing"), dir.filePath("dst")));
    QCOMPARE(readAll(dir.filePath("dst")), QByteArray("old"));

    // A folder as source.
    QDir(dir.path()).mkdir("sub");
    // The folder made here is not a file, so others() below ignores it.
    QVERIFY_THROWS_EXCEPTION(FileError, files::copyFile(dir.filePath("sub"), dir.filePath("dst")));

    // A target folder that does not exist.
    QVERIFY(writeBytes(dir.filePath("src"), sampleBytes(100)));
    QVERIFY_THROWS_EXCEPTION(FileError, files::copyFile(dir.filePath("src"), dir.filePath("nowhere/dst")));

    // A write error midway (the file-size limit stands for a full disk).
    QVERIFY(writeBytes(dir.filePath("big"), sampleBytes(3 << 20)));
    try {
        // A 1 MiB file-size limit against a 3 MiB source makes the write fail partway.
        FileSizeLimit limit(1 << 20);
        files::copyFile(dir.filePath("big"), dir.filePath("dst"));
        QFAIL("a copy past the size limit succeeded");
    } catch (const FileError &e) {
        // The error message names the target path in native separators, not the name of a
        // temporary.
        QVERIFY(e.message().contains(QDir::toNativeSeparators(dir.filePath("dst"))));
    }
    // After four failures dst still holds old, and no temporary is left.
    QCOMPARE(readAll(dir.filePath("dst")), QByteArray("old"));
    QCOMPARE(others(dir.path(), {"dst", "src", "big"}), QStringList());
}

void TestFiles::copyShortReadIsAnError()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("src"), sampleBytes(3 << 20)));
    QVERIFY(writeBytes(dir.filePath("dst"), "old"));
    // The source shrinks after the first block: it ends before its size.
    bool cut = false;
    // The first call with done above 0 cuts the source to 1 MiB plus 10 bytes, less than the 3 MiB
    // the copy began with.
    auto shrink = [&](std::int64_t done, std::int64_t) {
        if (done > 0 && !cut) {
            cut = true;
            QVERIFY(QFile::resize(dir.filePath("src"), (1 << 20) + 10));
        }
    };
    // The copy must throw when its reads end early, rather than write a shorter target.
    QVERIFY_THROWS_EXCEPTION(FileError, files::copyFile(dir.filePath("src"), dir.filePath("dst"), shrink));
    // Proves the callback actually ran, so the throw came from the short read.
    QVERIFY(cut);
    QCOMPARE(readAll(dir.filePath("dst")), QByteArray("old"));
    QCOMPARE(others(dir.path(), {"src", "dst"}), QStringList());
}

void TestFiles::writeFileAtomicallyReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    files::writeFileAtomically(path, "[a]\nb=1\n");
    QCOMPARE(readAll(path), QByteArray("[a]\nb=1\n"));
    // A shorter second write replaces the whole file and leaves no tail of the first.
    files::writeFileAtomically(path, "x");
    QCOMPARE(readAll(path), QByteArray("x"));
    QCOMPARE(others(dir.path(), {"settings.ini"}), QStringList());

    QVERIFY_THROWS_EXCEPTION(FileError, files::writeFileAtomically(dir.filePath("no/such.ini"), "x"));
    {
        // A 1000-byte limit against 5000 bytes makes the write fail; the file keeps x and no
        // temporary stays.
        FileSizeLimit limit(1000);
        QVERIFY_THROWS_EXCEPTION(FileError, files::writeFileAtomically(path, sampleBytes(5000)));
    }
    QCOMPARE(readAll(path), QByteArray("x"));
    QCOMPARE(others(dir.path(), {"settings.ini"}), QStringList());
}

void TestFiles::replaceFilePutsTemporaryInPlace()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("target"), "old"));
    QVERIFY(writeBytes(dir.filePath("target.new"), "new"));
    // replaceFile renames its first argument onto the second, so the target takes the new bytes
    // and target.new is gone.
    files::replaceFile(dir.filePath("target.new"), dir.filePath("target"));
    QCOMPARE(readAll(dir.filePath("target")), QByteArray("new"));
    QVERIFY(!QFile::exists(dir.filePath("target.new")));

    // Renaming into a missing folder fails: the temporary goes, the target stays.
    QVERIFY(writeBytes(dir.filePath("t2"), "x"));
    QVERIFY_THROWS_EXCEPTION(FileError, files::replaceFile(dir.filePath("t2"), dir.filePath("no/target")));
    // Even when the rename fails, the source is removed.
    QVERIFY(!QFile::exists(dir.filePath("t2")));
    QCOMPARE(readAll(dir.filePath("target")), QByteArray("new"));
}

void TestFiles::deflateInflateRoundTripWithPython_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("exact multiple of the piece size") << sampleBytes(2 << 20, 7);
    QTest::newRow("pieces and a remainder") << sampleBytes((2 << 20) + 16534, 9);
    // 5 MiB of one repeated byte checks long runs that compress to very little.
    QTest::newRow("long runs") << QByteArray(5 << 20, 'a');
}

void TestFiles::deflateInflateRoundTripWithPython()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("plain"), bytes));

    // Ours compresses, Python inflates.
    files::deflateFile(dir.filePath("plain"), dir.filePath("ours.z"), 9);
    const QByteArray z = readAll(dir.filePath("ours.z"));
    QCOMPARE(quint8(z.at(0)), quint8(0x78));
    QCOMPARE(quint8(z.at(1)), quint8(0xDA)); // the header of the best compression level
    // Python must accept our stream whole, with its end reached and nothing trailing.
    QVERIFY(pythonZlib("decompress", dir.filePath("ours.z"), dir.filePath("py.out")));
    QCOMPARE(readAll(dir.filePath("py.out")), bytes);

    // Python compresses, ours inflates; and ours inflates its own.
    QVERIFY(pythonZlib("compress", dir.filePath("plain"), dir.filePath("py.z")));
    files::inflateFile(dir.filePath("py.z"), dir.filePath("ours.out"));
    QCOMPARE(readAll(dir.filePath("ours.out")), bytes);
    // Inflating our own stream over the existing ours.out must replace it.
    files::inflateFile(dir.filePath("ours.z"), dir.filePath("ours.out"));
    QCOMPARE(readAll(dir.filePath("ours.out")), bytes);
    QCOMPARE(others(dir.path(), {"plain", "ours.z", "py.out", "py.z", "ours.out"}), QStringList());
}

void TestFiles::inflateRefusesBrokenStreams_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("check value wrong") << "checksum";
    QTest::newRow("flipped byte in the data") << "flip";
    QTest::newRow("bytes after the stream") << "trailing";
    QTest::newRow("gzip instead of zlib") << "gzip";
}

void TestFiles::inflateRefusesBrokenStreams()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    // The plain bytes and their compressed form are static, kept across data rows, so deflating
    // runs only on the first row, whose dir holds the z it reads back.
    static const QByteArray bytes = sampleBytes((1 << 20) + 4321, 3);
    QVERIFY(writeBytes(dir.filePath("plain"), bytes));
    static QByteArray compressed;
    if (compressed.isEmpty()) {
        files::deflateFile(dir.filePath("plain"), dir.filePath("z"), 9);
        compressed = readAll(dir.filePath("z"));
    }
    // Each row damages a fresh copy.
    QByteArray z = compressed;
    if (damage == "empty")
        z.clear();
    else if (damage == "truncate")
        z.chop(z.size() / 3);
    else if (damage == "checksum")
        z[z.size() - 1] = char(z[z.size() - 1] ^ 0x01);
    else if (damage == "flip")
        z[z.size() / 2] = char(z[z.size() / 2] ^ 0x40);
    else if (damage == "trailing")
        z.append("junk");
    else if (damage == "gzip") {
        QProcess gz;
        // gzip writes a gzip stream of the same plain file to stdout, and the zlib reader must
        // refuse its different header.
        gz.start("gzip", {"-c", dir.filePath("plain")});
        QVERIFY(gz.waitForFinished(60000));
        z = gz.readAllStandardOutput();
        QVERIFY(!z.isEmpty());
    }
    QVERIFY(writeBytes(dir.filePath("z"), z));
    QVERIFY(writeBytes(dir.filePath("out"), "previous"));

    // Every damage throws FileError, out keeps previous, and no temporary remains.
    QVERIFY_THROWS_EXCEPTION(FileError, files::inflateFile(dir.filePath("z"), dir.filePath("out")));
    QCOMPARE(readAll(dir.filePath("out")), QByteArray("previous"));
    QCOMPARE(others(dir.path(), {"plain", "z", "out"}), QStringList());
}

void TestFiles::deflateWriteFailureRemovesTemporary()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("plain"), sampleBytes(4 << 20, 5)));
    {
        // A 64 KiB limit against a 4 MiB source makes the compressed write fail.
        FileSizeLimit limit(64 << 10);
        QVERIFY_THROWS_EXCEPTION(FileError, files::deflateFile(dir.filePath("plain"), dir.filePath("z"), 9));
    }
    // Neither z nor a temporary remains after the failure.
    QCOMPARE(others(dir.path(), {"plain"}), QStringList());
    // A missing input also throws and creates nothing.
    QVERIFY_THROWS_EXCEPTION(FileError, files::deflateFile(dir.filePath("missing"), dir.filePath("z"), 9));
    QCOMPARE(others(dir.path(), {"plain"}), QStringList());
}

void TestFiles::bareNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bare");
    // Accepted names are single entries with no folder parts; a leading dot is allowed.
    QTest::newRow("plain") << "会员资料.apt" << true;
    QTest::newRow("leading dot") << ".hidden" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "report\\a.apt" << false;
    QTest::newRow("absolute") << "/etc" << false;
    // An embedded NUL is refused.
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
}

void TestFiles::bareNames()
{
    QFETCH(QString, name);
    QFETCH(bool, bare);
    QCOMPARE(files::isBareName(name), bare);
}

void TestFiles::safeRelativePaths_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected"); // relative to base; empty = refused
    QTest::newRow("file") << "a.apt" << "a.apt";
    QTest::newRow("subfolder") << "report/a.apt" << "report/a.apt";
    QTest::newRow("backslashes") << "report\\a.apt" << "report/a.apt";
    QTest::newRow("dot parts") << "./report/./a.apt" << "report/a.apt";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("parent") << "../a.apt" << "";
    // report/../../a climbs one level above base, so it is refused, while ./ parts are simply
    // dropped.
    QTest::newRow("parent inside") << "report/../../a" << "";
    QTest::newRow("parent backslash") << "report\\..\\..\\a" << "";
    QTest::newRow("absolute") << "/etc/passwd" << "";
    QTest::newRow("absolute backslash") << "\\etc\\passwd" << "";
    // A drive prefix counts as absolute.
    QTest::newRow("drive") << "C:\\Windows" << "";
    QTest::newRow("base itself") << "." << "";
}

void TestFiles::safeRelativePaths()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("report");
    const QString got = files::safeRelativePath(dir.path(), relative);
    // An accepted path comes back as base, a slash and the cleaned relative path with forward
    // slashes; a refused one comes back as a null QString.
    QCOMPARE(got, expected.isEmpty() ? QString() : dir.path() + "/" + expected);
}

void TestFiles::safeRelativePathRefusesSymlinkEscape()
{
    QTemporaryDir base;
    QTemporaryDir outside;
    QVERIFY(writeBytes(outside.filePath("secret"), "x"));
    // out links to a folder outside base, secret.apt to a file outside it, and alias to a folder
    // inside it.
    QVERIFY(QFile::link(outside.path(), base.filePath("out")));
    QVERIFY(QFile::link(outside.filePath("secret"), base.filePath("secret.apt")));
    QDir(base.path()).mkdir("in");
    QVERIFY(QFile::link(base.filePath("in"), base.filePath("alias")));

    QCOMPARE(files::safeRelativePath(base.path(), "out/secret"), QString());
    QCOMPARE(files::safeRelativePath(base.path(), "out/new-file"), QString()); // through a linked folder
    QCOMPARE(files::safeRelativePath(base.path(), "secret.apt"), QString());
    // A link that stays inside is accepted, and the result keeps the alias name rather than the
    // resolved target.
    QCOMPARE(files::safeRelativePath(base.path(), "alias/x"), base.filePath("alias/x")); // stays inside
    // dangling points at gone, which does not exist, and such a link is refused.
    QVERIFY(QFile::link(base.filePath("gone"), base.filePath("dangling")));
    QCOMPARE(files::safeRelativePath(base.path(), "dangling"), QString());
}

void TestFiles::lockIsExclusiveAcrossProcesses()
{
    QTemporaryDir dir;
    const QString lockFile = dir.filePath("dorvxt.lock");
    {
        // LockHolder holds the lock file from another process for this scope.
        testsupport::LockHolder other(lockFile);
        QVERIFY(other.isHolding());
        DatabaseLock lock(lockFile);
        QVERIFY(!lock.tryLock());
        QVERIFY(!lock.isLocked());
        // A failed tryLock leaves the lock unheld and sets a non-empty error text.
        QVERIFY(!lock.errorString().isEmpty());
        other.release();
        QVERIFY(lock.tryLock());
        QVERIFY(lock.isLocked());

        // Now the other process cannot have it.
        QProcess probe;
        // flock -n fails at once instead of waiting, and -E 7 sets that failure's exit code. So 7
        // means our lock is held, and 0 that flock could take it.
        probe.start("flock", {"-n", "-E", "7", lockFile, "true"});
        QVERIFY(probe.waitForFinished(5000));
        QCOMPARE(probe.exitCode(), 7);
    }
    // Released on destruction.
    QProcess probe;
    probe.start("flock", {"-n", "-E", "7", lockFile, "true"});
    QVERIFY(probe.waitForFinished(5000));
    QCOMPARE(probe.exitCode(), 0);
}

void TestFiles::lockIsExclusiveWithinProcess()
{
    QTemporaryDir dir;
    DatabaseLock first(dir.filePath("dorvxt.lock"));
    DatabaseLock second(dir.filePath("dorvxt.lock"));
    QVERIFY(first.tryLock());
    // tryLock on a lock already held returns true again.
    QVERIFY(first.tryLock()); // already held
    // A second DatabaseLock on the same file is refused even within one process.
    QVERIFY(!second.tryLock());
    first.unlock();
    QVERIFY(second.tryLock());

    // A lock file in a missing folder cannot be locked.
    DatabaseLock noFolder(dir.filePath("missing/dorvxt.lock"));
    QVERIFY(!noFolder.tryLock());
}

void TestFiles::lockIsNotInheritedByChildren()
{
    // The main program starts the compression program while it holds the
    // lock; the child must get no descriptor of the lock file, or it would
    // keep the lock after the parent is gone.
    QTemporaryDir dir;
    const QString lockFile = dir.filePath("dorvxt.lock");
    DatabaseLock lock(lockFile);
    QVERIFY(lock.tryLock());
    QProcess child;
    // The sleeping child lives long enough for its descriptors to be inspected.
    child.start("sleep", {"30"});
    QVERIFY(child.waitForStarted());
    // Each entry in /proc/<pid>/fd is a link to what that descriptor refers to, so a link to the
    // lock file would show that it was inherited.
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(child.processId());
    const QStringList fds = QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    // An empty list would make the loop below prove nothing.
    QVERIFY(!fds.isEmpty());
    for (const QString &fd : fds)
        QVERIFY2(QFile::symLinkTarget(fdDir + "/" + fd) != lockFile, qPrintable(fd));
    // Kills the child rather than waiting out its 30 seconds.
    child.kill();
    child.waitForFinished();
}

// No widgets are used, so a non-GUI application object suffices.
QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
