// Times the database's rest cycle on a large venue, side by side in one run:
// the compression at close (the real Zipmorn program, on every core) against
// pigz -9 -z on the same file and cores, and the inflation at start
// (inflateDatabaseAtStart, as the main program runs it) against pigz -dc.
// Each step is the median of rounds that alternate which side runs first,
// wall time against wall time, both sides syncing their output to disk,
// beside the median of the per-round ratios and the load average. gzip -9's size is the size reference.
// pigz comes from Debian (scripts/bench.sh installs it).
//
//   bench_zipmorn [--db FILE] [--min-mb N] [--rounds N]
// Without --db, build/bench/venue.dll is used, generated first when missing.
#include "benchutil.h"
#include "platform/files/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <thread>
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

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
    int rounds = 6;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == "--min-mb" && i + 1 < args.size())
            minMb = args[++i].toDouble();
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = qMax(2, args[++i].toInt());
        else
            die("usage: bench_zipmorn [--db FILE] [--min-mb N] [--rounds N (at least 2)]");
    }
    if (QStandardPaths::findExecutable("pigz").isEmpty())
        die("pigz is not installed (scripts/bench.sh installs it)");
    bench::ensureVenue(db, {});
    const double mb = double(QFileInfo(db).size()) / 1e6;
    if (mb < minMb)
        die(QString("%1 holds %2 MB, less than %3 MB").arg(db).arg(mb).arg(minMb));
    const QString cores = QString::number(std::max(1u, std::thread::hardware_concurrency()));

    // A program folder of its own: Zipmorn finds data/ beside itself.
    const QString work = bench + "/zipmorn-run";
    QDir(work).removeRecursively();
    QDir().mkpath(work + "/data");
    if (!QFile::copy(QStringLiteral(KORVANTA_DIST_DIR "/Zipmorn"), work + "/Zipmorn"))
        die("cannot copy Zipmorn");
    const QString plain = work + "/data/dorvxt.dll";
    const QString packed = work + "/data/dorvxt.dlll";
    const QString refIn = work + "/ref.in";
    const QString refOut = work + "/ref.in.zz";
    const QString refPlain = work + "/ref.plain";
    const QString gzOut = work + "/gz.out";

    // The size reference, once and untimed: gzip -9 of the same file.
    if (!run("sh", {"-c", "gzip -9 -c \"$1\" > \"$2\"", "sh", db, gzOut}))
        die("gzip -9 failed");
    const qint64 sizeGzip = QFileInfo(gzOut).size();
    QFile::remove(gzOut);

    QList<double> zip, pigz, inflate, unpigz, loads;
    qint64 sizeZip = 0, sizePigz = 0;
    for (int round = 0; round < rounds; ++round) {
        // Close: Zipmorn and pigz -9 -z on the same cores; start: the main
        // program's inflation and pigz -dc. Which side goes first alternates
        // from round to round, so that neither always meets a cooler cache.
        const bool oursFirst = round % 2 == 0;
        copyUntimed(db, plain);
        copyUntimed(db, refIn);
        auto ourClose = [&] {
            zip << timed([&] {
                if (!run(work + "/Zipmorn", {}))
                    die("Zipmorn failed");
            });
            if (!QFileInfo::exists(packed) || QFileInfo::exists(plain))
                die("Zipmorn did not compress the database");
        };
        auto theirClose = [&] {
            pigz << timed([&] {
                if (!run("sh", {"-c", "pigz -9 -z -p \"$2\" -c \"$1\" > \"$1.zz\" && sync \"$1.zz\"", "sh", refIn,
                                cores}))
                    die("pigz -9 -z failed");
            });
        };
        bench::inTurn(round, ourClose, theirClose);
        sizeZip = QFileInfo(packed).size();
        sizePigz = QFileInfo(refOut).size();
        QFile::remove(refIn);

        auto ourStart = [&] {
            QString error;
            platform::files::StartInflation outcome{};
            inflate << timed([&] { outcome = platform::files::inflateDatabaseAtStart(work, &error); });
            if (outcome != platform::files::StartInflation::Inflated)
                die("inflation failed: " + error);
        };
        auto theirStart = [&] {
            unpigz << timed([&] {
                if (!run("sh", {"-c", "pigz -dc \"$1\" > \"$2\" && sync \"$2\"", "sh", refOut, refPlain}))
                    die("pigz -dc failed");
            });
        };
        bench::inTurn(round, ourStart, theirStart);
        if (round == 0 && (!sameContent(db, plain) || !sameContent(db, refPlain)))
            die("a round trip did not give the database back");
        QFile::remove(refPlain);
        QFile::remove(refOut);
        loads << bench::loadAverage();
        std::printf("round %d (%s first): Zipmorn %.2f s, pigz -9 -z %.2f s, inflation %.2f s, pigz -dc %.2f s, "
                    "load %.2f\n",
                    round + 1, oursFirst ? "ours" : "reference", zip.last(), pigz.last(), inflate.last(),
                    unpigz.last(), loads.last());
        std::fflush(stdout);
    }

    const double tZip = median(zip), tPigz = median(pigz), tInflate = median(inflate), tUnpigz = median(unpigz);
    std::printf("\nDatabase %s: %.1f MB, %s cores, %d rounds alternating which side runs first, %s\n\n",
                qPrintable(db), mb, qPrintable(cores), rounds, qPrintable(bench::loadText(loads)));
    std::printf("%-38s %12s %12s %9s %11s %9s\n", "measure (medians)", "ours", "reference", "ratio",
                "ratio/round", "bar");
    // The time bars hold in the median round, each round against the
    // reference beside it; the sizes are the same in every round.
    const double closeRatio = bench::medianOfRatios(zip, pigz), sizeRatio = double(sizeZip) / double(sizeGzip),
                 startRatio = bench::medianOfRatios(inflate, unpigz);
    const auto verdict = [](bool met) { return met ? "ok" : "MISSED"; };
    std::printf("%-38s %11.2fs %11.2fs %9.3f %11.3f %9s %s\n", "close: Zipmorn / pigz -9 -z", tZip, tPigz, tZip / tPigz,
                closeRatio, "<= 1.20", verdict(closeRatio <= 1.20));
    std::printf("%-38s %12lld %12lld %9.4f %11s %9s %s\n", "compressed size / gzip -9 (bytes)", sizeZip, sizeGzip,
                sizeRatio, "", "<= 1.01", verdict(sizeRatio <= 1.01));
    std::printf("%-38s %12lld %12lld %9.4f %11s %9s\n", "compressed size / pigz -9 -z (bytes)", sizeZip, sizePigz,
                double(sizeZip) / double(sizePigz), "", "");
    std::printf("%-38s %11.2fs %11.2fs %9.3f %11.3f %9s %s\n", "start: inflation / pigz -dc", tInflate, tUnpigz,
                tInflate / tUnpigz, startRatio, "<= 1.00", verdict(startRatio <= 1.00));
    std::printf("\ncompression ratio %.2f:1\n", double(QFileInfo(db).size()) / double(sizeZip));
    std::printf("(ratio: of the medians; ratio/round: the median of each round's ours / reference, which the\n"
                " time bars hold; a missed bar ends the bench with status 2)\n");

    QDir(work).removeRecursively();
    return closeRatio <= 1.20 && sizeRatio <= 1.01 && startRatio <= 1.00 ? 0 : 2;
}
