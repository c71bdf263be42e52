// The consumption window: card lookup, the amount rule, keys and number
// boxes, the settings it reads, and the postings of a card consumption and of
// a customer without a card.
#include "ui_form_ckywcl.h"

#include "consumption_fixture.h"
#include "consumption/counter/consumption_posting.h"
#include "core/ownerwindowlock.h"
#include "platform/ui/guard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QtTest>

using consumption::TForm_ckywcl;
using platform::DialogAnswer;
using platform::DialogKind;
using platform::Money;
using testsupport::Counter;

namespace {

// Runs the save click inside platform::guarded and returns its result; in these tests false goes
// with an error box, while a save that stops at a plain message or a question still returns true.
bool save(Counter &c)
{
    return platform::guarded([&] { c.window->BitBtn2Click(); });
}

// The amount typed and confirmed with Enter, as the operator does.
void typeAmount(Counter &c, const QString &amount)
{
    // Enter is part of typing the amount because Enter in Edit4 is what computes the received and
    // remaining amounts and moves the focus on, as amountRule shows.
    c.ui()->Edit4->setText(amount);
    QTest::keyClick(c.ui()->Edit4, Qt::Key_Return);
}

} // namespace

class TestConsumption : public QObject {
    Q_OBJECT
private slots:
    // Each case resets the window, sets the clock and an amount of 50, then swipes, so an amount
    // still shown afterwards means the card was accepted and a reset one means it was refused.
    void lookupChecksInTheirOrder()
    {
        Counter c;
        // A locked card is refused with the lock message even though its uses (10 of 10) would
        // also refuse it, so the lock is checked first.
        c.addCard("1001", {{"sfsdck", "是"}, {"cslx", "计次"}, {"xfcs", "10"}, {"yxfcs", 10}});
        c.addCard("1002", {{"cslx", "计次"}, {"xfcs", "10"}, {"yxfcs", 10}});
        // 1003 and 1004 are accepted although yxfcs reaches or passes xfcs; unlike 1002 they are
        // not set to cslx 计次, and only 1002 draws the uses message.
        c.addCard("1003", {{"xfcs", "不限次"}, {"yxfcs", 99}});
        c.addCard("1004", {{"sfjc_zkk", "折扣卡"}, {"xfcs", "5"}, {"yxfcs", 9}});
        // dqrq is midnight of the default day, yet at 22:15:30 that day 1005 is still accepted and
        // only the next day refused, so the date is compared by day; 1006, a day earlier, is
        // refused.
        c.addCard("1005", {{"xqxf", "是"}, {"dqrq", "2026-12-13 00:00:00"}});
        c.addCard("1006", {{"xqxf", "是"}, {"dqrq", "2026-12-12 00:00:00"}});
        // A lost card (1007) and an unknown number (1099) are refused with no message at all.
        c.addCard("1007", {{"zt", "挂失"}});

        const QDateTime nextDay = Counter::defaultNow().addDays(1);
        const struct {
            const char *card;
            QDateTime now;
            const char *message; // empty: no message
            bool found;
        } cases[] = {
            {"1001", Counter::defaultNow(), "卡号为：【1001】的卡锁定中，无法继续消费！", false},
            {"1002", Counter::defaultNow(), "卡号为：【1002】的卡已经超出消费次数，无法继续消费！", false},
            {"1003", Counter::defaultNow(), "", true},
            {"1004", Counter::defaultNow(), "", true},
            {"1005", Counter::defaultNow(), "", true},
            {"1005", nextDay, "", false},
            {"1006", Counter::defaultNow(), "", false},
            {"1007", Counter::defaultNow(), "", false},
            {"1099", Counter::defaultNow(), "", false},
        };
        for (const auto &k : cases) {
            const QString name = QString("%1 at %2").arg(k.card, k.now.toString(Qt::ISODate));
            c.setNow(k.now);
            c.dialogs.clear();
            // Edit4 is set after the reset so that a refused lookup visibly puts it back to 0.00
            // and an accepted one leaves the 50.
            c.window->ActclearExecute();
            c.ui()->Edit4->setText("50");
            c.swipe(k.card);
            // A case with an empty message expects no box at all, not an empty one.
            const QStringList expected = QString(k.message).isEmpty() ? QStringList() : QStringList{k.message};
            QVERIFY2(c.dialogs.texts() == expected, qPrintable(name));
            // The refusal messages are plain boxes, not error boxes.
            if (!expected.isEmpty())
                QVERIFY2(c.dialogs.lastBox().request.kind == DialogKind::Plain, qPrintable(name));
            if (k.found) {
                QVERIFY2(c.ui()->Edit1->text() == k.card && c.ui()->Edit2->text() == "张三", qPrintable(name));
                QVERIFY2(c.ui()->Edit4->text() == "50", qPrintable(name));
                // An accepted card moves the focus to the amount; a refused one returns it to the
                // card number box.
                QVERIFY2(c.window->focusWidget() == c.ui()->Edit4, qPrintable(name));
            } else {
                QVERIFY2(c.ui()->Edit1->text().isEmpty() && c.ui()->Edit2->text().isEmpty(), qPrintable(name));
                QVERIFY2(c.ui()->Edit4->text() == "0.00", qPrintable(name)); // reset
                QVERIFY2(c.window->focusWidget() == c.ui()->Edit1, qPrintable(name));
            }
        }
    }

    // One lookup fills the balance, discount, card kind, uses, points rule, total, customer fields
    // and photo from the card row; the later swipes check what is cleared or replaced when the
    // next card lacks those values.
    void lookupFillsTheWindowAndLeavesTheCardInADOty1()
    {
        Counter c;
        c.addCard("2001", {{"cslx", "计次"}, {"xfcs", "10"}, {"yxfcs", 3}, {"je", 88.5}, {"zk", 0.85},
                           {"ynjfxf", "是"}, {"mxfje", 10}, {"jf", 2}, {"xfzje", 123.45}, {"kmc", "金卡"},
                           {"gklx", "固定客户"}, {"hjgw", "李四"}, {"nl", 30}, {"gksr", "1990-05-06 00:00:00"},
                           {"xb", "男"}});
        c.addCard("2002", {{"sfjc_zkk", "计次卡"}, {"cslx", "不限次"}});
        c.addCard("2003", {{"sfjc_zkk", "折扣卡"}, {"yxfcs", 7}});
        // A cwg row for 2001; CheckBox3 is checked for 2001, which has this row and gklx 固定客户, and
        // unchecked for 2002, which has neither.
        platform::db::insertRow(c.conn(), "cwg", {{"bm", "G1"}, {"kh", "2001"}, {"sfzy", "是"}});
        QImage photo(37, 41, QImage::Format_RGB32);
        photo.fill(Qt::red);
        // The photo is read from pic/<kh>.jpg; its odd size 37x41 tells it apart from the
        // placeholder, which is checked to differ.
        QVERIFY(photo.save(c.folder.file("pic/2001.jpg"), "JPG"));
        const QSize placeholder = QPixmap(c.folder.file("data/picture01.bmp")).size();
        QVERIFY(placeholder.isValid() && placeholder != QSize(37, 41));

        c.swipe("2001");
        auto *ui = c.ui();
        QCOMPARE(ui->Edit3->text(), QString("88.50"));
        QCOMPARE(ui->Edit5->text(), QString("0.85"));
        QCOMPARE(ui->Edit11->text(), QString("计次卡"));
        QCOMPARE(ui->Edit12->text(), QString("10"));
        QCOMPARE(ui->Edit13->text(), QString("3"));
        // Before any amount is typed the remaining balance in Edit7 equals the balance, 88.50.
        QCOMPARE(ui->Edit7->text(), QString("88.50"));
        QVERIFY(ui->CheckBox5->isChecked());
        QCOMPARE(ui->Edit33->text(), QString("10.00"));
        QCOMPARE(ui->Edit34->text(), QString("2"));
        QCOMPARE(ui->Label30->text(), QString("123.45"));
        QVERIFY(ui->CheckBox3->isChecked());
        QCOMPARE(ui->Edit17->text(), QString("金卡"));
        QCOMPARE(ui->Edit19->text(), QString("李四"));
        QCOMPARE(ui->Edit20->text(), QString("男"));
        QCOMPARE(ui->Edit21->text(), QString("30"));
        // gksr is stored with a time, but the box shows only the date.
        QCOMPARE(ui->Edit24->text(), QString("1990-05-06"));
        QCOMPARE(ui->Image1->pixmap().size(), QSize(37, 41));
        // The looked-up card row is kept in ADOty1, which the save later works from.
        QCOMPARE(c.data->ADOty1.asString("kh"), QString("2001"));

        c.swipe("2002");
        QCOMPARE(ui->Edit12->text(), QString("不限次"));
        QVERIFY(!ui->CheckBox3->isChecked());
        QVERIFY(!ui->CheckBox5->isChecked());
        // A card without a photo file shows data/picture01.bmp.
        QCOMPARE(ui->Image1->pixmap().size(), placeholder);

        // The uses belong to count cards only: another card's lookup shows none.
        c.swipe("2003");
        QVERIFY(ui->Edit12->text().isEmpty());
        QVERIFY(ui->Edit13->text().isEmpty());
    }

    // Each row gives balance, amount and discount, then the received and remaining amounts after
    // Enter in Edit4 and the discount shown after Enter in Edit6.
    void amountRule()
    {
        Counter c;
        auto *ui = c.ui();
        const struct {
            const char *balance, *amount, *discount;
            const char *received, *after, *discountAfterEnter;
        } cases[] = {
            {"200.00", "100", "0.85", "85.00", "115.00", "0.85"},
            {"200.00", "12.5", "0", "12.5", "187.50", "1.00"},
            {"10.00", "10.05", "0.5", "5.03", "4.97", "0.50"},
            {"200.00", "1.15", "0.5", "0.58", "199.42", "0.50"},
            {"20.00", "30", "1", "30.00", "-10.00", "1.00"},
        };
        for (const auto &k : cases) {
            c.window->ActclearExecute();
            ui->Edit3->setText(k.balance);
            ui->Edit4->setText(k.amount);
            ui->Edit5->setText(k.discount);
            QTest::keyClick(ui->Edit4, Qt::Key_Return);
            // Enter in the amount box moves the focus to the discount box; Enter in the received
            // box moves it on to the payment kind box.
            QCOMPARE(c.window->focusWidget(), ui->Edit5);
            QCOMPARE(ui->Edit6->text(), QString(k.received));
            QCOMPARE(ui->Edit7->text(), QString(k.after));
            QTest::keyClick(ui->Edit6, Qt::Key_Return);
            QCOMPARE(ui->Edit5->text(), QString(k.discountAfterEnter));
            QCOMPARE(c.window->focusWidget(), ui->ComboBox1);
        }

        // Without an amount nothing is computed.
        c.window->ActclearExecute();
        ui->Edit4->clear();
        ui->Edit5->setText("0.85");
        // With the amount box empty the received amount is reset to 0.00 whatever the discount.
        c.window->RecomputeReceived();
        QCOMPARE(ui->Edit6->text(), QString("0.00"));
    }

    void manualReceivedConfirmedWithEnterIsCharged()
    {
        // The sd setting for 实收金额 puts the window in manual mode, where the received amount can be
        // typed over.
        Counter c("营业员", {{"ssje", "实收金额", "sd"}});
        QVERIFY(c.window->manualMode());
        c.addCard("3001", {{"je", 200.0}, {"sfjc_zkk", "折扣卡"}});
        c.addCard("3002", {{"je", 200.0}, {"sfjc_zkk", "折扣卡"}});
        auto *ui = c.ui();

        c.swipe("3001");
        typeAmount(c, "30");
        // In manual mode Enter on the amount copies it into Edit6 as typed, without the discount.
        QCOMPARE(ui->Edit6->text(), QString("30"));
        ui->Edit6->clear();
        QTest::keyClicks(ui->Edit6, "10");
        QTest::keyClick(ui->Edit6, Qt::Key_Return);
        // A received amount confirmed with Enter sets the discount from it: 10 / 30 = 0.333 shown
        // as 0.33, and 200 - 10 = 190.00 left.
        QCOMPARE(ui->Edit5->text(), QString("0.33"));
        QCOMPARE(ui->Edit7->text(), QString("190.00"));
        QVERIFY(save(c));
        QCOMPARE(c.value("select xfje from card_xf where kh = '3001'").toDouble(), 10.0);
        QCOMPARE(c.value("select je from card where kh = '3001'").toDouble(), 190.0);

        // Typed but not confirmed: the save applies the discount again.
        c.swipe("3002");
        typeAmount(c, "30");
        ui->Edit6->clear();
        QTest::keyClicks(ui->Edit6, "10");
        QVERIFY(save(c));
        QCOMPARE(c.value("select xfje from card_xf where kh = '3002'").toDouble(), 30.0);
    }

    // A card consumption with a timing row: amount 100 at 0.85 posts 85, and the journal, log,
    // card and timing rows are each checked field by field.
    void storedValuePostingWritesEveryRowInOrder()
    {
        Counter c;
        c.addCard("4001", {{"cslx", "计次"}, {"xfcs", "10"}, {"yxfcs", 3}, {"je", 200.0}, {"zk", 0.85},
                           {"ynjfxf", "是"}, {"mxfje", 10}, {"jf", 1}, {"zjf", 5}, {"xfzje", 100},
                           {"gklx", "固定客户"}, {"bz", "老客户"}, {"mm", "secret"}});
        auto *ui = c.ui();
        c.swipe("4001");
        typeAmount(c, "100");
        // The payment kind text and the voucher number in Edit9 are stored in the journal as xfsm
        // and djh.
        ui->ComboBox1->setEditText("储值卡");
        ui->Edit9->setText("B-1");
        ui->CheckBox1->setChecked(true);
        ui->Edit10->setText("1.5");
        QVERIFY(save(c));

        QCOMPARE(c.dialogs.texts(), QStringList{"卡号为：4001的客户消费成功！"});
        QCOMPARE(c.dialogs.lastBox().caption(), QString("提示"));
        QCOMPARE(c.dialogs.lastBox().request.icon, platform::DialogIcon::Information);

        const QVariantMap xf = c.row("select * from card_xf");
        QCOMPARE(xf["kh"].toString(), QString("4001"));
        QCOMPARE(xf["ckr"].toString(), QString("张三"));
        QCOMPARE(xf["djh"].toString(), QString("B-1"));
        QCOMPARE(xf["xfsm"].toString(), QString("储值卡"));
        // xfje is the discounted 85, and jcje the balance after it, 200 - 85 = 115.
        QCOMPARE(xf["xfje"].toDouble(), 85.0);
        QCOMPARE(xf["jcje"].toDouble(), 115.0);
        QCOMPARE(xf["ckje"].toDouble(), 0.0);
        QCOMPARE(xf["czy"].toString(), QString("营业员"));
        QCOMPARE(xf["xfrq"].toString(), QString("2026-12-13 22:15:30"));
        QCOMPARE(xf["xfrqrq"].toString(), QString("2026-12-13 00:00:00"));

        // The log row shows the card before this consumption, without the password.
        const QVariantMap log = c.row("select * from card_xgjr");
        QCOMPARE(log["xgrr"].toString(), QString("持卡储值消费"));
        QCOMPARE(log["ms"].toString(), QString("卡号为【4001】的客户消费金额为【85.00】元"));
        QCOMPARE(log["je"].toDouble(), 200.0);
        QCOMPARE(log["zk"].toDouble(), 0.85);
        // The card's mm is not carried into the log, which stays null there although the card has
        // one.
        QVERIFY(log["mm"].isNull());
        QCOMPARE(log["sfjc_zkk"].toString(), QString("计次卡"));
        QCOMPARE(log["xfcs"].toString(), QString("10"));
        QCOMPARE(log["bz"].toString(), QString("老客户"));
        QCOMPARE(log["skrq"].toString(), QString("2026-01-05 00:00:00"));
        // xgsj is expected with two spaces between the date and the time, unlike xfrq.
        QCOMPARE(log["xgsj"].toString(), QString("2026-12-13  22:15:30"));
        QCOMPARE(log["czy"].toString(), QString("营业员"));
        QVERIFY(log["id"].toLongLong() > 0);

        const QVariantMap card = c.row("select * from card where kh = '4001'");
        QCOMPARE(card["je"].toDouble(), 115.0);
        // The uses rise from 3 to 4 and the points grow by 85 / 10 x 1 = 8.5, from 5 to 13.5, so
        // points are not cut to whole steps.
        QCOMPARE(card["yxfcs"].toLongLong(), 4);
        QCOMPARE(card["zjf"].toDouble(), 13.5);
        // xfzje adds the discounted 85 to the previous 100.
        QCOMPARE(card["xfzje"].toDouble(), 185.0);
        QCOMPARE(card["zjxfrq"].toString(), QString("2026-12-13 00:00:00"));
        QCOMPARE(card["pz4"].toString(), QString("2026-12-13 22:15:30"));
        QCOMPARE(card["sfsdck"].toString(), QString("否"));

        const QVariantMap js = c.row("select * from card_js");
        QCOMPARE(js["kh"].toString(), QString("4001"));
        QCOMPARE(js["ckr"].toString(), QString("张三"));
        QCOMPARE(js["xfje"].toDouble(), 85.0);
        QCOMPARE(js["xfsj"].toDouble(), 1.5);
        QCOMPARE(js["ksxfsj"].toString(), QString("2026-12-13 22:15:30"));
        // The expected end is the start plus Edit10's 1.5 hours, 22:15:30 + 1:30 = 23:45:30, and
        // yjssj_sz holds the same instant as the number yyyyMMddhhmmss.
        QCOMPARE(js["yjssj"].toString(), QString("2026-12-13 23:45:30"));
        QCOMPARE(js["yjssj_sz"].toDouble(), 20261213234530.0);
        QCOMPARE(js["tzjs"].toString(), QString("否"));
        QCOMPARE(js["ssjs"].toString(), QString("否"));
        QVERIFY(js["jsxfsj"].isNull());

        // The summary shows the amount due as typed (100) and the received and remaining amounts
        // with two decimals.
        QCOMPARE(c.summary(), QString("上一消费卡号为:【4001】,应收金额:100元;实收金额:85.00元;结存金额:115.00元,"
                                      "可消费总次数为：10;已消费次数为:4次"));
        // After the posting the window is reset: card box empty, amount 0.00, timing unticked and
        // focus back on the card number.
        QVERIFY(ui->Edit1->text().isEmpty());
        QCOMPARE(ui->Edit4->text(), QString("0.00"));
        QVERIFY(!ui->CheckBox1->isChecked());
        QCOMPARE(c.window->focusWidget(), ui->Edit1);
    }

    void prepaidTimingStartsAtTheClockPanel()
    {
        Counter c;
        c.addCard("4101");
        // The timing start is taken from the text of status panel 3, not from the counter clock,
        // so a panel showing 21:00 gives a 21:00 start.
        c.main->statusPanel(3)->setText("2026-12-13 21:00:00");
        c.swipe("4101");
        typeAmount(c, "20");
        c.ui()->CheckBox1->setChecked(true);
        c.ui()->Edit10->setText("0");
        // existing comment covers this save; with 0 hours the expected end equals the start.
        QVERIFY(save(c)); // zero hours are accepted
        QCOMPARE(c.value("select ksxfsj from card_js").toString(), QString("2026-12-13 21:00:00"));
        QCOMPARE(c.value("select yjssj from card_js").toString(), QString("2026-12-13 21:00:00"));
    }

    // Each row adds a fractional number of hours to the panel time and expects the end as text and
    // as a yyyyMMddhhmmss number.
    void prepaidEndCrossesMidnightAndTheYear()
    {
        Counter c;
        c.addCard("4201", {{"je", 1000.0}});
        const struct {
            const char *clock, *hours, *end;
            qint64 end14;
        } cases[] = {
            {"2026-12-13 23:30:00", "0.75", "2026-12-14 00:15:00", 20261214001500},
            {"2026-12-31 23:15:30", "2.25", "2027-01-01 01:30:30", 20270101013030},
            {"2026-12-31 23:59:59", "24", "2027-01-01 23:59:59", 20270101235959},
            {"2028-02-28 23:59:59", "0.01", "2028-02-29 00:00:35", 20280229000035},
        };
        for (const auto &k : cases) {
            c.main->statusPanel(3)->setText(k.clock);
            c.swipe("4201");
            typeAmount(c, "10");
            c.ui()->CheckBox1->setChecked(true);
            c.ui()->Edit10->setText(k.hours);
            QVERIFY2(save(c), k.clock);
            // The newest timing row is read, since the card is posted once per case.
            const QVariantMap js = c.row("select * from card_js order by id desc limit 1");
            QCOMPARE(js["ksxfsj"].toString(), QString(k.clock));
            QCOMPARE(js["yjssj"].toString(), QString(k.end));
            QCOMPARE(qint64(js["yjssj_sz"].toDouble()), k.end14);
        }
    }

    void cashPaymentKeepsTheBalanceAndLocksTheCard()
    {
        // The two settings tick CheckBox2 and leave it enabled; with it ticked the card is locked
        // after the consumption.
        Counter c("营业员", {{"xfhsdk", "sdk", "T"}, {"xfhsdkksz", "sdkksz", "T"}});
        c.addCard("5001", {{"sfjc_zkk", "折扣卡"}, {"je", 20.0}});
        auto *ui = c.ui();
        QVERIFY(ui->CheckBox2->isChecked());
        QVERIFY(ui->CheckBox2->isEnabled());
        c.swipe("5001");
        // RadioButton4 pays in cash: the amount 30 exceeds the balance of 20, yet no low-balance
        // prompt follows and the balance stays 20.
        ui->RadioButton4->setChecked(true);
        typeAmount(c, "30");
        QVERIFY(save(c));
        QVERIFY(!c.window->lowBalancePrompt());

        QCOMPARE(c.value("select jcje from card_xf").toDouble(), 20.0);
        QCOMPARE(c.value("select xgrr from card_xgjr").toString(), QString("持卡现金消费"));
        const QVariantMap card = c.row("select * from card where kh = '5001'");
        QCOMPARE(card["je"].toDouble(), 20.0);
        QCOMPARE(card["xfzje"].toDouble(), 30.0);
        // A cash consumption still counts a use and adds to xfzje.
        QCOMPARE(card["yxfcs"].toLongLong(), 1);
        QCOMPARE(card["sfsdck"].toString(), QString("是"));
        QCOMPARE(c.summary(), QString("上一消费卡号为:【5001】,应收金额:30元;实收金额:30元;结存金额:20.00元,"
                                      "可消费总次数为：;已消费次数为:1次"));

        c.dialogs.clear();
        c.swipe("5001");
        // The card locked by the previous save is now refused at the lookup.
        QCOMPARE(c.dialogs.texts(), QStringList{"卡号为：【5001】的卡锁定中，无法继续消费！"});
    }

    void zeroAmountOnADiscountCardAsksFirst()
    {
        Counter c;
        c.addCard("5101", {{"sfjc_zkk", "折扣卡"}});
        c.addCard("5102", {{"sfjc_zkk", "计次卡"}});
        c.swipe("5101");
        // The No answer is scripted before the save, which asks only because the discount card's
        // amount is 0.
        c.dialogs.answer(DialogAnswer::No);
        QVERIFY(save(c));
        QCOMPARE(c.dialogs.texts(), QStringList{"此次消费金额为0，你确认吗？"});
        QCOMPARE(c.count("card_xf"), 0);

        // A count card posts a zero amount without the question.
        c.dialogs.clear();
        c.swipe("5102");
        QVERIFY(save(c));
        QCOMPARE(c.dialogs.texts(), QStringList{"卡号为：5102的客户消费成功！"});
        QCOMPARE(c.value("select xfje from card_xf").toDouble(), 0.0);
        // The count card's zero posting still counts a use.
        QCOMPARE(c.value("select yxfcs from card where kh = '5102'").toLongLong(), 1);
    }

    void customerWithoutACard()
    {
        Counter c;
        auto *ui = c.ui();
        // A customer name with no card number, an amount and 2 prepaid hours; the save asks
        // whether to post it as a customer without a card.
        auto prepare = [&] {
            ui->Edit2->setText("散客");
            typeAmount(c, "50");
            ui->CheckBox1->setChecked(true);
            ui->Edit10->setText("2");
        };
        prepare();
        c.dialogs.answer(DialogAnswer::No);
        QVERIFY(save(c));
        QCOMPARE(c.dialogs.texts(), QStringList{"系统没有指定卡号，将默认为临时客户消费，你确认吗？"});
        // Answering No writes nothing in any counted table.
        QCOMPARE(c.writtenRows(), (QList<qint64>{0, 0, 0, 0}));

        c.dialogs.clear();
        c.window->ActclearExecute();
        prepare();
        c.dialogs.answer(DialogAnswer::Yes);
        QVERIFY(save(c));
        QCOMPARE(c.dialogs.texts().size(), 1); // no notice follows
        const QVariantMap xf = c.row("select * from card_xf");
        // The journal stores an empty kh, while the log's kh stays null and its je and zk are 0.
        QCOMPARE(xf["kh"].toString(), QString(""));
        QCOMPARE(xf["ckr"].toString(), QString("散客"));
        QCOMPARE(xf["xfje"].toDouble(), 50.0);
        QCOMPARE(xf["jcje"].toDouble(), 0.0);
        const QVariantMap log = c.row("select * from card_xgjr");
        QCOMPARE(log["xgrr"].toString(), QString("临时消费"));
        QCOMPARE(log["ms"].toString(), QString("临时客户消费金额为【50】元"));
        QCOMPARE(log["je"].toDouble(), 0.0);
        QCOMPARE(log["zk"].toDouble(), 0.0);
        QVERIFY(log["kh"].isNull());
        const QVariantMap js = c.row("select * from card_js");
        QCOMPARE(js["kh"].toString(), QString(""));
        QCOMPARE(js["xfsj"].toDouble(), 2.0);
        // The end is the default now plus 2 hours, 22:15:30 + 2:00, which crosses midnight to the
        // 14th.
        QCOMPARE(js["yjssj"].toString(), QString("2026-12-14 00:15:30"));
        // No card row is created for such a customer.
        QCOMPARE(c.count("card"), 0);
        QCOMPARE(c.summary(), QString("上一消费卡号为:【临时默认客户】消费金额为:【50】元。"));
        QVERIFY(ui->Edit2->text().isEmpty());
    }

    // A holder typed beyond the journal's width (30) is stored cut to it.
    void theTypedHolderTakesTheJournalsWidth()
    {
        Counter c;
        auto *ui = c.ui();
        ui->Edit2->setText(QString(31, QChar(u'客')));
        typeAmount(c, "5");
        c.dialogs.answer(DialogAnswer::Yes);
        QVERIFY(save(c));
        // 31 characters go in and the first 30 are stored.
        QCOMPARE(c.row("select * from card_xf")["ckr"].toString(), QString(30, QChar(u'客')));
    }

    // The card is lost between its lookup and the save, so the save must read the card again
    // rather than trust the lookup.
    void aCardGoneSinceItsLookupEndsTheSave()
    {
        Counter c;
        c.addCard("5201");
        c.swipe("5201");
        typeAmount(c, "10");
        c.exec("update card set zt = '挂失' where kh = '5201'");
        QVERIFY(save(c));
        QVERIFY(c.dialogs.texts().isEmpty()); // not taken for a customer without a card
        // The save clears the card box and posts nothing.
        QVERIFY(c.ui()->Edit1->text().isEmpty());
        QCOMPARE(c.count("card_xf"), 0);
    }

    void prepaidHoursAreChecked()
    {
        Counter c;
        c.addCard("5301");
        // An empty and a negative hours text each stop the save with its own message and put the
        // focus in the hours box.
        for (const auto &[hours, message] : {std::pair{"", "选择计时消费，消费时间不可为空！"},
                                             std::pair{"-1", "选择计时消费，消费时间不可小于零！"}}) {
            c.dialogs.clear();
            c.swipe("5301");
            typeAmount(c, "10");
            c.ui()->CheckBox1->setChecked(true);
            c.ui()->Edit10->setText(hours);
            QVERIFY(save(c));
            QCOMPARE(c.dialogs.texts(), QStringList{message});
            QCOMPARE(c.window->focusWidget(), c.ui()->Edit10);
        }
        // Neither refusal writes a row.
        QCOMPARE(c.writtenRows(), (QList<qint64>{0, 0, 0, 0}));
    }

    // Each case gives the box expected to take the focus, as a member pointer into the form; the
    // save must refuse before writing anything.
    void negativeAmountsAreRefusedBeforeAnyWrite()
    {
        Counter c;
        c.addCard("6001", {{"je", 100.0}});
        auto *ui = c.ui();
        const struct {
            const char *card, *amount, *discount, *received;
            bool manual;
            const char *message;
            QLineEdit *Ui::TForm_ckywcl::*box;
        } cases[] = {
            {"6001", "-5", nullptr, nullptr, false, "消费金额不可以小于0！", &Ui::TForm_ckywcl::Edit4},
            {"6001", "10", "-0.5", nullptr, false, "折扣不可以小于0！", &Ui::TForm_ckywcl::Edit5},
            {"6001", "10", "0", "-3", true, "实收金额不可以小于0！", &Ui::TForm_ckywcl::Edit6},
            {"", "10", "0", "-3", true, "实收金额不可以小于0！", &Ui::TForm_ckywcl::Edit6},
        };
        for (const auto &k : cases) {
            c.dialogs.clear();
            c.window->ActclearExecute();
            (k.manual ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
            // The last case has no card, and the negative received amount is refused without the
            // question about a customer without a card.
            if (*k.card)
                c.swipe(k.card);
            typeAmount(c, k.amount);
            if (k.discount) {
                ui->Edit5->setText(k.discount);
                QTest::keyClick(ui->Edit5, Qt::Key_Return);
            }
            if (k.received) {
                ui->Edit6->setText(k.received);
                QTest::keyClick(ui->Edit6, Qt::Key_Return);
            }
            QVERIFY(save(c));
            QCOMPARE(c.dialogs.texts(), QStringList{k.message});
            QCOMPARE(c.dialogs.lastBox().request.kind, DialogKind::Plain);
            QCOMPARE(c.window->focusWidget(), ui->*k.box);
        }
        QCOMPARE(c.writtenRows(), (QList<qint64>{0, 0, 0, 0}));
        // The card's balance of 100 is untouched by all four refusals.
        QCOMPARE(c.value("select je from card").toDouble(), 100.0);
    }

    // failWriteAfter(n) lets n writes succeed and fails the next, so the loop fails each of the
    // card posting's four writes in turn.
    void aFailedWriteLeavesNothingHalfWritten()
    {
        Counter c;
        c.addCard("7001", {{"je", 100.0}, {"ynjfxf", "是"}, {"mxfje", 10}, {"jf", 1}});
        auto prepare = [&] {
            c.swipe("7001");
            typeAmount(c, "30");
            c.ui()->CheckBox1->setChecked(true);
            c.ui()->Edit10->setText("1");
        };
        const QVariantMap before = c.row("select * from card");
        // Journal, log, card update, timing row: each in turn fails.
        for (int n = 0; n < 4; ++n) {
            c.dialogs.clear();
            prepare();
            c.conn().failWriteAfter(n);
            QVERIFY(!save(c));
            c.conn().clearWriteFault();
            QCOMPARE(c.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
            // Whichever write fails, the rows written before it in the same save are undone: the
            // counts stay zero and the card row equals its earlier copy.
            QCOMPARE(c.writtenRows(), (QList<qint64>{0, 0, 0, 0}));
            QCOMPARE(c.row("select * from card"), before);
            // No summary is shown for a save that failed.
            QVERIFY(c.summary().isEmpty());
            // The window keeps its boxes, so the operator can save again.
            QCOMPARE(c.ui()->Edit1->text(), QString("7001"));
            c.window->ActclearExecute();
        }
        prepare();
        QVERIFY(save(c));
        // The successful save gives 100 - 30 = 70 left and 30 / 10 x 1 = 3 points.
        QCOMPARE(c.writtenRows(), (QList<qint64>{1, 1, 1, 0}));
        QCOMPARE(c.value("select je from card").toDouble(), 70.0);
        QCOMPARE(c.value("select zjf from card").toDouble(), 3.0);

        // A customer without a card: journal, log, timing row.
        const QList<qint64> posted = c.writtenRows();
        auto prepareTemporary = [&] {
            c.window->ActclearExecute();
            c.ui()->Edit2->setText("散客");
            typeAmount(c, "20");
            c.ui()->CheckBox1->setChecked(true);
            c.ui()->Edit10->setText("1");
            c.dialogs.answer(DialogAnswer::Yes);
        };
        // A customer without a card has no card update, so only its three writes are failed in
        // turn, each leaving the counts at those of the earlier posting.
        for (int n = 0; n < 3; ++n) {
            c.dialogs.clear();
            prepareTemporary();
            c.conn().failWriteAfter(n);
            QVERIFY(!save(c));
            c.conn().clearWriteFault();
            QCOMPARE(c.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
            QCOMPARE(c.writtenRows(), posted);
        }
        prepareTemporary();
        QVERIFY(save(c));
        QCOMPARE(c.writtenRows(), (QList<qint64>{2, 2, 2, 0}));
    }

    // The save reads the card again when the number in Edit1 is not the one looked up, and then
    // uses that card's own discount and points rule.
    void aSwitchedCardIsFilledWholeAtTheSave()
    {
        Counter c;
        c.addCard("9001", {{"zk", 0.9}, {"je", 500.0}});
        c.addCard("9002", {{"zk", 0.8}, {"je", 500.0}, {"ynjfxf", "是"}, {"mxfje", 10}, {"jf", 1}});
        auto *ui = c.ui();

        // The same card keeps a discount the operator changed.
        c.swipe("9001");
        typeAmount(c, "100");
        ui->Edit5->setText("0.5");
        QVERIFY(save(c));
        // Same card: the discount typed over the looked-up 0.9 is kept, 100 x 0.5 = 50.
        QCOMPARE(c.value("select xfje from card_xf where kh = '9001'").toDouble(), 50.0);

        // Another number typed over the looked-up card takes that card's
        // discount and points rule.
        c.swipe("9001");
        typeAmount(c, "100");
        ui->Edit1->setText("9002");
        QVERIFY(save(c));
        // 9002's discount 0.8 gives 80; its points rule gives 80 / 10 x 1 = 8, and 500 - 80 = 420
        // is left, while 9001 keeps only its earlier journal row.
        QCOMPARE(c.value("select xfje from card_xf where kh = '9002'").toDouble(), 80.0);
        QCOMPARE(c.value("select zjf from card where kh = '9002'").toDouble(), 8.0);
        QCOMPARE(c.value("select je from card where kh = '9002'").toDouble(), 420.0);
        QCOMPARE(c.value("select count(*) from card_xf where kh = '9001'").toLongLong(), 1);

        // A number typed without any lookup takes the card's discount too.
        c.window->ActclearExecute();
        ui->Edit1->setText("9001");
        ui->Edit4->setText("100");
        QVERIFY(save(c));
        // Without any lookup, 9001's own discount 0.9 gives 90.
        QCOMPARE(c.value("select xfje from card_xf where kh = '9001' order by id desc").toDouble(), 90.0);
    }

    void automaticSwipePostsWithoutNotice()
    {
        // The zdsk setting ticks CheckBox7, and then the swipe itself posts the amount already
        // typed.
        Counter c("营业员", {{"zdsk", "sk", "T"}});
        c.addCard("1101", {{"cslx", "计次"}, {"xfcs", "10"}});
        QVERIFY(c.ui()->CheckBox7->isChecked());
        c.ui()->Edit4->setText("20");
        c.swipe("1101");
        // The automatic posting shows no success notice.
        QVERIFY(c.dialogs.texts().isEmpty());
        QCOMPARE(c.value("select xfje from card_xf").toDouble(), 20.0);
        // The card's default balance of 200 less 20 leaves 180.00.
        QCOMPARE(c.summary(), QString("上一消费卡号为:【1101】,应收金额:20元;实收金额:20元;结存金额:180.00元,"
                                      "可消费总次数为：10;已消费次数为:1次"));
    }

    void aZeroPointsRuleEarnsNothing()
    {
        Counter c;
        // A points rule with mxfje 0 shows 0.00 and adds no points, so zjf stays 7 while the
        // amount is still charged.
        c.addCard("1201", {{"ynjfxf", "是"}, {"mxfje", 0}, {"jf", 5}, {"zjf", 7}});
        c.swipe("1201");
        QCOMPARE(c.ui()->Edit33->text(), QString("0.00"));
        typeAmount(c, "40");
        QVERIFY(save(c));
        const QVariantMap card = c.row("select * from card");
        QCOMPARE(card["zjf"].toDouble(), 7.0);
        QCOMPARE(card["je"].toDouble(), 160.0);
        QCOMPARE(card["yxfcs"].toLongLong(), 1);
    }

    // A card_ssjs row stands for a running real-time session that the posting must close.
    void realTimeTimingIsClosedWithThePosting()
    {
        Counter c;
        c.addCard("1301", {{"zk", 0.8}});
        platform::db::insertRow(c.conn(), "card_ssjs", {{"kh", "1301"}, {"ckr", "张三"}, {"fth", "A1"},
                                                        {"dj", 30}, {"ksxfsj", "2026-12-13 20:00:00"}});
        auto *ui = c.ui();
        // Taken over as the real-time end dialog leaves the window.
        auto takeOver = [&] {
            ui->Edit1->setText("1301");
            ui->Edit35->setText("A1");
            ui->CheckBox6->setEnabled(false);
            ui->CheckBox6->setChecked(true);
            ui->GroupBox5->setEnabled(false);
            c.window->Button1Click();
            ui->Edit4->setText("39.90");
        };

        // Without the end dialog's measures nothing is posted.
        takeOver();
        // Without the end measures the save fails and only the existing card_ssjs row is counted.
        QVERIFY(!save(c));
        QCOMPARE(c.writtenRows(), (QList<qint64>{0, 0, 0, 1}));

        c.window->ActclearExecute();
        takeOver();
        // The end gives room A1, 1.33 hours, and the start and end times stored in the timing row.
        c.window->setRealTimeEnd({"A1", 1.33, QDateTime(QDate(2026, 12, 13), QTime(20, 0)),
                                  QDateTime(QDate(2026, 12, 13), QTime(21, 20))});
        QVERIFY(save(c));
        QCOMPARE(c.count("card_ssjs"), 0);
        const QVariantMap js = c.row("select * from card_js");
        // 39.90 at the card's 0.8 discount gives 31.92.
        QCOMPARE(js["xfje"].toDouble(), 31.92);
        QCOMPARE(js["xfsj"].toDouble(), 1.33);
        QCOMPARE(js["fth"].toString(), QString("A1"));
        QCOMPARE(js["ksxfsj"].toString(), QString("2026-12-13 20:00:00"));
        QCOMPARE(js["jsxfsj"].toString(), QString("2026-12-13 21:20:00"));
        QCOMPARE(js["tzjs"].toString(), QString("是"));
        QCOMPARE(js["ssjs"].toString(), QString("是"));
        // A real-time row has no expected end, unlike a prepaid one.
        QVERIFY(js["yjssj"].isNull());
        QVERIFY(ui->CheckBox6->isEnabled()); // the reset ends the takeover
    }

    // As the reader types: the number and Enter, then the amount typed over
    // the box's "0.00", and Enter.
    void typedAmountReplacesTheShownZero()
    {
        Counter c;
        c.addCard("1402");
        auto *ui = c.ui();
        // The window is made active so the keys go through real focus, as a reader's keys would.
        c.window->activateWindow();
        QApplication::setActiveWindow(c.window.get());
        ui->Edit1->setFocus();
        QTest::keyClicks(ui->Edit1, "1402");
        QTest::keyClick(ui->Edit1, Qt::Key_Return);
        // The focus move after Enter may come later, so it is awaited, and pending events are run
        // before typing.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui->Edit4));
        QCoreApplication::processEvents();
        QTest::keyClicks(ui->Edit4, "50");
        // The typed digits replace the shown 0.00 instead of being added to it.
        QCOMPARE(ui->Edit4->text(), QString("50"));
    }

    void keysMoveAlongTheChain()
    {
        Counter c;
        c.addCard("1401");
        auto *ui = c.ui();
        ui->Edit1->setText("1401");
        // Down in the card box looks the card up and goes on to the amount box.
        QTest::keyClick(ui->Edit1, Qt::Key_Down);
        QCOMPARE(ui->Edit2->text(), QString("张三"));
        QCOMPARE(c.window->focusWidget(), ui->Edit4);
        QTest::keyClick(ui->Edit4, Qt::Key_Left);
        QCOMPARE(c.window->focusWidget(), ui->Edit2);
        QTest::keyClick(ui->Edit2, Qt::Key_Up);
        QCOMPARE(c.window->focusWidget(), ui->Edit1);
        QTest::keyClick(ui->Edit5, Qt::Key_Up);
        QCOMPARE(c.window->focusWidget(), ui->Edit4);
        QTest::keyClick(ui->ComboBox1, Qt::Key_Down);
        QCOMPARE(c.window->focusWidget(), ui->Edit9);
        QTest::keyClick(ui->Edit9, Qt::Key_Left);
        QCOMPARE(c.window->focusWidget(), ui->ComboBox1);
        // Enter in the voucher box goes to the save button, and Enter on the timing tick goes to
        // the hours box.
        QTest::keyClick(ui->Edit9, Qt::Key_Return);
        QCOMPARE(c.window->focusWidget(), ui->BitBtn2);
        QTest::keyClick(ui->CheckBox1, Qt::Key_Return);
        QCOMPARE(c.window->focusWidget(), ui->Edit10);

        // Arrows in the received box apply the amount rule whatever the mode.
        ui->RadioButton2->setChecked(true);
        ui->Edit4->setText("10");
        ui->Edit5->setText("0.5");
        ui->Edit6->setText("7");
        // In manual mode the typed 7 is replaced by 10 x 0.5 = 5.00 when an arrow key leaves
        // Edit6.
        QTest::keyClick(ui->Edit6, Qt::Key_Up);
        QCOMPARE(ui->Edit6->text(), QString("5.00"));
        QCOMPARE(c.window->focusWidget(), ui->Edit5);

        // Enter in the hours box saves.
        ui->CheckBox1->setChecked(true);
        ui->Edit10->clear();
        // Enter in the hours box saves, so the empty hours message appears.
        QTest::keyClick(ui->Edit10, Qt::Key_Return);
        QCOMPARE(c.dialogs.texts(), QStringList{"选择计时消费，消费时间不可为空！"});

        // Ticking one timing unticks the other.
        ui->CheckBox6->setChecked(true);
        QVERIFY(!ui->CheckBox1->isChecked());
        ui->CheckBox1->setChecked(true);
        QVERIFY(!ui->CheckBox6->isChecked());
    }

    void numberBoxesKeepOnlyNumberCharacters()
    {
        Counter c;
        auto *ui = c.ui();
        for (QLineEdit *box : {ui->Edit1, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit10}) {
            box->clear();
            // Typed keys keep only digits, the point and the minus sign: "1a2 .5x-" becomes
            // "12.5-".
            QTest::keyClicks(box, "1a2 .5x-");
            QCOMPARE(box->text(), QString("12.5-"));
            QTest::keyClick(box, Qt::Key_Backspace);
            QCOMPARE(box->text(), QString("12.5"));
            // What is pasted goes in as it is.
            box->clear();
            QGuiApplication::clipboard()->setText("3b,4");
            // Pasting is not filtered, so the text may still fail conversion at the save.
            box->paste();
            QCOMPARE(box->text(), QString("3b,4"));
        }
        // The holder box takes any text.
        QTest::keyClicks(ui->Edit2, "Li 3");
        QCOMPARE(ui->Edit2->text(), QString("Li 3"));

        // A text that is still not a number stops the save with the error box.
        ui->Edit1->clear();
        // "1-2" passes the key filter but is no number, so the save ends with an error box and
        // writes nothing.
        ui->Edit4->setText("1-2");
        ui->Edit5->setText("0.5");
        c.dialogs.clear();
        QVERIFY(!save(c));
        QCOMPARE(c.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        QCOMPARE(c.count("card_xf"), 0);
    }

    // A pasted amount that is no number stops the save with the conversion
    // message in the system's words and writes nothing; it is never read as
    // another number ("1,5" as 15, "¥1,000" as 1000).
    void aPastedAmountThatIsNoNumberWritesNothing()
    {
        Counter c;
        c.addCard("6001", {{"je", 100.0}});
        auto *ui = c.ui();
        // Each pasted text is refused whole with the conversion message naming it; none is read as
        // a different number.
        for (const char *pasted : {"1,5", "1.000,50", "¥1,000"}) {
            c.dialogs.clear();
            c.window->ActclearExecute();
            c.swipe("6001");
            ui->Edit4->clear();
            QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
            ui->Edit4->paste();
            QCOMPARE(ui->Edit4->text(), QString::fromUtf8(pasted));
            QVERIFY(!save(c));
            QCOMPARE(c.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
            QCOMPARE(c.dialogs.lastBox().text(), QStringLiteral("【%1】不是有效的数字！").arg(QString::fromUtf8(pasted)));
        }
        QCOMPARE(c.writtenRows(), (QList<qint64>{0, 0, 0, 0}));
        QCOMPARE(c.value("select je from card").toDouble(), 100.0);
    }

    void settingsAreReadAtEachShowing()
    {
        // Every setting is given in the file; check confirms each one's effect on the window.
        Counter c("营业员", {{"ssje", "实收金额", "sd"},
                             {"xffs", "消费方式", "xjxf"},
                             {"xffsksz", "消费方式可设置", "false"},
                             {"xfzkkt", "消费折扣可调", "false"},
                             {"xfhsdk", "sdk", "T"},
                             {"xfhsdkksz", "sdkksz", "F"},
                             {"zdsk", "sk", "T"}});
        auto *ui = c.ui();
        auto check = [&] {
            QVERIFY(c.window->manualMode());
            QVERIFY(ui->RadioButton4->isChecked());
            QVERIFY(!ui->RadioButton3->isEnabled() && !ui->RadioButton4->isEnabled());
            QVERIFY(ui->Edit5->isReadOnly());
            QVERIFY(ui->CheckBox2->isChecked() && !ui->CheckBox2->isEnabled());
            QVERIFY(ui->CheckBox7->isChecked());
        };
        check();

        // A key gone from the file keeps the value of the previous showing.
        platform::IniFile ini(c.folder.file("card_cssz.ini"));
        for (const auto &[section, key] : {std::pair{"ssje", "实收金额"}, std::pair{"xffs", "消费方式"},
                                           std::pair{"xffsksz", "消费方式可设置"}, std::pair{"xfzkkt", "消费折扣可调"},
                                           std::pair{"xfhsdk", "sdk"}, std::pair{"xfhsdkksz", "sdkksz"},
                                           std::pair{"zdsk", "sk"}})
            ini.deleteKey(section, key);
        // Hiding and showing reads the settings again; the deleted keys leave the window as
        // before.
        c.window->hide();
        c.window->show();
        check();

        ini.writeString("xfzkkt", "消费折扣可调", "true");
        ini.writeString("zdsk", "sk", "F");
        // The cssd update changes what the next showing builds: the two group boxes are hidden,
        // GroupBox8 is shown but disabled and the payment kind defaults to xfsm.
        c.exec("update cssd set ycyjsdhk = 'true', ycjfxfdhk = 'true', ssjs = 1, xfsm = '储值卡', pz1 = '', "
               "pz3 = '谢谢惠顾', xfdy = 'true'");
        c.window->hide();
        c.window->show();
        QVERIFY(!ui->Edit5->isReadOnly());
        QVERIFY(!ui->CheckBox7->isChecked());
        QVERIFY(ui->GroupBox5->isHidden());
        QVERIFY(ui->GroupBox7->isHidden());
        QVERIFY(!ui->GroupBox8->isHidden() && !ui->GroupBox8->isEnabled());
        QCOMPARE(ui->ComboBox1->currentText(), QString("储值卡"));
        QStringList items;
        for (int i = 0; i < ui->ComboBox1->count(); ++i)
            items << ui->ComboBox1->itemText(i);
        QCOMPARE(items, (QStringList{"现金", "代金券", "储值卡", "其它"}));
        // An empty pz1 gives Edit14 a default text, while pz3 is shown as given.
        QCOMPARE(ui->Edit14->text(), QString("磁卡消费小票"));
        QCOMPARE(ui->Edit15->text(), QString("保存好小票，以备查询。"));
        QCOMPARE(ui->Edit16->text(), QString("谢谢惠顾"));

        // The commands whose windows come later stay disabled.
        for (QWidget *w : std::initializer_list<QWidget *>{ui->SpeedButton1, ui->SpeedButton6, ui->BitBtn5,
                                                           ui->BitBtn6, ui->BitBtn4})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // 保存后打印 follows `xfdy` at each reset.
        QVERIFY(ui->CheckBox4->isEnabled() && ui->CheckBox4->isChecked());
        c.exec("update cssd set xfdy = 'false'");
        // BitBtn3 resets the window, and the reset reads xfdy again, so the print-after-save tick
        // clears.
        c.window->BitBtn3Click();
        QVERIFY(!ui->CheckBox4->isChecked());
    }

    // With the settings the fixture provides, the window is in the automatic mode with the mode
    // buttons disabled and the discount editable.
    void theDeliveredSettingsGiveTheDefaults()
    {
        Counter c;
        auto *ui = c.ui();
        QVERIFY(!c.window->manualMode());
        QVERIFY(ui->RadioButton3->isChecked());
        QVERIFY(!ui->RadioButton3->isEnabled()); // delivered 消费方式可设置=false
        QVERIFY(!ui->Edit5->isReadOnly());
        QVERIFY(!ui->CheckBox2->isChecked() && !ui->CheckBox2->isEnabled());
        QVERIFY(!ui->CheckBox7->isChecked());
        QCOMPARE(ui->Edit5->text(), QString("0"));
        QCOMPARE(ui->Edit3->text(), QString("0.00"));
        QCOMPARE(ui->ComboBox1->currentText(), QString(""));
        // Even without a card a placeholder picture is shown.
        QVERIFY(!ui->Image1->pixmap().isNull());
        QCOMPARE(c.window->windowTitle(), QString("磁卡消费业务处理"));
    }

    void closingEnablesTheMainWindowAndKeepsState()
    {
        Counter c;
        c.window->show();
        // The lock disables the main window while this window is open.
        core::OwnerWindowLock::attach(c.window.get()); // as the N4 command locks it
        QVERIFY(!c.main->isEnabled());
        c.ui()->Edit2->setText("x");
        // Closing re-enables the main window and hides this one, keeping its boxes until the next
        // showing resets them.
        c.window->BitBtn1Click();
        QVERIFY(c.main->isEnabled());
        QVERIFY(c.window->isHidden());
        QVERIFY(c.ui()->SpeedButton2->isEnabled());
        c.window->show(); // shown again: reset
        QVERIFY(c.ui()->Edit2->text().isEmpty());
    }
};

QTEST_MAIN(TestConsumption)
#include "test_consumption.moc"
