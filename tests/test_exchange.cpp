// The points-exchange bill: its numbering within the day, its store in one
// transaction through the card ledger, and the bill window.
#include "cards/ledger.h"
#include "consumption/commands.h"
#include "consumption/exchange/exchange.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "consumption/exchange/form_hpck_jf.h"
#include "consumption/goods/form_hpzl.h"
#include "support/fixture.h"
#include "support/program.h"
#include "ui_form_hpck_jf.h"
#include "ui_form_hpzl.h"

#include <QComboBox>
#include <QLineEdit>

#include <QtTest>

using namespace consumption;
using platform::Clock;
using platform::Money;
using platform::db::Connection;
using platform::db::DbError;
using testsupport::ProgramFolder;

namespace {

const QString kOp = QStringLiteral("营业员");
const QDate kToday(2026, 12, 14);

struct Venue {
    ProgramFolder folder;
    Connection conn{folder.file("data/dorvxt.dll")};

    void addCard(const QString &kh, const QVariantMap &extra = {})
    {
        QVariantMap row{{"kh", kh}, {"zt", QStringLiteral("正常")}, {"je", 100.0}, {"zjf", 6.0}, {"ydhjf", 10.0},
                        {"xqxf", QStringLiteral("否")}, {"sfjc_zkk", QStringLiteral("计次卡")}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(conn, "card", row);
    }
    QVariant value(const QString &sql)
    {
        return platform::db::aggregate(conn, sql).value(0);
    }
    qint64 count(const QString &sql) { return value(sql).toLongLong(); }
    QString dump()
    {
        QStringList out;
        for (const QString &t : {QStringLiteral("card"), QStringLiteral("积分出库信息表"), QStringLiteral("积分出库信息详表")}) {
            platform::db::Query q(conn);
            q.setSql("select * from " + t + " order by rowid");
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                for (int c = 0; c < q.fieldNames().size(); ++c)
                    out << q.valueAt(r, c).toString();
        }
        return out.join('|');
    }
};

ExchangeLine line(const QString &jm, const QString &bm, const char *sl, const char *chdj)
{
    ExchangeLine l;
    l.jm = jm;
    l.bm = bm;
    l.dw = QStringLiteral("个");
    l.sl = Money::fromText(QString::fromUtf8(sl));
    l.chdj = Money::fromText(QString::fromUtf8(chdj));
    return l;
}

ExchangeBill bill(Connection &conn, const QString &kh, QList<ExchangeLine> lines)
{
    const BillNumber n = nextBillNumber(conn, kToday);
    ExchangeBill b;
    b.djbh = n.djbh;
    b.bh = n.bh;
    b.rdrq = kToday;
    b.kh = kh;
    b.jsr = QStringLiteral("李四");
    b.lines = std::move(lines);
    return b;
}

// The counter with a bill window opened from the menu.
struct BillDesk : testsupport::Program {
    Tform_hpck_jf *bill = nullptr;
    BillDesk() : Program(QStringLiteral("超级管理员"))
    {
        Clock::setFixed(QDateTime(kToday, QTime(10, 0, 0)));
        exec("insert into card (kh, zt, je, zjf, ydhjf, xqxf) values ('K1', '正常', 100, 6, 10, '否')");
        exec("insert into 货品信息表 (bm, jm, py, qm, xh, gg, dw, dhjf, cshw) values "
             "('B1', '笔', 'B', '圆珠笔', 'X1', 'G1', '支', 3, 'A架'), "
             "('B2', '本子', 'BZ', '笔记本', '', '', '本', NULL, ''), "
             "('C_1', 'a_b', 'AB', '', '', '', '个', 1, ''), "
             "('C21', 'axb', 'AXB', '', '', '', '个', 1, '')");
        consumption::installCommands(services());
        main->runCommand("N54");
        bill = Tform_hpck_jf::newest();
        QVERIFY(bill);
        QCOMPARE(bill->windowTitle(), QStringLiteral("积分兑换单"));
        QVERIFY(!main->isEnabled());
    }
    ~BillDesk()
    {
        delete bill;
    }
    Ui::Tform_hpck_jf *ui() { return bill->form(); }
    // Text typed into a cell, the copy into the search box run after it.
    void type(int line, int column, const QString &text)
    {
        bill->setCurrent(line, column);
        bill->StringGrid1KeyDown(Qt::Key_A);
        bill->setCell(line, column, text);
        bill->CopyGridCellToSearch();
    }
    void enter() { bill->StringGrid1KeyDown(Qt::Key_Return); }
    qint64 count(const QString &table) { return scalar("select count(*) from " + table).toLongLong(); }
};

} // namespace

class TestExchange : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(kToday, QTime(10, 0, 0))); }
    void cleanup() { Clock::reset(); }

    // The day's first bill ends in 00001, the fourth in 00004; another day
    // starts again; deleting today's last bill frees its number.
    void numbersFollowTheDay()
    {
        Venue v;
        v.addCard("K1", {{"zjf", 100.0}});
        QCOMPARE(nextBillNumber(v.conn, kToday).djbh, QStringLiteral("JFD-2026-12-14-00001"));
        QCOMPARE(nextBillNumber(v.conn, kToday).djbh.size(), 20);
        for (int i = 0; i < 3; ++i)
            storeExchangeBill(v.conn, bill(v.conn, "K1", {line("笔", "B1", "1", "1")}), kOp);
        QCOMPARE(nextBillNumber(v.conn, kToday).djbh, QStringLiteral("JFD-2026-12-14-00004"));
        QCOMPARE(nextBillNumber(v.conn, kToday).bh, 4);
        QCOMPARE(nextBillNumber(v.conn, kToday.addDays(1)).djbh, QStringLiteral("JFD-2026-12-15-00001"));
        platform::db::Query q(v.conn);
        q.setSql("delete from 积分出库信息表 where bh = 3");
        q.execSql();
        QCOMPARE(nextBillNumber(v.conn, kToday).djbh, QStringLiteral("JFD-2026-12-14-00003"));
    }

    // 2 × 3 points on a card with 6: accepted, zjf 0, ydhjf 6 higher; the
    // lines and the header as stored.
    void exactPointsAreEnough()
    {
        Venue v;
        v.addCard("K1");
        ExchangeBill b = bill(v.conn, "K1", {line("笔", "B1", "2", "3")});
        b.lines[0].rkbz = QString(); // an empty remark is stored as null
        storeExchangeBill(v.conn, b, kOp);
        QCOMPARE(v.value("select zjf from card").toDouble(), 0.0);
        QCOMPARE(v.value("select ydhjf from card").toDouble(), 16.0);
        QCOMPARE(v.value("select hjje from 积分出库信息表").toDouble(), 6.0);
        QCOMPARE(v.value("select hjsl from 积分出库信息表").toDouble(), 2.0);
        QCOMPARE(v.value("select shbz from 积分出库信息表").toString(), QStringLiteral("未审核"));
        QCOMPARE(v.value("select rdrq from 积分出库信息表").toString(), QStringLiteral("2026-12-14 00:00:00"));
        QCOMPARE(v.value("select je from 积分出库信息详表").toDouble(), 6.0);
        QCOMPARE(v.value("select czy || jsr || dwjc from 积分出库信息详表").toString(), QStringLiteral("营业员李四K1"));
        QVERIFY(v.value("select rkbz from 积分出库信息详表").isNull());
        QCOMPARE(v.count("select count(*) from card_xf") + v.count("select count(*) from card_XGJR"), 0);
    }

    // Points earned in thirds (10 at 1 point per 3) stay as exact after an
    // exchange of 2: 3.333… less 2, not 1.33.
    void pointsStayAsExactAsEarned()
    {
        Venue v;
        v.addCard("K1", {{"zjf", 10.0 / 3.0}, {"ydhjf", 0.0}});
        storeExchangeBill(v.conn, bill(v.conn, "K1", {line("笔", "B1", "1", "2")}), kOp);
        QVERIFY(qAbs(v.value("select zjf from card").toDouble() - (10.0 / 3.0 - 2.0)) < 1e-12);
        QCOMPARE(v.value("select ydhjf from card").toDouble(), 2.0);
    }

    // Refusals write nothing: too few points, an unknown, disabled or
    // expired card, a number that exists already (the other bill intact).
    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QVariantMap>("card");
        QTest::addColumn<QString>("notice");
        const QString missing = QStringLiteral("没有卡号为【K1】的会员卡记录或当前卡号已被禁用,无法兑换商品！");
        QTest::newRow("too few points") << QVariantMap{{"zjf", 5.99}}
                                        << QStringLiteral("卡号为【K1】的会员卡积分不够,无法兑换当前选取商品！");
        QTest::newRow("disabled") << QVariantMap{{"zt", QStringLiteral("挂失")}} << missing;
        QTest::newRow("expired") << QVariantMap{{"xqxf", QStringLiteral("是")}, {"dqrq", "2026-12-13 00:00:00"}}
                                 << missing;
        QTest::newRow("unknown") << QVariantMap{{"kh", "K9"}} << missing;
    }
    void refusalsWriteNothing()
    {
        QFETCH(QVariantMap, card);
        QFETCH(QString, notice);
        Venue v;
        v.addCard("K1", card);
        const QString before = v.dump();
        try {
            storeExchangeBill(v.conn, bill(v.conn, "K1", {line("笔", "B1", "2", "3")}), kOp);
            QFAIL("stored");
        } catch (const cards::CardRefused &refused) {
            QCOMPARE(refused.notice(), notice);
        }
        QCOMPARE(v.dump(), before);
    }

    void aNumberThatExistsIsRefused()
    {
        Venue v;
        v.addCard("K1", {{"zjf", 100.0}});
        ExchangeBill first = bill(v.conn, "K1", {line("笔", "B1", "1", "2")});
        storeExchangeBill(v.conn, first, kOp);
        const QString before = v.dump();
        ExchangeBill second = first;
        second.lines = {line("本", "B2", "1", "5")};
        try {
            storeExchangeBill(v.conn, second, kOp);
            QFAIL("stored");
        } catch (const cards::CardRefused &refused) {
            QCOMPARE(refused.notice(),
                     QStringLiteral("单据编号为【JFD-2026-12-14-00001】的积分兑换单已经存在，无法保存！"));
        }
        QCOMPARE(v.dump(), before);
    }

    // A write failing at any step (after the lines, after the header, at the
    // card) leaves no line, no header and the card unchanged.
    void aFailureAnywhereLeavesNothing()
    {
        Venue v;
        v.addCard("K1");
        const QString before = v.dump();
        const ExchangeBill b = bill(v.conn, "K1", {line("笔", "B1", "1", "2"), line("本", "B2", "1", "3")});
        for (int n = 0; n < 4; ++n) {
            v.conn.failWriteAfter(n);
            QVERIFY_THROWS_EXCEPTION(DbError, storeExchangeBill(v.conn, b, kOp));
            v.conn.clearWriteFault();
            QCOMPARE(v.dump(), before);
        }
        QCOMPARE(v.conn.transactionDepth(), 0);
        storeExchangeBill(v.conn, b, kOp);
        QCOMPARE(v.value("select zjf from card").toDouble(), 1.0);
    }

    // The bill opens searching by name: the hidden posting mode is a choice
    // of its own.
    void theBillSearchesByName()
    {
        BillDesk d;
        QVERIFY(d.ui()->radiohprk1->isChecked());
        QVERIFY(d.ui()->RadioButton2->isChecked());
        d.ui()->radiohprk3->click();
        QVERIFY(!d.ui()->radiohprk1->isChecked());
        QVERIFY(d.ui()->RadioButton2->isChecked());
    }

    // The card number typed into the card box and Enter, as the reader does:
    // the keys arrive at the combo box; letters are refused; Enter shows the
    // card's points and moves on to the handler, Enter there to the remark.
    void theCardReaderTypesIntoTheCardBox()
    {
        BillDesk d;
        d.exec("insert into card (kh, zt, je, zjf, ydhjf, xqxf) values ('880001', '正常', 0, 42, 0, '否')");
        QComboBox *card = d.ui()->combobox1;
        QTest::keyClicks(card, "88a0001");
        QCOMPARE(card->currentText(), QStringLiteral("880001"));
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(d.ui()->Label12->text(), QStringLiteral("42"));
        QCOMPARE(d.bill->focusWidget(), d.ui()->combobox2);
        QTest::keyClick(d.ui()->combobox2, Qt::Key_Return);
        QCOMPARE(d.bill->focusWidget(), d.ui()->Edit5);

        // The handler takes no more than its column holds.
        QTest::keyClicks(d.ui()->combobox2, QString(25, QChar('h')));
        QCOMPARE(d.ui()->combobox2->currentText(), QString(20, QChar('h')));
    }

    // Real keys: Enter in the summary reaches line 1, column 0; the name
    // typed there lists the goods; Enter takes the listed item and leaves the
    // quantity column current.
    void realKeysInTheGrid()
    {
        BillDesk d;
        d.bill->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.bill));
        d.bill->activateWindow();
        d.ui()->Edit5->setFocus();
        QTest::keyClick(d.ui()->Edit5, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.ui()->StringGrid1);
        QCOMPARE(d.bill->currentLine(), 1);
        QCOMPARE(d.bill->currentColumn(), 0);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("笔"));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents();
        QVERIFY(d.ui()->DBGrid1->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(d.bill->cell(1, 0), QStringLiteral("笔"));
        QCOMPARE(d.bill->cell(1, 1), QStringLiteral("B1"));
        QCOMPARE(d.bill->currentColumn(), 5);
    }

    // A bill typed in the window: the search by short name and its pick,
    // the quantity, a line with points but without a name neither counted
    // nor stored; the save moves the points; the stored bill loads again.
    void aBillTypedAndSaved()
    {
        BillDesk d;
        QCOMPARE(d.ui()->Edit3->text(), QStringLiteral("JFD-2026-12-14-00001"));
        QVERIFY(d.ui()->ToolButton2->isEnabled() && !d.ui()->ToolButton1->isEnabled());
        d.ui()->combobox1->setCurrentText("K1");
        d.bill->combobox1Enter();
        QCOMPARE(d.ui()->Label12->text(), QStringLiteral("6"));
        d.type(1, 0, QStringLiteral("笔"));
        QVERIFY(!d.ui()->DBGrid1->isHidden());
        QCOMPARE(d.ui()->DBGrid1->rowCount(), 1);
        d.bill->DBGrid1Pick();
        QCOMPARE(d.bill->cell(1, 1), QStringLiteral("B1"));
        QCOMPARE(d.bill->cell(1, 6), QStringLiteral("3"));
        QCOMPARE(d.bill->currentColumn(), 5);
        d.type(1, 5, QStringLiteral("2"));
        QCOMPARE(d.bill->cell(1, 7), QStringLiteral("6.00"));
        d.enter();
        QCOMPARE(d.bill->cell(1, 6), QStringLiteral("3.00"));
        // Points without a name: not a complete line.
        d.bill->setCell(3, 6, "5");
        d.type(3, 5, QStringLiteral("1"));
        QCOMPARE(d.bill->cell(3, 7), QStringLiteral("5.00"));
        QCOMPARE(d.ui()->Label8->text(), QStringLiteral("6.00"));
        QCOMPARE(d.ui()->Label7->text(), QStringLiteral("2"));
        d.bill->ToolButton2Click();
        QCOMPARE(d.dialogs.texts().last(), QStringLiteral("积分兑换商品成功！"));
        QCOMPARE(d.scalar("select zjf from card").toDouble(), 0.0);
        QCOMPARE(d.scalar("select ydhjf from card").toDouble(), 16.0);
        QCOMPARE(d.count("积分出库信息详表"), 1);
        QCOMPARE(d.scalar("select hw || czy from 积分出库信息详表").toString(), QStringLiteral("A架超级管理员"));
        QVERIFY(!d.ui()->Panel1->isEnabled() && d.ui()->ToolButton1->isEnabled());
        d.bill->ToolButton1Click();
        QCOMPARE(d.ui()->Edit3->text(), QStringLiteral("JFD-2026-12-14-00002"));

        QWidget query;
        Tform_hpck_jf *view = Tform_hpck_jf::openView(d.services(), "JFD-2026-12-14-00001", &query);
        QCOMPARE(view->windowTitle(), QStringLiteral("积分兑换-出库单查询详细"));
        QVERIFY(!query.isEnabled());
        QVERIFY(view->form()->ToolButton2->isHidden());
        QCOMPARE(view->form()->combobox1->currentText(), QStringLiteral("K1"));
        QCOMPARE(view->form()->Label8->text(), QStringLiteral("6.00"));
        QCOMPARE(view->cell(1, 0), QStringLiteral("笔"));
        QCOMPARE(view->cell(1, 7), QStringLiteral("6.00"));
        QVERIFY(view->cell(2, 0).isEmpty());
        view->ToolButton11Click();
        QVERIFY(query.isEnabled());
    }

    // Refusals of the window: a quantity without points, too few points,
    // a failure while storing; none writes anything.
    void theWindowRefuses()
    {
        BillDesk d;
        d.ui()->combobox1->setCurrentText("K1");
        d.bill->setCell(1, 0, "本子");
        d.bill->setCell(1, 1, "B2");
        d.bill->setCell(1, 5, "2");
        d.dialogs.answer(platform::DialogAnswer::Yes);
        d.bill->ToolButton2Click();
        QCOMPARE(d.dialogs.texts().last(), QStringLiteral("第【1】行有错误。数量、总积分、积分不可以为空！"));
        d.bill->setCell(1, 6, "4");
        d.bill->setCell(1, 7, "8.00");
        d.bill->ToolButton2Click();
        QCOMPARE(d.dialogs.texts().last(), QStringLiteral("卡号为【K1】的会员卡积分不够,无法兑换当前选取商品！"));
        d.bill->setCell(1, 5, "1");
        d.data->conn.failWriteAfter(1);
        d.bill->ToolButton2Click();
        d.data->conn.clearWriteFault();
        QCOMPARE(d.dialogs.lastBox().text(), QStringLiteral("积分兑换商品时出错！"));
        QCOMPARE(d.dialogs.lastBox().caption(), QStringLiteral("警告"));
        QCOMPARE(d.count("积分出库信息详表") + d.count("积分出库信息表"), 0);
        QCOMPARE(d.scalar("select zjf from card").toDouble(), 6.0);
        QVERIFY(d.ui()->ToolButton1->isEnabled());
    }

    // The same goods twice: the second line is emptied; a line below the
    // current one is not looked at.
    void theSameGoodsTwice()
    {
        BillDesk d;
        d.bill->setCell(2, 1, "B1");
        d.type(1, 0, QStringLiteral("笔"));
        d.bill->DBGrid1Pick();
        QCOMPARE(d.bill->cell(1, 1), QStringLiteral("B1"));
        QVERIFY(d.dialogs.texts().isEmpty());
        d.bill->setCell(2, 1, QString());
        d.type(2, 0, QStringLiteral("笔"));
        d.bill->DBGrid1Pick();
        QCOMPARE(d.dialogs.texts().last(), QStringLiteral("你要录入的商品信息单据中已经存在！"));
        QVERIFY(d.bill->cell(2, 1).isEmpty() && d.bill->cell(2, 0).isEmpty());
        QCOMPARE(d.bill->currentColumn(), 0);
    }

    // "_" is matched literally; the pinyin and code methods search their
    // columns.
    void theSearchIsAPrefixMatch()
    {
        BillDesk d;
        d.type(1, 0, QStringLiteral("a_"));
        QCOMPARE(d.ui()->DBGrid1->rowCount(), 1);
        QCOMPARE(d.ui()->DBGrid1->item(0, 1)->text(), QStringLiteral("C_1"));
        d.ui()->radiohprk2->setChecked(true);
        d.type(2, 0, QStringLiteral("b"));
        QCOMPARE(d.ui()->DBGrid1->rowCount(), 2);
        d.ui()->radiohprk3->setChecked(true);
        d.type(3, 0, QStringLiteral("c2"));
        QCOMPARE(d.ui()->DBGrid1->rowCount(), 1);
        // Enter with the list shown takes its item into the line.
        d.enter();
        QCOMPARE(d.bill->cell(3, 1), QStringLiteral("C21"));
        QCOMPARE(d.bill->currentColumn(), 5);
        d.type(4, 0, QStringLiteral("zz"));
        QVERIFY(d.ui()->DBGrid1->isHidden());
    }

    // Enter in the remark column checks the lines and moves to the next
    // line, staying in line 12.
    void theRemarkColumnsEnter()
    {
        BillDesk d;
        for (int line = 1; line <= 12; ++line) {
            for (int c : {0, 1, 5, 6, 7})
                d.bill->setCell(line, c, QString::number(line * 10 + c));
        }
        d.bill->setCurrent(12, 9);
        d.enter();
        QCOMPARE(d.bill->currentLine(), 12);
        QCOMPARE(d.bill->currentColumn(), 0);
        d.bill->setCell(4, 6, QString());
        d.bill->setCurrent(5, 9);
        d.enter();
        QCOMPARE(d.dialogs.texts().last(), QStringLiteral("已填写栏数量、单价、金额不可以为空！"));
        QCOMPARE(d.bill->currentLine(), 4);
        QCOMPARE(d.bill->currentColumn(), 6);
    }

    // The print shows the bill on screen, and the lines list as it was after.
    void thePrintSeesOnlyItsBill()
    {
        BillDesk d;
        d.exec("insert into 积分出库信息详表 (djbh, jm, bm, sl) values ('JFD-2026-12-13-00001', '笔', 'B1', 1), "
               "('JFD-2026-12-14-00001', '本子', 'B2', 2), ('JFD-2026-12-14-00001', '笔', 'B1', 3)");
        platform::db::LazyTableModel &lines = d.data->ADOhpck_jf;
        lines.setQuery("*", "积分出库信息详表 where bm = :bm", {{":bm", "B1"}});
        QStringList shown;
        QString category;
        d.services().setReportManager(testsupport::reportManagerDouble([&](const QString &c) {
            category = c;
            for (int r = 0; r < lines.rowCount(); ++r)
                shown << lines.value(r, "djbh").toString() + lines.value(r, "jm").toString();
        }));
        QVERIFY(d.ui()->ToolButton10->isEnabled());
        d.bill->form()->Edit3->setText("JFD-2026-12-14-00001");
        d.bill->ToolButton10Click();
        QCOMPARE(category, QStringLiteral("积分兑换单打印"));
        QCOMPARE(shown, QStringList({"JFD-2026-12-14-00001本子", "JFD-2026-12-14-00001笔"}));
        QCOMPARE(lines.rowCount(), 2);
        QCOMPARE(lines.value(0, "djbh").toString(), QStringLiteral("JFD-2026-12-13-00001"));
    }

    // Keys typed into a cell: the copy into the search box runs after each
    // key has reached the cell, so the list follows what was typed.
    void typedKeysReachTheSearch()
    {
        BillDesk d;
        d.bill->activateWindow();
        d.ui()->StringGrid1->setFocus();
        d.bill->setCurrent(1, 0);
        QTest::keyClick(d.ui()->StringGrid1, Qt::Key_A);
        QCoreApplication::processEvents();
        auto *editor = d.ui()->StringGrid1->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Underscore);
        QCoreApplication::processEvents();
        QCOMPARE(d.bill->cell(1, 0), QStringLiteral("a_"));
        QCOMPARE(d.ui()->Edit6->text(), QStringLiteral("a_"));
        QCOMPARE(d.ui()->DBGrid1->rowCount(), 1);
        QVERIFY(!d.ui()->DBGrid1->isHidden());
    }

    // The goods list as picker fills the line and leaves the quantity
    // column current.
    void thePickerFillsTheLine()
    {
        BillDesk d;
        d.bill->setCurrent(2, 0);
        d.bill->SButtonClick();
        Tform_hpzl *list = d.bill->picker();
        QVERIFY(list);
        QVERIFY(!d.bill->isEnabled());
        list->form()->DBGrid1->setCurrentRow(0);
        list->ToolButton15Click();
        QVERIFY(d.bill->isEnabled());
        QVERIFY(!d.bill->cell(2, 1).isEmpty());
        QCOMPARE(d.bill->currentLine(), 2);
        QCOMPARE(d.bill->currentColumn(), 5);
    }
};

QTEST_MAIN(TestExchange)
#include "test_exchange.moc"
