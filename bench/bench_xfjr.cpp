// Times the consumption records window on a large journal, opened as the
// program opens it (the menu command, a page of the maximized main window,
// on an X display): the opening, each filter of the query, "全部" and the
// history of one card, each from its key on the X keyboard to the last frame
// that changed the page, beside the sqlite3 shell's own timer (.timer on)
// running the very statements the window ran (captured from the connection)
// on the same file, in one run. Prints one table and the peak memory.
//
//   bench_xfjr [--db FILE] [--rounds N] [--only TEXT]
// Without --db, build/bench/venue_xfjr.dll is used, generated first when
// missing (100,000 cards, about 5,000,000 journal rows). --only runs the
// opening and the steps whose name contains TEXT.
#include "benchutil.h"
#include "querybench.h"
#include "mainprogram.h"
#include "core/form_data.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "core/services.h"
#include "queries/cardhistory.h"
#include "queries/form_xfjr.h"
#include "cards/form_dorv_rl.h"
#include "ui_form_xfjr.h"

#include <QApplication>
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
constexpr long kJournal = 4901000; // plus one sale row per card: about 5,000,000 rows

using bench::FailingDialogs;
using bench::Result;
using bench::Step;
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
    const bench::QueryBenchOptions options = bench::queryBenchOptions(app.arguments(), bench + "/venue_xfjr.dll");
    const QString db = options.db;
    const int rounds = options.rounds;
    bench::ensureVenue(db, {"--cards", QString::number(kCards), "--journal", QString::number(kJournal), "--log",
                            "1000", "--timings", "1000"});

    FailingDialogs dialogs;
    platform::setDialogs(&dialogs);
    bench::MainProgram program(db, bench + "/xfjr-run");
    core::TForm_data &data = program.data();
    core::Services &services = program.services();

    const QVariantList size = platform::db::aggregate(data.conn, "select count(*), count(distinct kh) from card_xf");
    const qint64 journalRows = size.value(0).toLongLong();
    const qint64 cards = size.value(1).toLongLong();
    // A card from the middle of the venue, its holder, and a busy day.
    const QVariantList card = platform::db::aggregate(
        data.conn, "select kh, ckr from card_xf where kh = (select kh from card order by kh limit 1 offset "
                   "(select count(*) / 2 from card))");
    const QString kh = card.value(0).toString();
    const QString holder = card.value(1).toString();
    const QDate day(2023, 6, 15);
    std::printf("journal %s: %lld rows over %lld card numbers; card %s (%s)\n", qPrintable(db), journalRows, cards,
                qPrintable(kh), qPrintable(holder));
    warmPageCache(db);
    traceConnection(data.conn);

    queries::TForm_XFJR *window = nullptr;
    cards::Tform_dorv_rl *cardRegister = nullptr;
    auto ui = [&] { return window->form(); };
    auto tickOnly = [&](std::initializer_list<QCheckBox *> ticked) {
        for (QCheckBox *box : {ui()->CheckBox1, ui()->CheckBox2, ui()->CheckBox4})
            box->setChecked(std::find(ticked.begin(), ticked.end(), box) != ticked.end());
    };
    // A query: the panel as `panel` fills it, then Enter on `button`.
    auto query = [&](const QString &name, std::function<void()> panel, QPushButton *Ui::TForm_XFJR::*button,
                     std::function<void()> prepare = {}) {
        return Step{.name = name,
                    .prepare = std::move(prepare),
                    .arm =
                        [&, panel, button] {
                            if (panel)
                                panel();
                            (ui()->*button)->setFocus();
                        },
                    .key = QKeyCombination(Qt::Key_Return)};
    };
    using Ui::TForm_XFJR;
    const QList<Step> steps{
        {.name = "opening (all rows by time, whole-journal totals)",
         .prepare = [&] { delete core::TabbedChildWindow::instance<queries::TForm_XFJR>(); },
         .key = QKeyCombination(Qt::Key_F8)},
        query("query, no filter (operator not empty)", [&] { tickOnly({}); }, &TForm_XFJR::BitBtn8),
        query("query, card number",
              [&] {
                  tickOnly({ui()->CheckBox1});
                  ui()->Edit2->setText(kh);
              },
              &TForm_XFJR::BitBtn8),
        query("query, holder",
              [&] {
                  tickOnly({ui()->CheckBox2});
                  ui()->Edit1->setText(holder);
              },
              &TForm_XFJR::BitBtn8),
        query("query, one day",
              [&] {
                  tickOnly({ui()->CheckBox4});
                  ui()->DateTimePicker1->setDate(day);
                  ui()->DateTimePicker2->setDate(day);
              },
              &TForm_XFJR::BitBtn8),
        query("query, one month",
              [&] {
                  tickOnly({ui()->CheckBox4});
                  ui()->DateTimePicker1->setDate(day.addDays(-30));
                  ui()->DateTimePicker2->setDate(day);
              },
              &TForm_XFJR::BitBtn8),
        query("query, card number and a year",
              [&] {
                  tickOnly({ui()->CheckBox1, ui()->CheckBox4});
                  ui()->Edit2->setText(kh);
                  ui()->DateTimePicker1->setDate(day.addYears(-1));
                  ui()->DateTimePicker2->setDate(day);
              },
              &TForm_XFJR::BitBtn8),
        query("全部 (all rows by id, whole-journal totals)", {}, &TForm_XFJR::BitBtn17),
        {.name = "card history of one card", .action = [&] { queries::ShowCardHistory(services, kh, holder, "0"); }},
        query("最后条 over all rows (reverse-order page)", {}, &TForm_XFJR::BitBtn14,
              [&] {
                  window->BitBtn17Click();
                  app.processEvents();
              }),
        query("最后条 after a title sort (xfsm)", {}, &TForm_XFJR::BitBtn14,
              [&] {
                  window->BitBtn17Click();
                  window->grid()->titleClick(window->grid()->columnOf("xfsm"));
                  app.processEvents();
              }),
        {.name = "card register, first screen (the cards as the data module holds them)",
         .prepare =
             [&] {
                 delete core::TabbedChildWindow::instance<cards::Tform_dorv_rl>();
                 data.ADOdorv.setQuery(core::TForm_data::cardColumns(), QStringLiteral("card"));
                 app.processEvents();
             },
         .key = QKeyCombination(Qt::Key_F11)},
    };
    auto screen = [&]() -> platform::DataGrid * {
        window = core::TabbedChildWindow::instance<queries::TForm_XFJR>();
        cardRegister = core::TabbedChildWindow::instance<cards::Tform_dorv_rl>();
        return cardRegister ? cardRegister->grid() : window->grid();
    };

    QList<Result> results;
    for (const Step &step : steps) {
        if (!options.only.isEmpty() && &step != &steps.front() && !step.name.contains(options.only))
            continue;
        results << bench::measure(db, step, rounds, [&] { return program.page(); },
                                  [&] { return screen()->rowCount(); });
        window = core::TabbedChildWindow::instance<queries::TForm_XFJR>();
    }
    // Painting the screen alone, with the rows already read: what every step
    // adds to its statements and the shell does not do.
    QList<double> paints;
    for (int round = 0; round < rounds; ++round) {
        window->grid()->view()->viewport()->update();
        QElapsedTimer t;
        t.start();
        window->grid()->view()->viewport()->repaint();
        app.processEvents();
        paints << double(t.nsecsElapsed()) / 1e9;
    }
    const double paint = median(paints);
    const QSize viewport = window->grid()->view()->viewport()->size();
    delete core::TabbedChildWindow::instance<queries::TForm_XFJR>();

    const double peakMb = bench::peakMemoryMb();

    const bool allMet = bench::printResults(results);
    std::printf("%-52s %10.4f s (a %dx%d list)\n", "painting one screen alone", paint, viewport.width(),
                viewport.height());
    std::printf("%-52s %10.1f MB (bar 300 MB) %s\n", "peak memory of the program", peakMb,
                peakMb < 300 ? "ok" : "MISSED");
    std::printf("(the columns: as above; rows: what the step's list holds after it)\n");
    return allMet && peakMb < 300 ? 0 : 2;
}
