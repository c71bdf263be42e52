// Real-time timing: the start dialog's checks and row, the end dialog's hours
// and charge, and the hand-over into the consumption window, whose posting
// closes the timing.
#include "ui_form_ckywcl.h"
#include "ui_form_hplb.h"
#include "ui_form_ssjs.h"
#include "ui_form_ssjs_js.h"

#include "consumption_fixture.h"
#include "consumption/rooms/form_hplb.h"
#include "consumption/rooms/form_ssjs.h"
#include "consumption/rooms/form_ssjs_js.h"
#include "consumption/rooms/roomwindows.h"
#include "platform/ui/guard.h"

#include <QTreeWidget>
#include <QtTest>

using consumption::TForm_ssjs;
using consumption::TForm_ssjs_js;
using consumption::Tform_hplb;
using platform::Money;
using testsupport::Counter;

namespace {

// Parses the "yyyy-MM-dd HH:mm:ss" form that the tests write and that card_ssjs returns in ksxfsj.
QDateTime at(const QString &text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss"); }

// One Counter with four rooms and card 801, the room windows installed, and pointers to the room
// list and to the start and end dialogs. The struct has no destructor and deletes none of them;
// they stay with the main window's services.
struct Timing {
    Counter c;
    Tform_hplb *rooms = nullptr;
    TForm_ssjs *start = nullptr;
    TForm_ssjs_js *end = nullptr;

    Timing()
    {
        // Each hplb gets its price in dj: 30, 60, 100, and 0 for 台球, which lets a test check that
        // a room priced 0 counts as no room.
        c.exec("insert into 房台号表 (hplb, bs, dj) values ('大厅', '1', 30), ('包房', '1', 60), ('小包', '1', 100), "
               "('台球', '1', 0)");
        c.addCard("801");
        // The three windows are fetched only after installRoomWindows has run on the same
        // services.
        consumption::installRoomWindows(c.main->services());
        rooms = c.main->services().keptWindow<Tform_hplb>();
        start = c.main->services().keptWindow<TForm_ssjs>();
        end = c.main->services().keptWindow<TForm_ssjs_js>();
    }

    // The clock and the main window's clock panel at a time.
    void now(const QString &text)
    {
        // Sets the test clock and status panel 3 to the same moment, so both show one time.
        c.setNow(at(text));
        c.main->statusPanel(3)->setText(text);
    }

    void pick(const QString &mode, const QString &room)
    {
        // The mode decides which button of the consumption window opens the room list:
        // SpeedButton6 for the real-time pick, SpeedButton1 for every other mode.
        if (mode == Tform_hplb::kRealTimePick)
            c.window->SpeedButton6Click();
        else
            c.window->SpeedButton1Click();
        // QVERIFY in a helper returns only from pick when the room is not in the tree, so the
        // calling test carries on after that failure.
        QTreeWidgetItem *item = rooms->tree().item(room);
        QVERIFY(item);
        rooms->form()->TreeView1->setCurrentItem(item);
        rooms->TreeView1Click();
        platform::guarded([&] { rooms->BitBtn7Click(); });
    }

    // 实时计时 ticked, a room picked, 计时开始, the card, 确定&A.
    void startTiming(const QString &card, const QString &room)
    {
        // Ticking CheckBox6 must enable BitBtn5. An empty room skips the pick, so a start without
        // a room can be checked.
        c.ui()->CheckBox6->setChecked(true);
        if (!room.isEmpty())
            pick(Tform_hplb::kRealTimePick, room);
        QVERIFY(c.ui()->BitBtn5->isEnabled());
        c.window->BitBtn5Click();
        start->form()->Edit1->setText(card);
        platform::guarded([&] { start->BitBtn1Click(); });
    }

    // 计时结束, the card swiped (Enter), 确定&A.
    void endTiming(const QString &card, bool lookUp = true)
    {
        c.window->BitBtn6Click();
        end->form()->Edit1->setText(card);
        // With lookUp false no Enter is sent, so only BitBtn1 can look the card up.
        if (lookUp)
            QTest::keyClick(end->form()->Edit1, Qt::Key_Return);
        platform::guarded([&] { end->BitBtn1Click(); });
    }

    // The running timing row of a card from card_ssjs, read with the card bound as :kh.
    QVariantMap running(const QString &card) { return c.row("select * from card_ssjs where kh = :kh", {{":kh", card}}); }
};

} // namespace

class TestRealTime : public QObject {
    Q_OBJECT
private slots:
    void hoursAndCharge_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("charge");
        // Hours are the elapsed seconds over 3600 rounded to two decimals, and the charge is the
        // rounded hours times the price. 80 minutes is 1.333 h, shown as 1.33, and 1.33 × 30 =
        // 39.90. 10 minutes gives 0.17 × 60 = 10.20, not 10.00.
        QTest::newRow("80 minutes at 30") << "2026-12-13 20:00:00" << "2026-12-13 21:20:00" << "30" << "1.33" << "39.90";
        QTest::newRow("10 minutes at 60") << "2026-12-13 20:00:00" << "2026-12-13 20:10:00" << "60" << "0.17" << "10.20";
        // 27 seconds is 0.0075 h, which rounds to 0.01 and charges 0.30. 17 seconds is 0.0047 h,
        // which rounds to 0.00 and charges nothing.
        QTest::newRow("27 seconds") << "2026-12-13 20:00:00" << "2026-12-13 20:00:27" << "30" << "0.01" << "0.30";
        QTest::newRow("17 seconds") << "2026-12-13 20:00:00" << "2026-12-13 20:00:17" << "30" << "0.00" << "0.00";
        // Across midnight 90 minutes count: 1.50 × 12.5 = 18.75. An end time before the start
        // gives 0.00, never a negative charge.
        QTest::newRow("over midnight") << "2026-12-13 23:30:00" << "2026-12-14 01:00:00" << "12.5" << "1.50" << "18.75";
        QTest::newRow("clock set back") << "2026-12-13 20:00:00" << "2026-12-13 19:00:00" << "30" << "0.00" << "0.00";
    }
    void hoursAndCharge()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, price);
        QFETCH(QString, hours);
        QFETCH(QString, charge);
        Timing t;
        // The 大厅 price is set for each row before starting, and the end dialog must show it
        // unchanged in Edit4.
        t.c.exec("update 房台号表 set dj = :p where hplb = '大厅'", {{":p", price.toDouble()}});
        t.now(from);
        t.startTiming("801", "大厅");
        // The start time is stored in ksxfsj as the same text the clock was set to.
        QCOMPARE(t.running("801").value("ksxfsj").toString(), from);
        t.now(to);
        t.c.window->BitBtn6Click();
        t.end->form()->Edit1->setText("801");
        // Enter in the card box fills the end dialog's boxes without confirming it.
        QTest::keyClick(t.end->form()->Edit1, Qt::Key_Return);
        Ui::TForm_ssjs_js *e = t.end->form();
        QCOMPARE(e->Edit2->text(), QString("张三"));
        QCOMPARE(e->Edit3->text(), QString("大厅"));
        QCOMPARE(e->Edit4->text(), price);
        QCOMPARE(e->Edit5->text(), from);
        QCOMPARE(e->Edit6->text(), to);
        QCOMPARE(e->Edit7->text(), hours);
        QCOMPARE(e->Edit8->text(), charge);
        QVERIFY(t.end->measured());
        // measured() holds the hours as a number equal to the rounded text in Edit7.
        QCOMPARE(t.end->measured()->hours, hours.toDouble());
    }

    void startRefusalsInTheirOrder()
    {
        Timing t;
        t.c.addCard("802", {{"ssjs", "是"}});
        t.c.addCard("803", {{"sfsdck", "是"}});
        t.c.addCard("804", {{"cslx", "计次"}, {"xfcs", "3"}, {"yxfcs", 3}});
        t.c.addCard("805", {{"xqxf", "是"}, {"dqrq", "2026-12-12 00:00:00"}});
        // Card 802 already has a running timing, so with the one started for 801 below there are
        // two rows. The count at the end shows that no refused start added one.
        t.c.exec("insert into card_ssjs (kh, fth, dj) values ('802', '包房', 60)");
        // A successful start shows no message, hides the start dialog, gives the main window back,
        // and clears CheckBox6, BitBtn5 and Edit35.
        t.startTiming("801", "大厅");
        QVERIFY(t.c.dialogs.texts().isEmpty());
        QVERIFY(!t.start->isVisible());
        QVERIFY(t.c.window->isEnabled());
        QVERIFY(!t.c.ui()->CheckBox6->isChecked());
        QVERIFY(!t.c.ui()->BitBtn5->isEnabled());
        QCOMPARE(t.c.ui()->Edit35->text(), QString());

        // Each card fails exactly one check, listed in the order the checks are made. 801 is
        // refused whatever room is picked, because its timing from above is still running.
        const struct { const char *card; const char *room; QString message; } cases[] = {
            {"", "大厅", "卡号不可以为空,请读卡后继续！"},
            {"999", "大厅", "卡号为：【999】的卡不存在,请查证后再读卡！"},
            {"802", "大厅", "卡号为：【802】的卡被禁止实时计时消费！"}, // before its running timing
            {"801", "包房", "卡号为：【801】的卡已经存在实时计时消费记录,无法再一次计时！"},
            {"803", "大厅", "卡号为：【803】的卡锁定中，无法继续消费！"},
            {"804", "大厅", "卡号为：【804】的卡已经超出消费次数，无法继续消费！"},
            {"805", "大厅", "卡号为：【805】的卡的状态不正常或已超出消费期限！"},
        };
        for (const auto &k : cases) {
            t.c.dialogs.clear();
            t.startTiming(k.card, k.room);
            QCOMPARE(t.c.dialogs.texts(), QStringList{k.message});
            // After each refusal the dialog stays open with its card box cleared, and BitBtn2
            // closes it and gives the main window back.
            QVERIFY(t.start->isVisible());
            QCOMPARE(t.start->form()->Edit1->text(), QString());
            t.start->BitBtn2Click();
            QVERIFY(t.c.window->isEnabled());
        }
        QCOMPARE(t.c.count("card_ssjs"), 2);
    }

    void aStartWithoutARoomPriceIsRefused()
    {
        Timing t;
        t.c.addCard("806");
        t.startTiming("806", ""); // no room picked
        QCOMPARE(t.c.dialogs.texts(), QStringList{"请选择房台号！"});
        t.start->BitBtn2Click();
        t.c.dialogs.clear();
        // 台球 has price 0, so picking it puts nothing into the holder, and the start is refused as
        // if no room had been picked.
        t.startTiming("806", "台球"); // price 0: the pick copies nothing
        QCOMPARE(t.c.dialogs.texts(), QStringList{"请选择房台号！"});
        QCOMPARE(t.c.count("card_ssjs"), 0);
    }

    void theStartTakesThePriceOfTheRealTimeRoom()
    {
        Timing t;
        t.c.ui()->CheckBox6->setChecked(true);
        // A prepaid pick of 小包 follows the real-time pick of 大厅 and shows 100.00 in Label34. The
        // start dialog still takes 30.00, the price of the real-time room.
        t.pick(Tform_hplb::kRealTimePick, "大厅");
        t.pick(Tform_hplb::kPrepaidPick, "小包"); // leaves its own price in the holder
        QCOMPARE(t.c.ui()->Label34->text(), QString("100.00"));
        t.c.window->BitBtn5Click();
        QCOMPARE(t.start->form()->Edit2->text(), QString("30.00"));
        t.start->form()->Edit1->setText("801");
        platform::guarded([&] { t.start->BitBtn1Click(); });
        const QVariantMap row = t.running("801");
        QCOMPARE(row.value("fth").toString(), QString("大厅"));
        QCOMPARE(row.value("dj").toDouble(), 30.0);
        QCOMPARE(row.value("ckr").toString(), QString("张三"));
    }

    void endingACardWithoutTimingHandsNothingOver()
    {
        Timing t;
        t.endTiming("801");
        // Enter empties the box; 确定&A then looks the empty box up.
        QCOMPARE(t.c.dialogs.texts(),
                 QStringList({"卡号为：【801】的卡没有计时记录,无法结束计时！", "卡号不可以为空,请读卡后继续！"}));
        // The end dialog stays open after both refusals, and nothing reaches the consumption
        // window's Edit1.
        QVERIFY(t.end->isVisible());
        QCOMPARE(t.c.ui()->Edit1->text(), QString());
        t.end->BitBtn2Click();
        QVERIFY(t.c.window->isEnabled());
    }

    void theEndDialogHandsOverOnlyTheTimingOfItsCardBox()
    {
        Timing t;
        t.c.addCard("807");
        t.now("2026-12-13 20:00:00");
        t.startTiming("801", "大厅");
        // 确定&A without Enter: the lookup runs first.
        t.now("2026-12-13 21:20:00");
        // 80 minutes at 30 are handed over as 39.90 in Edit4, with the card in Edit1 and no
        // message.
        t.endTiming("801", false);
        QVERIFY(t.c.dialogs.texts().isEmpty());
        QCOMPARE(t.c.ui()->Edit1->text(), QString("801"));
        QCOMPARE(t.c.ui()->Edit4->text(), QString("39.90"));
        // BitBtn3 cancels the consumption window, so the end dialog can be opened again for the
        // next check.
        t.c.window->BitBtn3Click();

        // A box changed after its lookup: the new number is looked up.
        t.c.window->BitBtn6Click();
        t.end->form()->Edit1->setText("801");
        QTest::keyClick(t.end->form()->Edit1, Qt::Key_Return);
        t.end->form()->Edit1->setText("807");
        platform::guarded([&] { t.end->BitBtn1Click(); });
        // The lookup Enter did for 801 is not reused. 807 has no timing, so nothing is handed over
        // and Edit1 stays empty.
        QCOMPARE(t.c.dialogs.texts(), QStringList{"卡号为：【807】的卡没有计时记录,无法结束计时！"});
        QCOMPARE(t.c.ui()->Edit1->text(), QString());
        t.end->form()->Edit1->clear();
        t.c.dialogs.clear();
        platform::guarded([&] { t.end->BitBtn1Click(); });
        QCOMPARE(t.c.dialogs.texts(), QStringList{"卡号不可以为空,请读卡后继续！"});
        QCOMPARE(t.c.ui()->Edit1->text(), QString());
        // None of these attempts writes a card_js row.
        QCOMPARE(t.c.count("card_js"), 0);
    }

    void aTimingEndsThroughTheConsumptionWindow()
    {
        Timing t;
        // Card 808 pays at zk 0.8 from a balance of 100, which gives the worked numbers checked
        // after posting.
        t.c.addCard("808", {{"zk", 0.8}, {"je", 100.0}});
        t.now("2026-12-13 20:00:00");
        t.startTiming("808", "大厅");
        t.now("2026-12-13 21:20:00");
        t.endTiming("808");
        Ui::TForm_ckywcl *w = t.c.ui();
        QCOMPARE(w->Edit1->text(), QString("808"));
        QVERIFY(w->Edit1->isReadOnly());
        QCOMPARE(w->Edit35->text(), QString("大厅"));
        QCOMPARE(w->Edit4->text(), QString("39.90"));
        // The hand-over leaves CheckBox6 ticked but disabled and the start, end and GroupBox5
        // controls disabled. The end dialog is closed.
        QVERIFY(w->CheckBox6->isChecked() && !w->CheckBox6->isEnabled());
        QVERIFY(!w->GroupBox5->isEnabled() && !w->BitBtn5->isEnabled() && !w->BitBtn6->isEnabled());
        QVERIFY(!t.end->isVisible());
        QVERIFY(t.c.window->isEnabled());

        // 取消&C: the timing stays open and nothing is written.
        const QList<qint64> before = t.c.writtenRows();
        t.c.window->BitBtn3Click();
        // Unchanged writtenRows means the cancel wrote nothing, and the card box and timing
        // controls are unlocked again.
        QCOMPARE(t.c.writtenRows(), before);
        QVERIFY(!w->Edit1->isReadOnly());
        QVERIFY(w->CheckBox6->isEnabled() && w->BitBtn6->isEnabled());

        // Ended again later: the new end time counts.
        t.now("2026-12-13 21:40:00");
        // 100 minutes is 1.67 h, and 1.67 × 30 = 50.10, so the later end replaces the first
        // measure.
        t.endTiming("808");
        QCOMPARE(w->Edit4->text(), QString("50.10")); // 1.67 h
        // Posting removes the card_ssjs row and writes card_js with the discounted charge, 50.10 ×
        // 0.8 = 40.08. The same amount goes to card_xf, and the balance falls from 100 to 59.92.
        QVERIFY(platform::guarded([&] { t.c.window->BitBtn2Click(); }));
        QCOMPARE(t.c.dialogs.lastBox().text(), QString("卡号为：808的客户消费成功！"));
        QCOMPARE(t.c.count("card_ssjs"), 0);
        const QVariantMap done = t.c.row("select * from card_js where kh = '808'");
        QCOMPARE(done.value("fth").toString(), QString("大厅"));
        QCOMPARE(done.value("xfsj").toDouble(), 1.67);
        QCOMPARE(done.value("xfje").toDouble(), 40.08); // 50.10 at 0.8
        QCOMPARE(done.value("ksxfsj").toString(), QString("2026-12-13 20:00:00"));
        QCOMPARE(done.value("jsxfsj").toString(), QString("2026-12-13 21:40:00"));
        QCOMPARE(done.value("tzjs").toString(), QString("是"));
        QCOMPARE(done.value("ssjs").toString(), QString("是"));
        QCOMPARE(t.c.value("select xfje from card_xf where kh = '808'").toDouble(), 40.08);
        QCOMPARE(t.c.value("select je from card where kh = '808'").toDouble(), 59.92);
    }

    void theDiscountAppliesToTheCharge()
    {
        Timing t;
        t.c.addCard("809", {{"zk", 0.8}});
        t.now("2026-12-13 20:00:00");
        t.startTiming("809", "大厅");
        t.now("2026-12-13 21:20:00");
        t.endTiming("809");
        QVERIFY(platform::guarded([&] { t.c.window->BitBtn2Click(); }));
        // 80 minutes at 30 is 39.90, and at 0.8 that posts 31.92 in card_js.
        QCOMPARE(t.c.value("select xfje from card_js where kh = '809'").toDouble(), 31.92);
    }
};

QTEST_MAIN(TestRealTime)
#include "test_realtime.moc"
