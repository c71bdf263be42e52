// Times the analysis charts on a large venue, the window opened as the
// program opens it (the menu command, a page of the maximized main window,
// on an X display): its opening, the customer flow over one year, the card
// sales over one year and the customer flow of one card, each from "统计&T"
// to the last frame that changed the page (the chart), beside the sqlite3 shell's own timer (.timer on)
// running the very statements the window ran (captured from the connection)
// on the same file, in one run. Prints one table and the peak memory.
//
//   bench_zhtjfx [--db FILE] [--rounds N]
// Without --db, build/bench/venue_xfjr.dll is used (the venue of bench_xfjr),
// generated first when missing (100,000 cards, about 5,000,000 journal rows).
#include "benchutil.h"
#include "querybench.h"
#include "mainprogram.h"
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
#include <QPushButton>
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
    bench::desktopByDefault();
    bench::Application app(argc, argv);
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    const bench::QueryBenchOptions options = bench::queryBenchOptions(app.arguments(), bench + "/venue_xfjr.dll");
    const QString db = options.db;
    const int rounds = options.rounds;
    bench::ensureVenue(db, {"--cards", QString::number(kCards), "--journal", QString::number(kJournal), "--log",
                            "1000", "--timings", "1000"});

    FailingDialogs dialogs;
    platform::setDialogs(&dialogs);
    bench::MainProgram program(db, bench + "/zhtjfx-run");
    core::TForm_data &data = program.data();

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

    queries::TForm_zhtjfx *window = nullptr;
    QList<bench::Result> results;
    results << bench::measure(
        db,
        {.name = "opening",
         .prepare = [&] { delete core::TabbedChildWindow::instance<queries::TForm_zhtjfx>(); },
         .key = QKeyCombination(Qt::CTRL | Qt::ALT | Qt::Key_T)},
        rounds, [&] { return program.page(); }, [] { return 0; }, 40);
    window = core::TabbedChildWindow::instance<queries::TForm_zhtjfx>();
    for (QCheckBox *box : {window->CheckBox1, window->CheckBox2, window->CheckBox3, window->CheckBox5,
                           window->CheckBox6, window->CheckBox7})
        box->setChecked(true);
    window->DateTimePicker1->setDate(last.addYears(-1));
    window->DateTimePicker2->setDate(last);
    window->DateTimePicker3->setDate(lastSale.addYears(-1));
    window->DateTimePicker4->setDate(lastSale);

    // Each chart by Enter on its 统计 button, the card box filled first.
    struct Chart {
        QString name;
        std::function<void()> fill;
        QPushButton *button;
        platform::chart::Chart *chart;
    };
    const QList<Chart> charts{
        {"customer flow, one year, all cards", [&] { window->Edit1->clear(); }, window->BitBtn1, window->Chart1},
        {"card sales, one year", {}, window->BitBtn5, window->Chart2},
        {"customer flow, one year, one card", [&] { window->Edit1->setText(kh); }, window->BitBtn1, window->Chart1},
    };
    for (const Chart &c : charts) {
        // The chart's page is the shown one, as after the operator's click
        // on its tab.
        const auto showPage = [&] {
            window->PageControl1->setCurrentWidget(c.chart == window->Chart1 ? window->TabSheet1
                                                                               : window->TabSheet2);
            app.processEvents();
        };
        const auto arm = [&] {
            if (c.fill)
                c.fill();
            c.button->setFocus();
        };
        results << bench::measure(db, {.name = c.name, .prepare = showPage, .arm = arm,
                                       .key = QKeyCombination(Qt::Key_Return)},
                                  rounds, [&] { return program.page(); },
                                  [&] { return int(c.chart->series(0).points.size()); }, 40);
    }
    delete core::TabbedChildWindow::instance<queries::TForm_zhtjfx>();

    const double peakMb = bench::peakMemoryMb();
    const bool allMet = bench::printResults(results, 40, 1.5);
    std::printf("%-40s %10.1f MB (bar 300 MB) %s\n", "peak memory of the program", peakMb,
                peakMb < 300 ? "ok" : "MISSED");
    std::printf("(the columns: as above; rows: the chart's points)\n");
    return allMet && peakMb < 300 ? 0 : 2;
}
