// Times the timing query windows and the main window's timer passes on a
// large venue, the windows opened as the program opens them (the menu
// commands, on the maximized main window on an X display): the opening of
// the all-timings query, each window's default query, "全部" and a card
// filter from its key on the X keyboard to the last frame that changed
// the page, one reminder pass and one
// automatic-unlock pass,
// each beside the sqlite3 shell's own timer (.timer on) running the very
// statements the program ran (captured from the connection) on the same
// file, in one run. Prints one table and the peak memory.
//
//   bench_timing [--db FILE] [--rounds N]
// Without --db, build/bench/venue_timing.dll is used, generated first when
// missing (100,000 cards, 1,000,000 timing rows); the bench then lets the
// last 2,000 prepaid timings run and locks 1,000 cards, on a fresh copy of the
// venue (build/bench/timing-run.dll). The two passes write: before each round
// the timings they end and the cards they unlock are set back, and the shell
// runs the program's statements from that same state.
#include "benchutil.h"
#include "querybench.h"
#include "mainprogram.h"
#include "cards/ledger.h"
#include "consumption/rooms/form_jsxfcx.h"
#include "consumption/rooms/form_syjsxfcx.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "core/timingreminder.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "ui_form_jsxfcx.h"
#include "ui_form_syjsxfcx.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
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
using namespace bench;

constexpr long kCards = 100000;
constexpr long kTimings = 1000000;

} // namespace

int main(int argc, char *argv[])
{
    bench::desktopByDefault();
    bench::Application app(argc, argv);
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    const bench::QueryBenchOptions options = bench::queryBenchOptions(app.arguments(), bench + "/venue_timing.dll");
    const int rounds = options.rounds;
    bench::ensureVenue(options.db, {"--cards", QString::number(kCards), "--journal", "1000", "--log", "1000",
                                    "--timings", QString::number(kTimings)});
    // The bench writes (running timings, locked cards, the passes): it works
    // on a fresh copy, never on the venue itself.
    const QString db = bench + "/timing-run.dll";
    QFile::remove(db);
    if (!run("cp", {options.db, db}))
        die("cannot copy the venue");

    FailingDialogs dialogs;
    platform::setDialogs(&dialogs);
    auto program = std::make_unique<bench::MainProgram>(db, bench + "/timing-folder");
    core::Tform_main &main = program->main();
    core::TForm_data &data = program->data();

    // "now": the last start of a timing; the last 2,000 prepaid timings run,
    // 1,000 cards are locked since nine hours.
    const QVariantList last = platform::db::aggregate(data.conn, "select max(ksxfsj), count(*) from card_js");
    const QDateTime now = QDateTime::fromString(last.value(0).toString(), "yyyy-MM-dd HH:mm:ss");
    if (!now.isValid())
        die("the venue has no timings");
    platform::Clock::setFixed(now);
    main.statusPanel(3)->setText(now.toString("yyyy-MM-dd HH:mm:ss"));
    platform::db::transaction(data.conn, [&] {
        platform::db::Query q(data.conn);
        q.setSql("update card_js set tzjs = '否', jsxfsj = NULL where id in (select id from card_js "
                 "where ssjs = '否' order by id desc limit 2000)");
        q.execSql();
        q.setSql("update card set sfsdck = '是', pz4 = :pz4 where kh in (select kh from card order by kh limit 1000)");
        q.bind(":pz4", now.addSecs(-9 * 3600).toString("yyyy-MM-dd HH:mm:ss"));
        q.execSql();
    });
    const QString kh = platform::db::aggregate(data.conn, "select kh from card_js where kh <> '' order by id desc "
                                                          "limit 1").value(0).toString();
    std::printf("venue %s: %lld timings; now %s; card %s\n", qPrintable(db), last.value(1).toLongLong(),
                qPrintable(now.toString("yyyy-MM-dd HH:mm:ss")), qPrintable(kh));
    warmPageCache(db);
    traceConnection(data.conn);

    core::Services &services = main.services();
    program->command("N49");
    consumption::TForm_jsxfcx &prepaid = *services.keptWindow<consumption::TForm_jsxfcx>();
    if (!prepaid.isVisible())
        die("the prepaid-timing window did not open");
    consumption::TForm_syjsxfcx *all = nullptr;
    // The reminder as an operator set it: 10 minutes ahead, ended by itself.
    main.reminderField("Label_fs")->setText("提前");
    main.reminderField("Label_sj")->setText("10");
    main.reminderField("Label_sjdw")->setText("分钟");
    main.reminderField("Label_zdjsjs")->setText("是");
    main.reminderField("Label_czyyytx")->setText("否");

    platform::DataGrid *screenGrid = prepaid.grid();
    const auto enter = QKeyCombination(Qt::Key_Return);
    // The prepaid-timing window, a window of its own, takes the keys while
    // it shows: it is opened for its steps and closed for the main window's.
    const auto showPrepaid = [&] {
        if (prepaid.isVisible())
            return;
        program->command("N49");
        if (!bench::waitUntil([&] { return prepaid.isActiveWindow(); }))
            die("the prepaid-timing window did not open again");
    };
    const auto showMain = [&] {
        prepaid.close();
        main.activateWindow();
        if (!bench::waitUntil([&] { return main.isActiveWindow() && !prepaid.isVisible(); }))
            die("the main window did not become active");
    };
    const QList<Step> steps{
        {.name = "all timings: opening",
         .prepare =
             [&] {
                 delete core::TabbedChildWindow::instance<consumption::TForm_syjsxfcx>();
                 all = nullptr;
                 screenGrid = nullptr;
             },
         // The command's key goes to the main window: the prepaid-timing
         // window, in front of it and given the keyboard while it shows, is
         // closed first (its steps open it again).
         .arm = showMain,
         .key = QKeyCombination(Qt::CTRL | Qt::Key_U)},
        // The queries by Enter on their buttons (查询, 全部), the filter set
        // first; the prepaid-timing window open and given the keyboard.
        {.name = "prepaid: 查询 (default range)",
         .prepare =
             [&] {
                 screenGrid = prepaid.grid();
                 showPrepaid();
             },
         .arm =
             [&] {
                 prepaid.form()->CheckBox1->setChecked(false);
                 prepaid.form()->ToolButton12->setFocus();
             },
         .key = enter},
        {.name = "prepaid: 全部",
         .prepare = [&] { screenGrid = prepaid.grid(); },
         .arm = [&] { prepaid.form()->ToolButton4->setFocus(); },
         .key = enter},
        {.name = "prepaid: card filter",
         .prepare = [&] { screenGrid = prepaid.grid(); },
         .arm =
             [&] {
                 prepaid.form()->CheckBox1->setChecked(true);
                 prepaid.form()->CheckBox3->setChecked(false);
                 prepaid.form()->Edit1->setText(kh);
                 prepaid.form()->ToolButton12->setFocus();
             },
         .key = enter},
        {.name = "all timings: 查询 (default range)",
         .prepare =
             [&] {
                 prepaid.form()->CheckBox1->setChecked(false);
                 prepaid.form()->CheckBox3->setChecked(true);
                 showMain();
                 screenGrid = all->grid();
             },
         .arm =
             [&] {
                 all->form()->CheckBox1->setChecked(false);
                 all->form()->ToolButton12->setFocus();
             },
         .key = enter},
        {.name = "all timings: 全部",
         .prepare = [&] { screenGrid = all->grid(); },
         .arm = [&] { all->form()->ToolButton4->setFocus(); },
         .key = enter},
        {.name = "all timings: card filter",
         .prepare = [&] { screenGrid = all->grid(); },
         .arm =
             [&] {
                 all->form()->CheckBox1->setChecked(true);
                 all->form()->CheckBox3->setChecked(false);
                 all->form()->Edit1->setText(kh);
                 all->form()->ToolButton12->setFocus();
             },
         .key = enter},
        // The timers' passes: no key, the bench's own runs them.
        {"reminder pass (automatic end, due list)", [&] { main.Timer3Timer(); },
         [&] {
             showPrepaid();
             screenGrid = prepaid.grid();
             platform::db::Query q(data.conn);
             q.setSql("update card_js set tzjs = '否', jsxfsj = NULL where id in (select id from card_js "
                      "where ssjs = '否' order by id desc limit 2000)");
             q.execSql();
         }},
        {"automatic unlock pass (1,000 locked cards)", [&] { main.Timer4Timer(); },
         [&] {
             platform::db::Query q(data.conn);
             q.setSql("update card set sfsdck = '是' where kh in (select kh from card order by kh limit 1000)");
             q.execSql();
         }},
    };
    auto screen = [&] {
        if (!screenGrid) {
            all = core::TabbedChildWindow::instance<consumption::TForm_syjsxfcx>();
            screenGrid = all ? all->grid() : nullptr;
        }
        return screenGrid;
    };
    // The page the step's list is on: the main window's client area, or the
    // window of its own the list is in.
    auto page = [&]() -> QWidget * {
        QWidget *grid = screen();
        if (!grid || program->page()->isAncestorOf(grid))
            return program->page();
        return grid->window();
    };

    QList<Result> results;
    for (const Step &step : steps) {
        results << bench::measure(db, step, rounds, page,
                                  [&] { return screen()->rowCount(); },
                                  44);
    }
    program.reset();
    QFile::remove(db);

    const double peakMb = bench::peakMemoryMb();

    const bool allMet = bench::printResults(results, 44);
    std::printf("%-44s %10.1f MB (bar 300 MB) %s\n", "peak memory of the program", peakMb,
                peakMb < 300 ? "ok" : "MISSED");
    std::printf("(the columns: as above; rows: what the step's list holds after it)\n");
    return allMet && peakMb < 300 ? 0 : 2;
}
