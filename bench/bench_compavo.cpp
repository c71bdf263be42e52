// Times the compaction of a large venue database as the operator waits for
// it (the steps that Compavo runs: VACUUM INTO a temporary file beside the
// database, the check of the result (integrity check, tables and row
// counts), sync, rename, sync the folder), in one timing, beside the sqlite3
// shell on a copy of the same file: VACUUM INTO, sync of the result and
// PRAGMA integrity_check on it. Each side's writes reach the disk inside its
// timing; only the untimed copy a round starts from is synced before it. The
// parts of our figure are given as laps of the same timing. Figures are
// medians of rounds that alternate which side runs first, beside the median
// of the per-round ratios and the load average.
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

// The seconds of each step, one after the other in one timing; the set-up
// (the copy a round starts from) is synced before it, so that none of it is
// written during the timing.
std::vector<double> timedSteps(const std::vector<std::function<void()>> &steps)
{
    ::sync();
    std::vector<double> laps;
    QElapsedTimer t;
    t.start();
    qint64 before = 0;
    for (const auto &step : steps) {
        step();
        const qint64 now = t.nsecsElapsed();
        laps.push_back(double(now - before) / 1e9);
        before = now;
    }
    return laps;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QList<double> list(const std::vector<double> &v) { return QList<double>(v.begin(), v.end()); }

QList<double> sumOf(const std::vector<double> &a, const std::vector<double> &b)
{
    QList<double> out;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        out << a[i] + b[i];
    return out;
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
    std::vector<double> tOurs, tShell, tCopy, tCheck, tInPlace, tShellCopy, tShellCheck;
    QList<double> loads;
    qint64 sizeOurs = 0, sizeShell = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto oursRound = [&] {
            copyUntimed(base, ours);
            QString temporary;
            const std::vector<double> laps = timedSteps({
                [&] {
                    temporary = platform::files::createTemporaryBeside(ours);
                    dbtools::compaction::vacuumInto(ours, temporary);
                },
                [&] { dbtools::compaction::checkResult(ours, temporary); },
                [&] { dbtools::compaction::putInPlace(temporary, ours); },
            });
            tCopy.push_back(laps[0]);
            tCheck.push_back(laps[1]);
            tInPlace.push_back(laps[2]);
            tOurs.push_back(laps[0] + laps[1] + laps[2]);
            sizeOurs = QFileInfo(ours).size();
        };
        const auto shellRound = [&] {
            copyUntimed(base, shellIn);
            QFile::remove(shellOut);
            QString result;
            const std::vector<double> laps = timedSteps({
                [&] {
                    if (!run("sh", {"-c", "sqlite3 \"$1\" \"vacuum into '$2'\" && sync \"$2\"", "sh", shellIn,
                                    shellOut}))
                        die("the shell's vacuum into failed");
                },
                [&] { result = sqlite3(shellOut, "pragma integrity_check"); },
            });
            if (result != "ok")
                die("the shell's result fails its check: " + result);
            tShellCopy.push_back(laps[0]);
            tShellCheck.push_back(laps[1]);
            tShell.push_back(laps[0] + laps[1]);
            sizeShell = QFileInfo(shellOut).size();
        };
        bench::inTurn(r, oursRound, shellRound);
        loads << bench::loadAverage();
        std::printf("round %d (%s first): ours %.2fs (copy %.2fs, check %.2fs, in place %.3fs), shell %.2fs "
                    "(copy and sync %.2fs, check %.2fs), load %.2f\n",
                    r + 1, r % 2 == 0 ? "ours" : "shell", tOurs.back(), tCopy.back(), tCheck.back(), tInPlace.back(),
                    tShell.back(), tShellCopy.back(), tShellCheck.back(), loads.last());
        std::fflush(stdout);
    }
    if (sqlite3(ours, "select count(*) from card_xf") != journalAfter)
        die("the compacted database lost journal rows");

    const double o = median(tOurs), s = median(tShell);
    const double perRound = bench::medianOfRatios(list(tOurs), list(tShell));
    std::printf("\nDatabase %s: %.1f MB, journal %s rows, %s after deleting a fifth (%.1f MB)\n", qPrintable(db),
                double(QFileInfo(db).size()) / 1e6, qPrintable(journalBefore), qPrintable(journalAfter), baseMb);
    std::printf("medians of %d rounds alternating which side runs first, %s\n\n", rounds,
                qPrintable(bench::loadText(loads)));
    std::printf("%-48s %10s %10s %8s %11s %8s\n", "measure", "ours", "shell", "ratio", "ratio/round", "bar");
    std::printf("%-48s %9.2fs %9.2fs %8.3f %11.3f %8s %s\n", "compaction, check included / shell's (synced)", o, s,
                o / s, perRound, "<= 1.20", perRound <= 1.2 ? "ok" : "MISSED");
    std::printf("%-48s %9.2fs %9.2fs %8.3f %11.3f\n", "  of it the copy / vacuum into + sync", median(tCopy) + median(tInPlace),
                median(tShellCopy), (median(tCopy) + median(tInPlace)) / median(tShellCopy),
                bench::medianOfRatios(sumOf(tCopy, tInPlace), list(tShellCopy)));
    std::printf("%-48s %9.2fs %9.2fs %8.3f %11.3f\n", "  of it the check / integrity_check", median(tCheck),
                median(tShellCheck), median(tCheck) / median(tShellCheck),
                bench::medianOfRatios(list(tCheck), list(tShellCheck)));
    std::printf("%-48s %10lld %10lld %8.4f\n", "result size (bytes) / shell's", sizeOurs, sizeShell,
                double(sizeOurs) / double(sizeShell));
    std::printf("(ratio: of the medians; ratio/round: the median of each round's ours / shell; the copy: ours\n"
                " vacuum into and putting the result in place, which syncs it)\n");

    QDir(work).removeRecursively();
    return perRound <= 1.2 ? 0 : 2;
}
