// The consumption statistics: the run per card number with and without the
// date range, refunded cards and customers without a card, the holder
// filter, the totals row and summary line, the summary group, the card
// history from a row and from the totals row, and the print buffer.
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "queries/commands.h"
#include "queries/form_xfjr.h"
#include "queries/form_xftj.h"
#include "support/program.h"
#include "ui_form_xfjr.h"
#include "ui_form_xftj.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using platform::Clock;
using queries::StatisticsModel;
using queries::TForm_XFJR;
using queries::TForm_XFTJ;

namespace {

// A holder as long as the card's holder column holds; journal() also gives card 8005 a
// thirty-character type.
const QString kLongHolder = QString(40, QChar(0x5F20)); // forty characters

// Fixture that sets the operator name, installs the query commands and uses a report manager
// double that records each category it is asked to print.
struct Program : testsupport::Program {
    // One entry per print, holding the category passed to the report manager.
    QStringList printed;

    Program()
    {
        // A print writes this operator name to report_sys.yhmc.
        program.main->setCurrentOperator(QStringLiteral("超级管理员"));
        queries::installCommands(program.services());
        program.services().setReportManager(
            testsupport::reportManagerDouble([this](const QString &category) { printed << category; }));
    }
    ~Program()
    {
        // Deletes the statistics and records windows if a test left them open.
        delete core::TabbedChildWindow::instance<TForm_XFTJ>();
        delete core::TabbedChildWindow::instance<TForm_XFJR>();
    }

    void card(const QString &kh, const QString &ckr, const QString &gklx, double je)
    {
        // Cards inserted here are the only ones that get a holder, type and balance in the
        // statistics.
        platform::db::insertRow(program.data->conn, "card",
                                {{"kh", kh}, {"zt", "正常"}, {"ckr", ckr}, {"gklx", gklx}, {"je", je}});
    }
    void row(const QString &kh, const QDate &day, double xfje, double ckje, const QString &ckr = QStringLiteral("张三"))
    {
        // Every journal row is at 10:00 with a zero balance after the entry and the same operator.
        platform::db::insertRow(program.data->conn, "card_xf",
                                {{"kh", kh}, {"ckr", ckr}, {"xfrq", QDateTime(day, QTime(10, 0))}, {"xfrqrq", day},
                                 {"xfsm", QStringLiteral("现金")}, {"xfje", xfje}, {"ckje", ckje}, {"jcje", 0.0},
                                 {"czy", QStringLiteral("营业员")}});
    }

    // The small journal every test runs on.
    void journal()
    {
        // Cards 8001, 8004 and 8005 are registered. 8002 and 8003 appear only in the journal, and
        // the empty card number stands for customers without a card. The journal holds 14 rows.
        card("8001", QStringLiteral("张三"), QStringLiteral("普通"), 88.5);
        card("8004", QStringLiteral("O'Brien"), QStringLiteral("VIP"), 10);
        card("8005", kLongHolder, QString(30, QChar(0x666E)), 0);
        row("8001", QDate(1999, 12, 31), 50, 0);   // before 2000: counted, never summed
        row("8001", QDate(2024, 3, 1), 0, 100);
        row("8001", QDate(2024, 3, 2), 0.1, 0);
        row("8001", QDate(2024, 3, 3), 0.1, 0);
        row("8001", QDate(2024, 3, 4), 0.1, 0);
        row("8001", QDate(2024, 3, 5), 0, 20.005); // 120.005 paid in: 120.01 once rounded
        row("8001", QDate(2024, 4, 2), 5, 0);
        row("8002", QDate(2024, 3, 10), 7.5, 0, QStringLiteral("李四")); // refunded: no card row
        row("8002", QDate(2024, 3, 11), 0, -7.5, QStringLiteral("李四"));
        row("8003", QDate(1999, 6, 1), 3, 0);      // only before 2000
        row("8004", QDate(2024, 3, 15), 2, 0, QStringLiteral("O'Brien"));
        row("", QDate(2024, 4, 1), 4, 0, QStringLiteral("散客"));          // customers without a card
        row("", QDate(2024, 4, 2), 6, 0, QStringLiteral("散客"));
        row("8005", QDate(2024, 4, 3), 0, 1);
    }

    TForm_XFTJ *open()
    {
        // N7 opens the statistics window, which is then found through the instance lookup.
        program.main->runCommand(QStringLiteral("N7"));
        return core::TabbedChildWindow::instance<TForm_XFTJ>();
    }

    static void period(TForm_XFTJ *w, QDate from, QDate to)
    {
        w->form()->CheckBox4->setChecked(true);
        w->form()->DateTimePicker1->setDate(from);
        w->form()->DateTimePicker2->setDate(to);
    }

    // Every row of the grid, its cells joined with "|".
    static QStringList grid(TForm_XFTJ *w)
    {
        // Each row has ColumnCount cells, so an all-empty row reads as eight separators.
        QStringList rows;
        for (int r = 0; r < w->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < StatisticsModel::ColumnCount; ++c)
                cells << w->model()->cell(r, c);
            rows << cells.join('|');
        }
        return rows;
    }

    static QStringList xfjrSummary(TForm_XFJR *w)
    {
        Ui::TForm_XFJR *u = w->form();
        return {u->Edit3->text(), u->Edit4->text(), u->Edit5->text(), u->Edit6->text(), u->Edit7->text()};
    }
};

} // namespace

class TestXftj : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 20), QTime(18, 0, 0))); }
    void cleanup() { Clock::reset(); }

    void opensWithTheHeaderAndOneEmptyRow()
    {
        Program p;
        TForm_XFTJ *w = p.open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡消费统计"));
        QStringList headers;
        for (int c = 0; c < StatisticsModel::ColumnCount; ++c)
            headers << w->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"序号", "卡号", "持卡人", "顾客类型", "消费次数", "存款次数", "消费总额", "存款总额", "余额"}));
        // The card number column is 100 pixels wide and rows are 18 pixels high.
        QCOMPARE(w->form()->StringGrid1->columnWidth(1), 100);
        QCOMPARE(w->form()->StringGrid1->verticalHeader()->defaultSectionSize(), 18);
        // Before any run the grid shows one row of nine empty cells.
        QCOMPARE(Program::grid(w), QStringList{"||||||||"});
        QCOMPARE(w->form()->DateTimePicker1->date(), QDate(2024, 3, 20));
        QCOMPARE(w->form()->DateTimePicker2->date(), QDate(2024, 3, 20));

        // A print before any run empties the buffer and prints nothing else.
        platform::db::insertRow(p.program.data->reportOneConn, "report_xftj", {{"卡号", "old"}});
        w->form()->BitBtn10->click();
        QCOMPARE(p.printed, QStringList{QStringLiteral("会员消费统计报表打印")});
        // The report manager is still called once with its category, and the buffer is left empty.
        QCOMPARE(platform::db::aggregate(p.program.data->reportOneConn, "select count(*) from report_xftj").value(0).toInt(), 0);

        // The card-number box keeps digits, minus and dot only.
        QTest::keyClicks(w->form()->Edit2, "8a0-.x1");
        QCOMPARE(w->form()->Edit2->text(), QStringLiteral("80-.1"));
        // Running N7 again returns the open window.
        QCOMPARE(p.open(), w);
    }

    void noJournalRowInThePeriod()
    {
        Program p;
        p.journal();
        TForm_XFTJ *w = p.open();
        Program::period(w, QDate(2024, 2, 1), QDate(2024, 2, 29));
        w->BitBtn8Click();
        // With no rows in the range only the totals row appears, with zero counts and 0.00 sums.
        // It becomes the current row, index 0.
        QCOMPARE(Program::grid(w), QStringList{"合计||||0|0|0.00|0.00|0.00"});
        QCOMPARE(w->summaryText(),
                 QStringLiteral("合计:0条记录;消费次数：0次;存款次数 ：0次,消费总金额：0元；存款总金额：0元；余额：0元。"));
        // The summary group of the totals row leaves card and holder blank.
        QCOMPARE(w->summaryGroup(), (QStringList{"", "", "0", "0", "0.00"}));
        QCOMPARE(w->currentRow(), 0);
    }

    // Another program holds the journal: the box says so in Chinese, the
    // database's own words go to the log.
    void aRunTheDatabaseRefusesIsSaidInChinese()
    {
        Program p;
        p.journal();
        TForm_XFTJ *w = p.open();
        platform::db::Connection &conn = p.data->conn;
        // The run's connection is closed and given a 100 ms busy timeout. A second connection to
        // the same file then takes an exclusive lock.
        conn.close();
        conn.setBusyTimeout(100);
        platform::db::Connection other(conn.fileName());
        platform::db::Query hold(other);
        hold.setSql("begin exclusive");
        hold.execSql();
        // The database's own message is expected as a logged warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database is locked"));
        // guarded returns false because the run fails.
        QVERIFY(!platform::guarded([&] { w->BitBtn8Click(); }));
        QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("数据库正被其他程序使用（例如另一个程序正在读取数据），"
                                                               "本次操作没有保存，请稍后再试一次！")});
        // Committing ends the exclusive lock.
        hold.setSql("commit");
        hold.execSql();
    }

    void aDatedRunSumsThePeriodPerCard()
    {
        Program p;
        p.journal();
        TForm_XFTJ *w = p.open();
        Program::period(w, QDate(2024, 3, 1), QDate(2024, 3, 31));
        w->BitBtn8Click();
        // For 8001, three consumptions of 0.1 give 0.30 and deposits 100 + 20.005 give 120.01.
        // Totals: 3+1+1 = 5 and 2+1+0 = 3 entries, 0.30+7.50+2.00 = 9.80, 120.01−7.50 = 112.51 and
        // balances 88.50+10.00 = 98.50. The cardless rows and 8005 fall outside the month.
        QCOMPARE(Program::grid(w), (QStringList{
                                        "1|8001|张三|普通|3|2|0.30|120.01|88.50",
                                        "2|8002|||1|1|7.50|-7.50|", // refunded: no holder, type or balance
                                        "3|8004|O'Brien|VIP|1|0|2.00|0.00|10.00",
                                        "合计||||5|3|9.80|112.51|98.50",
                                    }));
        // 3条记录 counts card rows, not journal entries, and the amounts drop trailing zeros.
        QCOMPARE(w->summaryText(),
                 QStringLiteral("合计:3条记录;消费次数：5次;存款次数 ：3次,消费总金额：9.8元；存款总金额：112.51元；余额：98.5元。"));
        QCOMPARE(w->summaryGroup(), (QStringList{"8001", "张三", "3", "2", "88.50"}));

        // The summary group follows the selected row.
        w->setCurrentRow(1);
        // A refunded card's row leaves holder and balance blank in the group, as in the grid.
        QCOMPARE(w->summaryGroup(), (QStringList{"8002", "", "1", "1", ""}));
        w->setCurrentRow(3);
        // Row 3 is the totals row: blank card and holder, with the summed counts and balance.
        QCOMPARE(w->summaryGroup(), (QStringList{"", "", "5", "3", "98.50"}));
    }

    void withoutADateCountsTakeEveryRowAndSumsStartIn2000()
    {
        Program p;
        p.journal();
        TForm_XFTJ *w = p.open();
        w->BitBtn8Click();
        // The cardless rows come first, with 2 consumptions totalling 10.00. 8001's five
        // consumptions leave its 50 out of the sum: 0.30 + 5 = 5.30. 8005 adds one deposit of
        // 1.00. Totals: 2+5+1+1+0 = 9 and 0+2+1+0+1 = 4, 10+5.3+7.5+2 = 24.80, 120.01−7.5+1 =
        // 113.51 and balance 98.50.
        QCOMPARE(Program::grid(w), (QStringList{
                                        "1||||2|0|10.00|0.00|", // customers without a card
                                        "2|8001|张三|普通|5|2|5.30|120.01|88.50",
                                        "3|8002|||1|1|7.50|-7.50|",
                                        "4|8004|O'Brien|VIP|1|0|2.00|0.00|10.00",
                                        "5|8005|" + kLongHolder + "|" + QString(30, QChar(0x666E)) + "|0|1|0.00|1.00|0.00",
                                        "合计||||9|4|24.80|113.51|98.50",
                                    }));
        // 8003 has rows before 2000 only: no card row.
        QCOMPARE(w->summaryText(),
                 QStringLiteral("合计:5条记录;消费次数：9次;存款次数 ：4次,消费总金额：24.8元；存款总金额：113.51元；余额：98.5元。"));
    }

    void theHolderFilterAppliesToTheJournalAndTheCard()
    {
        Program p;
        p.journal();
        // A journal row under this holder whose card belongs to another.
        p.row("8001", QDate(2024, 3, 6), 1, 0, QStringLiteral("O'Brien"));
        TForm_XFTJ *w = p.open();
        w->form()->CheckBox2->setChecked(true);
        w->form()->Edit1->setText(QStringLiteral("O'Brien"));
        w->BitBtn8Click();
        // The extra row is listed under 8001 with blank holder, type and balance, because that
        // card's holder is not the filtered one. Totals are 1+2 = 3.00, with balance 10.00 from
        // 8004 alone.
        QCOMPARE(Program::grid(w), (QStringList{
                                        "1|8001|||1|0|1.00|0.00|",
                                        "2|8004|O'Brien|VIP|1|0|2.00|0.00|10.00",
                                        "合计||||2|0|3.00|0.00|10.00",
                                    }));
        w->form()->CheckBox2->setChecked(false);
        w->form()->CheckBox1->setChecked(true);
        w->form()->Edit2->setText("8002");
        w->BitBtn8Click();
        // With only the 8002 card filter on, the refunded card's row keeps a blank balance while
        // the totals row shows 0.00.
        QCOMPARE(Program::grid(w), (QStringList{"1|8002|||1|1|7.50|-7.50|", "合计||||1|1|7.50|-7.50|0.00"}));
    }

    void theTotalsRowShowsTheWholeJournal()
    {
        Program p;
        p.journal();
        TForm_XFTJ *w = p.open();
        w->BitBtn8Click();
        // Row 5 is the totals row, after the five card rows.
        w->setCurrentRow(5);
        w->form()->BitBtn9->click();
        TForm_XFJR *records = core::TabbedChildWindow::instance<TForm_XFJR>();
        QVERIFY(records);
        // From the totals row the history gets blank card and holder and the totals row's counts
        // and balance.
        QCOMPARE(Program::xfjrSummary(records), (QStringList{"", "", "9", "4", "98.50"}));
        // It lists all 14 journal rows, including those before 2000 and the cardless ones.
        QCOMPARE(records->grid()->rowCount(), 14);
        QVERIFY(records->totalsText().startsWith(QStringLiteral("合计：【14】条记录")));
    }

    void aDatedHistoryShowsThePeriodsCountsAndTheWholeJournal()
    {
        Program p;
        p.journal();
        TForm_XFTJ *w = p.open();
        Program::period(w, QDate(2024, 3, 1), QDate(2024, 3, 31));
        w->BitBtn8Click();
        w->setCurrentRow(0);
        w->form()->BitBtn9->click();
        TForm_XFJR *records = core::TabbedChildWindow::instance<TForm_XFJR>();
        QVERIFY(records);
        // The counts 3 and 2 come from the month's statistics row.
        QCOMPARE(Program::xfjrSummary(records), (QStringList{"8001", "张三", "3", "2", "88.50"}));
        // The grid, though, lists all seven 8001 journal rows, including those outside the month.
        QCOMPARE(records->grid()->rowCount(), 7);
        QVERIFY(records->totalsText().startsWith(QStringLiteral("合计：【7】条记录")));

        // A refunded card's row: its own journal, by its card number.
        w->setCurrentRow(1);
        w->BitBtn9Click();
        QCOMPARE(Program::xfjrSummary(records), (QStringList{"8002", "", "1", "1", ""}));
        // Only 8002's two journal rows are listed.
        QCOMPARE(records->grid()->rowCount(), 2);
    }

    void printingCopiesTheCardRows()
    {
        Program p;
        p.journal();
        TForm_XFTJ *w = p.open();
        Program::period(w, QDate(2024, 3, 1), QDate(2024, 3, 31));
        w->BitBtn8Click();
        w->form()->BitBtn10->click();
        QCOMPARE(p.printed, QStringList{QStringLiteral("会员消费统计报表打印")});
        const QVariantList dates =
            platform::db::aggregate(p.program.data->dateConn, "select date1, date2, yhmc from report_sys");
        QCOMPARE(dates, (QVariantList{"2024-03-01", "2024-03-31", "超级管理员"}));

        auto buffer = [&] {
            platform::db::Query q(p.program.data->reportOneConn);
            // Reads the buffer in ID order, with every field a card row fills.
            q.setSql("select 卡号, 持卡人, 顾客类型, 消费次数, 存款次数, 消费总额, 存款总额, 余额 from report_xftj order by ID");
            q.open();
            QStringList rows;
            for (q.first(); !q.eof(); q.next()) {
                QStringList cells;
                for (const QString &f : q.fieldNames())
                    cells << (q.value(f).isNull() ? QStringLiteral("-") : q.value(f).toString());
                rows << cells.join('|');
            }
            return rows;
        };
        // Only the three card rows are copied, not the totals row. Amounts are stored as numbers
        // (0.3, 88.5), and 8002's balance is 0 while its holder and type are NULL.
        const QStringList printed{"8001|张三|普通|3|2|0.3|120.01|88.5", "8002|-|-|1|1|7.5|-7.5|0",
                                  "8004|O'Brien|VIP|1|0|2|0|10"};
        QCOMPARE(buffer(), printed);
        // A connection opened anew since the run (the rows it kept are gone)
        // prints the same rows by the run's statement.
        p.program.data->conn.close();
        w->form()->BitBtn10->click();
        QCOMPARE(buffer(), printed);

        // A holder and a type as long as the card's columns hold print.
        w->form()->CheckBox4->setChecked(false);
        w->form()->CheckBox1->setChecked(true);
        w->form()->Edit2->setText("8005");
        w->BitBtn8Click();
        w->form()->BitBtn10->click();
        // The long holder and type raise no error box.
        QVERIFY(p.dialogs.boxes().isEmpty());
        // One row, holding the forty-character holder in full.
        QCOMPARE(platform::db::aggregate(p.program.data->reportOneConn, "select count(*), 持卡人 from report_xftj"),
                 (QVariantList{1, kLongHolder}));
        // Without a date range both report dates are written as all-zero date text.
        QCOMPARE(platform::db::aggregate(p.program.data->dateConn, "select date1, date2 from report_sys"),
                 (QVariantList{"0000-00-00", "0000-00-00"}));
    }
};

QTEST_MAIN(TestXftj)
#include "test_xftj.moc"
