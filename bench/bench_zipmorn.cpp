// Times the database's rest cycle on a large venue: the compression at close
// (the real Zipmorn program) beside gzip -9, and the inflation at start
// (inflateDatabaseAtStart, as the main program runs it) beside gzip -dc, on the
// same file in one run. Both sides sync their output to disk.
//
//   bench_zipmorn [--db FILE] [--min-mb N]
// Without --db, build/bench/venue.dll is used, generated first when missing.
#include "benchutil.h"
#include "platform/files/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <unistd.h>

namespace {

using bench::die;
using bench::run;

double timed(const std::function<void()> &step)
{
    ::sync(); // nothing left over from the set-up is written during the timing
    QElapsedTimer t;
    t.start();
    step();
    return double(t.nsecsElapsed()) / 1e9;
}

void copyUntimed(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!run("cp", {from, to}))
        die("cannot copy " + from);
}

bool sameContent(const QString &a, const QString &b) { return run("cmp", {"-s", a, b}); }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    QString db = bench + "/venue.dll";
    double minMb = 500;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == "--min-mb" && i + 1 < args.size())
            minMb = args[++i].toDouble();
        else
            die("usage: bench_zipmorn [--db FILE] [--min-mb N]");
    }
    if (!QFileInfo::exists(db)) {
        std::printf("generating %s ...\n", qPrintable(db));
        std::fflush(stdout);
        if (!run(bench + "/venue_generator", {"--out", db}))
            die("the venue generator failed");
    }
    const double mb = double(QFileInfo(db).size()) / 1e6;
    if (mb < minMb)
        die(QString("%1 holds %2 MB, less than %3 MB").arg(db).arg(mb).arg(minMb));

    // A program folder of its own: Zipmorn finds data/ beside itself.
    const QString work = bench + "/zipmorn-run";
    QDir(work).removeRecursively();
    QDir().mkpath(work + "/data");
    if (!QFile::copy(QStringLiteral(KORVANTA_DIST_DIR "/Zipmorn"), work + "/Zipmorn"))
        die("cannot copy Zipmorn");
    const QString plain = work + "/data/dorvxt.dll";
    const QString packed = work + "/data/dorvxt.dlll";
    const QString gzIn = work + "/gz.in";
    const QString gzOut = work + "/gz.in.gz";
    const QString gzPlain = work + "/gz.plain";

    // Close: Zipmorn beside gzip -9.
    copyUntimed(db, plain);
    copyUntimed(db, gzIn);
    const double tZip = timed([&] {
        if (!run(work + "/Zipmorn", {}))
            die("Zipmorn failed");
    });
    if (!QFileInfo::exists(packed) || QFileInfo::exists(plain))
        die("Zipmorn did not compress the database");
    const double tGzip = timed([&] {
        if (!run("sh", {"-c", "gzip -9 -c \"$1\" > \"$1.gz\" && sync \"$1.gz\"", "sh", gzIn}))
            die("gzip -9 failed");
    });
    const qint64 sizeZip = QFileInfo(packed).size();
    const qint64 sizeGzip = QFileInfo(gzOut).size();

    // Start: the main program's inflation beside gzip -dc.
    QString error;
    platform::files::StartInflation outcome{};
    const double tInflate = timed([&] { outcome = platform::files::inflateDatabaseAtStart(work, &error); });
    if (outcome != platform::files::StartInflation::Inflated)
        die("inflation failed: " + error);
    const double tGunzip = timed([&] {
        if (!run("sh", {"-c", "gzip -dc \"$1\" > \"$2\" && sync \"$2\"", "sh", gzOut, gzPlain}))
            die("gzip -dc failed");
    });
    if (!sameContent(db, plain) || !sameContent(db, gzPlain))
        die("a round trip did not give the database back");

    std::printf("\nDatabase %s: %.1f MB\n\n", qPrintable(db), mb);
    std::printf("%-34s %12s %12s %9s %9s\n", "measure", "ours", "limit", "ratio", "bar");
    std::printf("%-34s %11.2fs %11.2fs %9.3f %9s\n", "close: Zipmorn / gzip -9", tZip, tGzip, tZip / tGzip,
                "<= 1.10");
    std::printf("%-34s %12lld %12lld %9.4f %9s\n", "compressed size (bytes) / gzip -9", sizeZip, sizeGzip,
                double(sizeZip) / double(sizeGzip), "<= 1.01");
    std::printf("%-34s %11.2fs %11.2fs %9.3f %9s\n", "start: inflation / gzip -dc", tInflate, tGunzip,
                tInflate / tGunzip, "<= 1.30");
    std::printf("\ncompression ratio %.2f:1\n", double(QFileInfo(db).size()) / double(sizeZip));

    QDir(work).removeRecursively();
    return 0;
}
