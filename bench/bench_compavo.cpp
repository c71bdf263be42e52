// Times the compaction of a large venue database (the steps that Compavo
// runs: VACUUM INTO a temporary file beside the database, sync, rename, sync
// the folder) beside VACUUM INTO run by the sqlite3 shell on a copy of the
// same file, synced. The check of the result (integrity check, tables and row
// counts) is timed apart, beside the shell's PRAGMA integrity_check on its
// result. Figures are medians of rounds that alternate which side runs first,
// beside the median of the per-round ratios and the load average.
//
//   bench_compavo [--mb N] [--rounds N] [--db FILE]
// Without --db a venue of about N MB (default 1000) is generated into
// build/bench/venue-compavo-<N>.dll when missing; then a fifth of its journal
// (card_xf) is deleted before the rounds.
#include "benchutil.h"
#include "dbtools/compaction.h"
#include "platform/files/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void copyUntimed(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!run("cp", {from, to}))
        die("cannot copy " + from);
}

QString sqlite3(const QString &db, const QString &sql)
{
    QProcess p;
    p.start("sqlite3", {db, sql});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die("sqlite3 failed on " + db + ": " + QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::pinToOneCpu();
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    double mb = 1000;
    int rounds = 6;
    QString db;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--mb" && i + 1 < args.size())
            mb = args[++i].toDouble();
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else
            die("usage: bench_compavo [--mb N] [--rounds N] [--db FILE]");
    }
    if (db.isEmpty()) {
        db = bench + QString("/venue-compavo-%1.dll").arg(qRound(mb));
        if (!QFileInfo::exists(db)) {
            // The generator's venue grows by about this much per MB.
            const auto scaled = [mb](double perMb) { return QString::number(qMax(1LL, qRound64(perMb * mb))); };
            bench::ensureVenue(db, {"--cards", scaled(134.6), "--journal", scaled(2019), "--log", scaled(807),
                                    "--timings", scaled(269)});
        }
    }

    const QString work = bench + "/compavo-run";
    QDir(work).removeRecursively();
    QDir().mkpath(work + "/data");
    const QString base = work + "/base.dll";
    copyUntimed(db, base);
    const QString journalBefore = sqlite3(base, "select count(*) from card_xf");
    sqlite3(base, "delete from card_xf where id % 5 = 0");
    const QString journalAfter = sqlite3(base, "select count(*) from card_xf");
    const double baseMb = double(QFileInfo(base).size()) / 1e6;

    const QString ours = work + "/data/dorvxt.dll";
    const QString shellIn = work + "/shell.dll";
    const QString shellOut = work + "/shell-out.dll";
    std::vector<double> tOurs, tShell, tCheck, tShellCheck, tInPlace;
    QList<double> loads;
    qint64 sizeOurs = 0, sizeShell = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto oursRound = [&] {
            copyUntimed(base, ours);
            QString temporary;
            const double copy = timed([&] {
                temporary = platform::files::createTemporaryBeside(ours);
                dbtools::compaction::vacuumInto(ours, temporary);
            });
            tCheck.push_back(timed([&] { dbtools::compaction::checkResult(ours, temporary); }));
            const double inPlace = timed([&] { dbtools::compaction::putInPlace(temporary, ours); });
            tOurs.push_back(copy + inPlace);
            tInPlace.push_back(inPlace);
            sizeOurs = QFileInfo(ours).size();
        };
        const auto shellRound = [&] {
            copyUntimed(base, shellIn);
            QFile::remove(shellOut);
            tShell.push_back(timed([&] {
                if (!run("sh", {"-c", "sqlite3 \"$1\" \"vacuum into '$2'\" && sync \"$2\"", "sh", shellIn, shellOut}))
                    die("the shell's vacuum into failed");
            }));
            QString result;
            tShellCheck.push_back(timed([&] { result = sqlite3(shellOut, "pragma integrity_check"); }));
            if (result != "ok")
                die("the shell's result fails its check: " + result);
            sizeShell = QFileInfo(shellOut).size();
        };
        bench::inTurn(r, oursRound, shellRound);
        loads << bench::loadAverage();
        std::printf("round %d (%s first): ours %.2fs (of it in place %.3fs; check %.2fs), shell %.2fs (check %.2fs), "
                    "load %.2f\n",
                    r + 1, r % 2 == 0 ? "ours" : "shell", tOurs.back(), tInPlace.back(), tCheck.back(), tShell.back(),
                    tShellCheck.back(), loads.last());
        std::fflush(stdout);
    }
    if (sqlite3(ours, "select count(*) from card_xf") != journalAfter)
        die("the compacted database lost journal rows");

    const double o = median(tOurs), s = median(tShell), c = median(tCheck), sc = median(tShellCheck);
    std::printf("\nDatabase %s: %.1f MB, journal %s rows, %s after deleting a fifth (%.1f MB)\n", qPrintable(db),
                double(QFileInfo(db).size()) / 1e6, qPrintable(journalBefore), qPrintable(journalAfter), baseMb);
    std::printf("medians of %d rounds alternating which side runs first, %s\n\n", rounds,
                qPrintable(bench::loadText(loads)));
    const auto list = [](const std::vector<double> &v) { return QList<double>(v.begin(), v.end()); };
    std::printf("%-40s %10s %10s %8s %11s %8s\n", "measure", "ours", "limit", "ratio", "ratio/round", "bar");
    std::printf("%-40s %9.2fs %9.2fs %8.3f %11.3f %8s\n", "compaction / sqlite3 vacuum into + sync", o, s, o / s,
                bench::medianOfRatios(list(tOurs), list(tShell)), "<= 1.20");
    std::printf("%-40s %9.2fs %9.2fs %8.3f %11.3f %8s\n", "check / sqlite3 integrity_check", c, sc, c / sc,
                bench::medianOfRatios(list(tCheck), list(tShellCheck)), "-");
    std::printf("%-40s %10lld %10lld %8.4f\n", "result size (bytes) / shell's", sizeOurs, sizeShell,
                double(sizeOurs) / double(sizeShell));
    std::printf("(ratio: of the medians; ratio/round: the median of each round's ours / shell)\n");

    QDir(work).removeRecursively();
    return 0;
}
