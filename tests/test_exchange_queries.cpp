// The points-exchange queries: the bill query's filters, sort and totals, the
// detail query's filter and search, the deletes in one transaction each, the
// bill shown read-only, the remark panel and the prints' date pair.
#include "consumption/commands.h"
#include "consumption/exchange/exchange.h"
#include "consumption/exchange/form_ckcx_jf.h"
#include "consumption/exchange/form_ckcx_qb_jf.h"
#include "consumption/goods/form_gyscx.h"
#include "consumption/exchange/form_hpck_jf.h"
#include "core/form_data.h"
#include "core/services.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"
#include "support/program.h"
#include "ui_form_ckcx_jf.h"
#include "ui_form_ckcx_qb_jf.h"
#include "ui_form_gyscx.h"
#include "ui_form_hpck_jf.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QTableView>

#include <QtTest>

using namespace consumption;
using platform::Clock;
using platform::DialogAnswer;
using platform::Money;

namespace {

// The day the clock is fixed to; the bill query's date pickers start at this day and thirty days
// before it, 2026-11-14.
const QDate kToday(2026, 12, 14);

// Builds one stored line from UTF-8 literals; the exchange value is quantity times points each, so
// line("笔", "B1", "2", "3") counts 6 points, and the remark defaults to an empty text.
ExchangeLine line(const char *jm, const char *bm, const char *sl, const char *chdj, const char *rkbz = "")
{
    ExchangeLine l;
    l.jm = QString::fromUtf8(jm);
    l.bm = QString::fromUtf8(bm);
    l.dw = QStringLiteral("个");
    l.rkbz = QString::fromUtf8(rkbz);
    l.sl = Money::fromText(QString::fromUtf8(sl));
    l.chdj = Money::fromText(QString::fromUtf8(chdj));
    return l;
}

// A venue with three stored bills:
//   JFD-2026-11-01-00001  K1  张三  B1 2×3 + B2 1×4   (10 points)
//   JFD-2026-12-13-00001  K2  李四  B1 1×3            ( 3 points)
//   JFD-2026-12-14-00001  K1  李四  C_1 1×20 + CX1 1×5 (25 points)
struct Desk : testsupport::Program {
    // Set by the constructor to the bill query window that the N56 command opens; the tests reach
    // every filter and button through it.
    Tform_ckcx_jf *bills = nullptr;
    Desk() : Program(QStringLiteral("超级管理员"))
    {
        // The clock is fixed before N56 runs, so the pickers read kToday when the window opens.
        Clock::setFixed(QDateTime(kToday, QTime(10, 0, 0)));
        // Both cards hold 100 points, enough for K1's 10 + 25 and K2's 3, so none of the three
        // stores is refused.
        exec("insert into card (kh, zt, je, zjf, ydhjf, xqxf) values "
             "('K1', '正常', 100, 100, 0, '否'), ('K2', '正常', 100, 100, 0, '否')");
        // The bills are stored on three different days, so each one's number ends in 00001.
        store(QDate(2026, 11, 1), "K1", "张三", {line("笔", "B1", "2", "3", "蓝色"), line("本子", "B2", "1", "4")});
        store(QDate(2026, 12, 13), "K2", "李四", {line("笔", "B1", "1", "3")});
        // C_1 and CX1 both begin with C, which lets the searches show that "_" matches only
        // itself.
        store(kToday, "K1", "李四", {line("杯", "C_1", "1", "20"), line("伞", "CX1", "1", "5")});
        // The commands must be installed before runCommand can open the bill query.
        consumption::installCommands(services());
        main->runCommand("N56");
        bills = core::TabbedChildWindow::instance<Tform_ckcx_jf>();
        QVERIFY(bills);
    }
    // Deletes every bill window still open, taking the newest each time until none is left. It
    // then closes the detail query before the bill query and resets the clock for the next test.
    ~Desk()
    {
        while (auto *w = Tform_hpck_jf::newest())
            delete w;
        if (auto *w = core::TabbedChildWindow::instance<Tform_ckcx_qb_jf>())
            w->closeWindow();
        if (auto *w = core::TabbedChildWindow::instance<Tform_ckcx_jf>())
            w->closeWindow();
        Clock::reset();
    }
    // Numbers the bill with the day's next free number and stores it through the card ledger under
    // the operator 超级管理员. A refused card or an existing number would throw here.
    void store(const QDate &day, const char *kh, const char *jsr, QList<ExchangeLine> lines)
    {
        const BillNumber n = nextBillNumber(data->conn, day);
        ExchangeBill b;
        b.djbh = n.djbh;
        b.bh = n.bh;
        b.rdrq = day;
        b.kh = QString::fromUtf8(kh);
        b.jsr = QString::fromUtf8(jsr);
        b.lines = std::move(lines);
        storeExchangeBill(data->conn, b, QStringLiteral("超级管理员"));
    }
    Ui::Tform_ckcx_jf *ui() { return bills->form(); }
    // Reads one field of every grid row, in the grid's order, as text. For example, hjje on the
    // opening list gives {"10", "3", "25"}.
    QStringList column(platform::DataGrid *grid, const char *field)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << platform::db::textOf(grid->value(r, QString::fromLatin1(field)));
        return out;
    }
    // Presses 查看明细 and returns the detail query that it opened or brought forward.
    Tform_ckcx_qb_jf *openDetail()
    {
        bills->BitBtn9Click();
        auto *detail = core::TabbedChildWindow::instance<Tform_ckcx_qb_jf>();
        // QVERIFY returns from the function it is in, and that function must return void, so the
        // check runs inside a lambda. On a failure this method still returns the null pointer.
        [&] { QVERIFY(detail); }();
        return detail;
    }
    // Every row of the three tables, to compare before and after.
    QString dump()
    {
        QStringList out;
        for (const char *t : {"card", "积分出库信息表", "积分出库信息详表"}) {
            platform::db::Query q(data->conn);
            // Ordering by rowid keeps the same rows in the same order, so equal tables give equal
            // strings.
            q.setSql(QStringLiteral("select * from %1 order by rowid").arg(QString::fromUtf8(t)));
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                for (int c = 0; c < q.fieldNames().size(); ++c)
                    out << q.valueAt(r, c).toString();
        }
        return out.join('|');
    }
    qint64 count(const char *sql) { return scalar(QString::fromUtf8(sql)).toLongLong(); }
    // Makes current the first grid row whose goods code is bm and returns false when there is
    // none. With B1 on two lines, the earlier row in the grid is taken.
    bool selectLine(platform::DataGrid *grid, const char *bm)
    {
        const int row = column(grid, "bm").indexOf(QString::fromUtf8(bm));
        if (row < 0)
            return false;
        grid->setCurrentRow(row);
        return true;
    }
};

} // namespace

// Each slot builds its own Desk, so every test starts from the same three bills and two cards.
class TestExchangeQueries : public QObject {
    Q_OBJECT
private slots:
    void opensWithEveryBillAndTheirTotals();
    void filtersSortAndTotals_data();
    void filtersSortAndTotals();
    void theDetailQueryFollowsThePanel();
    void theDetailSearch();
    void altLettersPressTheWindowsButtons();
    void showingABillDisablesTheQuery();
    void deletingABill();
    void deletingLines();
    void aFailureInADeleteLeavesEveryRow();
    void theRemarkPanel();
    void printsCarryTheDatePair();
};

void TestExchangeQueries::opensWithEveryBillAndTheirTotals()
{
    Desk d;
    QCOMPARE(d.bills->windowTitle(), QStringLiteral("积分兑换查询"));
    // 10 + 3 + 25 = 38 points over the three bills.
    QCOMPARE(d.bills->totalsText(), QStringLiteral("3条记录,合计总积分38分"));
    QCOMPARE(d.column(d.bills->grid(), "hjje"), QStringList({"10", "3", "25"}));
    QCOMPARE(d.ui()->DateTimePicker1->date(), kToday.addDays(-30));
    QCOMPARE(d.ui()->DateTimePicker2->date(), kToday);
    QCOMPARE(d.ui()->ComboBox4->currentText(), QStringLiteral("单据编号"));
    QVERIFY(d.ui()->radiorkcx1->isChecked());
    // The card box takes the number keys typed into it.
    QTest::keyClicks(d.ui()->ComboBox1, "8x8-1.");
    QCOMPARE(d.ui()->ComboBox1->currentText(), QStringLiteral("88-1."));
    d.ui()->ComboBox1->setCurrentText(QString());
    // The menu brings the open window forward; the list stays as it is.
    d.ui()->CheckBox2->setChecked(true);
    d.ui()->ComboBox1->setCurrentText("K2");
    d.bills->BitBtn8Click();
    d.main->runCommand("N56");
    QCOMPARE(core::TabbedChildWindow::instance<Tform_ckcx_jf>(), d.bills);
    QCOMPARE(d.bills->totalsText(), QStringLiteral("1条记录,合计总积分3分"));
}

void TestExchangeQueries::filtersSortAndTotals_data()
{
    // Each filter is "key=value"; the key chooses which box is ticked and filled, or the sort or
    // the date range.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("totals");
    QTest::addColumn<QStringList>("points");
    QTest::newRow("no match") << "djbh=NONE" << "0条记录,合计总积分0分" << QStringList();
    QTest::newRow("bill number") << "djbh=JFD-2026-12-13-00001" << "1条记录,合计总积分3分" << QStringList({"3"});
    // The bill-number box is ticked but empty, and all three bills stay listed.
    QTest::newRow("ticked but empty is no filter") << "djbh=" << "3条记录,合计总积分38分"
                                                   << QStringList({"10", "3", "25"});
    // K1's bills are 10 + 25 = 35 points.
    QTest::newRow("card") << "card=K1" << "2条记录,合计总积分35分" << QStringList({"10", "25"});
    QTest::newRow("handler") << "jsr=李四" << "2条记录,合计总积分28分" << QStringList({"3", "25"});
    // Both days of the range are included.
    QTest::newRow("dates") << "dates=2026-12-13..2026-12-14" << "2条记录,合计总积分28分" << QStringList({"3", "25"});
    QTest::newRow("points descending") << "sort=合计总积分 desc" << "3条记录,合计总积分38分"
                                       << QStringList({"25", "10", "3"});
    QTest::newRow("points ascending") << "sort=合计总积分" << "3条记录,合计总积分38分" << QStringList({"3", "10", "25"});
    QTest::newRow("the goods code is for the details only") << "bm=B2" << "3条记录,合计总积分38分"
                                                            << QStringList({"10", "3", "25"});
    // A value typed into the filters reaches the query as a value.
    QTest::newRow("quote") << "card=K1' or '1'='1" << "0条记录,合计总积分0分" << QStringList();
}

void TestExchangeQueries::filtersSortAndTotals()
{
    QFETCH(QString, filter);
    QFETCH(QString, totals);
    QFETCH(QStringList, points);
    Desk d;
    Ui::Tform_ckcx_jf *ui = d.ui();
    // The key is the text before the first '='. The value is everything after it, so "card=K1' or
    // '1'='1" keeps the value "K1' or '1'='1" whole.
    const QString key = filter.section('=', 0, 0);
    const QString value = filter.section('=', 1);
    if (key == "djbh") {
        ui->CheckBox1->setChecked(true);
        ui->Edit1->setText(value);
    } else if (key == "card") {
        ui->CheckBox2->setChecked(true);
        ui->ComboBox1->setCurrentText(value);
    } else if (key == "jsr") {
        ui->CheckBox3->setChecked(true);
        ui->combobox2->setCurrentText(value);
    } else if (key == "bm") {
        ui->CheckBox7->setChecked(true);
        ui->Edit3->setText(value);
    } else if (key == "sort") {
        // The first word names the sort column; a trailing " desc" selects the descending order.
        ui->ComboBox4->setCurrentText(value.section(' ', 0, 0));
        if (value.endsWith(" desc"))
            ui->radiorkcx2->setChecked(true);
    } else if (key == "dates") {
        ui->DateTimePicker1->setDate(QDate::fromString(value.section("..", 0, 0), Qt::ISODate));
        ui->DateTimePicker2->setDate(QDate::fromString(value.section("..", 1), Qt::ISODate));
        // Ticking the date filter runs the query.
        ui->CheckBox5->click();
        QCOMPARE(d.bills->totalsText(), totals);
    }
    d.bills->BitBtn8Click();
    QCOMPARE(d.bills->totalsText(), totals);
    QCOMPARE(d.column(d.bills->grid(), "hjje"), points);
}

void TestExchangeQueries::theDetailQueryFollowsThePanel()
{
    Desk d;
    d.ui()->CheckBox7->setChecked(true);
    d.ui()->Edit3->setText("B1");
    Tform_ckcx_qb_jf *detail = d.openDetail();
    QCOMPARE(detail->windowTitle(), QStringLiteral("积分兑换-出库单查询详细"));
    // The two B1 lines are 2 × 3 = 6 and 1 × 3 = 3, 9 points in all.
    QCOMPARE(d.column(detail->grid(), "je"), QStringList({"6", "3"}));
    QCOMPARE(detail->totalsText(), QStringLiteral("2条记录,合计总积分9分"));

    // A second 查看明细 shows the open window as it is.
    d.ui()->CheckBox7->setChecked(false);
    // With the goods filter now unticked, a second 查看明细 still shows the same window and its two
    // rows.
    d.bills->BitBtn9Click();
    QCOMPARE(core::TabbedChildWindow::instance<Tform_ckcx_qb_jf>(), detail);
    QCOMPARE(detail->grid()->rowCount(), 2);

    // Closed and opened again, it reads the panel anew.
    d.ui()->CheckBox2->setChecked(true);
    d.ui()->ComboBox1->setCurrentText("K1");
    detail->closeWindow();
    detail = d.openDetail();
    // With the card filter set to K1, four lines: 6 + 4 + 20 + 5 = 35 points.
    QCOMPARE(detail->totalsText(), QStringLiteral("4条记录,合计总积分35分"));

    // 刷新 lists every line; with the bill query closed the filtered query
    // applies no condition.
    detail->BitBtn8Click();
    detail->searchDialog()->close();
    detail->BitBtn17Click();
    QCOMPARE(detail->totalsText(), QStringLiteral("5条记录,合计总积分38分"));
    d.bills->closeWindow();
    // With no bill query left to read filters from, the filtered query applies no condition and
    // lists all five lines.
    detail->filteredQuery();
    QCOMPARE(detail->grid()->rowCount(), 5);
}

// Alt+letter in the query presses its own button, not the menu of the menu
// bar with the same letter (系统设置S, 查询统计F).
void TestExchangeQueries::altLettersPressTheWindowsButtons()
{
    Desk d;
    d.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.main.get()));
    d.main->setEnabled(true); // as a login leaves it
    d.bills->grid()->view()->setFocus();
    d.bills->grid()->setCurrentRow(1);
    // The key goes to the bill query's grid; it must open the detail query and leave no menu popup
    // open.
    QTest::keyClick(d.bills->grid()->view(), Qt::Key_S, Qt::AltModifier);
    auto *detail = core::TabbedChildWindow::instance<Tform_ckcx_qb_jf>();
    QVERIFY(detail);
    QVERIFY(!QApplication::activePopupWidget());
    // In the detail query, Alt+F is its 第一条&F.
    detail->grid()->setCurrentRow(3);
    detail->grid()->view()->setFocus();
    QTest::keyClick(detail->grid()->view(), Qt::Key_F, Qt::AltModifier);
    QCOMPARE(detail->grid()->currentRow(), 0);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestExchangeQueries::theDetailSearch()
{
    Desk d;
    Tform_ckcx_qb_jf *detail = d.openDetail();
    Tform_gyscx *dialog = detail->searchDialog();
    Ui::Tform_gyscx *sui = dialog->form();

    detail->BitBtn8Click();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("积分兑换-出库信息详细查询"));
    // The search dialog offers eight fields and starts on 单据编号.
    QCOMPARE(sui->ComboBox1->count(), 8);
    QCOMPARE(sui->ComboBox1->currentText(), QStringLiteral("单据编号"));
    // The detail query stays disabled while the dialog is shown.
    QVERIFY(!detail->isEnabled());
    // Without a value the dialog stays.
    dialog->BitBtn1Click();
    QCOMPARE(d.dialogs.texts().last(), QStringLiteral("请录入要查找的内容！"));
    QVERIFY(dialog->isVisible());

    // One search: the field, the comparison, the value and the goods codes expected in the grid's
    // order.
    struct Case {
        const char *field, *comparison, *value;
        QStringList codes;
    };
    const Case cases[] = {
        {"货品编码", "=", "B1", {"B1", "B1"}},
        {"货品编码", "like", "C", {"C_1", "CX1"}},
        // "_" is the character itself, not any one character.
        {"货品编码", "like", "C_", {"C_1"}},
        // "begins with": a value inside the field does not match.
        {"货品简名", "like", "子", {}},
        {"兑换卡号", "=", "K2", {"B1"}},
    };
    // The dialog is opened again for every case, since a search that finds its lines hides it and
    // enables the detail query.
    for (const Case &c : cases) {
        detail->BitBtn8Click();
        sui->ComboBox1->setCurrentText(QString::fromUtf8(c.field));
        sui->ComboBox2->setCurrentText(QString::fromLatin1(c.comparison));
        sui->Edit1->setText(QString::fromUtf8(c.value));
        dialog->BitBtn1Click();
        QVERIFY(!dialog->isVisible());
        QVERIFY(detail->isEnabled());
        QCOMPARE(d.column(detail->grid(), "bm"), c.codes);
    }
    // 退出 enables the detail query again.
    detail->BitBtn8Click();
    dialog->BitBtn2Click();
    QVERIFY(detail->isEnabled());
}

void TestExchangeQueries::showingABillDisablesTheQuery()
{
    Desk d;
    // Row 0 holds the November bill, whose two lines are B1 and B2.
    d.bills->grid()->setCurrentRow(0);
    d.bills->BitBtn17Click();
    Tform_hpck_jf *view = Tform_hpck_jf::newest();
    QVERIFY(view);
    QCOMPARE(view->windowTitle(), QStringLiteral("积分兑换-出库单查询详细"));
    QCOMPARE(view->form()->Edit3->text(), QStringLiteral("JFD-2026-11-01-00001"));
    QCOMPARE(view->cell(1, Tform_hpck_jf::ColCode), QStringLiteral("B1"));
    QCOMPARE(view->cell(2, Tform_hpck_jf::ColCode), QStringLiteral("B2"));
    QVERIFY(!view->form()->ToolButton2->isVisible());
    QVERIFY(!d.bills->isEnabled());
    // Closing the read-only bill enables the bill query again.
    view->close();
    QVERIFY(d.bills->isEnabled());

    // An empty list opens nothing.
    d.ui()->CheckBox1->setChecked(true);
    d.ui()->Edit1->setText("NONE");
    // The list is now empty. The earlier view is deleted, so newest() only finds a window if
    // BitBtn17 opens a new one.
    d.bills->BitBtn8Click();
    delete view;
    d.bills->BitBtn17Click();
    QVERIFY(!Tform_hpck_jf::newest());
}

void TestExchangeQueries::deletingABill()
{
    Desk d;
    // The cards' zjf/ydhjf pairs, read before deleting, to show afterwards that no points went
    // back.
    const QVariant points = d.scalar("select group_concat(zjf || '/' || ydhjf) from card");
    d.bills->grid()->setCurrentRow(0);
    // Cancel keeps everything.
    const QString before = d.dump();
    // The answer is queued before the click that asks the question.
    d.dialogs.answer(DialogAnswer::Cancel);
    d.bills->BitBtn4Click();
    QCOMPARE(d.dump(), before);
    QCOMPARE(d.dialogs.lastBox().text(), QStringLiteral("你确定要删除此张单据,单据删除后不可恢复。你确定要删除？"));
    QCOMPARE(d.dialogs.lastBox().caption(), QStringLiteral("询问"));

    d.dialogs.answer(DialogAnswer::Ok);
    d.bills->BitBtn4Click();
    QCOMPARE(d.dialogs.texts().last(), QStringLiteral("此张单据已成功被删除！"));
    // The bill's header and both of its lines are gone; the other bills' three lines remain.
    QCOMPARE(d.count("select count(*) from 积分出库信息表 where djbh = 'JFD-2026-11-01-00001'"), 0);
    QCOMPARE(d.count("select count(*) from 积分出库信息详表 where djbh = 'JFD-2026-11-01-00001'"), 0);
    QCOMPARE(d.count("select count(*) from 积分出库信息详表"), 3);
    // The list and the totals are read again; no points go back to a card.
    QCOMPARE(d.bills->totalsText(), QStringLiteral("2条记录,合计总积分28分"));
    QCOMPARE(d.bills->grid()->rowCount(), 2);
    QCOMPARE(d.scalar("select group_concat(zjf || '/' || ydhjf) from card"), points);

    // An empty list deletes nothing and asks nothing.
    d.ui()->CheckBox1->setChecked(true);
    d.ui()->Edit1->setText("NONE");
    d.bills->BitBtn8Click();
    // Counts the boxes shown so far; with an empty list, deleting must add none.
    const int boxes = d.dialogs.boxes().size();
    d.bills->BitBtn4Click();
    QCOMPARE(d.dialogs.boxes().size(), boxes);
}

void TestExchangeQueries::deletingLines()
{
    Desk d;
    Tform_ckcx_qb_jf *detail = d.openDetail();
    platform::DataGrid *grid = detail->grid();
    const QVariant points = d.scalar("select group_concat(zjf || '/' || ydhjf) from card");

    // A line of a bill with two: the header's totals lose the line.
    QVERIFY(d.selectLine(grid, "B2"));
    d.dialogs.answer(DialogAnswer::Ok);
    detail->BitBtn4Click();
    QCOMPARE(d.dialogs.texts().last(), QStringLiteral("此条记录已成功被删除！"));
    QCOMPARE(d.scalar("select hjsl || '/' || hjje from 积分出库信息表 where djbh = 'JFD-2026-11-01-00001'").toString(),
             QStringLiteral("2.0/6.0"));
    QCOMPARE(detail->totalsText(), QStringLiteral("4条记录,合计总积分34分"));

    // The bill's last line, answered No: the header stays, reduced to 0.
    QVERIFY(d.selectLine(grid, "B1"));
    d.dialogs.answer({DialogAnswer::Ok, DialogAnswer::No});
    detail->BitBtn4Click();
    QVERIFY(d.dialogs.texts().contains(QStringLiteral(
        "这是此张单据的最后一条记录,是否要删除和此单据有关的其它单据记录。yes>删除和此条单据有关的其它单据记录。"
        "n0>仅删除此条记录，不删除其它有关记录？")));
    QCOMPARE(d.scalar("select hjsl || '/' || hjje from 积分出库信息表 where djbh = 'JFD-2026-11-01-00001'").toString(),
             QStringLiteral("0.0/0.0"));

    // The last line of another bill, answered Yes: the header goes with it.
    QVERIFY(d.selectLine(grid, "B1"));
    d.dialogs.answer({DialogAnswer::Ok, DialogAnswer::Yes});
    detail->BitBtn4Click();
    QCOMPARE(d.count("select count(*) from 积分出库信息表 where djbh = 'JFD-2026-12-13-00001'"), 0);
    QCOMPARE(d.count("select count(*) from 积分出库信息表"), 2);

    // A line whose header is gone stays, with the notice.
    d.exec("delete from 积分出库信息表 where djbh = 'JFD-2026-12-14-00001'");
    QVERIFY(d.selectLine(grid, "C_1"));
    d.dialogs.answer(DialogAnswer::Ok);
    detail->BitBtn4Click();
    QCOMPARE(d.dialogs.lastBox().text(), QStringLiteral("无法找到与其相关连的表，无法删除！"));
    QCOMPARE(d.dialogs.lastBox().caption(), QStringLiteral("提示"));
    QCOMPARE(d.count("select count(*) from 积分出库信息详表 where bm = 'C_1'"), 1);

    // Cancel deletes nothing; no delete gave points back.
    d.dialogs.answer(DialogAnswer::Cancel);
    // The snapshot is taken after the Cancel answer is queued, so it catches any write the
    // cancelled delete makes.
    const QString before = d.dump();
    detail->BitBtn4Click();
    QCOMPARE(d.dump(), before);
    QCOMPARE(d.scalar("select group_concat(zjf || '/' || ydhjf) from card"), points);
}

void TestExchangeQueries::aFailureInADeleteLeavesEveryRow()
{
    Desk d;
    Tform_ckcx_qb_jf *detail = d.openDetail();
    const QString before = d.dump();
    // One kind of delete: its name for the failure message, the click that starts it, and the
    // answers its questions need.
    struct Case {
        const char *what;
        std::function<void()> remove;
        QList<DialogAnswer> answers;
    };
    const QList<Case> cases = {
        {"bill", [&] { d.bills->grid()->setCurrentRow(0); d.ui()->BitBtn4->click(); }, {DialogAnswer::Ok}},
        {"line of two", [&] { d.selectLine(detail->grid(), "B2"); detail->form()->BitBtn4->click(); },
         {DialogAnswer::Ok}},
        {"last line, header kept", [&] { detail->grid()->setCurrentRow(2); detail->form()->BitBtn4->click(); },
         {DialogAnswer::Ok, DialogAnswer::No}},
        {"last line with header", [&] { detail->grid()->setCurrentRow(2); detail->form()->BitBtn4->click(); },
         {DialogAnswer::Ok, DialogAnswer::Yes}},
    };
    for (const Case &c : cases) {
        // The write fails first at the first write and then at the second. Each time every row
        // must remain, an error box is shown and no transaction is left open.
        for (int n = 0; n < 2; ++n) {
            // The answers are queued again on every attempt, since each attempt asks the same
            // questions.
            for (DialogAnswer a : c.answers)
                d.dialogs.answer(a);
            d.data->conn.failWriteAfter(n);
            c.remove();
            d.data->conn.clearWriteFault();
            QVERIFY2(d.dump() == before, c.what);
            QCOMPARE(d.dialogs.lastBox().request.kind, platform::DialogKind::ErrorBox);
            QCOMPARE(d.data->conn.transactionDepth(), 0);
        }
    }
}

void TestExchangeQueries::theRemarkPanel()
{
    Desk d;
    Tform_ckcx_qb_jf *detail = d.openDetail();
    QVERIFY(!detail->remarkPanel()->isVisible());
    QVERIFY(d.selectLine(detail->grid(), "B1"));
    // The double click is sent as the grid's signal for the current row, showing the remark 蓝色
    // stored with the November B1 line.
    emit detail->grid()->rowDoubleClicked(detail->grid()->currentRow());
    QVERIFY(detail->remarkPanel()->isVisible());
    QCOMPARE(detail->remarkText(), QStringLiteral("蓝色"));
    // SpeedButton1 hides the panel.
    detail->remarkPanel()->findChild<QAbstractButton *>("SpeedButton1")->click();
    QVERIFY(!detail->remarkPanel()->isVisible());
    // The grid's context menu offers the same.
    const QList<QAction *> actions = detail->grid()->view()->actions();
    // The grid's context menu carries exactly one action.
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first()->text(), QStringLiteral("显示此条备注内容"));
    QVERIFY(d.selectLine(detail->grid(), "B2"));
    actions.first()->trigger();
    QVERIFY(detail->remarkPanel()->isVisible());
    // The B2 line was stored without a remark, so the panel shows empty text.
    QCOMPARE(detail->remarkText(), QString());
}

void TestExchangeQueries::printsCarryTheDatePair()
{
    Desk d;
    QString shown;
    d.services().setReportManager(testsupport::reportManagerDouble([&](const QString &c) { shown = c; }));
    // Reads the date pair written to report_sys on the date connection for the reports.
    const auto dates = [&] {
        platform::db::Query q(core::dataModule().dateConn);
        q.setSql("select date1 || ' ' || date2 from report_sys");
        q.open();
        return q.valueAt(0, 0).toString();
    };
    d.bills->BitBtn10Click();
    QCOMPARE(shown, QStringLiteral("积分兑换报表"));
    // With the date filter unticked, the pair is the zero dates.
    QCOMPARE(dates(), QStringLiteral("0000-00-00 0000-00-00"));
    d.ui()->CheckBox5->setChecked(true);
    Tform_ckcx_qb_jf *detail = d.openDetail();
    detail->BitBtn10Click();
    QCOMPARE(shown, QStringLiteral("积分兑换明细报表"));
    // With the date filter ticked, the detail print carries the bill query's pickers, kToday less
    // 30 days and kToday.
    QCOMPARE(dates(), QStringLiteral("2026-11-14 2026-12-14"));
    // With the bill query closed, no dates.
    d.bills->closeWindow();
    detail->BitBtn10Click();
    QCOMPARE(dates(), QStringLiteral("0000-00-00 0000-00-00"));
}

QTEST_MAIN(TestExchangeQueries)
#include "test_exchange_queries.moc"
