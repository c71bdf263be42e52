// Times the card query and the expiry reminder on a large venue, opened as
// the program opens them (the menu command, and the reminder as a login
// opens it; pages of the maximized main window, on an X display): the
// query's opening, each filter, a title sort (a click on the title), the
// summary counts of one card and the reminder's listing, each from its key
// on the X keyboard (or the click) to the last frame that changed the page,
// beside
// the sqlite3 shell's own timer (.timer on) running the very statements the
// window ran (captured from the connection) on the same file, in one run.
// Prints one table and the peak memory.
//
//   bench_ckzl_cx [--db FILE] [--rounds N] [--only TEXT (the steps whose name holds it)]
// Without --db, build/bench/venue_ckzl.dll is used, generated first when
// missing (100,000 cards, about 5,000,000 journal rows).
#include "benchutil.h"
#include "querybench.h"
#include "mainprogram.h"
#include "core/form_data.h"
#include "core/services.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "queries/form_ckzl_cx.h"
#include "queries/form_tsck.h"
#include "ui_form_ckzl_cx.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTableView>
#include <QTemporaryDir>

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
    const bench::QueryBenchOptions options = bench::queryBenchOptions(app.arguments(), bench + "/venue_ckzl.dll");
    const QString db = options.db;
    const int rounds = options.rounds;
    bench::ensureVenue(db, {"--cards", QString::number(kCards), "--journal", QString::number(kJournal), "--log",
                            "1000", "--timings", "1000"});

    // A day in the venue's years, with cards expiring around it.
    platform::Clock::setFixed(QDateTime(QDate(2023, 6, 15), QTime(10, 0)));

    FailingDialogs dialogs;
    platform::setDialogs(&dialogs);
    bench::MainProgram program(db, bench + "/ckzl-run");
    core::TForm_data &data = program.data();
    core::Services &services = program.services();
    // The reminder reads its look-ahead from card_cssz.ini in the program
    // folder.
    platform::IniFile(platform::Paths::inProgram("card_cssz.ini")).writeString("xqts", "消费天数", "5");

    const QVariantList size = platform::db::aggregate(data.conn, "select (select count(*) from card), "
                                                                 "(select count(*) from card_xf)");
    // A card from the middle of the venue and its holder.
    const QVariantList card = platform::db::aggregate(
        data.conn, "select kh, ckr from card order by kh limit 1 offset (select count(*) / 2 from card)");
    const QString kh = card.value(0).toString();
    const QString holder = card.value(1).toString();
    const QDate day(2023, 6, 15);
    std::printf("venue %s: %lld cards, %lld journal rows; card %s (%s)\n", qPrintable(db),
                size.value(0).toLongLong(), size.value(1).toLongLong(), qPrintable(kh), qPrintable(holder));
    warmPageCache(db);
    traceConnection(data.conn);

    queries::TForm_ckzl_cx *window = nullptr;
    queries::Tform_tsck *reminder = nullptr;
    auto ui = [&] { return window->form(); };
    auto filter = [&](QCheckBox *tick, const std::function<void()> &values = {}) {
        for (QCheckBox *box : {ui()->CheckBox1, ui()->CheckBox2, ui()->CheckBox3, ui()->CheckBox4, ui()->CheckBox5,
                               ui()->CheckBox6, ui()->CheckBox7, ui()->CheckBox8})
            box->setChecked(box == tick);
        if (values)
            values();
        ui()->BitBtn8->setFocus();
    };
    auto range = [&](QDateEdit *from, QDateEdit *to, int days, QDate end = QDate()) {
        if (!end.isValid())
            end = day;
        from->setDate(end.addDays(-days));
        to->setDate(end);
    };
    const QKeyCombination enter(Qt::Key_Return);
    // A query: the panel as the operator fills it, then Enter on 查询.
    auto query = [&](const QString &name, std::function<void()> panel) {
        return Step{.name = name, .arm = std::move(panel), .key = enter};
    };
    const QList<Step> steps{
        {.name = "opening (the cards selected at start)",
         .prepare =
             [&] {
                 delete core::TabbedChildWindow::instance<queries::TForm_ckzl_cx>();
                 data.ADOdorv.setQuery(core::TForm_data::cardColumns(), QStringLiteral("card"));
             },
         .key = QKeyCombination(Qt::CTRL | Qt::ALT | Qt::Key_F)},
        query("query, no filter (state not empty)", [&] { filter(nullptr); }),
        query("query, card number", [&] { filter(ui()->CheckBox1, [&] { ui()->Edit2->setText(kh); }); }),
        query("query, holder", [&] { filter(ui()->CheckBox2, [&] { ui()->Edit1->setText(holder); }); }),
        query("query, state 挂失", [&] { filter(ui()->CheckBox3, [&] { ui()->ComboBox1->setEditText("挂失"); }); }),
        query("query, card name 金卡", [&] { filter(ui()->CheckBox8, [&] { ui()->ComboBox2->setEditText("金卡"); }); }),
        query("query, sale date (a month)",
              [&] { filter(ui()->CheckBox4, [&] { range(ui()->DateTimePicker1, ui()->DateTimePicker2, 30); }); }),
        query("query, expiry date (a month)",
              [&] { filter(ui()->CheckBox5, [&] { range(ui()->DateTimePicker3, ui()->DateTimePicker4, 30); }); }),
        // Every card was last used in the venue's last years.
        query("query, last consumption (a month)",
              [&] {
                  filter(ui()->CheckBox6,
                         [&] { range(ui()->DateTimePicker5, ui()->DateTimePicker6, 30, QDate(2024, 12, 31)); });
              }),
        query("query, last deposit (a month)",
              [&] { filter(ui()->CheckBox7, [&] { range(ui()->DateTimePicker7, ui()->DateTimePicker8, 30); }); }),
        {.name = "title sort, balance (all cards: a click on its title)",
         .prepare =
             [&] {
                 filter(nullptr);
                 window->BitBtn8Click();
                 app.processEvents();
             },
         .click =
             [&] {
                 QTableView *view = window->grid()->view();
                 const int section = window->grid()->columnOf("je");
                 view->scrollTo(view->model()->index(0, section));
                 QHeaderView *titles = view->horizontalHeader();
                 const int at = titles->sectionViewportPosition(section);
                 if (at < 0)
                     bench::die("the title of the balance is not on the screen");
                 return titles->viewport()->mapToGlobal(QPoint(at + titles->sectionSize(section) / 2,
                                                               titles->height() / 2));
             }},
        {.name = "summary counts of one card (next row: the down key)",
         .prepare = [&] { window->grid()->setCurrentRow(0); },
         .arm = [&] { window->grid()->view()->setFocus(); },
         .key = QKeyCombination(Qt::Key_Down)},
        {.name = "expiry reminder listing (5 days)",
         .action = [&] { reminder = queries::openExpiryReminder(services); },
         .prepare = [&] { delete core::TabbedChildWindow::instance<queries::Tform_tsck>(); }},
    };
    auto screen = [&]() -> platform::DataGrid * {
        window = core::TabbedChildWindow::instance<queries::TForm_ckzl_cx>();
        reminder = core::TabbedChildWindow::instance<queries::Tform_tsck>();
        return reminder ? reminder->grid() : window->grid();
    };

    QList<Result> results;
    for (const Step &step : steps) {
        if (!options.only.isEmpty() && !step.name.contains(options.only))
            continue;
        results << bench::measure(db, step, rounds, [&] { return program.page(); },
                                  [&] { return screen()->rowCount(); },
                                  44);
    }
    // Painting the screen alone, with the rows already read: what every step
    // adds to its statements and the shell does not do.
    auto paintAlone = [&](platform::DataGrid *grid) {
        QList<double> paints;
        for (int round = 0; round < rounds; ++round) {
            grid->view()->viewport()->update();
            QElapsedTimer t;
            t.start();
            grid->view()->viewport()->repaint();
            grid->footerBar()->repaint();
            app.processEvents();
            paints << double(t.nsecsElapsed()) / 1e9;
        }
        return median(paints);
    };
    window = core::TabbedChildWindow::instance<queries::TForm_ckzl_cx>();
    reminder = core::TabbedChildWindow::instance<queries::Tform_tsck>();
    if (window)
        window->grid()->first();
    const double paintQuery = window ? paintAlone(window->grid()) : 0;
    const double paintReminder = reminder ? paintAlone(reminder->grid()) : 0;
    const QSize viewport = window ? window->grid()->view()->viewport()->size() : QSize();
    delete core::TabbedChildWindow::instance<queries::Tform_tsck>();
    delete core::TabbedChildWindow::instance<queries::TForm_ckzl_cx>();

    const double peakMb = bench::peakMemoryMb();

    const bool allMet = bench::printResults(results, 44);
    std::printf("%-44s %10.4f s (a %dx%d list)\n", "painting one screen alone, query (coloured)", paintQuery,
                viewport.width(), viewport.height());
    std::printf("%-44s %10.4f s\n", "painting one screen alone, reminder", paintReminder);
    std::printf("%-44s %10.1f MB (bar 300 MB) %s\n", "peak memory of the program", peakMb,
                peakMb < 300 ? "ok" : "MISSED");
    std::printf("(the columns: as above; rows: what the step's list holds after it)\n");
    return allMet && peakMb < 300 ? 0 : 2;
}
