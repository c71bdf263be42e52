// The card register: its query over the shared card dataset, row colours,
// refund and re-enable with their questions and notices, and the buttons of
// the card windows that register their handlers.
#include "cards/form_dorv_rl.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "support/fixture.h"
#include "support/program.h"
#include "support/scripted_dialogs.h"
#include "ui_form_dorv_rl.h"

#include <QPushButton>
#include <QTableView>
#include <QPointer>
#include <QtTest>

#include <functional>
#include <memory>

using cards::Tform_dorv_rl;
using platform::Clock;
using platform::DialogAnswer;
using platform::DialogKind;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

namespace {

// The colours a register row may take. A row with no colour compares equal to a
// default-constructed QColor, which the colour test uses as "no colour".
const QColor kRed(255, 0, 0), kFuchsia(255, 0, 255), kGreen(0, 128, 0);

// Fixture that owns at most one register window. It seeds card rows into the program's database
// and reads the grid back by `kh`, so each test states only the rows it cares about.
struct Program : testsupport::Program {
    // Set by open() and deleted by the destructor. A test whose window deletes itself must reset
    // this to nullptr first, as altXClosesTheRegister does through its QPointer.
    Tform_dorv_rl *window = nullptr;

    Program()
    {
        // The text in status panel 1 is what the refund test expects in the journal's czy column,
        // so it acts as the operator the window records.
        main->statusPanel(1)->setText(QStringLiteral("营业员"));
    }
    ~Program()
    {
        // Deleting a null pointer does nothing, so a fixture that never opened a window tears down
        // without a check.
        delete window;
    }

    // Adds one card that is normal, 计次卡 and 计次, with je 10. Keys in `extra` replace a default or
    // add a column: {{"je", -1.0}} overrides the 10.0, and QVariant() stores a null, as card 1004
    // shows.
    void addCard(const QString &kh, const QVariantMap &extra = {})
    {
        QVariantMap row{{"kh", kh}, {"zt", QStringLiteral("正常")}, {"je", 10.0}, {"ckr", QStringLiteral("张三")},
                        {"sfjc_zkk", QStringLiteral("计次卡")}, {"cslx", QStringLiteral("计次")}, {"xfcs", "10"}};
        // QVariantMap::insert overwrites an existing key, which is how `extra` wins over the
        // defaults.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(data->conn, "card", row);
    }

    // Opens the register on every card.
    Tform_dorv_rl *open()
    {
        // openCardRegister leaves the grid empty, as the opening test checks. The BitBtn10 (刷新&K)
        // handler loads every card, so a test that needs rows goes through open().
        window = cards::openCardRegister(program.services());
        window->BitBtn10Click();
        return window;
    }

    // The window's designer widgets. Valid only once `window` is set.
    Ui::Tform_dorv_rl *ui() const { return window->form(); }

    // All kh values in the grid, sorted so that comparisons ignore the grid's row order. Rows
    // "1006" and "1001" give {"1001", "1006"}.
    QStringList listed() const
    {
        QStringList numbers;
        for (int r = 0; r < window->grid()->rowCount(); ++r)
            numbers << window->grid()->value(r, "kh").toString();
        numbers.sort();
        return numbers;
    }

    // First grid row whose kh matches, or -1 when none does. select() passes that -1 straight to
    // setCurrentRow.
    int rowOf(const QString &kh) const
    {
        for (int r = 0; r < window->grid()->rowCount(); ++r)
            if (window->grid()->value(r, "kh").toString() == kh)
                return r;
        return -1;
    }

    void select(const QString &kh) { window->grid()->setCurrentRow(rowOf(kh)); }

    // First column of an aggregate query as an integer, used for count(*) checks against the
    // fixture's connection.
    qint64 count(const QString &sql)
    {
        return platform::db::aggregate(data->conn, sql).value(0).toLongLong();
    }
};

using Filter = std::function<void(Ui::Tform_dorv_rl *)>;

} // namespace

// Every slot builds its own Program, so no database rows or windows carry over from one test to
// the next.
class TestCardRegister : public QObject {
    Q_OBJECT
private slots:
    // Pins today to 2024-03-05 10:00. The date-picker default, the sale-day filter and the expiry
    // colours are all checked against this date.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0))); }
    void cleanup()
    {
        // Releases the pinned time so it does not outlive the test.
        Clock::reset();
    }

    void openingPreparesTheFiltersAndRunsNoQuery()
    {
        Program p;
        p.addCard("1001");
        // Opened without BitBtn10Click, to see the window as it stands before any query runs.
        Tform_dorv_rl *w = cards::openCardRegister(p.program.services());
        p.window = w;
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡综合管理"));
        QCOMPARE(w->grid()->rowCount(), 0); // the dataset as start-up selected it
        QCOMPARE(p.ui()->ComboBox1->currentText(), QString());
        QCOMPARE(p.ui()->ComboBox2->currentText(), QString());
        const QStringList names{"会员卡", "储值卡", "贵宾卡", "金卡", "银卡"};
        QStringList items;
        for (int i = 0; i < p.ui()->ComboBox2->count(); ++i)
            items << p.ui()->ComboBox2->itemText(i);
        QCOMPARE(items, names);
        QCOMPARE(p.ui()->DateTimePicker8->date(), QDate(2024, 3, 5));
        QVERIFY(!p.ui()->CheckBox1->isChecked());
        // The card-number box keeps the digits, "-" and "." only.
        QTest::keyClicks(p.ui()->Edit1, "1a2-.x3 ");
        QCOMPARE(p.ui()->Edit1->text(), QStringLiteral("12-.3"));
        // Backspace still works in the filtered box and removes the last kept character.
        QTest::keyClick(p.ui()->Edit1, Qt::Key_Backspace);
        QCOMPARE(p.ui()->Edit1->text(), QStringLiteral("12-."));
        // A second open returns the window that is already open, and the tabbed-window registry
        // holds that same instance.
        QCOMPARE(cards::openCardRegister(p.program.services()), w); // one at a time
        QCOMPARE(core::TabbedChildWindow::instance<cards::Tform_dorv_rl>(), w);

        // The exit button keeps 40 pixels above the panel's lower edge.
        w->resize(1000, 800);
        // Lets the resize reach the layout before the button's position is read.
        QCoreApplication::processEvents();
        // The check is relative: whatever height Panel2 ends up with, the button's y must be that
        // height minus 40.
        QCOMPARE(p.ui()->BitBtn16->y(), p.ui()->Panel2->height() - 40);
    }

    void theQueryKeepsItsBaseConditionAndBindsTheFilters_data()
    {
        // Each row gives a filter that ticks boxes and fills fields, plus the sorted kh list
        // BitBtn17 must leave in the grid.
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QStringList>("expected");
        // With nothing ticked, 1003 (empty zt) and 1004 (null zt) are still left out. That base
        // condition stays under every filter.
        QTest::newRow("no tick") << Filter([](Ui::Tform_dorv_rl *) {})
                                 << QStringList{"1001", "1002", "1005", "1006"};
        // An apostrophe would end a quoted SQL literal if it were pasted into the text. The single
        // match shows the holder is bound as a value.
        QTest::newRow("holder with an apostrophe") << Filter([](Ui::Tform_dorv_rl *ui) {
            ui->CheckBox2->setChecked(true);
            ui->Edit2->setText("O'Brien");
        }) << QStringList{"1001"};
        // A range from and to the same day matches cards sold that day. 1001, 1003 and 1006 have
        // skrq 2024-03-05; 1003 is dropped by its empty zt, and 1002 (03-04) and 1005 (03-06) fall
        // outside.
        QTest::newRow("one sale day") << Filter([](Ui::Tform_dorv_rl *ui) {
            ui->CheckBox6->setChecked(true);
            ui->DateTimePicker1->setDate(QDate(2024, 3, 5));
            ui->DateTimePicker2->setDate(QDate(2024, 3, 5));
        }) << QStringList{"1001", "1006"};
        // 1003 exists but has an empty zt, so even an exact number matches nothing.
        QTest::newRow("card number") << Filter([](Ui::Tform_dorv_rl *ui) {
            ui->CheckBox1->setChecked(true);
            ui->Edit1->setText("1003"); // state empty: never found by the query
        }) << QStringList{};
        // Only 1002 has zt 挂失.
        QTest::newRow("state") << Filter([](Ui::Tform_dorv_rl *ui) {
            ui->CheckBox3->setChecked(true);
            ui->ComboBox1->setEditText("挂失");
        }) << QStringList{"1002"};
        // Both conditions must hold. 1002 is 金卡 but has no jcklx, and 1005 is 月卡 but has no kmc,
        // which leaves 1001 alone.
        QTest::newRow("card name and period type") << Filter([](Ui::Tform_dorv_rl *ui) {
            ui->CheckBox4->setChecked(true);
            ui->ComboBox2->setEditText("金卡");
            ui->CheckBox5->setChecked(true);
            ui->ComboBox3->setEditText("月卡");
        }) << QStringList{"1001"};
        // Three ranges at once, and only 1005 meets all of them. A one-day range, with pickers 7
        // and 8 both on 2024-02-01, still includes that day.
        QTest::newRow("expiry, consumption and deposit ranges") << Filter([](Ui::Tform_dorv_rl *ui) {
            ui->CheckBox7->setChecked(true);
            ui->DateTimePicker3->setDate(QDate(2024, 4, 1));
            ui->DateTimePicker4->setDate(QDate(2024, 4, 30));
            ui->CheckBox8->setChecked(true);
            ui->DateTimePicker5->setDate(QDate(2024, 3, 1));
            ui->DateTimePicker6->setDate(QDate(2024, 3, 2));
            ui->CheckBox9->setChecked(true);
            ui->DateTimePicker7->setDate(QDate(2024, 2, 1));
            ui->DateTimePicker8->setDate(QDate(2024, 2, 1));
        }) << QStringList{"1005"};
        // The "%" is compared as plain text. No holder contains it, so the list is empty rather
        // than every card.
        QTest::newRow("a pattern character is plain text") << Filter([](Ui::Tform_dorv_rl *ui) {
            ui->CheckBox2->setChecked(true);
            ui->Edit2->setText("%");
        }) << QStringList{};
    }

    void theQueryKeepsItsBaseConditionAndBindsTheFilters()
    {
        QFETCH(Filter, filter);
        QFETCH(QStringList, expected);
        Program p;
        p.addCard("1001", {{"ckr", "O'Brien"}, {"skrq", QDate(2024, 3, 5)}, {"kmc", "金卡"}, {"jcklx", "月卡"}});
        p.addCard("1002", {{"zt", "挂失"}, {"skrq", QDate(2024, 3, 4)}, {"kmc", "金卡"}});
        p.addCard("1003", {{"zt", ""}, {"skrq", QDate(2024, 3, 5)}});
        p.addCard("1004", {{"zt", QVariant()}});
        p.addCard("1005", {{"skrq", QDate(2024, 3, 6)}, {"jcklx", "月卡"}, {"dqrq", QDate(2024, 4, 30)},
                           {"zjxfrq", QDate(2024, 3, 2)}, {"zjckrq", QDate(2024, 2, 1)}});
        p.addCard("1006", {{"skrq", QDate(2024, 3, 5)}, {"kmc", "银卡"}});
        p.open();
        // The refresh lists all six, 1003 and 1004 included. The base condition therefore belongs
        // to BitBtn17's query, not to 刷新&K.
        QCOMPARE(p.listed().size(), 6); // "刷新&K" lists every card

        filter(p.ui());
        // BitBtn17 runs the filtered query and replaces the rows the refresh loaded.
        p.window->BitBtn17Click();
        QCOMPARE(p.listed(), expected);
        // The footer under zt shows the row count as text: "4" with no filter, "0" for an empty
        // result.
        QCOMPARE(p.window->grid()->footerText("zt"), QString::number(expected.size()));
    }

    void rowColoursFollowTheirOrderWithTheClockAsToday()
    {
        Program p;
        p.addCard("plain");
        // Any negative balance is fuchsia, even -0.01.
        p.addCard("negative", {{"je", -0.01}});
        // Lost and negative comes out red, not fuchsia, so the 挂失 check comes before the
        // negative-balance one.
        p.addCard("lost negative", {{"zt", "挂失"}, {"je", -5.0}});
        // An expiry equal to today does not count as expired yet.
        p.addCard("expires today", {{"xqxf", "是"}, {"dqrq", QDate(2024, 3, 5)}});
        p.addCard("expired", {{"xqxf", "是"}, {"dqrq", QDate(2024, 3, 4)}});
        // Negative and expired comes out fuchsia, so the balance check comes before the green
        // expiry one.
        p.addCard("expired negative", {{"xqxf", "是"}, {"dqrq", QDate(2024, 3, 4)}, {"je", -1.0}});
        // A past dqrq only counts while xqxf is 是.
        p.addCard("expired not limited", {{"xqxf", "否"}, {"dqrq", QDate(2024, 1, 1)}});
        // With the limit on but dqrq null, the row gets no colour.
        p.addCard("limited without date", {{"xqxf", "是"}});
        p.open();
        // Asks the window for the colour of the row that currently holds kh, each time it is
        // called.
        auto colour = [&](const QString &kh) { return p.window->rowColor(p.rowOf(kh)); };
        QCOMPARE(colour("plain"), QColor());
        QCOMPARE(colour("negative"), kFuchsia);
        QCOMPARE(colour("lost negative"), kRed);
        QCOMPARE(colour("expires today"), QColor());
        QCOMPARE(colour("expired"), kGreen);
        QCOMPARE(colour("expired negative"), kFuchsia);
        QCOMPARE(colour("expired not limited"), QColor());
        QCOMPARE(colour("limited without date"), QColor());
        // The grid draws every cell of the row in that colour.
        const QAbstractItemModel *m = p.window->grid()->view()->model();
        // Column 1 is one sample cell. ForegroundRole is the text colour the grid uses for that
        // cell.
        QCOMPARE(m->data(m->index(p.rowOf("lost negative"), 1), Qt::ForegroundRole).value<QBrush>().color(), kRed);

        // One second past midnight on 03-06 puts the 03-05 expiry in the past. The same row turns
        // green with no reload, so the colour is worked out against the clock when it is asked
        // for.
        Clock::setFixed(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)));
        QCOMPARE(colour("expires today"), kGreen);
    }

    void refundAsksWithTheBalanceAndWritesItsRows()
    {
        Program p;
        // A 折扣卡 with je 120.5. Its question names the balance with two decimals, 【120.50】.
        p.addCard("K1", {{"je", 120.5}, {"sfjc_zkk", "折扣卡"}});
        p.addCard("K2");
        p.open();
        p.select("K1");
        // The queued Yes answers the confirmation. The boxes are then recorded in order: question
        // first, success notice second.
        p.dialogs.answer(DialogAnswer::Yes);
        p.window->BitBtn7Click();
        QCOMPARE(p.dialogs.texts(),
                 (QStringList{"磁卡中还有金额为【120.50】元,磁卡退还后,磁卡记录将不存在。你确定要退还卡号为【K1】的磁卡吗？",
                              "卡号为：【K1】磁卡退还成功！"}));
        QCOMPARE(p.dialogs.boxes().first().request.kind, DialogKind::Confirmation);
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::Plain);
        // After Yes the card is gone from the grid, leaving only K2.
        QCOMPARE(p.listed(), QStringList{"K2"});
        // The journal row holds the balance negated in ckje, 0 in jcje, 退卡 as xfsm and the
        // operator from status panel 1.
        QCOMPARE(p.count("select count(*) from card_xf where kh = 'K1' and ckje = -120.5 and jcje = 0 "
                         "and xfsm = '退卡' and czy = '营业员'"),
                 1);
        // The log row keeps the balance as a positive je.
        QCOMPARE(p.count("select count(*) from card_XGJR where kh = 'K1' and je = 120.5 and xgrr = '退卡'"), 1);

        // A count card: the question leaves the balance out; No writes nothing.
        p.dialogs.clear();
        // K2 is a 计次卡 from addCard's defaults, and its question leaves out the balance clause.
        p.select("K2");
        p.dialogs.answer(DialogAnswer::No);
        p.window->BitBtn7Click();
        QCOMPARE(p.dialogs.texts(),
                 QStringList{"磁卡退还后,磁卡记录将不存在。你确定要退还卡号为【K2】的磁卡吗？"});
        QCOMPARE(p.listed(), QStringList{"K2"});
        // Still only the one journal row from K1's refund, so No wrote nothing.
        QCOMPARE(p.count("select count(*) from card_xf"), 1);
    }

    void refundIsRefusedForARunningTimingAndLeavesNothingOnAFailure()
    {
        Program p;
        p.addCard("K1", {{"je", 30.0}});
        // A card_ssjs row for K1 blocks the refund before any question, which is why no answer is
        // queued.
        platform::db::insertRow(p.data->conn, "card_ssjs", {{"kh", "K1"}, {"fth", "A01"}});
        p.open();
        p.window->BitBtn7Click();
        // Only the refusal appears; no confirmation is asked.
        QCOMPARE(p.dialogs.texts(), QStringList{"该卡正在实时计时，请先结束计时后再退卡！"});
        QCOMPARE(p.dialogs.lastBox().caption(), QStringLiteral("提示"));
        QCOMPARE(p.listed(), QStringList{"K1"});

        // The journal row fails: the log row goes too, the card stays.
        platform::db::Query q(p.data->conn);
        // Removing the timing row lets the next refund reach its writes.
        q.setSql("delete from card_ssjs");
        q.execSql();
        p.dialogs.clear();
        p.dialogs.answer(DialogAnswer::Yes);
        // One write succeeds and the next fails. The counts below show that the successful write
        // is undone too.
        p.data->conn.failWriteAfter(1);
        // The click ends in an error: guarded reports false and the scripted dialogs record an
        // ErrorBox. The fault is cleared at once so the counts below can read.
        QVERIFY(!platform::guarded([&] { p.window->BitBtn7Click(); }));
        p.data->conn.clearWriteFault();
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        // The card stays and both other tables stay empty, so the refund's writes stand or fall
        // together.
        QCOMPARE(p.count("select count(*) from card"), 1);
        QCOMPARE(p.count("select count(*) from card_xf"), 0);
        QCOMPARE(p.count("select count(*) from card_XGJR"), 0);
        QCOMPARE(p.listed(), QStringList{"K1"});
    }

    void reenableAsksOnlyForADisabledCard()
    {
        Program p;
        p.addCard("K1");
        p.addCard("K2", {{"zt", "挂失"}, {"je", 120.5}});
        p.open();
        p.select("K1");
        // K1 is 正常, so only the notice appears: no question and no log row.
        p.window->BitBtn9Click();
        QCOMPARE(p.dialogs.texts(), QStringList{"当前磁卡状态正常，无需解禁！"});
        QCOMPARE(p.count("select count(*) from card_XGJR"), 0);

        p.dialogs.clear();
        p.select("K2");
        p.dialogs.answer(DialogAnswer::No);
        p.window->BitBtn9Click();
        // Answering No leaves zt as 挂失.
        QCOMPARE(p.count("select count(*) from card where zt = '挂失'"), 1);

        p.dialogs.clear();
        p.dialogs.answer(DialogAnswer::Yes);
        p.window->BitBtn9Click();
        QCOMPARE(p.dialogs.texts(), (QStringList{"你确定要对卡号为【K2】的磁卡进行解禁吗？", "卡号为：【K2】磁卡解禁成功！"}));
        // Yes sets K2's zt to 正常, making both cards normal.
        QCOMPARE(p.count("select count(*) from card where zt = '正常'"), 2);
        // The log text writes the balance without trailing zeros (【120.5】), unlike the refund
        // question's two decimals. mm stays null.
        QCOMPARE(p.count("select count(*) from card_XGJR where kh = 'K2' and xgrr = '解禁' and "
                         "ms = '解禁卡号为【K2】的磁卡记录，磁卡余额为【120.5】元' and mm is null"),
                 1);
        // After the reload the current row is still K2, and its row no longer has a colour.
        QCOMPARE(p.window->grid()->currentRow(), p.rowOf("K2"));
        QCOMPARE(p.window->rowColor(p.rowOf("K2")), QColor());
    }

    void anEmptyListRefusesEachCardCommand_data()
    {
        // Each row gives the N of the button named BitBtnN and the notice it must show on an empty
        // grid.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("notice");
        QTest::newRow("修改") << 3 << "暂时没有磁卡记录可以修改！";
        QTest::newRow("存款") << 4 << "暂时没有磁卡记录可以存款！";
        QTest::newRow("冲次") << 5 << "暂时没有磁卡记录可以冲次！";
        QTest::newRow("冲帐") << 6 << "暂时没有磁卡记录可以冲帐！";
        QTest::newRow("退卡") << 7 << "暂时没有磁卡记录可以退还！";
        QTest::newRow("禁用") << 8 << "暂时没有磁卡记录可以禁用！";
        QTest::newRow("解禁") << 9 << "暂时没有磁卡记录可以解禁！";
        QTest::newRow("详细") << 11 << "暂时没有磁卡记录可以浏览！";
    }

    void anEmptyListRefusesEachCardCommand()
    {
        QFETCH(int, button);
        QFETCH(QString, notice);
        Program p;
        int calls = 0;
        // Registers a counting handler for every Command value from 0 through History. Any command
        // that reached its handler would raise `calls`.
        for (int c = 0; c <= int(Tform_dorv_rl::Command::History); ++c)
            Tform_dorv_rl::setHandler(p.program.services(), Tform_dorv_rl::Command(c), [&](Tform_dorv_rl &) { ++calls; });
        // No card was added, so the refreshed grid is empty.
        p.open();
        auto *b = p.window->findChild<QPushButton *>(QStringLiteral("BitBtn%1").arg(button));
        // Registering handlers is what enables the card-window buttons, so the click really
        // reaches the empty-list check.
        QVERIFY(b && b->isEnabled());
        b->click();
        QCOMPARE(p.dialogs.texts(), QStringList{notice});
        QCOMPARE(p.dialogs.lastBox().caption(), QStringLiteral("提示"));
        QCOMPARE(p.dialogs.lastBox().request.icon, platform::DialogIcon::Information);
        // Zero calls: each command checks for an empty list before it hands over to its handler.
        QCOMPARE(calls, 0);
    }

    void cardWindowButtonsWaitForTheirHandlers()
    {
        Program p;
        p.addCard("K1", {{"sfjc_zkk", "折扣卡"}});
        p.addCard("K2", {{"cslx", "不限次"}, {"xfcs", "不限次"}});
        p.addCard("K3");
        p.open();
        // With no handler registered, these buttons start disabled.
        for (const char *name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6", "BitBtn8",
                                 "BitBtn11", "BitBtn14", "BitBtn15"})
            QVERIFY2(!p.window->findChild<QPushButton *>(name)->isEnabled(), name);
        // These stay enabled without any handler.
        for (const char *name : {"BitBtn7", "BitBtn9", "BitBtn10", "BitBtn12", "BitBtn13", "BitBtn16", "BitBtn17"})
            QVERIFY2(p.window->findChild<QPushButton *>(name)->isEnabled(), name);
        p.window->DBGridEh1DblClick(); // no detail window yet: nothing happens
        QVERIFY(p.dialogs.calls().isEmpty());

        QStringList seen;
        // Registering CountRecharge on the open window enables BitBtn5 at once, as the next check
        // shows.
        Tform_dorv_rl::setHandler(p.program.services(), Tform_dorv_rl::Command::CountRecharge,
                                  [&](Tform_dorv_rl &w) { seen << w.currentCardNumber(); });
        QVERIFY(p.ui()->BitBtn5->isEnabled());
        p.select("K1");
        // K1 is a 折扣卡 and K2 has cslx 不限次; both get a notice and never reach the handler.
        p.window->BitBtn5Click();
        p.select("K2");
        p.window->BitBtn5Click();
        p.select("K3");
        p.window->BitBtn5Click();
        QCOMPARE(p.dialogs.texts(), (QStringList{"卡号为：【K1】的卡为折扣卡，无需冲次！",
                                                 "卡号为：【K2】的卡为不限期卡，无需冲次！"}));
        // Only K3, a plain 计次 card, reaches the handler, which reads the card from the window.
        QCOMPARE(seen, QStringList{"K3"});

        // A failing card history is not reported.
        Tform_dorv_rl::setHandler(p.program.services(), Tform_dorv_rl::Command::History,
                                  [](Tform_dorv_rl &) { throw platform::db::DbError(QStringLiteral("gone")); });
        // The History handler throws DbError, but guarded still reports true. No third box
        // appears, so the window swallows that failure without a dialog.
        QVERIFY(platform::guarded([&] { p.window->BitBtn15Click(); }));
        QCOMPARE(p.dialogs.texts().size(), 2);
    }

    // Alt+X on the register is its 退出, as in every window: the page closes
    // and nothing else opens; 详细 answers to a letter of its own.
    void altXClosesTheRegister()
    {
        Program p;
        p.addCard("K1");
        QStringList opened;
        // The Detail handler records which card it was run for.
        Tform_dorv_rl::setHandler(p.program.services(), Tform_dorv_rl::Command::Detail,
                                  [&](Tform_dorv_rl &w) { opened << w.currentCardNumber(); });
        p.open();
        // The QPointer turns null if the window deletes itself when it closes.
        QPointer<Tform_dorv_rl> reg = p.window;
        QVERIFY(p.main->isEnabled());
        QVERIFY(p.ui()->BitBtn11->isEnabled());
        QWidget *list = p.window->grid()->view();
        // Alt+D sent to the grid runs 详细 on the current row, K1.
        QTest::keyClick(list, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(opened, QStringList{"K1"});
        QTest::keyClick(list, Qt::Key_X, Qt::AltModifier);
        // Waits up to three seconds for the page to close or be deleted, since this may happen
        // only after later events.
        QVERIFY(QTest::qWaitFor([&] { return !reg || !reg->isVisible(); }, 3000));
        // Alt+X did not also run Detail.
        QCOMPARE(opened, QStringList{"K1"});
        QVERIFY(p.dialogs.calls().isEmpty());
        // If the window deleted itself, clearing `window` stops the fixture from deleting it a
        // second time.
        if (!reg)
            p.window = nullptr;
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot between init and
// cleanup.
QTEST_MAIN(TestCardRegister)
#include "test_card_register.moc"
