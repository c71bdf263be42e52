// The consumption records window: opening, the query with its fixed
// operator condition beside "全部", the totals lines, red rows; and the card
// history with its counts, its right check and its failure.
#include "cards/ledger.h"
#include "cards/form_dorv_rl.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "platform/ui/grid.h"
#include "queries/cardhistory.h"
#include "queries/form_xfjr.h"
#include "support/fixture.h"
#include "support/program.h"
#include "support/scripted_dialogs.h"
#include "ui_form_dorv_rl.h"
#include "ui_form_xfjr.h"

#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <functional>
#include <memory>

using platform::Clock;
using platform::DialogKind;
using platform::Money;
using queries::CardScope;
using queries::TForm_XFJR;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

namespace {

// The totals line of the full list on an empty journal. The opening list counts with 张磁卡记录, while
// the line after a query uses 条记录.
const QString kWholeEmpty = QStringLiteral("合计：【0】张磁卡记录,合计消费金额：【0.00】元,合计存款金额：【0.00】元。");
// Text of the warning box that a refused card history shows.
const QString kRefusal = QStringLiteral("你未被授权使用此功能！");

// Fixture that puts an operator name in status panel 1, installs the card history service and
// replaces the right check. On destruction it deletes whichever records and register windows are
// still open, so each test starts with neither.
struct Program : testsupport::Program {
    // The right check reads this each time it runs, so a test can withdraw the right after
    // construction.
    bool n9 = true;

    Program()
    {
        // This is the same name addRow writes to czy by default, so default rows count as this
        // operator's entries.
        main->statusPanel(1)->setText(QStringLiteral("营业员"));
        queries::installCardHistory(program.services());
        // Only the right named N9 is granted, and only while n9 is true; any other right is
        // refused.
        program.services().setRightCheck([this](const QString &right) { return right == QStringLiteral("N9") && n9; });
    }
    ~Program()
    {
        // instance<>() is null once a window has been closed, so these deletes also run when no
        // window is open.
        delete core::TabbedChildWindow::instance<queries::TForm_XFJR>();
        delete core::TabbedChildWindow::instance<cards::Tform_dorv_rl>();
    }

    // A journal row; `at` is the time of the entry, its day goes to xfrqrq.
    void addRow(const QString &kh, const QDateTime &at, double xfje, double ckje, const QVariant &jcje,
                const QVariant &czy = QStringLiteral("营业员"), const QString &ckr = QStringLiteral("张三"))
    {
        // xfrq keeps the full time. jcje and czy are QVariant so a test can store NULL (an invalid
        // QVariant) as well as an empty string.
        platform::db::insertRow(data->conn, "card_xf",
                                {{"kh", kh}, {"ckr", ckr}, {"xfrq", at}, {"xfrqrq", at.date()},
                                 {"xfsm", QStringLiteral("现金")}, {"xfje", xfje}, {"ckje", ckje},
                                 {"jcje", jcje}, {"czy", czy}});
    }

    // Opens the records window through the program's command path; a second call returns the
    // window already open.
    TForm_XFJR *open()
    {
        TForm_XFJR *w = queries::runRecordsCommand(program.services());
        return w;
    }

    static Ui::TForm_XFJR *ui(TForm_XFJR *w) { return w->form(); }

    // The listed rows as "kh/id", in list order.
    static QStringList listed(TForm_XFJR *w)
    {
        QStringList rows;
        // Reads kh and id from the grid, so a row without a card number shows as "/4".
        for (int r = 0; r < w->grid()->rowCount(); ++r)
            rows << w->grid()->value(r, "kh").toString() + "/" + w->grid()->value(r, "id").toString();
        return rows;
    }

    static QStringList summary(TForm_XFJR *w)
    {
        Ui::TForm_XFJR *u = w->form();
        // Card number, holder, consumption count, deposit count and balance, going by what the
        // history tests expect in each box.
        return {u->Edit3->text(), u->Edit4->text(), u->Edit5->text(), u->Edit6->text(), u->Edit7->text()};
    }
};

// All rows fall in one month; the clock fixed in init sits on day 5 of it at 18:00.
QDateTime at(int day, int hour = 10, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

using Filter = std::function<void(Ui::TForm_XFJR *)>;

} // namespace

class TestXfjr : public QObject {
    Q_OBJECT
private slots:
    // A fixed clock makes the date pickers open on a known day. cleanup returns to the real clock
    // so the fixed time does not carry into other tests.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(18, 0, 0))); }
    void cleanup() { Clock::reset(); }

    void anEmptyJournalOpensWithZeroTotals()
    {
        Program p;
        TForm_XFJR *w = p.open();
        QVERIFY(w);
        QCOMPARE(core::TabbedChildWindow::instance<queries::TForm_XFJR>(), w);
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡消费记录查询"));
        QCOMPARE(w->grid()->rowCount(), 0);
        QCOMPARE(w->totalsText(), kWholeEmpty);
        // All five summary boxes stay empty until a card history fills them.
        QCOMPARE(Program::summary(w), QStringList(5, QString()));
        QVERIFY(Program::ui(w)->BitBtn10->isEnabled());
        // The summary is read, not edited, and drawn readable (not greyed).
        QVERIFY(Program::ui(w)->GroupBox1->isEnabled());
        for (QLineEdit *box : {Program::ui(w)->Edit3, Program::ui(w)->Edit4, Program::ui(w)->Edit5,
                               Program::ui(w)->Edit6, Program::ui(w)->Edit7})
            QVERIFY(box->isReadOnly());
        // Both date pickers start on the fixed clock's day.
        QCOMPARE(Program::ui(w)->DateTimePicker1->date(), QDate(2024, 3, 5));
        QCOMPARE(Program::ui(w)->DateTimePicker2->date(), QDate(2024, 3, 5));

        // A query on nothing: the selection form with zeros.
        w->BitBtn8Click();
        // After a query the count wording switches to 条记录, even when nothing is found.
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【0】条记录,合计消费金额：【0.00】元,合计存款金额：【0.00】元。"));

        // The card-number filter keeps number keys only.
        QTest::keyClicks(Program::ui(w)->Edit2, "8a0-.x1 ");
        // Letters and the space are dropped while digits, minus and dot are kept, so 8a0-.x1
        // becomes 80-.1.
        QCOMPARE(Program::ui(w)->Edit2->text(), QStringLiteral("80-.1"));

        // The exit button keeps 40 pixels above the lower edge of its panel.
        w->resize(1100, 820);
        // The layout settles through the event loop, so events are processed before the button
        // position is read.
        QCoreApplication::processEvents();
        QCOMPARE(Program::ui(w)->BitBtn11->y(), Program::ui(w)->Panel2->height() - 40);

        // A second opening brings the same window forward.
        QCOMPARE(p.open(), w);
        // BitBtn11 closes the window, after which the instance lookup is null again.
        w->BitBtn11Click();
        QCOMPARE(core::TabbedChildWindow::instance<queries::TForm_XFJR>(), nullptr);
    }

    void theQueryKeepsTheOperatorConditionThatAllDoesNot()
    {
        Program p;
        // Written out of time order: the opening lists by time, the others by id.
        p.addRow("8001", at(4, 12), 10.5, 0, 89.5);                         // id 1
        p.addRow("8001", at(3, 9), 0, 100, 100);                            // id 2
        p.addRow("8002", at(5, 8), 0.1, 0, 1, QString());                   // id 3, no operator
        p.addRow("", at(4, 8), 0.2, 0, 0, QVariant());                      // id 4, operator NULL
        p.addRow("8002", at(2, 9), 0.3, -20, 0);                            // id 5, a refund
        TForm_XFJR *w = p.open();
        // The opening list is by entry time: id 5 on day 2, id 2 on day 3, id 4 at 08:00 and id 1
        // at 12:00 on day 4, then id 3 on day 5. Rows with an empty or NULL operator are still
        // listed.
        QCOMPARE(Program::listed(w), (QStringList{"8002/5", "8001/2", "/4", "8001/1", "8002/3"}));
        // Consumption is 10.5 + 0.1 + 0.2 + 0.3 = 11.10. Deposits are 100 − 20 = 80.00, with the
        // refund lowering the deposit sum.
        QCOMPARE(w->totalsText(),
                 QStringLiteral("合计：【5】张磁卡记录,合计消费金额：【11.10】元,合计存款金额：【80.00】元。"));

        w->BitBtn8Click(); // nothing ticked: every row with an operator, by id
        // Ids 3 and 4 drop out because their operator is empty or NULL.
        QCOMPARE(Program::listed(w), (QStringList{"8001/1", "8001/2", "8002/5"}));
        // Consumption is 10.5 + 0 + 0.3 = 10.80. Deposits stay 100 − 20 = 80.00 because both
        // deposit rows have an operator.
        QCOMPARE(w->totalsText(),
                 QStringLiteral("合计：【3】条记录,合计消费金额：【10.80】元,合计存款金额：【80.00】元。"));

        w->BitBtn17Click(); // everything again, by id
        QCOMPARE(Program::listed(w), (QStringList{"8001/1", "8001/2", "8002/3", "/4", "8002/5"}));
        // The full list brings back the card-record wording and the same totals as the opening.
        QCOMPARE(w->totalsText(),
                 QStringLiteral("合计：【5】张磁卡记录,合计消费金额：【11.10】元,合计存款金额：【80.00】元。"));

        // BitBtn14 moves to the last of the five rows (index 4) and BitBtn13 back to the first.
        w->BitBtn14Click();
        QCOMPARE(w->grid()->currentRow(), 4);
        w->BitBtn13Click();
        QCOMPARE(w->grid()->currentRow(), 0);
    }

    // Each row pairs a filter with the kh/id list the query should return from the six fixture
    // rows, in id order.
    void theFiltersNarrowTheList_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("card number") << Filter([](Ui::TForm_XFJR *ui) {
            ui->CheckBox1->setChecked(true);
            ui->Edit2->setText("8001");
        }) << QStringList{"8001/1", "8001/2", "8001/3"};
        QTest::newRow("holder with an apostrophe") << Filter([](Ui::TForm_XFJR *ui) {
            ui->CheckBox2->setChecked(true);
            ui->Edit1->setText("O'Brien");
        }) << QStringList{"8002/5"};
        // The holder text is compared whole, so % matches no row rather than every holder.
        QTest::newRow("holder is matched whole, not as a pattern") << Filter([](Ui::TForm_XFJR *ui) {
            ui->CheckBox2->setChecked(true);
            ui->Edit1->setText("%");
        }) << QStringList{};
        // Both pickers on day 4 keep its 00:00 and 23:59 entries (ids 2 and 3) and its noon entry
        // (id 5). They drop id 1 at 23:59 the evening before.
        QTest::newRow("one day, from the first to the last entry of it") << Filter([](Ui::TForm_XFJR *ui) {
            ui->CheckBox4->setChecked(true);
            ui->DateTimePicker1->setDate(QDate(2024, 3, 4));
            ui->DateTimePicker2->setDate(QDate(2024, 3, 4));
        }) << QStringList{"8001/2", "8001/3", "8002/5"};
        // Edit2 holds 9999 but CheckBox1 is off, so only the day range applies. Id 4 at 00:00 on
        // day 5 is inside it; id 6 at 00:00 on day 6 is not.
        QTest::newRow("a value in an unticked box is ignored") << Filter([](Ui::TForm_XFJR *ui) {
            ui->Edit2->setText("9999");
            ui->CheckBox4->setChecked(true);
            ui->DateTimePicker1->setDate(QDate(2024, 3, 4));
            ui->DateTimePicker2->setDate(QDate(2024, 3, 5));
        }) << QStringList{"8001/2", "8001/3", "8002/4", "8002/5"};
        // Card 8001, the default holder and days 3 to 4 together: all three 8001 rows meet every
        // condition.
        QTest::newRow("all three") << Filter([](Ui::TForm_XFJR *ui) {
            ui->CheckBox1->setChecked(true);
            ui->Edit2->setText("8001");
            ui->CheckBox2->setChecked(true);
            ui->Edit1->setText("张三");
            ui->CheckBox4->setChecked(true);
            ui->DateTimePicker1->setDate(QDate(2024, 3, 3));
            ui->DateTimePicker2->setDate(QDate(2024, 3, 4));
        }) << QStringList{"8001/1", "8001/2", "8001/3"};
    }

    void theFiltersNarrowTheList()
    {
        QFETCH(Filter, filter);
        QFETCH(QStringList, expected);
        Program p;
        // Ids 1 to 6 follow insertion order. The times sit on the edges of days to show where a
        // day range starts and ends, and only id 5 has the apostrophe holder.
        p.addRow("8001", at(3, 23, 59), 5, 0, 5);
        p.addRow("8001", at(4, 0, 0), 5, 0, 0);
        p.addRow("8001", at(4, 23, 59), 0, 10, 10);
        p.addRow("8002", at(5, 0, 0), 1, 0, 1);
        p.addRow("8002", at(4, 12), 1, 0, 2, QStringLiteral("营业员"), QStringLiteral("O'Brien"));
        p.addRow("8002", at(6, 0, 0), 1, 0, 3);
        TForm_XFJR *w = p.open();
        filter(w->form());
        w->BitBtn8Click();
        QCOMPARE(Program::listed(w), expected);
        // After a filtered query the totals line counts the listed rows with the 条记录 wording.
        QVERIFY(w->totalsText().startsWith(QStringLiteral("合计：【%1】条记录,").arg(expected.size())));
    }

    void exactSumsOverManyRows()
    {
        Program p;
        platform::db::transaction(p.data->conn, [&] {
            for (int i = 0; i < 1000; ++i)
                p.addRow("8001", at(4), 0.1, 0.0001, 0);
        });
        TForm_XFJR *w = p.open();
        // A thousand rows of 0.1 and 0.0001 must total exactly 100.00 and 0.10. The line keeps the
        // opening wording because no query was run.
        QCOMPARE(w->totalsText(),
                 QStringLiteral("合计：【1000】张磁卡记录,合计消费金额：【100.00】元,合计存款金额：【0.10】元。"));
    }

    void aNegativeBalanceAfterTheEntryIsRed()
    {
        Program p;
        // In time order the rows have jcje −0.01, 0, NULL and −300. Only the two below zero are
        // red, so neither zero nor a missing balance is coloured.
        p.addRow("8001", at(4), 5, 0, -0.01);
        p.addRow("8001", at(4, 11), 5, 0, 0);
        p.addRow("8001", at(4, 12), 5, 0, QVariant());
        p.addRow("8001", at(4, 13), 5, 0, -300);
        TForm_XFJR *w = p.open();
        QCOMPARE(w->rowColor(0), QColor(255, 0, 0));
        QCOMPARE(w->rowColor(1), QColor());
        QCOMPARE(w->rowColor(2), QColor());
        QCOMPARE(w->rowColor(3), QColor(255, 0, 0));
        // As the grid paints it.
        const QModelIndex first = w->grid()->gridModel()->index(0, 1);
        QCOMPARE(first.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
        QVERIFY(!w->grid()->gridModel()->index(1, 1).data(Qt::ForegroundRole).isValid());
    }

    void historyCountsSaleAndRefundAsDeposits()
    {
        Program p;
        using namespace cards;
        // Each ledger writer adds one 8001 journal row: the sale first, then a deposit, and the
        // refund last. Together with the two addRow entries this makes five rows.
        writeSale(p.data->conn, {{"kh", "8001"}, {"ckr", "李四"}, {"je", 100.0}, {"sfjc_zkk", "计次卡"}}, "100", "营业员");
        writeDeposit(p.data->conn, "8001", Money::fromInt(50), "营业员");
        p.addRow("8001", at(5, 11), 30, 0, 120);
        p.addRow("8001", at(5, 12), 20.25, 0, 99.75);
        p.addRow("8002", at(5, 12), 7, 0, 0); // another card
        writeRefund(p.data->conn, "8001", "营业员");

        // The balance text passed in goes straight to the summary's balance box.
        TForm_XFJR *w = queries::ShowCardHistory(p.program.services(), "8001", "李四", "99.75");
        QVERIFY(w);
        QCOMPARE(core::TabbedChildWindow::instance<queries::TForm_XFJR>(), w);
        // Sale, deposit and refund rows are deposit rows; two consumptions.
        QCOMPARE(Program::summary(w), (QStringList{"8001", "李四", "2", "3", "99.75"}));
        // Consumption is 30 + 20.25 = 50.25 from the two addRow entries. The 8002 row of 7 stays
        // out because the history is limited to the card.
        QCOMPARE(w->totalsText(),
                 QStringLiteral("合计：【5】条记录,合计消费金额：【50.25】元,合计存款金额：【0.00】元。"));
        QCOMPARE(w->grid()->rowCount(), 5);
        for (int r = 0; r < 5; ++r)
            QCOMPARE(w->grid()->value(r, "kh").toString(), QStringLiteral("8001"));
        QCOMPARE(w->grid()->value(0, "xfsm").toString(), QStringLiteral("购卡消费"));
        QCOMPARE(w->grid()->value(4, "xfsm").toString(), QStringLiteral("退卡"));
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡消费记录查询"));
        // A successful history shows no dialog.
        QVERIFY(p.dialogs.boxes().isEmpty());
    }

    void historyOfACardWithoutRows()
    {
        Program p;
        p.addRow("8001", at(4), 5, 0, 5);
        // Card 8009 has no rows, so both counts are 0 and the balance box shows the caller's 0.
        // The 8001 row is not listed.
        TForm_XFJR *w = queries::ShowCardHistory(p.program.services(), "8009", "王五", "0");
        QCOMPARE(Program::summary(w), (QStringList{"8009", "王五", "0", "0", "0"}));
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【0】条记录,合计消费金额：【0.00】元,合计存款金额：【0.00】元。"));
        QCOMPARE(w->grid()->rowCount(), 0);
    }

    void twoHistoriesInARowEachShowTheirOwnCounts()
    {
        Program p;
        p.addRow("8001", at(3), 0, 100, 100);
        p.addRow("8001", at(4), 10, 0, 90);
        p.addRow("8001", at(4, 11), 10, 0, 80);
        p.addRow("8001", at(4, 12), 10, 0, 70);
        p.addRow("8002", at(3), 0, 50, 50);
        p.addRow("8002", at(4), 10, 0, 40);

        TForm_XFJR *w = queries::ShowCardHistory(p.program.services(), "8001", "张三", "70");
        // For 8001, three consumption rows and one deposit row give counts 3 and 1.
        QCOMPARE(Program::summary(w), (QStringList{"8001", "张三", "3", "1", "70"}));
        // The window's filters stay as the operator left them.
        Program::ui(w)->CheckBox1->setChecked(true);
        Program::ui(w)->Edit2->setText("77");

        // A second history reuses the open window and replaces its summary and rows.
        QCOMPARE(queries::ShowCardHistory(p.program.services(), "8002", "赵六", "40"), w);
        QCOMPARE(Program::summary(w), (QStringList{"8002", "赵六", "1", "1", "40"}));
        // 8002's rows were the fifth and sixth inserted, hence ids 5 and 6.
        QCOMPARE(Program::listed(w), (QStringList{"8002/5", "8002/6"}));
        // Consumption 10.00 and deposits 50.00 come from 8002 alone.
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【2】条记录,合计消费金额：【10.00】元,合计存款金额：【50.00】元。"));
        QVERIFY(Program::ui(w)->CheckBox1->isChecked());
        QCOMPARE(Program::ui(w)->Edit2->text(), QStringLiteral("77"));

        // A query replaces the card's rows; the summary stays.
        w->BitBtn8Click();
        // The query applies the still-ticked card filter 77, which matches no row. The grid
        // empties while the summary keeps the 8002 history.
        QCOMPARE(w->grid()->rowCount(), 0);
        QCOMPARE(Program::summary(w).first(), QStringLiteral("8002"));
    }

    void countsGivenByTheCallerAndTheAllRowsScope()
    {
        Program p;
        p.addRow("8001", at(3), 0, 100, 100);
        p.addRow("8001", at(4), 10, 0, 90);
        p.addRow("8002", at(5), 5, 0, 45, QString());

        // Counts given: shown as given, the totals still cover the whole history.
        TForm_XFJR *w = queries::ShowCardHistory(p.program.services(), "8001", "张三", "90", queries::HistoryCounts{7, 4});
        // The given 7 and 4 replace the counted 1 and 1.
        QCOMPARE(Program::summary(w), (QStringList{"8001", "张三", "7", "4", "90"}));
        // The totals still cover the 8001 journal: 2 rows, consumption 10 and deposits 100,
        // whatever counts were given.
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【2】条记录,合计消费金额：【10.00】元,合计存款金额：【100.00】元。"));

        // Every row, with or without an operator; no card number shown.
        queries::ShowCardHistory(p.program.services(), CardScope::allRows(), "合计", "145", queries::HistoryCounts{2, 1});
        QCOMPARE(Program::summary(w), (QStringList{"", "合计", "2", "1", "145"}));
        QCOMPARE(w->grid()->rowCount(), 3);
        // All three rows are listed, including id 3 with an empty operator, so consumption is 10 +
        // 5 = 15.00.
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【3】条记录,合计消费金额：【15.00】元,合计存款金额：【100.00】元。"));
    }

    void aRefusedCommandChangesNothing()
    {
        Program p;
        p.addRow("8001", at(4), 10, 0, 90);
        p.n9 = false;
        // Preloads the shared ADOxfjr dataset with the 8001 row, so the test can check that the
        // refused call leaves it alone.
        p.data->ADOxfjr.setQuery("*", "card_xf where kh = '8001'");
        // With n9 false the N9 check fails: the call returns null and opens no window.
        QCOMPARE(queries::ShowCardHistory(p.program.services(), "8001", "张三", "90"), nullptr);
        QCOMPARE(core::TabbedChildWindow::instance<queries::TForm_XFJR>(), nullptr);
        // The refusal beeps once and shows one warning box with the refusal text.
        QCOMPARE(p.dialogs.beeps(), 1);
        QCOMPARE(p.dialogs.texts(), QStringList{kRefusal});
        QCOMPARE(p.dialogs.lastBox().caption(), QStringLiteral("警告"));
        QCOMPARE(p.data->ADOxfjr.rowCount(), 1); // the shared dataset is untouched

        // An open window is brought forward without the right check.
        p.n9 = true;
        // Opened through the command while the right is still granted.
        TForm_XFJR *w = p.open();
        p.n9 = false;
        p.dialogs.clear();
        // With a window already open the call returns it without any dialog, even though the right
        // is now refused. The consumption count of 1 shows the history was still loaded.
        QCOMPARE(queries::ShowCardHistory(p.program.services(), "8001", "张三", "90"), w);
        QCOMPARE(p.dialogs.calls().size(), 0);
        QCOMPARE(Program::summary(w).at(2), QStringLiteral("1"));
    }

    void aFailingHistoryLeavesTheWindowAsItWas()
    {
        Program p;
        p.addRow("8001", at(3), 0, 100, 100);
        p.addRow("8001", at(4), 10, 0, 90);
        TForm_XFJR *w = queries::ShowCardHistory(p.program.services(), "8001", "张三", "90");
        const QStringList before = Program::summary(w);
        const QString totals = w->totalsText();

        // Renaming card_xf makes the next history query fail on a missing table.
        platform::db::Query q(p.data->conn);
        q.setSql("alter table card_xf rename to card_xf_away");
        q.execSql();
        // The failing call still returns the open window.
        QCOMPARE(queries::ShowCardHistory(p.program.services(), "8002", "赵六", "40"), w);
        QCOMPARE(p.dialogs.boxes().size(), 1);
        // The failure is reported in one error box.
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        // The summary, totals and grid keep the 8001 history that was shown before the failure.
        QCOMPARE(Program::summary(w), before);
        QCOMPARE(w->totalsText(), totals);
        QCOMPARE(w->grid()->rowCount(), 2);
        QCOMPARE(w->grid()->value(0, "kh").toString(), QStringLiteral("8001"));
        // The table gets its name back before the fixture is torn down.
        q.setSql("alter table card_xf_away rename to card_xf");
        q.execSql();
    }

    void theCardRegisterShowsTheHistoryOfItsCurrentCard()
    {
        Program p;
        // Two registered cards; 8002 has a negative balance of −3.0.
        platform::db::insertRow(p.data->conn, "card",
                                {{"kh", "8001"}, {"zt", "正常"}, {"je", 80.5}, {"ckr", "张三"}});
        platform::db::insertRow(p.data->conn, "card",
                                {{"kh", "8002"}, {"zt", "正常"}, {"je", -3.0}, {"ckr", "赵六"}});
        p.addRow("8002", at(3), 0, 10, 10);
        p.addRow("8002", at(4), 13, 0, -3);
        cards::Tform_dorv_rl *reg = cards::openCardRegister(p.program.services());
        // After the register's query runs, its history button BitBtn15 must be enabled.
        reg->BitBtn10Click();
        QVERIFY(reg->form()->BitBtn15->isEnabled());
        // Selects the 8002 row wherever the query placed it.
        for (int r = 0; r < reg->grid()->rowCount(); ++r)
            if (reg->grid()->value(r, "kh").toString() == "8002")
                reg->grid()->setCurrentRow(r);
        // The history button opens the records window for the selected card.
        reg->form()->BitBtn15->click();
        TForm_XFJR *w = core::TabbedChildWindow::instance<queries::TForm_XFJR>();
        QVERIFY(w);
        // The holder and the balance come from the card row, not from the journal rows' ckr, and
        // −3.0 is shown as -3. The counts come from the two journal rows.
        QCOMPARE(Program::summary(w), (QStringList{"8002", "赵六", "1", "1", "-3"}));
        QCOMPARE(w->grid()->rowCount(), 2);
    }
};

QTEST_MAIN(TestXfjr)
#include "test_xfjr.moc"
