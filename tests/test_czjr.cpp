// The operation log window: opening and refresh with the count of the whole
// log, the query with its fixed state condition and its totals, the
// operator list, clearing the log (its question, its one row, a failure
// that leaves the log whole) and the print's date range.
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"
#include "queries/commands.h"
#include "queries/form_czjr.h"
#include "support/program.h"
#include "ui_form_czjr.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <functional>

using platform::Clock;
using platform::DialogAnswer;
using platform::DialogKind;
using queries::TForm_CZJR;

namespace {

// The built-in operator's name, used as the current operator and as czy in most rows.
const QString kSuper = QStringLiteral("超级管理员");

struct Program : testsupport::Program {
    // The report categories the print double was asked for, in order.
    QStringList printed;

    Program()
    {
        program.main->setCurrentOperator(kSuper);
        queries::installCommands(program.services());
        // Each print request appends its category to printed, so tests can see which report was
        // requested without a printer.
        program.services().setReportManager(
            testsupport::reportManagerDouble([this](const QString &category) { printed << category; }));
    }
    // Deletes the window instance, so the next test opens a fresh one rather than reusing this
    // one.
    ~Program() { delete core::TabbedChildWindow::instance<TForm_CZJR>(); }

    // A log row; `xgsj` as stored.
    void addRow(const QString &kh, const QString &ckr, const QString &czy, const QString &xgsj, const QVariant &je,
                const QVariant &zt = QStringLiteral("正常"))
    {
        // xgrr and ms are always the same fixed value; zt defaults to the state the query keeps,
        // so rows added without a state pass that condition.
        platform::db::insertRow(program.data->conn, "card_XGJR",
                                {{"kh", kh}, {"ckr", ckr}, {"czy", czy}, {"xgsj", xgsj}, {"je", je}, {"zt", zt},
                                 {"xgrr", QStringLiteral("存款")}, {"ms", QStringLiteral("存款")}});
    }

    // Runs command N13 and returns the window's single instance; a second call returns the same
    // pointer.
    TForm_CZJR *open()
    {
        program.main->runCommand(QStringLiteral("N13"));
        return core::TabbedChildWindow::instance<TForm_CZJR>();
    }

    // Counts rows straight from the table, independent of what the grid lists.
    qint64 logRows() { return program.scalar("select count(*) from card_XGJR").toLongLong(); }

    // The listed rows' ids, in list order.
    static QStringList listed(TForm_CZJR *w)
    {
        // Collects the id of each grid row in display order, the row numbers the tests compare
        // against.
        QStringList ids;
        for (int r = 0; r < w->grid()->rowCount(); ++r)
            ids << w->grid()->value(r, "id").toString();
        return ids;
    }
};

using Filter = std::function<void(Ui::TForm_CZJR *)>;

} // namespace

class TestCzjr : public QObject {
    Q_OBJECT
private slots:
    // The clock is fixed at 2024-03-05 18:00, so the pickers' default date and the clearing row's
    // time can be checked; cleanup resets it for other tests.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(18, 0, 0))); }
    void cleanup() { Clock::reset(); }

    void anEmptyLogOpensWithItsCount()
    {
        Program p;
        TForm_CZJR *w = p.open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("操作记录查询"));
        // On opening, the totals give only the row count; after a query they also give a sum,
        // empty when nothing was summed.
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【0】条操作记录。"));
        QCOMPARE(w->grid()->rowCount(), 0);
        Ui::TForm_CZJR *ui = w->form();
        QCOMPARE(ui->DateTimePicker1->date(), QDate(2024, 3, 5));
        QCOMPARE(ui->DateTimePicker2->date(), QDate(2024, 3, 5));
        QCOMPARE(ui->ComboBox1->currentText(), QString());
        // The operator list offers every operator, the built-in one too.
        QVERIFY(ui->ComboBox1->findText(kSuper) >= 0);
        // The list holds as many entries as there are yhmc rows in yhzl.
        QCOMPARE(ui->ComboBox1->count(), p.program.column("select yhmc from yhzl").size());

        // The 24 columns, two of them hidden.
        const QList<platform::GridColumn> columns = w->grid()->columns();
        QCOMPARE(columns.size(), 24);
        QCOMPARE(columns.first().title, QStringLiteral("操作时间"));
        QCOMPARE(columns.last().field, QStringLiteral("bz"));
        QStringList hidden;
        for (const auto &c : columns)
            if (!c.visible)
                hidden << c.field;
        QCOMPARE(hidden, (QStringList{"sfjc_zkk", "zk"}));
        // The password column is not read.
        QVERIFY(!p.program.data->ADOczjr.fieldNames().contains("mm", Qt::CaseInsensitive));

        // A query that selects nothing: 0 and an empty sum.
        w->BitBtn8Click();
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【0】条记录,合计金额为：【】元。"));

        // Typing "8a0-.x1" leaves "80-.1": the letters are dropped while digits, minus and point
        // are kept.
        QTest::keyClicks(ui->Edit2, "8a0-.x1");
        QCOMPARE(ui->Edit2->text(), QStringLiteral("80-.1"));

        w->resize(1100, 820);
        // Lets the resize lay out before BitBtn11's position is read; it should sit 40 pixels
        // above Panel2's bottom.
        QCoreApplication::processEvents();
        QCOMPARE(ui->BitBtn11->y(), ui->Panel2->height() - 40);

        // A second command brings the same window forward.
        QCOMPARE(p.open(), w);
        // BitBtn11 closes the window and the instance lookup returns null afterwards.
        w->BitBtn11Click();
        QCOMPARE(core::TabbedChildWindow::instance<TForm_CZJR>(), nullptr);
    }

    void theQueryKeepsTheStateConditionAndSumsTheBalances()
    {
        Program p;
        p.addRow("8001", "张三", kSuper, "2024-03-04  10:00:00", 120.5);            // 1
        p.addRow("8001", "张三", kSuper, "2024-03-04  11:00:00", 0.25);             // 2
        // Rows 3 and 4 have an empty and a NULL state; the query's fixed state condition must drop
        // both.
        p.addRow("8002", "李四", kSuper, "2024-03-04  12:00:00", 7, QString());     // 3, no state
        p.addRow("8002", "李四", kSuper, "2024-03-04  13:00:00", 9, QVariant());    // 4, state NULL
        // Row 5 has a NULL balance, so it is listed but adds nothing to the sum.
        p.addRow("8003", "王五", kSuper, "2024-03-04  14:00:00", QVariant());       // 5, no balance
        TForm_CZJR *w = p.open();
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【5】条操作记录。"));
        // Opening lists all five rows, state or not.
        QCOMPARE(Program::listed(w), (QStringList{"1", "2", "3", "4", "5"}));

        w->BitBtn8Click();
        QCOMPARE(Program::listed(w), (QStringList{"1", "2", "5"}));
        // Only rows 1, 2 and 5 remain; the sum is 120.5 + 0.25 = 120.75, and row 5's NULL adds
        // nothing.
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【3】条记录,合计金额为：【120.75】元。"));

        // A selection whose only row has no balance: the sum stays empty.
        w->form()->CheckBox1->setChecked(true);
        w->form()->Edit2->setText("8003");
        w->BitBtn8Click();
        // The only selected row has a NULL balance, so the sum shows empty rather than 0.
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【1】条记录,合计金额为：【】元。"));

        // BitBtn17 lists the whole log again and returns to the count-only totals.
        w->BitBtn17Click(); // the whole log again, with its count
        QCOMPARE(Program::listed(w), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(w->totalsText(), QStringLiteral("合计：【5】条操作记录。"));
        // BitBtn14 moves to the last of the five rows (index 4) and BitBtn13 back to the first.
        w->BitBtn14Click();
        QCOMPARE(w->grid()->currentRow(), 4);
        w->BitBtn13Click();
        QCOMPARE(w->grid()->currentRow(), 0);
    }

    void theFiltersNarrowTheList_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("card number") << Filter([](Ui::TForm_CZJR *ui) {
            ui->CheckBox1->setChecked(true);
            ui->Edit2->setText("8001");
        }) << QStringList{"1", "2", "3"};
        QTest::newRow("holder with an apostrophe") << Filter([](Ui::TForm_CZJR *ui) {
            ui->CheckBox2->setChecked(true);
            // The apostrophe in the name must match row 5 and not break the query.
            ui->Edit1->setText("O'Brien");
        }) << QStringList{"5"};
        QTest::newRow("operator from the list") << Filter([](Ui::TForm_CZJR *ui) {
            ui->CheckBox3->setChecked(true);
            ui->ComboBox1->setCurrentIndex(ui->ComboBox1->findText(QStringLiteral("超级管理员")));
        }) << QStringList{"1", "2", "4", "5", "6"};
        QTest::newRow("an operator no row carries") << Filter([](Ui::TForm_CZJR *ui) {
            ui->CheckBox3->setChecked(true);
            ui->ComboBox1->setEditText(QStringLiteral("无此人"));
        }) << QStringList{};
        QTest::newRow("dates: both ends included, one blank or two") << Filter([](Ui::TForm_CZJR *ui) {
            ui->CheckBox4->setChecked(true);
            ui->DateTimePicker1->setDate(QDate(2024, 3, 4));
            // From 3-04 through 3-05: row 2 at 00:00:00 on the first day and row 4 at 23:59:59 on
            // the last day are both in, rows 1 and 6 are out, and rows with one or two blanks
            // before the time both match.
            ui->DateTimePicker2->setDate(QDate(2024, 3, 5));
        }) << QStringList{"2", "3", "4", "5"};
        QTest::newRow("one day") << Filter([](Ui::TForm_CZJR *ui) {
            ui->CheckBox4->setChecked(true);
            ui->DateTimePicker1->setDate(QDate(2024, 3, 5));
            ui->DateTimePicker2->setDate(QDate(2024, 3, 5));
        }) << QStringList{"4", "5"};
        QTest::newRow("a value in an unticked box is ignored") << Filter([](Ui::TForm_CZJR *ui) {
            // The card number stays unticked, so 9999 is ignored and only the name filter applies.
            ui->Edit2->setText("9999");
            ui->CheckBox2->setChecked(true);
            ui->Edit1->setText("张三");
        }) << QStringList{"1", "2", "3"};
        QTest::newRow("all four") << Filter([](Ui::TForm_CZJR *ui) {
            ui->CheckBox1->setChecked(true);
            ui->Edit2->setText("8001");
            ui->CheckBox2->setChecked(true);
            ui->Edit1->setText("张三");
            ui->CheckBox3->setChecked(true);
            ui->ComboBox1->setEditText(QStringLiteral("营业员"));
            ui->CheckBox4->setChecked(true);
            ui->DateTimePicker1->setDate(QDate(2024, 3, 3));
            // Card 8001, holder 张三, operator 营业员 and dates 3-03 to 3-04 together leave only row 3.
            ui->DateTimePicker2->setDate(QDate(2024, 3, 4));
        }) << QStringList{"3"};
    }

    void theFiltersNarrowTheList()
    {
        QFETCH(Filter, filter);
        QFETCH(QStringList, expected);
        Program p;
        // Times sit on day boundaries and use both one and two blanks before the time, which the
        // date rows depend on.
        p.addRow("8001", "张三", kSuper, "2024-03-03  23:59:59", 1);                  // 1
        p.addRow("8001", "张三", kSuper, "2024-03-04  00:00:00", 1);                  // 2
        p.addRow("8001", "张三", QStringLiteral("营业员"), "2024-03-04 12:00:00", 1); // 3, one blank
        p.addRow("8002", "李四", kSuper, "2024-03-05 23:59:59", 1);                   // 4, one blank
        p.addRow("8002", "O'Brien", kSuper, "2024-03-05  00:00:01", 1);               // 5
        p.addRow("8002", "李四", kSuper, "2024-03-06  00:00:00", 1);                  // 6
        TForm_CZJR *w = p.open();
        filter(w->form());
        w->BitBtn8Click();
        QCOMPARE(Program::listed(w), expected);
        // The count in the totals must match the number of listed rows.
        QVERIFY(w->totalsText().startsWith(QStringLiteral("合计：【%1】条记录,").arg(expected.size())));
    }

    void clearingLeavesTheOneRowNamingTheOperator()
    {
        Program p;
        p.addRow("8001", "张三", kSuper, "2024-03-04  10:00:00", 1);
        p.addRow("8002", "李四", kSuper, "2024-03-04  11:00:00", 2);
        p.addRow("8002", "李四", kSuper, "2024-03-04  12:00:00", 3);
        // Switches to a second operator and grants it n13 in yhqxb; the clearing row below must
        // name this operator.
        p.program.main->setCurrentOperator(QStringLiteral("营业员"));
        p.program.exec("insert into yhqxb (yhmc, yhqx, pd) values ('营业员', 'n13', 'true')");
        TForm_CZJR *w = p.open();
        QVERIFY(w);
        // Narrows the list to a single row first, to show that clearing deletes the whole log and
        // not only the listed rows.
        w->form()->CheckBox1->setChecked(true);
        w->form()->Edit2->setText("8001");
        w->BitBtn8Click();
        QCOMPARE(w->grid()->rowCount(), 1);

        p.dialogs.answer(DialogAnswer::Yes);
        w->form()->BitBtn9->click();
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::Confirmation);
        QCOMPARE(p.dialogs.lastBox().request.text, QStringLiteral("你确定要清除所有操作记录吗？"));
        // Three rows deleted and one added leaves 1.
        QCOMPARE(p.logRows(), 1);
        platform::db::Query q(p.program.data->conn);
        q.setSql("select * from card_XGJR");
        q.open();
        // The clearing row's time is the fixed clock's, written with one blank.
        QCOMPARE(q.asString("xgsj"), QStringLiteral("2024-03-05 18:00:00"));
        QCOMPARE(q.asString("xgrr"), QStringLiteral("清除记录"));
        QCOMPARE(q.asString("zt"), QStringLiteral("正常"));
        QCOMPARE(q.asString("czy"), QStringLiteral("营业员"));
        QCOMPARE(q.asString("ms"), QStringLiteral("操作员【营业员】清除所有操作记录"));
        for (const char *empty : {"kh", "ckr", "gklx", "bz", "mm", "skrq"})
            QVERIFY2(q.value(empty).isNull(), empty);
        // The list holds just that row.
        QCOMPARE(w->grid()->rowCount(), 1);
        QCOMPARE(w->grid()->value(0, "xgrr").toString(), QStringLiteral("清除记录"));
    }

    void clearingAnsweredNoChangesNothing()
    {
        Program p;
        p.addRow("8001", "张三", kSuper, "2024-03-04  10:00:00", 1);
        p.addRow("8002", "李四", kSuper, "2024-03-04  11:00:00", 2);
        TForm_CZJR *w = p.open();
        // Answering No leaves both rows and writes no clearing row.
        p.dialogs.answer(DialogAnswer::No);
        w->form()->BitBtn9->click();
        QCOMPARE(p.logRows(), 2);
        QCOMPARE(w->grid()->rowCount(), 2);
        QCOMPARE(p.program.scalar("select count(*) from card_XGJR where xgrr = '清除记录'").toInt(), 0);
    }

    void aFailedClearingRowLeavesTheLogWhole()
    {
        Program p;
        p.addRow("8001", "张三", kSuper, "2024-03-04  10:00:00", 1);
        p.addRow("8002", "李四", kSuper, "2024-03-04  11:00:00", 2);
        TForm_CZJR *w = p.open();
        p.dialogs.answer(DialogAnswer::Yes);
        // The first write, the delete, succeeds and the second, the clearing row, fails; the log
        // is still expected to have both rows, so the two writes must stand or fall together.
        p.program.data->conn.failWriteAfter(1); // the delete goes through, the row fails
        w->form()->BitBtn9->click();
        // Cleared at once, so the checks below read without the fault.
        p.program.data->conn.clearWriteFault();
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        QCOMPARE(p.logRows(), 2);
        QCOMPARE(p.program.scalar("select count(*) from card_XGJR where xgrr = '清除记录'").toInt(), 0);
        QCOMPARE(w->grid()->rowCount(), 2);
    }

    void printingWritesTheOperationDates()
    {
        Program p;
        p.addRow("8001", "张三", kSuper, "2024-03-04  10:00:00", 1);
        platform::db::Query set(p.program.data->dateConn);
        // Seeds every date column with a marker, so the test can see which columns printing
        // overwrites.
        set.setSql("update report_sys set date1 = 'x', date2 = 'y', date3 = 'c3', date4 = 'c4', date5 = 'c5', "
                   "date6 = 'c6', date7 = 'c7', date8 = 'c8'");
        set.execSql();
        TForm_CZJR *w = p.open();
        // Reads the columns in field order, with yhmc last.
        const auto dates = [&] {
            platform::db::Query q(p.program.data->dateConn);
            q.setSql("select date1, date2, date3, date4, date5, date6, date7, date8, yhmc from report_sys");
            q.open();
            QStringList out;
            for (const QString &f : q.fieldNames())
                out << q.asString(f);
            return out;
        };

        w->form()->BitBtn10->click();
        QCOMPARE(p.printed, QStringList{QStringLiteral("操作记录报表打印")});
        // With the date box unticked, date1 and date2 both become 0000-00-00, date3 to date8 stay
        // untouched and yhmc gets the current operator.
        QCOMPARE(dates(), (QStringList{"0000-00-00", "0000-00-00", "c3", "c4", "c5", "c6", "c7", "c8", kSuper}));

        w->form()->CheckBox4->setChecked(true);
        w->form()->DateTimePicker1->setDate(QDate(2024, 3, 1));
        w->form()->BitBtn10->click();
        // Once ticked, date1 takes picker 1's 2024-03-01 and date2 takes picker 2's 2024-03-05,
        // its default from the fixed clock.
        QCOMPARE(dates().mid(0, 3), (QStringList{"2024-03-01", "2024-03-05", "c3"}));
        // Printing raises no dialog box.
        QVERIFY(p.dialogs.boxes().isEmpty());
    }
};

QTEST_MAIN(TestCzjr)
#include "test_czjr.moc"
