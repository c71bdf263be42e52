// Times the analysis charts on a large venue: the customer flow over one
// year, the card sales over one year and the customer flow of one card, each
// from "统计&T" to the painted chart, beside the sqlite3 shell's own timer
// (.timer on) running the very statement the window ran (captured from the
// connection) on the same file, in one run. Prints one table and the peak
// memory.
//
//   bench_zhtjfx [--db FILE] [--rounds N]
// Without --db, build/bench/venue_xfjr.dll is used (the venue of bench_xfjr),
// generated first when missing (100,000 cards, about 5,000,000 journal rows).
#include "benchutil.h"
#include "querybench.h"
#include "core/form_data.h"
#include "core/services.h"
#include "platform/chart/chart.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "queries/form_zhtjfx.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTabWidget>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using bench::die;
using bench::run;

constexpr long kCards = 100000;
constexpr long kJournal = 4901000;

using bench::FailingDialogs;
using bench::g_statements;
using bench::median;
using bench::shellSeconds;
using bench::traceConnection;
using bench::warmPageCache;

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenByDefault();
    bench::pinToOneCpu();
    QApplication app(argc, argv);
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    const bench::QueryBenchOptions options = bench::queryBenchOptions(app.arguments(), bench + "/venue_xfjr.dll");
    const QString db = options.db;
    const int rounds = options.rounds;
    bench::ensureVenue(db, {"--cards", QString::number(kCards), "--journal", QString::number(kJournal), "--log",
                            "1000", "--timings", "1000"});

    FailingDialogs dialogs;
    platform::setDialogs(&dialogs);
    core::TForm_data data;
    core::setForm_data(&data);
    data.conn.setFileName(db);
    data.conn.open();
    core::Services services;

    const QVariantList span = platform::db::aggregate(data.conn, "select max(xfrqrq), count(*) from card_xf");
    const QDate last = QDate::fromString(span.value(0).toString().left(10), Qt::ISODate);
    const QDate lastSale = QDate::fromString(
        platform::db::aggregate(data.conn, "select max(skrq) from card").value(0).toString().left(10), Qt::ISODate);
    const QVariantList card = platform::db::aggregate(
        data.conn, "select kh from card order by kh limit 1 offset (select count(*) / 2 from card)");
    const QString kh = card.value(0).toString();
    std::printf("journal %s: %lld rows up to %s; card %s\n", qPrintable(db), span.value(1).toLongLong(),
                qPrintable(last.toString(Qt::ISODate)), qPrintable(kh));
    warmPageCache(db);
    traceConnection(data.conn);

    auto *window = new queries::TForm_zhtjfx(services);
    window->resize(1200, 800);
    window->show();
    window->FormShow();
    for (QCheckBox *box : {window->CheckBox1, window->CheckBox2, window->CheckBox3, window->CheckBox5,
                           window->CheckBox6, window->CheckBox7})
        box->setChecked(true);
    window->DateTimePicker1->setDate(last.addYears(-1));
    window->DateTimePicker2->setDate(last);
    window->DateTimePicker3->setDate(lastSale.addYears(-1));
    window->DateTimePicker4->setDate(lastSale);

    struct Step {
        QString name;
        std::function<void()> action;
        platform::chart::Chart *chart;
    };
    const QList<Step> steps{
        {"customer flow, one year, all cards",
         [&] {
             window->Edit1->clear();
             window->BitBtn1Click();
         },
         window->Chart1},
        {"card sales, one year", [&] { window->BitBtn5Click(); }, window->Chart2},
        {"customer flow, one year, one card",
         [&] {
             window->Edit1->setText(kh);
             window->BitBtn1Click();
         },
         window->Chart1},
    };

    bool allMet = true;
    std::printf("\n%-40s %10s %10s %10s %7s %6s %6s\n", "step (median of rounds)", "painted s", "ready s",
                "shell s", "/shell", "points", "bar");
    for (const Step &step : steps) {
        QList<double> times, ready, shell;
        int points = 0;
        for (int round = 0; round < rounds; ++round) {
            window->PageControl1->setCurrentWidget(step.chart == window->Chart1 ? window->TabSheet1
                                                                                : window->TabSheet2);
            app.processEvents();
            g_statements.clear();
            QElapsedTimer t;
            t.start();
            step.action();
            ready << double(t.nsecsElapsed()) / 1e9;
            step.chart->repaint();
            app.processEvents();
            times << double(t.nsecsElapsed()) / 1e9;
            points = int(step.chart->series(0).points.size());
            shell << shellSeconds(db, g_statements);
        }
        const double program = median(times), sh = median(shell), read = median(ready);
        const bool met = program <= 1.5 * sh;
        allMet = allMet && met;
        std::printf("%-40s %10.4f %10.4f %10.4f %7.2f %6d %6s\n", qPrintable(step.name), program, read, sh,
                    program / sh, points, met ? "ok" : "MISSED");
        std::fflush(stdout);
    }
    delete window;

    const double peakMb = bench::peakMemoryMb();
    std::printf("%-40s %10.1f MB (bar 300 MB) %s\n", "peak memory of the program", peakMb,
                peakMb < 300 ? "ok" : "MISSED");
    std::printf("(painted: from the click to the painted chart; ready: until the points are added; bar: painted\n"
                " within 1.5 x shell)\n");
    return allMet && peakMb < 300 ? 0 : 2;
}
