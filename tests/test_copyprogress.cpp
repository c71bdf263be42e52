// The block copy that the operator watches: the window's ProgressBar1 moves
// with the bytes and stays visible; the destination is either as it was or
// the whole copy.
#include "platform/files/files.h"
#include "platform/ui/copyprogress.h"
#include "support/filebytes.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using platform::FileError;
using testsupport::readAll;
using testsupport::sampleBytes;
using testsupport::writeBytes;

namespace {

// A window with its bar, hidden while idle, and the values the bar took.
struct Window {
    QWidget widget;
    // The bar is a child of widget, which owns and deletes it.
    QProgressBar *bar = new QProgressBar(&widget);
    QList<int> values;
    Window()
    {
        bar->setObjectName(QStringLiteral("ProgressBar1"));
        // Hidden at the start, so the later check that it is visible shows that the copy showed
        // it.
        bar->hide();
        // Records each value the bar takes; QProgressBar emits valueChanged only when the value
        // actually changes, so a repeated equal value is recorded once.
        QObject::connect(bar, &QProgressBar::valueChanged, &widget, [this](int v) { values.append(v); });
    }
};

// Every file of the folder except the ones named.
QStringList othersIn(const QString &folder, const QStringList &known)
{
    // QDir::Hidden is included so that leftover dot-named temporary files count as strays too.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &k : known)
        names.removeAll(k);
    return names;
}

// 1 << 20 = 1,048,576 bytes, the block size the step counts below assume.
constexpr qsizetype MiB = 1 << 20;

} // namespace

class TestCopyProgress : public QObject {
    Q_OBJECT
private slots:
    void copiesWithTheBar_data();
    void copiesWithTheBar();
    void failuresLeaveTheDestination_data();
    void failuresLeaveTheDestination();
    void copyOntoItselfKeepsTheFile();
    void secondCopyStartsEmpty();
    void copiesAcrossFileSystems();
};

void TestCopyProgress::copiesWithTheBar_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("destinationExists");
    // Rows cover an empty file, less than a block, exactly one block, one byte past a block
    // boundary, and a destination longer than the source that must end up shorter.
    QTest::newRow("empty file") << qsizetype(0) << false;
    QTest::newRow("23 bytes") << qsizetype(23) << false;
    QTest::newRow("one block exactly") << MiB << false;
    QTest::newRow("one block and a byte") << MiB + 1 << false;
    QTest::newRow("over a longer existing destination") << qsizetype(23) << true;
}

void TestCopyProgress::copiesWithTheBar()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, destinationExists);
    QTemporaryDir dir;
    const QByteArray bytes = sampleBytes(size, 7);
    QVERIFY(writeBytes(dir.filePath("src"), bytes));
    if (destinationExists)
        QVERIFY(writeBytes(dir.filePath("dst"), sampleBytes(5000, 9)));

    Window w;
    platform::ui::copy(&w.widget, dir.filePath("src"), dir.filePath("dst"));

    QCOMPARE(readAll(dir.filePath("dst")), bytes); // replaced, not appended to
    QVERIFY(!w.bar->isHidden());                    // left visible
    QCOMPARE(w.bar->minimum(), 0);
    // The maximum is the byte count, so it is 0 for the empty file.
    QCOMPARE(w.bar->maximum(), int(size));
    if (size > 0) {
        QCOMPARE(w.bar->value(), int(size));
        // Whole blocks of at least 1 MiB: one step for each.
        const int blocks = int((size + MiB - 1) / MiB);
        QCOMPARE(w.values.size(), blocks + 1);
        QCOMPARE(w.values.first(), 0);
    }
    // No temporary or partial file may remain beside src and dst.
    QCOMPARE(othersIn(dir.path(), {"src", "dst"}), QStringList());
}

void TestCopyProgress::failuresLeaveTheDestination_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing source") << "missing";
    QTest::newRow("source truncated while read") << "truncated";
    QTest::newRow("file size limit") << "rlimit";
}

void TestCopyProgress::failuresLeaveTheDestination()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QByteArray old = sampleBytes(1000, 3);
    QVERIFY(writeBytes(dir.filePath("dst"), old));
    // A 3 MiB source spans three blocks, so a fault can strike partway through the copy.
    if (fault != "missing")
        QVERIFY(writeBytes(dir.filePath("src"), sampleBytes(3 * MiB, 4)));

    Window w;
    if (fault == "truncated") {
        // After the first block the file loses its second half.
        QObject::connect(w.bar, &QProgressBar::valueChanged, &w.widget, [&](int v) {
            // Fires on the first step past 0 and below 2 MiB, that is, after the first block, and
            // cuts the source to 1.5 MiB while it is still being read.
            if (v > 0 && v < 2 * MiB)
                QVERIFY(::truncate(QFile::encodeName(dir.filePath("src")).constData(), MiB + MiB / 2) == 0);
        });
    }
    try {
        // The size limit lives inside the try block, so it is released when the block is left,
        // including by the exception, before the destination is read back.
        std::unique_ptr<testsupport::FileSizeLimit> limit;
        if (fault == "rlimit")
            limit = std::make_unique<testsupport::FileSizeLimit>(2 * MiB);
        platform::ui::copy(&w.widget, dir.filePath(fault == "missing" ? "missing" : "src"), dir.filePath("dst"));
        // Any fault row that returns normally from copy fails here.
        QFAIL("the copy reported success");
    } catch (const FileError &e) {
        QVERIFY(!e.message().isEmpty());
    }
    // The destination must still hold its original 1000 bytes after every kind of failure.
    QCOMPARE(readAll(dir.filePath("dst")), old);
    QCOMPARE(othersIn(dir.path(), {"src", "dst"}), QStringList());
}

void TestCopyProgress::copyOntoItselfKeepsTheFile()
{
    QTemporaryDir dir;
    const QByteArray bytes = sampleBytes(MiB + 5, 11);
    QVERIFY(writeBytes(dir.filePath("a"), bytes));
    // Hard-links b to a, so both names reach the same file.
    QVERIFY(::link(QFile::encodeName(dir.filePath("a")).constData(), QFile::encodeName(dir.filePath("b")).constData()) == 0);
    Window w;
    // Three spellings of the same target: the identical path, the path with "/./", and the hard
    // link.
    platform::ui::copy(&w.widget, dir.filePath("a"), dir.filePath("a"));
    platform::ui::copy(&w.widget, dir.filePath("a"), dir.path() + "/./a");
    platform::ui::copy(&w.widget, dir.filePath("a"), dir.filePath("b")); // another name of the same file
    QCOMPARE(readAll(dir.filePath("a")), bytes);
    // An unchanged size shows the file was not truncated before being read.
    QCOMPARE(QFileInfo(dir.filePath("a")).size(), qint64(bytes.size()));
    // The bar still reaches the full byte count, even though nothing needed to move.
    QCOMPARE(w.bar->value(), int(bytes.size()));
    QCOMPARE(othersIn(dir.path(), {"a", "b"}), QStringList());
}

void TestCopyProgress::secondCopyStartsEmpty()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("big"), sampleBytes(2 * MiB, 1)));
    QVERIFY(writeBytes(dir.filePath("small"), sampleBytes(23, 2)));
    Window w;
    platform::ui::copy(&w.widget, dir.filePath("big"), dir.filePath("x"));
    // Hides the bar and clears the recorded values between copies, so the second copy's own range
    // and steps are seen.
    w.bar->hide();
    w.values.clear();
    platform::ui::copy(&w.widget, dir.filePath("small"), dir.filePath("y"));
    QVERIFY(!w.bar->isHidden());
    // The second copy starts from 0, not from the first copy's 2 MiB.
    QCOMPARE(w.values.first(), 0);
    QCOMPARE(w.values.last(), 23);
    QCOMPARE(w.bar->maximum(), 23);
}

void TestCopyProgress::copiesAcrossFileSystems()
{
    // From memory (tmpfs) to disk the kernel may refuse to copy by itself:
    // the copy then reads and writes.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        QSKIP("no /dev/shm");
    QTemporaryDir memory(QStringLiteral("/dev/shm/copytest-XXXXXX"));
    QTemporaryDir disk;
    QVERIFY(memory.isValid() && disk.isValid());
    const QByteArray bytes = sampleBytes(2 * MiB + 3, 5);
    QVERIFY(writeBytes(memory.filePath("src"), bytes));
    Window w;
    platform::ui::copy(&w.widget, memory.filePath("src"), disk.filePath("dst"));
    QCOMPARE(readAll(disk.filePath("dst")), bytes);
    // 2 MiB + 3 bytes spans 3 blocks, so 4 values are expected, the same count as on a single file
    // system.
    QCOMPARE(w.values.size(), 4);
    QCOMPARE(othersIn(disk.path(), {"dst"}), QStringList());
}

QTEST_MAIN(TestCopyProgress)
#include "test_copyprogress.moc"
