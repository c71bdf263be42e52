// Times the points-exchange queries on a large venue, opened as the program
// opens them (the menu command and the bill query's 查看明细, pages of the
// maximized main window, on an X display): the bill query's
// opening, a one-month date range, the sort by 合计总积分 descending, and the
// detail query over the bill query's filters (a month and a goods code),
// each from its key on the X keyboard to the last frame that
// changed the page, beside the
// sqlite3 shell's own timer (.timer on) running the very statements the
// window ran (captured from the connection) on the same file, in one run.
// Prints one table and the peak memory.
//
//   bench_exchange [--db FILE] [--rounds N]
// Without --db, build/bench/venue_exchange.dll is used, generated first when
// missing (10,000 cards, 200,000 exchange bills with 1,000,000 lines over
// 2023 and 2024).
#include "benchutil.h"
#include "querybench.h"
#include "mainprogram.h"
#include "consumption/exchange/exchange.h"
#include "consumption/exchange/form_ckcx_jf.h"
#include "consumption/exchange/form_ckcx_qb_jf.h"
#include "core/form_data.h"
#include "core/services.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "ui_form_ckcx_jf.h"
#include "ui_form_ckcx_qb_jf.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>

#include <cstdio>

namespace {

using namespace bench;

constexpr long kCards = 10000;
constexpr long kBills = 200000;
constexpr long kLines = 1000000;

// The offscreen platform says at every showing of the detail query that it
// cannot size or raise the remark panel's own window: not wanted among the
// figures.
QtMessageHandler g_qtMessages = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_qtMessages(type, context, text);
}

// The row count the totals line gives ("N条记录,合计总积分X分").
int totalsRows(const QString &line)
{
    return line.section(QStringLiteral("条记录"), 0, 0).toInt();
}

} // namespace

int main(int argc, char *argv[])
{
    bench::desktopByDefault();
    g_qtMessages = qInstallMessageHandler(quietOffscreen);
    bench::Application app(argc, argv);
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    const bench::QueryBenchOptions options = bench::queryBenchOptions(app.arguments(), bench + "/venue_exchange.dll");
    const QString db = options.db;
    const int rounds = options.rounds;
    bench::ensureVenue(db, {"--cards", QString::number(kCards), "--journal", "1000", "--log", "1000", "--timings",
                            "1000", "--exchange", QString::number(kBills),
                            "--exchange-lines", QString::number(kLines)});

    // The venue's last day: the bill query opens with the month before it.
    platform::Clock::setFixed(QDateTime(QDate(2024, 12, 31), QTime(10, 0)));
    FailingDialogs dialogs;
    platform::setDialogs(&dialogs);
    bench::MainProgram program(db, bench + "/exchange-run");
    core::TForm_data &data = program.data();

    // The data module's lists as the program's start leaves them: each over
    // its whole table.
    auto startState = [&](platform::db::LazyTableModel &model, const QString &table) {
        model.setQuery(QStringLiteral("*"), table);
    };
    const QVariantList size = platform::db::aggregate(
        data.conn, "select (select count(*) from 积分出库信息表), (select count(*) from 积分出库信息详表), "
                   "(select count(distinct dwjc) from 积分出库信息表), (select count(*) from 货品信息表)");
    // A gift from the middle of the list, and a month in the middle of the
    // venue's bills.
    const QString bm = platform::db::aggregate(data.conn, "select bm from 货品信息表 order by bm limit 1 offset "
                                                          "(select count(*) / 2 from 货品信息表)")
                           .value(0)
                           .toString();
    const QDate monthEnd(2024, 6, 15);
    const QDate monthStart = monthEnd.addDays(-30);
    std::printf("venue %s: %lld bills, %lld lines, %lld cards on bills, %lld gifts; month %s..%s, gift %s\n",
                qPrintable(db), size.value(0).toLongLong(), size.value(1).toLongLong(), size.value(2).toLongLong(),
                size.value(3).toLongLong(), qPrintable(monthStart.toString(Qt::ISODate)),
                qPrintable(monthEnd.toString(Qt::ISODate)), qPrintable(bm));
    if (size.value(0).toLongLong() == 0 || bm.isEmpty())
        die("the venue has no exchange bills: generate it with --exchange");
    warmPageCache(db);
    traceConnection(data.conn);

    using consumption::Tform_ckcx_jf;
    using consumption::Tform_ckcx_qb_jf;
    Tform_ckcx_jf *bills = nullptr;
    Tform_ckcx_qb_jf *detail = nullptr;
    auto billsUi = [&] { return bills->form(); };
    // The bill query's filter panel: the month ticked or not, the order;
    // the focus on 查询, which Enter presses.
    auto panel = [&](bool month, const QString &order, bool descending) {
        billsUi()->CheckBox5->setChecked(month);
        billsUi()->DateTimePicker1->setDate(monthStart);
        billsUi()->DateTimePicker2->setDate(monthEnd);
        billsUi()->ComboBox4->setCurrentText(order);
        (descending ? billsUi()->radiorkcx2 : billsUi()->radiorkcx1)->setChecked(true);
        billsUi()->BitBtn8->setFocus();
    };
    auto closeDetail = [&] {
        delete core::TabbedChildWindow::instance<Tform_ckcx_qb_jf>();
        detail = nullptr;
        startState(data.ADOhpck_jf, consumption::kExchangeLines);
    };

    // The windows as they are open now; the list whose rows are counted and
    // its totals line.
    auto current = [&] {
        bills = core::TabbedChildWindow::instance<Tform_ckcx_jf>();
        detail = core::TabbedChildWindow::instance<Tform_ckcx_qb_jf>();
    };
    auto shownGrid = [&] {
        current();
        return detail ? detail->grid() : bills->grid();
    };
    auto totalsText = [&] {
        current();
        return detail ? detail->totalsText() : bills->totalsText();
    };

    struct Case {
        Step step;
        bool detail;
    };
    const QKeyCombination enter(Qt::Key_Return);
    const QList<Case> cases{
        {{.name = "bill query, opening (all bills by id, totals)",
          .prepare =
              [&] {
                  delete core::TabbedChildWindow::instance<Tform_ckcx_jf>();
                  bills = nullptr;
                  startState(data.ADOckcx_jf, consumption::kExchangeHeaders);
              },
          .key = QKeyCombination(Qt::CTRL | Qt::ALT | Qt::Key_H)},
         false},
        {{.name = "bill query, one month by bill number, totals",
          .arm = [&] { panel(true, QStringLiteral("单据编号"), false); },
          .key = enter},
         false},
        {{.name = "bill query, all bills by 合计总积分 descending",
          .arm = [&] { panel(false, QStringLiteral("合计总积分"), true); },
          .key = enter},
         false},
        {{.name = "bill query, one month by 合计总积分 descending",
          .arm = [&] { panel(true, QStringLiteral("合计总积分"), true); },
          .key = enter},
         false},
        {{.name = "detail query, opened: a month and a gift code",
          .prepare =
              [&] {
                  closeDetail();
                  panel(true, QStringLiteral("单据编号"), false);
                  billsUi()->CheckBox7->setChecked(true);
                  billsUi()->Edit3->setText(bm);
              },
          .arm = [&] { billsUi()->BitBtn9->setFocus(); },
          .key = enter},
         true},
        {{.name = "detail query, filtered query again (open window)", .action = [&] { detail->filteredQuery(); }},
         true},
        {{.name = "detail query, a month, no gift code (open window)",
          .action = [&] { detail->filteredQuery(); },
          .prepare = [&] { billsUi()->CheckBox7->setChecked(false); }},
         true},
        {{.name = "detail query, 刷新 (all lines, totals)",
          .arm = [&] { detail->form()->BitBtn17->setFocus(); },
          .key = enter},
         true},
    };

    constexpr int kNameWidth = 50;
    QList<Result> results;
    for (const Case &c : cases) {
        results << measure(db, c.step, rounds, [&] { return program.page(); }, [&] { return shownGrid()->rowCount(); },
                           kNameWidth);
        current();
        // The totals line counts the rows the list shows.
        const QString totals = totalsText();
        std::printf("      totals line: %s\n", qPrintable(totals));
        if (totalsRows(totals) != shownGrid()->rowCount())
            die(QString("the totals line counts %1 rows, the list holds %2").arg(totalsRows(totals)).arg(
                shownGrid()->rowCount()));
        if (!c.detail && detail)
            die("the detail query is open during a bill-query step");
    }

    // Painting one screen alone, with the rows already read: what every step
    // adds to its statements and the shell does not do.
    auto paintAlone = [&](platform::DataGrid *grid, QWidget *totals) {
        QList<double> paints;
        for (int round = 0; round < rounds; ++round) {
            grid->view()->viewport()->update();
            totals->update();
            QElapsedTimer t;
            t.start();
            grid->view()->viewport()->repaint();
            totals->repaint();
            app.processEvents();
            paints << double(t.nsecsElapsed()) / 1e9;
        }
        return median(paints);
    };
    const double paintBills = paintAlone(bills->grid(), billsUi()->StatusBar1);
    const double paintDetail = paintAlone(detail->grid(), detail->form()->StatusBar1);
    const QSize billsViewport = bills->grid()->view()->viewport()->size();
    const QSize detailViewport = detail->grid()->view()->viewport()->size();
    delete core::TabbedChildWindow::instance<Tform_ckcx_qb_jf>();
    delete core::TabbedChildWindow::instance<Tform_ckcx_jf>();

    const double peakMb = peakMemoryMb();
    const bool allMet = printResults(results, kNameWidth);
    std::printf("%-*s %10.4f s (a %dx%d list)\n", kNameWidth, "painting one screen alone, bill query", paintBills,
                billsViewport.width(), billsViewport.height());
    std::printf("%-*s %10.4f s (a %dx%d list)\n", kNameWidth, "painting one screen alone, detail query", paintDetail,
                detailViewport.width(), detailViewport.height());
    std::printf("%-*s %10.1f MB (bar 300 MB) %s\n", kNameWidth, "peak memory of the program", peakMb,
                peakMb < 300 ? "ok" : "MISSED");
    std::printf("(the columns: as above; rows: what the step's list holds after it)\n");
    return allMet && peakMb < 300 ? 0 : 2;
}
