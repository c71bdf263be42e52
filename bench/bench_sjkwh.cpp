// Times the data maintenance's "清理" of one year with all three kinds
// ticked (journal, log and timing rows, in one transaction, through the
// function the window runs) on a large venue, beside the sqlite3 shell on a
// copy of the same file running the very statements ours ran (captured from
// its connection, after the settings its connection opens with). Each round
// starts from a fresh copy (untimed, synced); each side's writes reach the
// disk inside its timing (rollback journal, synchronous=FULL). Figures are
// medians of rounds that alternate which side runs first, with the median of
// the per-round ratios and the load average.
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
#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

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

QString runShell(const QString &db, const QString &sql)
{
    QProcess p;
    p.start("sqlite3", {db});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die("sqlite3 failed on " + db + ": " + QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The statements a connection starts, with their bound values written in.
QStringList g_statements;

int traceStatement(unsigned type, void *, void *stmt, void *text)
{
    const char *sql = static_cast<const char *>(text);
    if (type != SQLITE_TRACE_STMT || (sql && sql[0] == '-' && sql[1] == '-'))
        return 0;
    char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt));
    g_statements << QString::fromUtf8(expanded ? expanded : sql);
    sqlite3_free(expanded);
    return 0;
}

void traceConnection(platform::db::Connection &conn)
{
    const QVariant handle = conn.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        die("the connection gives no sqlite3 handle");
    sqlite3_trace_v2(*static_cast<sqlite3 *const *>(handle.data()), SQLITE_TRACE_STMT, traceStatement, nullptr);
}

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
    // The settings the program's connection opens with; the statements of
    // the maintenance follow, as ours ran them.
    const QString shellSettings = "pragma journal_mode=delete;\npragma synchronous=full;\n";
    QStringList captured;
    const QString work = bench + "/sjkwh-run";
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString ours = work + "/ours.dll";
    const QString shell = work + "/shell.dll";
    const QString counts = "select (select count(*) from card_xf) || ' ' || (select count(*) from card_XGJR) || ' ' || "
                           "(select count(*) from card_js);";
    const QString before = runShell(db, counts);
    QString afterOurs, afterShell;
    std::vector<double> tOurs, tShell;
    QList<double> loads;
    for (int r = 0; r < rounds; ++r) {
        const auto oursRound = [&] {
            copyUntimed(db, ours);
            g_statements.clear();
            tOurs.push_back(timed([&] {
                platform::db::Connection conn(ours);
                conn.open();
                traceConnection(conn);
                core::clearRecords(conn, from, to, {true, true, true});
                conn.close();
            }));
            captured = g_statements;
            afterOurs = runShell(ours, counts);
        };
        const auto shellRound = [&] {
            copyUntimed(db, shell);
            const QString script = shellSettings + captured.join(";\n") + ";\n";
            tShell.push_back(timed([&] { runShell(shell, script); }));
            afterShell = runShell(shell, counts);
        };
        // The first round runs ours first: the shell's statements are ours.
        bench::inTurn(r, oursRound, shellRound);
        loads << bench::loadAverage();
        std::printf("round %d (%s first): ours %.3f s, shell %.3f s, load %.2f\n", r + 1, r % 2 ? "shell" : "ours",
                    tOurs.back(), tShell.back(), loads.last());
        std::fflush(stdout);
    }
    if (afterOurs != afterShell)
        die("different results: " + afterOurs + " against " + afterShell);
    QFile::remove(ours);
    QFile::remove(shell);

    const double o = median(tOurs), s = median(tShell);
    const double perRound = bench::medianOfRatios(QList<double>(tOurs.begin(), tOurs.end()),
                                                  QList<double>(tShell.begin(), tShell.end()));
    std::printf("\nvenue %s (%.0f MB): rows journal/log/timing %s -> %s; %d rounds, %s\n",
                qPrintable(QFileInfo(db).fileName()), double(QFileInfo(db).size()) / 1e6, qPrintable(before),
                qPrintable(afterOurs), rounds, qPrintable(bench::loadText(loads)));
    std::printf("shell statements (ours, captured):\n");
    for (const QString &statement : captured)
        std::printf("      %s\n", qPrintable(statement.left(200)));
    std::printf("%-44s %10s %10s %8s %11s %6s\n", "step (median of rounds)", "ours s", "shell s", "ratio",
                "ratio/round", "bar");
    std::printf("%-44s %10.3f %10.3f %8.2f %11.2f %6.2f %s\n", "清理 one year, three kinds, one transaction", o, s,
                o / s, perRound, 1.2, perRound <= 1.2 ? "ok" : "MISSED");
    std::printf("(ratio: of the medians; ratio/round: the median of each round's ours / shell, which the bar\n"
                " holds; a missed bar ends the bench with status 2)\n");
    return perRound <= 1.2 ? 0 : 2;
}
