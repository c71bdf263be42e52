// Times the backup and the restore of a large venue database beside the
// plain tools, on the same file in one run:
//   - the backup's copy phase (a read transaction, then the watched block copy
//     with its progress bar, synced to disk) beside cp plus sync of the copy;
//   - the check of the copy (PRAGMA integrity_check and the tables) beside the
//     sqlite3 shell's PRAGMA integrity_check;
//   - the whole backup (copy, check, rename) and the staging of a restore
//     (copy, check, rename), beside cp plus sync plus the shell's check.
// Figures are the medians of rounds that alternate which side runs first,
// wall time against wall time, beside the median of the per-round ratios and
// the load average.
//
//   bench_backup [--db FILE] [--journal N] [--log N] [--rounds N] [--copy-only]
// Without --db, build/bench/venue_backup.dll is generated first when missing,
// with the journal and log rows given (about 1 GB with the defaults).
#include "backup/backupcopy.h"
#include "benchutil.h"
#include "platform/db/dbfile.h"
#include "platform/ui/copyprogress.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using bench::die;
using bench::run;

double timed(const std::function<void()> &step)
{
    ::sync(); // nothing of the set-up is written during the timing
    QElapsedTimer t;
    t.start();
    step();
    return double(t.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void cpAndSync(const QString &from, const QString &to)
{
    if (!run("cp", {from, to}) || !run("sync", {to}))
        die("cp or sync failed");
}

void shellCheck(const QString &file)
{
    QProcess p;
    p.start("sqlite3", {"-readonly", file, "PRAGMA integrity_check;"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0 || p.readAllStandardOutput().trimmed() != "ok")
        die("the sqlite3 shell's check failed on " + file);
}

struct Row {
    const char *name;
    std::vector<double> ours, theirs;
    const char *bar;
    double limit = 0; // the bar on the median round's ratio; 0: none
};

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenByDefault();
    bench::pinToOneCpu();
    QApplication app(argc, argv);
    const QString benchDir = QStringLiteral(KORVANTA_BENCH_DIR);
    QString db = benchDir + "/venue_backup.dll";
    QString journal = "2200000", log = "850000";
    int rounds = 6;
    bool copyOnly = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == "--journal" && i + 1 < args.size())
            journal = args[++i];
        else if (args[i] == "--log" && i + 1 < args.size())
            log = args[++i];
        else if (args[i] == "--copy-only")
            copyOnly = true;
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else
            die("usage: bench_backup [--db FILE] [--journal N] [--log N] [--rounds N] [--copy-only]");
    }
    bench::ensureVenue(db, {"--journal", journal, "--log", log});

    // A program folder of its own for the restore's staging.
    const QString folder = benchDir + "/backup_run";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/data");
    QDir().mkpath(folder + "/out");
    const QString live = folder + "/data/dorvxt.dll";
    if (!run("cp", {db, live}))
        die("cannot copy the database");
    const double mb = double(QFileInfo(live).size()) / 1e6;
    std::printf("database %s: %.1f MB, %d rounds\n\n", qPrintable(db), mb, rounds);

    QWidget window;
    auto *bar = new QProgressBar(&window);
    bar->setObjectName("ProgressBar1");

    Row copyRow{"backup copy phase / cp+sync", {}, {}, "<= 1.25 (>= 0.8x)", 1.25};
    Row checkRow{"check / sqlite3 integrity_check", {}, {}, "<= 1.2", 1.2};
    Row backupRow{"whole backup / cp+sync+check", {}, {}, ""};
    Row restoreRow{"restore staging / cp+sync+check", {}, {}, ""};
    const QString ours = folder + "/out/ours.BF";
    const QString theirs = folder + "/out/theirs.BF";
    QList<double> loads;
    for (int r = 0; r < rounds; ++r) {
        auto oursCopy = [&] {
            QFile::remove(ours);
            copyRow.ours.push_back(timed([&] {
                const platform::dbfile::ReadTransaction readOnly(live);
                platform::ui::copy(&window, live, ours);
            }));
        };
        auto theirsCopy = [&] {
            QFile::remove(theirs);
            copyRow.theirs.push_back(timed([&] { cpAndSync(live, theirs); }));
        };
        bench::inTurn(r, oursCopy, theirsCopy);
        if (!run("cmp", {"-s", live, ours}))
            die("the copy differs from the database");

        if (copyOnly) {
            loads << bench::loadAverage();
            std::printf("round %d: copy %.2f s / cp+sync %.2f s, load %.2f\n", r + 1, copyRow.ours.back(),
                        copyRow.theirs.back(), loads.last());
            std::fflush(stdout);
            continue;
        }
        bench::inTurn(r, [&] {
            checkRow.ours.push_back(timed([&] {
                const QString problem = platform::dbfile::checkDatabaseFile(ours, platform::dbfile::mainTables());
                if (!problem.isEmpty())
                    die("check failed: " + problem);
            }));
        }, [&] { checkRow.theirs.push_back(timed([&] { shellCheck(theirs); })); });

        QFile::remove(ours);
        QFile::remove(theirs);
        bench::inTurn(r, [&] { backupRow.ours.push_back(timed([&] { backup::backupDatabase(&window, live, ours); })); },
             [&] { backupRow.theirs.push_back(timed([&] { cpAndSync(live, theirs); shellCheck(theirs); })); });

        // The restore stages our backup; the reference copies the same file.
        QFile::remove(theirs);
        bench::inTurn(r, [&] {
            restoreRow.ours.push_back(timed([&] {
                if (!backup::stageRestore(&window, ours, folder).isEmpty())
                    die("the staging refused the backup");
            }));
        }, [&] { restoreRow.theirs.push_back(timed([&] { cpAndSync(ours, theirs); shellCheck(theirs); })); });
        loads << bench::loadAverage();
        std::printf("round %d (%s first): copy %.2f/%.2f s, check %.2f/%.2f s, backup %.2f/%.2f s, "
                    "restore staging %.2f/%.2f s (ours/theirs), load %.2f\n",
                    r + 1, r % 2 == 0 ? "ours" : "theirs", copyRow.ours.back(), copyRow.theirs.back(),
                    checkRow.ours.back(), checkRow.theirs.back(), backupRow.ours.back(), backupRow.theirs.back(),
                    restoreRow.ours.back(), restoreRow.theirs.back(), loads.last());
        std::fflush(stdout);
        QFile::remove(platform::dbfile::stagedRestore(folder));
        QFile::remove(ours);
        QFile::remove(theirs);
    }

    std::printf("medians of %d rounds alternating which side runs first, %s\n", rounds,
                qPrintable(bench::loadText(loads)));
    std::printf("%-34s %10s %10s %8s %11s %8s  %s\n", "", "ours s", "theirs s", "ratio", "ratio/round", "MB/s", "bar");
    bool allMet = true;
    for (const Row *row : {&copyRow, &checkRow, &backupRow, &restoreRow}) {
        if (row->ours.empty())
            continue;
        const double o = median(row->ours), t = median(row->theirs);
        // The bar holds in the median round, each round against the copy or
        // check beside it: the page cache's writing back moves both sides
        // by half from one round to the next.
        const double perRound = bench::medianOfRatios(QList<double>(row->ours.begin(), row->ours.end()),
                                                      QList<double>(row->theirs.begin(), row->theirs.end()));
        const bool met = row->limit <= 0 || perRound <= row->limit;
        allMet = allMet && met;
        std::printf("%-34s %10.3f %10.3f %8.3f %11.3f %8.1f  %s%s\n", row->name, o, t, o / t, perRound, mb / o,
                    row->bar, row->limit <= 0 ? "" : met ? " ok" : " MISSED");
    }
    std::printf("(ratio: of the medians; ratio/round: the median of each round's ours / theirs, which the bars\n"
                " hold; a missed bar ends the bench with status 2)\n");
    QDir(folder).removeRecursively();
    return allMet ? 0 : 2;
}
