// Times the data maintenance's "清理" of one year with all three kinds
// ticked (journal, log and timing rows, in one transaction, through the
// function the window runs) on a large venue, beside the same three DELETE
// statements in one transaction in the sqlite3 shell on a copy of the same
// file. Each round starts from a fresh copy (untimed). Figures are medians of
// alternating rounds.
//
//   bench_sjkwh [--journal N] [--rounds N] [--db FILE]
// Without --db a venue with N journal rows (default 5,000,000) and log and
// timing rows in the generator's proportions is generated into
// build/bench/venue-sjkwh-<N>.dll when missing.
#include "benchutil.h"
#include "core/maintenance/data_maintenance.h"
#include "platform/db/db.h"
#include "platform/values/datetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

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
    ::sync();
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
    QFile::remove(to + "-journal");
    if (!run("cp", {from, to}))
        die("cannot copy " + from);
}

QString sqlite3(const QString &db, const QString &sql)
{
    QProcess p;
    p.start("sqlite3", {db});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die("sqlite3 failed on " + db + ": " + QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString quoted(const QString &text) { return "'" + text + "'"; }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    qint64 journal = 5000000;
    int rounds = 5;
    QString db;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--journal" && i + 1 < args.size())
            journal = args[++i].toLongLong();
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else
            die("usage: bench_sjkwh [--journal N] [--rounds N] [--db FILE]");
    }
    if (db.isEmpty()) {
        db = bench + QString("/venue-sjkwh-%1.dll").arg(journal);
        if (!QFileInfo::exists(db)) {
            // The generator's proportions: 1.5M journal, 600k log, 200k
            // timings per 100k cards.
            const auto scaled = [journal](double per) { return QString::number(qMax(1LL, qRound64(per * journal))); };
            bench::ensureVenue(db, {"--cards", scaled(1.0 / 15), "--journal", QString::number(journal),
                                    "--log", scaled(0.4), "--timings", scaled(2.0 / 15)});
        }
    }

    const QDate from(2022, 1, 1), to(2023, 1, 1);
    const QDateTime start(from, QTime(0, 0)), end(to, QTime(0, 0));
    using namespace platform::datetext;
    // The statements the maintenance runs, with the bound values written in.
    const QString shellSql =
        "pragma journal_mode=delete;\npragma synchronous=full;\nbegin immediate;\n"
        "delete from card_xf where xfrq >= " + quoted(dateTimeText(start)) + " and xfrq <= " + quoted(dateTimeText(end)) + ";\n"
        "delete from card_XGJR where (xgsj >= " + quoted(logTimeText(start)) + " and xgsj <= " + quoted(logTimeText(end))
        + " and substr(xgsj, 12, 1) = ' ') or (xgsj >= " + quoted(dateTimeText(start)) + " and xgsj <= "
        + quoted(dateTimeText(end)) + " and substr(xgsj, 12, 1) <> ' ');\n"
        "delete from card_js where yjssj >= " + quoted(dateTimeText(start)) + " and yjssj <= " + quoted(dateTimeText(end)) + ";\n"
        "commit;\n";

    const QString work = bench + "/sjkwh-run";
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString ours = work + "/ours.dll";
    const QString shell = work + "/shell.dll";
    const QString counts = "select (select count(*) from card_xf) || ' ' || (select count(*) from card_XGJR) || ' ' || "
                           "(select count(*) from card_js);";
    const QString before = sqlite3(db, counts);
    QString afterOurs, afterShell;
    std::vector<double> tOurs, tShell;
    for (int r = 0; r < rounds; ++r) {
        const auto oursRound = [&] {
            copyUntimed(db, ours);
            tOurs.push_back(timed([&] {
                platform::db::Connection conn(ours);
                conn.open();
                core::clearRecords(conn, from, to, {true, true, true});
                conn.close();
            }));
            afterOurs = sqlite3(ours, counts);
        };
        const auto shellRound = [&] {
            copyUntimed(db, shell);
            tShell.push_back(timed([&] { sqlite3(shell, shellSql); }));
            afterShell = sqlite3(shell, counts);
        };
        if (r % 2) {
            shellRound();
            oursRound();
        } else {
            oursRound();
            shellRound();
        }
    }
    if (afterOurs != afterShell)
        die("different results: " + afterOurs + " against " + afterShell);
    QFile::remove(ours);
    QFile::remove(shell);

    const double o = median(tOurs), s = median(tShell);
    std::printf("venue %s (%.0f MB): rows journal/log/timing %s -> %s\n", qPrintable(QFileInfo(db).fileName()),
                double(QFileInfo(db).size()) / 1e6, qPrintable(before), qPrintable(afterOurs));
    std::printf("%-44s %10s %10s %8s %6s\n", "step (median of rounds)", "ours s", "shell s", "ratio", "bar");
    std::printf("%-44s %10.3f %10.3f %8.2f %6.2f %s\n", "清理 one year, three kinds, one transaction", o, s, o / s, 1.2,
                o / s <= 1.2 ? "ok" : "OVER");
    return 0;
}
