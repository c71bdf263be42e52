// Lockers: the list and its record dialog, renting and releasing against the
// card's locker count, the search, the read-only view of a card's lockers and
// the two buttons that open it.
#include "cards/form_dorv_sk.h"
#include "consumption/commands.h"
#include "consumption/lockers/form_cwg.h"
#include "consumption/lockers/form_cwggl.h"
#include "consumption/lockers/lockers.h"
#include "ui_form_ckywcl.h"
#include "consumption_fixture.h"
#include "ui_form_cwg.h"
#include "ui_form_cwggl.h"
#include "ui_form_dorv_sk.h"

#include <QPointer>
#include <QStatusBar>

using consumption::TForm_cwg;
using consumption::TForm_cwggl;
using platform::DialogAnswer;
using platform::DialogKind;
using testsupport::Counter;

namespace {

// The counter with lockers: a manager list over the shared dataset and
// helpers that add lockers and drive the record dialog.
struct Lockers : Counter {
    // Logged in as 营业员; the shared locker dataset is refreshed so it starts from the table's rows.
    Lockers() : Counter(QStringLiteral("营业员"))
    {
        data->ADOcwg.refresh();
    }

    void addLocker(const QString &bm, const QString &kh = {}, double zjje = 10)
    {
        // A locker given a card is stored as rented, sfzy 是 with kh and zyrq set; without a card
        // it is free, sfzy 否, with no kh.
        QVariantMap row{{"bm", bm}, {"mc", "柜" + bm}, {"zjje", zjje}, {"sfzy", kh.isEmpty() ? "否" : "是"}};
        if (!kh.isEmpty()) {
            row.insert("kh", kh);
            row.insert("zyrq", "2026-12-01 00:00:00");
        }
        platform::db::insertRow(conn(), "cwg", row);
        // The row is written straight to the table, so the shared dataset is refreshed for any
        // list already open over it.
        data->ADOcwg.refresh();
    }

    std::unique_ptr<TForm_cwg> manager()
    {
        // Each call builds a separate list over the services, owned by the caller through the
        // unique_ptr.
        auto list = std::make_unique<TForm_cwg>(main->services());
        return list;
    }

    // Moves the list to the locker with that code.
    static void select(TForm_cwg &list, const QString &bm)
    {
        // Compares codes exactly as strings and takes the first match.
        for (int row = 0; row < list.grid()->rowCount(); ++row)
            if (list.grid()->value(row, "bm").toString() == bm) {
                list.grid()->setCurrentRow(row);
                return;
            }
        // As with QFAIL elsewhere, this only returns from the helper; the calling test continues.
        QFAIL(qPrintable("no locker " + bm));
    }

    // The next record dialog: `fill` sets its boxes (and may do more), then
    // 保存&S is clicked; the mode the dialog had is kept in `mode`.
    void saveRecord(std::function<void(Ui::TForm_cwggl *)> fill = {})
    {
        // Registers the reply for the next modal dialog, so it must be called before the list
        // command that opens the record dialog.
        dialogs.answerModal([this, fill](QDialog &d) {
            auto &record = dynamic_cast<TForm_cwggl &>(d);
            // The mode is recorded when the dialog opens, before any filling, so modes counts
            // every dialog opened, refused or not.
            modes << record.mode();
            if (fill)
                fill(record.form());
            // Save is clicked whatever fill did, and the dialog's result is handed back as the
            // modal outcome.
            record.form()->BitBtn1->click();
            return record.result();
        });
    }

    QVariantMap locker(const QString &bm)
    {
        return row("select * from cwg where bm = :bm", {{":bm", bm}});
    }
    // Reads only the card's locker flag and locker count.
    QVariantMap card(const QString &kh) { return row("select cwg, cwgsl from card where kh = :kh", {{":kh", kh}}); }

    // One entry per record dialog opened; rentingAndReleasingFollowTheCardCount uses its size to
    // prove a refused command opened none.
    QStringList modes;
};

// Sorted, so comparisons do not depend on the grid's current order.
QStringList codes(TForm_cwg &list)
{
    QStringList out;
    for (int row = 0; row < list.grid()->rowCount(); ++row)
        out << list.grid()->value(row, "bm").toString();
    out.sort();
    return out;
}

bool isEmptyText(const QVariant &v)
{
    // A cleared column may come back as NULL or as an empty string; both count as empty.
    return v.isNull() || v.toString().isEmpty();
}

} // namespace

class TestLockers : public QObject {
    Q_OBJECT
private slots:
    void addingChecksTheBoxesAndTheCode()
    {
        Lockers c;
        auto list = c.manager();
        // Queued before ToolButton1Click; in add mode the four boxes must be editable and the card
        // box hidden.
        c.saveRecord([](Ui::TForm_cwggl *f) {
            QVERIFY(f->Edit1->isEnabled() && f->Edit2->isEnabled() && f->Edit3->isEnabled() && f->Edit4->isEnabled());
            QVERIFY(f->Edit5->isHidden());
            f->Edit1->setText("A1");
            f->Edit2->setText("一号柜");
            f->Edit3->setText("12.5");
            f->Edit4->setText("靠窗");
        });
        list->ToolButton1Click();
        // Exactly one dialog opened, in add mode.
        QCOMPARE(c.modes, QStringList{"添加储物柜"});
        QCOMPARE(c.dialogs.lastBox().text(), QString("编号为：A1储物柜添加成功！"));
        const QVariantMap a1 = c.locker("A1");
        QCOMPARE(a1["mc"].toString(), QString("一号柜"));
        QCOMPARE(a1["zjje"].toDouble(), 12.5);
        QCOMPARE(a1["sfzy"].toString(), QString("否"));
        QCOMPARE(a1["bz"].toString(), QString("靠窗"));
        QCOMPARE(codes(*list), QStringList{"A1"});

        // Refusals: nothing is added, the list stays as it is.
        struct Case {
            const char *code, *name, *amount, *notice;
            DialogKind kind;
        };
        // Each refusal is tried against the single stored locker A1: the same code in either case,
        // an empty code, an empty name, and an amount that does not parse, which ends in an error
        // box with no fixed text.
        const Case cases[] = {
            {"A1", "另一个", "", "编号为：A1储物柜已经存在！", DialogKind::Plain},
            {"a1", "另一个", "", "编号为：a1储物柜已经存在！", DialogKind::Plain}, // codes compare without case
            {"", "无编码", "", "储物柜编码不可以为空！", DialogKind::Plain},
            {"A2", "", "", "储物柜名称不可以为空！", DialogKind::Plain},
            {"A3", "三号柜", "1.2.3", nullptr, DialogKind::ErrorBox},
        };
        for (const Case &k : cases) {
            c.saveRecord([&](Ui::TForm_cwggl *f) {
                f->Edit1->setText(k.code);
                f->Edit2->setText(k.name);
                f->Edit3->setText(k.amount);
            });
            list->ToolButton1Click();
            QCOMPARE(c.dialogs.lastBox().request.kind, k.kind);
            if (k.notice)
                QCOMPARE(c.dialogs.lastBox().text(), QString::fromUtf8(k.notice));
            // Nothing was added: the table still holds A1 alone.
            QCOMPARE(c.count("cwg"), 1);
            QCOMPARE(codes(*list), QStringList{"A1"});
        }

        // An empty amount is 0.
        c.saveRecord([](Ui::TForm_cwggl *f) {
            f->Edit1->setText("A4");
            f->Edit2->setText("四号柜");
        });
        list->ToolButton1Click();
        QCOMPARE(c.locker("A4")["zjje"].toDouble(), 0.0);
        // Two lockers are counted in the code column's footer, and the rent footer sums 12.5 + 0 =
        // 12.50 with two decimals.
        QCOMPARE(list->grid()->footerText("bm"), QString("2"));
        QCOMPARE(list->grid()->footerText("zjje"), QString("12.50"));
    }

    void theRecordDialogInItsFourModes()
    {
        Lockers c;
        c.addLocker("R1", "1301", 8);
        const consumption::lockers::Locker r1 = consumption::lockers::readLocker(c.conn(), 1);
        struct Case {
            QString mode;
            bool cardShown;
            QList<bool> enabled; // Edit1 .. Edit5
            QStringList texts;
        };
        // Add starts blank with the code editable; modify locks the code; rent leaves only the
        // card box editable; release edits nothing; rent and release show the card box with R1's
        // card 1301.
        const QList<Case> cases{
            {TForm_cwggl::AddMode, false, {true, true, true, true, false}, {"", "", "", "", ""}},
            {TForm_cwggl::ModifyMode, false, {false, true, true, true, false}, {"R1", "柜R1", "8", "", ""}},
            {TForm_cwggl::RentMode, true, {false, false, false, false, true}, {"R1", "柜R1", "8", "", "1301"}},
            {TForm_cwggl::ReleaseMode, true, {false, false, false, false, false}, {"R1", "柜R1", "8", "", "1301"}},
        };
        TForm_cwggl record;
        auto *f = record.form();
        QLineEdit *boxes[] = {f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Edit5};
        for (const Case &k : cases) {
            // A leftover remark is put in before each prepare, so the expected empty Edit4 proves
            // prepare clears it.
            f->Edit4->setText("上次的"); // each opening starts empty
            record.prepare(k.mode, r1);
            QCOMPARE(record.windowTitle(), k.mode);
            QCOMPARE(!f->Edit5->isHidden(), k.cardShown);
            QCOMPARE(!f->Label5->isHidden(), k.cardShown);
            for (int i = 0; i < 5; ++i) {
                QVERIFY2(boxes[i]->isEnabled() == k.enabled[i], qPrintable(k.mode + boxes[i]->objectName()));
                QCOMPARE(boxes[i]->text(), k.texts[i]);
            }
        }

        // Typed text beyond a box's column (编码 20) is cut: it cannot end in
        // the table's refusal.
        record.prepare(TForm_cwggl::AddMode);
        // 25 characters are typed and only the first 20 are kept, matching the code column's
        // width.
        f->Edit1->setFocus();
        QTest::keyClicks(f->Edit1, QString(25, QChar('G')));
        QCOMPARE(f->Edit1->text(), QString(20, QChar('G')));

        // Number boxes and the Enter chain: code, name, amount, remark, 保存&S.
        record.prepare(TForm_cwggl::RentMode, r1);
        f->Edit5->clear();
        // The card box takes digits only: 9b9 keeps 99.
        QTest::keyClicks(f->Edit5, "9b9");
        QCOMPARE(f->Edit5->text(), QString("99"));
        record.prepare(TForm_cwggl::AddMode);
        // The amount box keeps digits and the point: 1a2.5x keeps 12.5.
        QTest::keyClicks(f->Edit3, "1a2.5x");
        QCOMPARE(f->Edit3->text(), QString("12.5"));
        // The window is shown and made active so Return moves focus through a real window.
        record.show();
        QApplication::setActiveWindow(&record);
        QVERIFY(QTest::qWaitForWindowActive(&record));
        QWidget *chain[] = {f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->BitBtn1};
        // Four Return presses walk the five widgets of the chain, each moving focus one step.
        for (int i = 0; i + 1 < 5; ++i) {
            chain[i]->setFocus();
            QTest::keyClick(chain[i], Qt::Key_Return);
            // QTRY waits, since the focus change may arrive through the event loop.
            QTRY_COMPARE(QApplication::focusWidget(), chain[i + 1]);
        }
        // A rental's card box moves on to 保存&S as well.
        record.prepare(TForm_cwggl::RentMode, r1);
        f->Edit5->setFocus();
        QTest::keyClick(f->Edit5, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), f->BitBtn1);
        // Still one locker: pressing Return on 保存&S's chain never saved.
        QCOMPARE(c.count("cwg"), 1); // Enter never saved

        // 退出&X closes without saving.
        f->Edit1->setText("R2");
        f->Edit2->setText("二号");
        // 退出&X hides the dialog and the two typed boxes are not written.
        f->BitBtn2->click();
        QVERIFY(!record.isVisible());
        QCOMPARE(c.count("cwg"), 1);
    }

    void modifyingKeepsTheRental()
    {
        Lockers c;
        c.addCard("2001", {{"cwg", "是"}, {"cwgsl", 1}});
        auto list = c.manager();
        // On an empty list 修改 beeps once and shows a 提示 box instead of opening the dialog.
        list->ToolButton2Click(); // an empty list
        QCOMPARE(c.dialogs.beeps(), 1);
        QCOMPARE(c.dialogs.lastBox().text(), QString("当前没有记录可以修改！"));
        QCOMPARE(c.dialogs.lastBox().caption(), QString("提示"));

        // Added after the list was built; the list sees B1 because addLocker refreshes the shared
        // dataset.
        c.addLocker("B1", "2001", 20);
        c.saveRecord([](Ui::TForm_cwggl *f) {
            QVERIFY(!f->Edit1->isEnabled());
            QCOMPARE(f->Edit1->text(), QString("B1"));
            QCOMPARE(f->Edit2->text(), QString("柜B1"));
            f->Edit2->setText("大柜");
            f->Edit3->setText("30");
        });
        list->ToolButton2Click();
        QCOMPARE(c.modes, QStringList{"修改储物柜"});
        QCOMPARE(c.dialogs.lastBox().text(), QString("编号为：B1储物柜修改成功！"));
        const QVariantMap b1 = c.locker("B1");
        QCOMPARE(b1["mc"].toString(), QString("大柜"));
        QCOMPARE(b1["zjje"].toDouble(), 30.0);
        // A modify writes only name, rent and remark: the rental state, card and rental date stay
        // as they were.
        QCOMPARE(b1["sfzy"].toString(), QString("是"));
        QCOMPARE(b1["kh"].toString(), QString("2001"));
        QCOMPARE(b1["zyrq"].toString(), QString("2026-12-01 00:00:00"));
        // The open list shows the new name at once.
        QCOMPARE(list->grid()->value("mc").toString(), QString("大柜"));
    }

    void rentingAndReleasingFollowTheCardCount()
    {
        Lockers c;
        c.addCard("3001"); // its locker count is empty
        c.addLocker("C1");
        c.addLocker("C2");
        auto list = c.manager();

        // Selects the locker, queues a dialog that checks it opened in rent mode with only the
        // card box editable, types the card, then presses 出租.
        auto rent = [&](const QString &bm, const QString &kh) {
            Lockers::select(*list, bm);
            c.saveRecord([&](Ui::TForm_cwggl *f) {
                QVERIFY(!f->Edit5->isHidden());
                QVERIFY(f->Edit5->isEnabled() && !f->Edit1->isEnabled() && !f->Edit2->isEnabled());
                f->Edit5->setText(kh);
            });
            list->ToolButton15Click();
        };
        rent("C1", "3001");
        QCOMPARE(c.modes.last(), QString("出租储物柜"));
        QCOMPARE(c.dialogs.lastBox().text(), QString("编号为：C1储物柜已成功出租给卡号为：3001的客户！"));
        // The empty count becomes 1 and the card is flagged as having a locker.
        QCOMPARE(c.card("3001")["cwgsl"].toInt(), 1);
        QCOMPARE(c.card("3001")["cwg"].toString(), QString("是"));
        QCOMPARE(c.locker("C1")["sfzy"].toString(), QString("是"));
        QCOMPARE(c.locker("C1")["kh"].toString(), QString("3001"));
        QCOMPARE(c.locker("C1")["zyrq"].toString(), QString("2026-12-13 00:00:00"));
        rent("C2", "3001");
        // A second rental raises the count from 1 to 2.
        QCOMPARE(c.card("3001")["cwgsl"].toInt(), 2);

        // Renting a rented locker opens nothing.
        Lockers::select(*list, "C1");
        list->ToolButton15Click();
        QCOMPARE(c.dialogs.lastBox().text(), QString("编码为：C1的储物柜已租出！"));
        QCOMPARE(c.modes.size(), 2);

        // The confirmation answer and the dialog reply are both queued before 解租 is pressed.
        auto release = [&](const QString &bm, DialogAnswer answer) {
            Lockers::select(*list, bm);
            c.dialogs.answer(answer);
            c.saveRecord([](Ui::TForm_cwggl *f) {
                QCOMPARE(f->Edit5->text(), QString("3001"));
                QVERIFY(!f->Edit5->isEnabled());
            });
            list->ToolButton13Click();
        };
        // Cancelling the confirmation leaves the locker rented and the count at 2.
        release("C1", DialogAnswer::Cancel);
        QCOMPARE(c.locker("C1")["sfzy"].toString(), QString("是"));
        QCOMPARE(c.card("3001")["cwgsl"].toInt(), 2);

        release("C1", DialogAnswer::Ok);
        QCOMPARE(c.modes.last(), QString("解租储物柜"));
        QCOMPARE(c.dialogs.lastBox().text(), QString("编号为：C1储物柜已解租成功！"));
        // The count drops from 2 to 1 and the flag stays 是 while the card still holds a locker.
        QCOMPARE(c.card("3001")["cwgsl"].toInt(), 1);
        QCOMPARE(c.card("3001")["cwg"].toString(), QString("是"));
        QCOMPARE(c.locker("C1")["sfzy"].toString(), QString("否"));
        QVERIFY(isEmptyText(c.locker("C1")["kh"]));
        QVERIFY(isEmptyText(c.locker("C1")["zyrq"]));

        // The last locker: the count 0 and the flag empty.
        release("C2", DialogAnswer::Ok);
        // 1 goes to 0 and the flag is cleared with it.
        QCOMPARE(c.card("3001")["cwgsl"].toInt(), 0);
        QVERIFY(isEmptyText(c.card("3001")["cwg"]));

        // Releasing a free locker opens nothing.
        Lockers::select(*list, "C2");
        list->ToolButton13Click();
        QCOMPARE(c.dialogs.lastBox().text(), QString("编码为：C2的储物柜还没出租，无需解租！"));
        // Five dialogs in all: two rentals and three releases, the cancelled one included;
        // releasing the free C2 added none.
        QCOMPARE(c.modes.size(), 5);
    }

    void refusedRentalsChangeNothing()
    {
        Lockers c;
        // The card exists but is in state 挂失, so the rental must be refused.
        c.addCard("4001", {{"zt", "挂失"}, {"cwgsl", 0}});
        c.addLocker("D1");
        auto list = c.manager();
        struct Case {
            const char *card, *notice;
        };
        const Case cases[] = {
            {"4001", "卡号为：4001记录不存在,或此卡处于非正常状态，无法租用储物柜！"},
            {"4999", "卡号为：4999记录不存在,或此卡处于非正常状态，无法租用储物柜！"},
            {"", "出租储物柜的卡号不可以为空！"},
        };
        for (const Case &k : cases) {
            // D1 is the only locker, so no select is needed before 出租.
            c.saveRecord([&](Ui::TForm_cwggl *f) { f->Edit5->setText(k.card); });
            list->ToolButton15Click();
            QCOMPARE(c.dialogs.lastBox().text(), QString::fromUtf8(k.notice));
            // After each refusal the locker is still free and the card's count and flag are
            // unchanged.
            QCOMPARE(c.locker("D1")["sfzy"].toString(), QString("否"));
            QVERIFY(isEmptyText(c.locker("D1")["kh"]));
            QCOMPARE(c.card("4001")["cwgsl"].toInt(), 0);
            QVERIFY(isEmptyText(c.card("4001")["cwg"]));
        }
    }

    void releasingFreesTheLockerWhateverTheCard()
    {
        struct Case {
            const char *name;
            bool cardRow;
            QVariant count;
        };
        const Case cases[] = {
            {"count 0", true, 0},
            {"count empty", true, QVariant()},
            {"no card row", false, QVariant()},
        };
        // Each case builds a fresh Counter, so the cards and lockers of one case never reach the
        // next.
        for (const Case &k : cases) {
            Lockers c;
            if (k.cardRow)
                c.addCard("5001", {{"cwgsl", k.count}});
            c.addLocker("E1", "5001");
            auto list = c.manager();
            c.dialogs.answer(DialogAnswer::Ok);
            // No filling: the release dialog is saved as opened.
            c.saveRecord();
            list->ToolButton13Click();
            QVERIFY2(c.dialogs.lastBox().text() == QString("编号为：E1储物柜已解租成功！"), k.name);
            QCOMPARE(c.locker("E1")["sfzy"].toString(), QString("否"));
            if (k.cardRow) {
                const QVariantMap card = c.card("5001");
                // Never negative; an empty count stays as it was.
                if (k.count.isNull())
                    QVERIFY(isEmptyText(card["cwgsl"]));
                else
                    QCOMPARE(card["cwgsl"].toInt(), k.count.toInt());
            } else {
                // With no card row the release still succeeds and creates no card.
                QCOMPARE(c.count("card"), 0);
            }
        }
    }

    void aFailedWriteLeavesLockerAndCardTogether()
    {
        Lockers c;
        c.addCard("6001", {{"cwgsl", 0}});
        c.addLocker("F1");
        c.addLocker("F2", "6001");
        // addLocker does not touch the card, so the count and flag for the rented F2 are set by
        // hand.
        c.exec("update card set cwgsl = 1, cwg = '是' where kh = '6001'");
        auto list = c.manager();

        // Renting: the locker is written, the card update fails.
        Lockers::select(*list, "F1");
        c.saveRecord([&](Ui::TForm_cwggl *f) {
            f->Edit5->setText("6001");
            // Armed inside the dialog, after it opened, so the fault falls on the save; per the
            // case comment the locker write goes through and the card update fails.
            c.conn().failWriteAfter(1);
        });
        list->ToolButton15Click();
        // Cleared right away so the reads below and later writes are not failed.
        c.conn().clearWriteFault();
        QCOMPARE(c.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        // F1 still free shows the locker write made before the failure did not stay.
        QCOMPARE(c.locker("F1")["sfzy"].toString(), QString("否"));
        QVERIFY(isEmptyText(c.locker("F1")["kh"]));
        QCOMPARE(c.card("6001")["cwgsl"].toInt(), 1);

        // Releasing: the card is written, the locker update fails.
        Lockers::select(*list, "F2");
        c.dialogs.answer(DialogAnswer::Ok);
        c.saveRecord([&](Ui::TForm_cwggl *) { c.conn().failWriteAfter(1); });
        list->ToolButton13Click();
        c.conn().clearWriteFault();
        QCOMPARE(c.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        // The locker stays rented and the card keeps count 1 and flag 是, so neither half of the
        // release stayed.
        QCOMPARE(c.locker("F2")["sfzy"].toString(), QString("是"));
        QCOMPARE(c.card("6001")["cwgsl"].toInt(), 1);
        QCOMPARE(c.card("6001")["cwg"].toString(), QString("是"));
    }

    void aLockerChangedSinceTheListWasReadIsRefused()
    {
        Lockers c;
        c.addCard("7001", {{"cwgsl", 0}});
        c.addCard("7002", {{"cwgsl", 1}, {"cwg", "是"}});
        c.addLocker("G1");
        c.addLocker("G2", "7002");
        auto list = c.manager();

        // Rented by another counter while the dialog was open.
        Lockers::select(*list, "G1");
        c.saveRecord([&](Ui::TForm_cwggl *f) {
            // Runs while the dialog is open, changing the row behind the list's back before save
            // is clicked.
            c.exec("update cwg set sfzy = '是', kh = '7002' where bm = 'G1'");
            f->Edit5->setText("7001");
        });
        list->ToolButton15Click();
        QCOMPARE(c.dialogs.lastBox().text(), QString("编码为：G1的储物柜已租出！"));
        // The other counter's rental stands, and 7001's count was not raised.
        QCOMPARE(c.locker("G1")["kh"].toString(), QString("7002"));
        QCOMPARE(c.card("7001")["cwgsl"].toInt(), 0);

        // Released by another counter: no second release of the card's count.
        Lockers::select(*list, "G2");
        c.dialogs.answer(DialogAnswer::Ok);
        c.saveRecord([&](Ui::TForm_cwggl *) {
            c.exec("update cwg set sfzy = '否', kh = null where bm = 'G2'");
        });
        list->ToolButton13Click();
        QCOMPARE(c.dialogs.lastBox().text(), QString("编码为：G2的储物柜还没出租，无需解租！"));
        // The count stays 1: the release already made elsewhere is not taken off the card again.
        QCOMPARE(c.card("7002")["cwgsl"].toInt(), 1);
    }

    void deletingOnlyFreeLockers()
    {
        Lockers c;
        auto list = c.manager();
        // On an empty list 删除 beeps once and shows a box.
        list->ToolButton3Click();
        QCOMPARE(c.dialogs.beeps(), 1);
        QCOMPARE(c.dialogs.lastBox().text(), QString("当前没有记录可以删除！"));

        c.addLocker("H1", "8001");
        c.addLocker("H2");
        Lockers::select(*list, "H1");
        // A rented locker is refused before any confirmation is asked.
        list->ToolButton3Click();
        QCOMPARE(c.dialogs.lastBox().text(), QString("H1储物柜正在租用中,请先解租后删除！"));
        QCOMPARE(c.count("cwg"), 2);

        Lockers::select(*list, "H2");
        // Cancel at the confirmation keeps both lockers; Ok then deletes H2.
        c.dialogs.answer(DialogAnswer::Cancel);
        list->ToolButton3Click();
        QCOMPARE(c.dialogs.lastBox().text(), QString("删除记录不能恢复，你确定要删除当前记录吗？"));
        QCOMPARE(c.count("cwg"), 2);
        c.dialogs.answer(DialogAnswer::Ok);
        list->ToolButton3Click();
        QCOMPARE(c.count("cwg"), 1);
        QCOMPARE(codes(*list), QStringList{"H1"});
        // The status bar's second panel names the last action.
        QCOMPARE(list->statusPanel(1)->text(), QString("删除记录"));
    }

    void theSearch()
    {
        Lockers c;
        c.addLocker("K1", "9001", 5);
        c.addLocker("K2", "", 7);
        c.addLocker("K%3", "", 1);
        c.addLocker("K_4", "9002", 2);
        c.addLocker("KX5", "", 4);
        // A row with no state appears under none of the state choices, not even the one listing
        // all.
        platform::db::insertRow(c.conn(), "cwg", {{"bm", "K6"}, {"mc", "无状态"}}); // no state: not a locker of any
        auto list = c.manager();
        auto *f = list->form();
        // Defaults: all states, field 编码, operator like, empty value.
        QVERIFY(f->RadioButton3->isChecked());
        QCOMPARE(f->ComboBox1->currentText(), QString("编码"));
        QCOMPARE(f->ComboBox2->currentText(), QString("like"));
        QVERIFY(f->Edit1->text().isEmpty());

        struct Case {
            // Pointer to member picking which state radio button a case checks.
            QRadioButton *Ui::TForm_cwg::*state;
            const char *field, *op, *value;
            QStringList expected;
        };
        // % and _ typed into a like search match only codes holding those characters; k matches
        // every code regardless of case; = with k2 finds K2; RadioButton1 lists rented lockers,
        // RadioButton2 free ones, so 9002's locker is not among the free.
        const QList<Case> cases{
            {&Ui::TForm_cwg::RadioButton3, "编码", "like", "", {"K%3", "K1", "K2", "KX5", "K_4"}},
            {&Ui::TForm_cwg::RadioButton1, "编码", "like", "", {"K1", "K_4"}},
            {&Ui::TForm_cwg::RadioButton2, "编码", "like", "", {"K%3", "K2", "KX5"}},
            {&Ui::TForm_cwg::RadioButton3, "编码", "like", "%", {"K%3"}},
            {&Ui::TForm_cwg::RadioButton3, "编码", "like", "_", {"K_4"}},
            {&Ui::TForm_cwg::RadioButton3, "编码", "like", "k", {"K%3", "K1", "K2", "KX5", "K_4"}},
            {&Ui::TForm_cwg::RadioButton3, "编码", "=", "k2", {"K2"}},
            {&Ui::TForm_cwg::RadioButton3, "名称", "like", "柜K1", {"K1"}},
            {&Ui::TForm_cwg::RadioButton1, "租用卡号", "=", "9002", {"K_4"}},
            {&Ui::TForm_cwg::RadioButton2, "租用卡号", "=", "9002", {}},
        };
        for (const Case &k : cases) {
            (f->*k.state)->setChecked(true);
            f->ComboBox1->setCurrentText(k.field);
            f->ComboBox2->setCurrentText(k.op);
            f->Edit1->setText(k.value);
            list->SpeedButton1Click();
            QCOMPARE(codes(*list), k.expected);
            // The code footer counts the rows listed.
            QCOMPARE(list->grid()->footerText("bm"), QString::number(k.expected.size()));
        }

        // The card field takes number keys only.
        f->ComboBox1->setCurrentText("租用卡号");
        f->Edit1->clear();
        // With the card field chosen the search box keeps digits only: 9a0%1 keeps 901; with 编码 it
        // takes any text.
        QTest::keyClicks(f->Edit1, "9a0%1");
        QCOMPARE(f->Edit1->text(), QString("901"));
        f->ComboBox1->setCurrentText("编码");
        f->Edit1->clear();
        QTest::keyClicks(f->Edit1, "a%");
        QCOMPARE(f->Edit1->text(), QString("a%"));

        // Title clicks sort; the footer sums the rent.
        f->RadioButton3->setChecked(true);
        f->Edit1->clear();
        list->SpeedButton1Click();
        // The rents of the five listed lockers sum 5 + 7 + 1 + 2 + 4 = 19.00; K6 is not listed.
        QCOMPARE(list->grid()->footerText("zjje"), QString("19.00"));
        // The first title click sorts rent ascending, putting K%3 (1) first; the second sorts
        // descending, putting K2 (7) first.
        list->grid()->titleClick(list->grid()->columnOf("zjje"));
        QCOMPARE(list->grid()->value(0, "bm").toString(), QString("K%3"));
        list->grid()->titleClick(list->grid()->columnOf("zjje"));
        QCOMPARE(list->grid()->value(0, "bm").toString(), QString("K2"));

        // Previous and next.
        list->grid()->setCurrentRow(0);
        // 下一条 moves from row 0 to 1; two 上一条 presses bring it back to 0, the second staying at row
        // 0.
        list->ToolButton6Click();
        QCOMPARE(list->grid()->currentRow(), 1);
        list->ToolButton5Click();
        list->ToolButton5Click();
        QCOMPARE(list->grid()->currentRow(), 0);
    }

    void theViewOfACardIsReadOnly()
    {
        Lockers c;
        c.addCard("1101", {{"cwgsl", 1}, {"cwg", "是"}});
        c.addLocker("M1", "1101");
        c.addLocker("M2");
        c.addLocker("M3", "1102");

        TForm_cwg empty(c.main->services());
        // A card with no lockers lists nothing and its footer counts 0.
        empty.showCardView("1100");
        QCOMPARE(empty.windowTitle(), QString("储物柜查询"));
        QCOMPARE(empty.grid()->rowCount(), 0);
        QCOMPARE(empty.grid()->footerText("bm"), QString("0"));

        TForm_cwg none(c.main->services());
        none.showCardView(""); // no card number: no lockers of other cards
        QCOMPARE(none.grid()->rowCount(), 0);

        TForm_cwg view(c.main->services());
        // Only the card's own locker is listed, not free ones or another card's.
        view.showCardView("1101");
        QCOMPARE(codes(view), QStringList{"M1"});
        auto *f = view.form();
        // The editing buttons and the search panel are hidden in the view; only moving and the two
        // remaining buttons show.
        for (QWidget *w : std::initializer_list<QWidget *>{f->ToolButton1, f->ToolButton2, f->ToolButton3,
                                                           f->ToolButton4, f->ToolButton13, f->ToolButton15,
                                                           f->Panel1})
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        for (QWidget *w : std::initializer_list<QWidget *>{f->ToolButton5, f->ToolButton6, f->ToolButton10,
                                                           f->ToolButton11})
            QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));

        // The editing commands do nothing, however they are reached.
        const int calls = c.dialogs.calls().size();
        view.ToolButton1Click();
        view.ToolButton2Click();
        view.ToolButton3Click();
        view.ToolButton15Click();
        view.ToolButton13Click();
        view.show();
        for (const char *key : {"A", "E", "D", "Z", "R"})
            QTest::keyClick(&view, key[0], Qt::AltModifier);
        QCOMPARE(c.dialogs.calls().size(), calls);
        QCOMPARE(c.locker("M1")["sfzy"].toString(), QString("是"));
        QCOMPARE(c.count("cwg"), 3);

        // Closing gives the buttons and the panel back.
        f->ToolButton11->click();
        QVERIFY(!f->ToolButton1->isHidden() && !f->Panel1->isHidden());
    }

    void bothButtonsOpenTheViewOfTheirCard()
    {
        Lockers c;
        // The consumption commands are installed so the buttons of the consumption window and card
        // modify window can open the view.
        consumption::installCommands(c.main->services());
        c.addCard("1201", {{"cwgsl", 0}});
        c.addLocker("N1");
        c.addLocker("N2", "1299");
        auto *ui = c.ui();

        // The lookup's tick follows a rent and a release made in the manager.
        auto lookUp = [&] {
            ui->Edit1->setText("1201");
            c.window->Button1Click();
            return ui->CheckBox3->isChecked();
        };
        QVERIFY(!lookUp());
        auto list = c.manager();
        Lockers::select(*list, "N1");
        c.saveRecord([](Ui::TForm_cwggl *f) { f->Edit5->setText("1201"); });
        list->ToolButton15Click();
        QVERIFY(lookUp());

        // 查看 of the consumption window.
        QVERIFY(ui->SpeedButton3->isEnabled());
        QStringList seen;
        QString caption;
        // Records the title and listed codes of the view, then rejects so nothing else happens.
        auto look = [&](QDialog &d) {
            auto &view = dynamic_cast<TForm_cwg &>(d);
            caption = view.windowTitle();
            seen = codes(view);
            return int(QDialog::Rejected);
        };
        c.dialogs.answerModal(look);
        ui->SpeedButton3->click();
        QCOMPARE(caption, QString("储物柜查询"));
        QCOMPARE(seen, QStringList{"N1"});

        // 查看储物柜 of the card modify window, open to an operator without the
        // lockers right.
        c.exec("update yhqxb set pd = 'false' where yhmc = '营业员' and yhqx = 'n50'");
        // QPointer checks the window was opened and lets the test delete it afterwards.
        QPointer<cards::Tform_dorv_sk> modify = cards::openCardModify(c.main->services(), "1201");
        QVERIFY(modify);
        auto *m = modify->form();
        QVERIFY(!m->SpeedButton2->isHidden());
        QVERIFY(m->SpeedButton2->isEnabled());
        QCOMPARE(m->SpeedButton2->toolTip(), QString("查看储物柜"));
        caption.clear();
        seen.clear();
        c.dialogs.answerModal(look);
        m->SpeedButton2->click();
        QCOMPARE(caption, QString("储物柜查询"));
        QCOMPARE(seen, QStringList{"N1"});
        modify->close();
        delete modify.data();

        // Released: the tick goes.
        Lockers::select(*list, "N1");
        c.dialogs.answer(DialogAnswer::Ok);
        c.saveRecord();
        list->ToolButton13Click();
        QVERIFY(!lookUp());
    }

    void theMenuCommandAndThePrint()
    {
        Lockers c;
        consumption::installCommands(c.main->services());
        c.addLocker("P1");
        c.addLocker("P2", "1401");
        // The main window is enabled first, so mainEnabled read inside the dialog shows the list
        // did not disable it.
        c.main->setEnabled(true);
        QStringList printed;
        // The report manager double records each category it is asked to print.
        c.main->services().setReportManager(testsupport::reportManagerDouble(
            [&](const QString &category) { printed << category; }));

        QString caption;
        bool mainEnabled = false, printOffered = false;
        c.dialogs.answerModal([&](QDialog &d) {
            auto &list = dynamic_cast<TForm_cwg &>(d);
            caption = list.windowTitle();
            mainEnabled = c.main->isEnabled();
            printOffered = list.form()->ToolButton10->isEnabled();
            // The print runs after a search for rented lockers only, so the report's rows should
            // follow that selection.
            list.form()->RadioButton1->setChecked(true);
            list.SpeedButton1Click();
            list.ToolButton10Click();
            return int(QDialog::Rejected);
        });
        c.main->runCommand("N50");
        QCOMPARE(caption, QString("储物柜管理"));
        QVERIFY(mainEnabled); // shown without the window lock
        QVERIFY(printOffered);
        QCOMPARE(printed, QStringList{"储物柜明细报表"});
        // The report prints the lockers as the list selected them.
        platform::report::ReportDataSet *rows = c.data->reportData.dataSet("储物柜明细表");
        QVERIFY(rows);
        rows->fetchAll();
        QCOMPARE(rows->rowCount(), 1);
        // Only P2, the rented locker, reached the report's dataset.
        QCOMPARE(rows->value(0, rows->columnIndex("bm")).toString(), QString("P2"));
        // Opening the window by command logged one row for N50.
        QCOMPARE(c.value("select count(*) from kjczmxb where cz_name = 'N50'").toInt(), 1);

        // An operator without the right is refused.
        c.exec("update yhqxb set pd = 'false' where yhmc = '营业员' and yhqx = 'n50'");
        c.main->runCommand("N50");
        QCOMPARE(c.dialogs.lastBox().text(), QString("你未被授权使用此功能！"));

        // Without a report manager the print is not offered.
        c.main->services().setReportManager({});
        TForm_cwg list(c.main->services());
        QVERIFY(!list.form()->ToolButton10->isEnabled());
    }
};

// Builds the QApplication and runs each private slot of TestLockers in turn.
QTEST_MAIN(TestLockers)
#include "test_lockers.moc"
