// Times the operation log window and the consumption statistics on a large
// venue, opened as the program opens them (the menu commands, pages of the
// maximized main window, on an X display): the statistics run without and with a one-month date range, and the
// log's opening, query and refresh, each from its key on the X keyboard to the last frame
// that changed the page,
// beside the sqlite3 shell's own timer (.timer on) running the very
// statements the window ran (captured from the connection) on the same file,
// in one run. Prints one table and the peak memory.
//
//   bench_statistics [--db FILE] [--rounds N] [--only TEXT]
// Without --db, build/bench/venue_stats.dll is used, generated first when
// missing (100,000 cards, 5,000,000 journal rows, 2,000,000 log rows).
#include "benchutil.h"
#include "querybench.h"
#include "mainprogram.h"
#include "core/form_data.h"
#include "core/reports/reportdata.h"
#include "core/services.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "queries/form_czjr.h"
#include "queries/form_xftj.h"
#include "ui_form_czjr.h"
#include "ui_form_xftj.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTableView>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>

namespace {

using bench::die;
using bench::run;

constexpr long kCards = 100000;
constexpr long kJournal = 4900000; // plus one sale row per card: 5,000,000 rows
constexpr long kLog = 2000000;

using bench::FailingDialogs;
using bench::Result;
using bench::g_statementNs;
using bench::g_statements;
using bench::median;
using bench::shellSeconds;
using bench::traceConnection;
using bench::warmPageCache;

} // namespace

int main(int argc, char *argv[])
{
    bench::desktopByDefault();
    bench::Application app(argc, argv);
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    QString db = bench + "/venue_stats.dll";
    int rounds = 5;
    QString only; // run the steps whose name contains this text
    bool withoutWeb = false; // the memory run: the settings do not open the web window
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = qMax(1, args[++i].toInt());
        else if (args[i] == "--only" && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == "--memory-without-web")
            withoutWeb = true;
        else
            die("usage: bench_statistics [--db FILE] [--rounds N] [--only TEXT] [--memory-without-web]");
    }
    bench::ensureVenue(db, {"--cards", QString::number(kCards), "--journal", QString::number(kJournal),
                            "--log", QString::number(kLog), "--timings", "1000"});

    FailingDialogs dialogs;
    platform::setDialogs(&dialogs);
    // The print buffer is the program folder's report_one.mdb; the report
    // manager does what the print sequence does before it shows.
    bench::MainProgram program(db, bench + (withoutWeb ? "/stats-memory" : "/stats-run"), !withoutWeb);
    core::TForm_data &data = program.data();
    core::Services &services = program.services();
    services.setReportManager([](const QString &, const std::function<void()> &prepare) {
        core::storePrintOperator();
        prepare();
    });
    const QDate monthEnd(2023, 6, 15);
    const QDate monthStart = monthEnd.addDays(-30);

    // The windows as they are open now.
    auto statsWindow = [] { return core::TabbedChildWindow::instance<queries::TForm_XFTJ>(); };
    auto logWindow = [] { return core::TabbedChildWindow::instance<queries::TForm_CZJR>(); };

    if (withoutWeb) {
        // What the timed run does, once each, on the program without the web
        // window: its peak memory, for the run that starts this one.
        program.command("N7");
        statsWindow()->form()->CheckBox4->setChecked(false);
        statsWindow()->BitBtn8Click();
        app.processEvents();
        statsWindow()->form()->CheckBox4->setChecked(true);
        statsWindow()->form()->DateTimePicker1->setDate(monthStart);
        statsWindow()->form()->DateTimePicker2->setDate(monthEnd);
        statsWindow()->BitBtn8Click();
        app.processEvents();
        statsWindow()->form()->CheckBox4->setChecked(false);
        statsWindow()->BitBtn8Click();
        statsWindow()->BitBtn10Click();
        app.processEvents();
        program.command("N13");
        logWindow()->BitBtn8Click();
        app.processEvents();
        delete logWindow();
        delete statsWindow();
        std::printf("memory-mb %.1f %.1f\n", bench::peakMemoryMb(), bench::webHelpersMemoryMb());
        return 0;
    }

    const QVariantList size = platform::db::aggregate(
        data.conn, "select (select count(*) from card_xf), (select count(*) from card), (select count(*) from card_XGJR)");
    std::printf("venue %s: %lld journal rows, %lld cards, %lld log rows\n", qPrintable(db),
                size.value(0).toLongLong(), size.value(1).toLongLong(), size.value(2).toLongLong());
    warmPageCache(db);
    traceConnection(data.conn);

    auto enter = QKeyCombination(Qt::Key_Return);
    struct Case {
        bench::Step step;
        bool log; // the step's list: the operation log's, or the statistics'
    };
    const QList<Case> cases{
        {{.name = "statistics, opening",
          .prepare = [&] { delete statsWindow(); },
          .key = QKeyCombination(Qt::CTRL | Qt::ALT | Qt::Key_Z)},
         false},
        {{.name = "statistics, no date range",
          .arm =
              [&] {
                  statsWindow()->form()->CheckBox4->setChecked(false);
                  statsWindow()->form()->BitBtn8->setFocus();
              },
          .key = enter},
         false},
        {{.name = "statistics, one month",
          .arm =
              [&] {
                  auto *ui = statsWindow()->form();
                  ui->CheckBox4->setChecked(true);
                  ui->DateTimePicker1->setDate(monthStart);
                  ui->DateTimePicker2->setDate(monthEnd);
                  ui->BitBtn8->setFocus();
              },
          .key = enter},
         false},
        {{.name = "operation log, opening (whole log, its count)",
          .prepare = [&] { delete logWindow(); },
          .key = QKeyCombination(Qt::CTRL | Qt::ALT | Qt::Key_J)},
         true},
        {{.name = "operation log, query without filter (state not empty)",
          .arm = [&] { logWindow()->form()->BitBtn8->setFocus(); },
          .key = enter},
         true},
        {{.name = "operation log, query one month",
          .arm =
              [&] {
                  auto *ui = logWindow()->form();
                  ui->CheckBox4->setChecked(true);
                  ui->DateTimePicker1->setDate(monthStart);
                  ui->DateTimePicker2->setDate(monthEnd);
                  ui->BitBtn8->setFocus();
              },
          .key = enter},
         true},
        {{.name = "operation log, refresh (whole log by id, its count)",
          .arm =
              [&] {
                  logWindow()->form()->CheckBox4->setChecked(false);
                  logWindow()->form()->BitBtn17->setFocus();
              },
          .key = enter},
         true},
    };

    QList<Result> results;
    for (const Case &c : cases) {
        if (!only.isEmpty() && !c.step.name.contains(only) && !c.step.name.contains("opening"))
            continue;
        results << bench::measure(db, c.step, rounds, [&] { return program.page(); }, [&] {
            return c.log ? logWindow()->grid()->rowCount() : statsWindow()->model()->rowCount();
        });
    }
    queries::TForm_XFTJ *stats = statsWindow();
    delete core::TabbedChildWindow::instance<queries::TForm_CZJR>();

    // The print after a run over the whole journal: the run's rows, kept on
    // the connection as a temporary table, copied into the buffer by one
    // insert ... select (the buffer's database attached), then read back for
    // the report; beside the shell running the very statements of the copy
    // on the venue, with the run's temporary table made first (untimed). The
    // shell does not read the buffer back.
    // The statistics' page in front again (its command brings it forward),
    // so that its buttons take the focus and the keys.
    program.command("N7");
    stats->form()->CheckBox4->setChecked(false);
    g_statements.clear();
    stats->BitBtn8Click();
    QStringList runSetup;
    for (const QString &s : g_statements)
        if (s.contains("xftj_run") && !s.startsWith("select"))
            runSetup << s;
    QList<double> printTimes, printShell, printLoads, printInSql;
    QStringList printStatements;
    // The first round runs ours first (its statements are not known before);
    // then the rounds alternate, the shell running the previous round's.
    for (int round = 0; round < rounds; ++round) {
        const bool shellFirst = round % 2 == 1;
        double shellTime = 0;
        if (shellFirst)
            shellTime = shellSeconds(db, printStatements, {}, runSetup);
        // Enter on 打印: the refill and its reading back run in the key's
        // handling (the report manager's preview is left out).
        stats->form()->BitBtn10->setFocus();
        app.settle([&] { return program.page(); });
        if (!stats->form()->BitBtn10->hasFocus())
            die("打印 does not have the focus");
        g_statements.clear();
        g_statementNs = 0;
        const bench::KeyRound print =
            app.pressAndWait(bench::keyboard(), QKeyCombination(Qt::Key_Return), [&] { return program.page(); });
        printTimes << print.handled;
        printStatements = g_statements;
        printInSql << double(g_statementNs) / 1e9;
        if (!shellFirst)
            shellTime = shellSeconds(db, printStatements, {}, runSetup);
        printShell << shellTime;
        printLoads << bench::loadAverage();
        std::printf("  print round %d (%s first): Enter on 打印 to the refill read back %.4f s, shell %.4f s, "
                    "%lld statements, load %.2f\n",
                    round + 1, shellFirst ? "shell" : "program", printTimes.last(), shellTime,
                    qlonglong(printStatements.size()), printLoads.last());
        std::fflush(stdout);
    }
    const qint64 printed =
        platform::db::aggregate(data.reportOneConn, "select count(*) from report_xftj").value(0).toLongLong();
    if (printed != stats->model()->cardRows())
        die(QString("the print buffer holds %1 rows, the grid %2").arg(printed).arg(stats->model()->cardRows()));
    std::printf("  print buffer refill statements:\n");
    for (const QString &s : printStatements)
        std::printf("      %s\n", qPrintable(s.left(200)));
    delete core::TabbedChildWindow::instance<queries::TForm_XFTJ>();

    const double peakMb = bench::peakMemoryMb();
    const double helpersMb = bench::webHelpersMemoryMb();
    // The same windows and statements in a process of their own whose
    // settings do not open the web window at login.
    double peakWithoutWebMb = 0, helpersWithoutWebMb = 0;
    {
        QProcess memory;
        memory.start(QCoreApplication::applicationFilePath(), {"--db", db, "--memory-without-web"});
        if (!memory.waitForFinished(-1) || memory.exitCode() != 0)
            die("the memory run without the web window failed: " + QString::fromLocal8Bit(memory.readAllStandardError()));
        static const QRegularExpression figure(QStringLiteral("^memory-mb ([0-9.]+) ([0-9.]+)$"),
                                               QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = figure.match(QString::fromLocal8Bit(memory.readAllStandardOutput()));
        if (!m.hasMatch())
            die("the memory run without the web window gave no figure");
        peakWithoutWebMb = m.captured(1).toDouble();
        helpersWithoutWebMb = m.captured(2).toDouble();
    }

    const bool allMet = bench::printResults(results);
    // The statistics themselves, with and without a date range: within 1.2 x
    // the shell, painted, in the median round.
    bool statisticsMet = true;
    for (const Result &r : std::as_const(results)) {
        if (!r.name.startsWith(QLatin1String("statistics, ")) || r.name.contains(QLatin1String("opening")))
            continue;
        const bool met = r.perRound <= 1.2;
        statisticsMet = statisticsMet && met;
        std::printf("%-52s %.2f of the shell in the median round (in SQLite %.2f of the medians), bar 1.2 %s\n",
                    qPrintable(r.name), r.perRound, r.inStatements / r.shell, met ? "ok" : "MISSED");
    }
    const double printSeconds = bench::medianOf(printTimes), printShellSeconds = bench::medianOf(printShell);
    const double printStatementsSeconds = bench::medianOf(printInSql);
    // The bar is on what the operator waits for: the refill and its reading
    // back, within 1.5 x the shell's refill, in the median round.
    const double printPerRound = bench::medianOfRatios(printTimes, printShell);
    const bool printMet = printPerRound <= 1.5;
    std::printf("%-52s %10.4f s, shell %.4f s: %.2f (round/shell %.2f, bar 1.5) %s, %lld buffer rows, %s\n",
                "statistics print (Enter on 打印: refill, read back)", printSeconds, printShellSeconds,
                printSeconds / printShellSeconds, printPerRound,
                printMet ? "ok" : "MISSED", printed, qPrintable(bench::loadText(printLoads)));
    std::printf("%-52s %10.4f s, shell %.4f s: %.2f (round/shell %.2f)\n", "  of it the refill's statements",
                printStatementsSeconds, printShellSeconds, printStatementsSeconds / printShellSeconds,
                bench::medianOfRatios(printInSql, printShell));
    std::printf("%-52s %10.1f MB, the web engine's helper processes %.1f MB now\n",
                "peak memory, web window opened at login (delivered)", peakMb, helpersMb);
    std::printf("%-52s %10.1f MB (bar 300 MB) %s, the web engine's helper processes %.1f MB now\n",
                "peak memory, without the web window", peakWithoutWebMb, peakWithoutWebMb < 300 ? "ok" : "MISSED",
                helpersWithoutWebMb);
    std::printf("(the steps' columns: as above; the memory without the web window: the same windows and\n"
                " statements once each, in a process whose settings do not open it at login)\n");
    return allMet && statisticsMet && printMet && peakWithoutWebMb < 300 ? 0 : 2;
}
