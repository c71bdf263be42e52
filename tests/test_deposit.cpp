// The deposit and correction window in its five modes: the amount checks,
// the postings through the shared writer (balance read again when saving),
// the hand-over to the consumption window, the report buffer and the plain
// receipt on the test printer.
#include "cards/form_ckck.h"
#include "cards/form_dorv_rl.h"
#include "core/captionmode.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "platform/ui/grid.h"
#include "platform/print/print.h"
#include "support/cups_pdf.h"
#include "support/fixture.h"
#include "support/program.h"
#include "support/scripted_dialogs.h"
#include "ui_form_ckck.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using cards::ConsumptionHandOver;
using cards::Tform_ckck;
using cards::Tform_dorv_rl;
using platform::Clock;
using platform::DialogKind;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

namespace {

// Set as the current operator by Program and read back from the journal's czy column, from
// report_sys.yhmc and from the printed receipt, so one constant ties those checks together.
const QString kOperator = QStringLiteral("营业员");

// The consumption window as the hand-over sees it: its boxes and its save.
struct ConsumptionStandIn {
    // Parent of every box below, so the boxes are deleted with it; its enabled state shows whether
    // the deposit window has the consumption window disabled.
    QWidget window;
    QLineEdit *balance = new QLineEdit(QStringLiteral("10.00"), &window);
    QLineEdit *amount = new QLineEdit(&window);
    QLineEdit *discount = new QLineEdit(&window);
    // received and balanceAfter start with marker texts, so a test can tell whether the hand-over
    // overwrote them or left them alone.
    QLineEdit *received = new QLineEdit(QStringLiteral("old received"), &window);
    QLineEdit *balanceAfter = new QLineEdit(QStringLiteral("old after"), &window);
    // saves counts saveAgain calls; enabledWhenSaved and boxesWhenSaved capture the state at the
    // moment of the call (-1 when no counter is set), which lets tests check that the save came
    // after the notice and after re-enabling.
    int saves = 0;
    bool enabledWhenSaved = false;
    int boxesWhenSaved = -1;
    // Supplied by Program, since only Program can reach the dialogs double.
    std::function<int()> boxesShown;

    ConsumptionHandOver handOver()
    {
        ConsumptionHandOver h;
        h.window = &window;
        h.balance = balance;
        h.amount = amount;
        h.discount = discount;
        h.received = received;
        h.balanceAfter = balanceAfter;
        h.saveAgain = [this] {
            ++saves;
            enabledWhenSaved = window.isEnabled();
            boxesWhenSaved = boxesShown ? boxesShown() : -1;
        };
        return h;
    }
};

// Each test constructs its own Program; the card register is made lazily on the first
// register-mode open and then reused.
struct Program : testsupport::Program {
    std::unique_ptr<Tform_dorv_rl> cardRegister;
    ConsumptionStandIn consumption;

    Program()
    {
        // The operator is set before any window opens, because the postings record it in the
        // journal's czy column.
        program.main->setCurrentOperator(kOperator);
        Tform_ckck::installRegisterCommands(program.services());
        // With the report manager cleared, a window built afterwards has the designed print button
        // and combo item disabled (see theReportBufferKeepsOneRow).
        program.services().setReportManager({}); // tests give one where they need it
        // Counts the boxes recorded so far, so a saveAgain call can note how many notices had
        // appeared before it.
        consumption.boxesShown = [this] { return int(dialogs.boxes().size()); };
    }
    ~Program()
    {
        // Deletes any deposit window still open, such as one left by a refused save. It then
        // flushes deferred deletes, so windows closing themselves are gone before the card
        // register is reset.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<Tform_ckck *>(window))
                delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cardRegister.reset();
    }

    core::TForm_data &data() { return *program.data; }

    void addCard(const QString &kh, double je, const QVariantMap &extra = {})
    {
        // Default card row. Entries in extra replace or add columns: for example, {{"ckr", "李四"}}
        // overrides the holder name and {{"zjckrq", ...}} adds a last deposit date.
        QVariantMap row{{"kh", kh}, {"zt", QStringLiteral("正常")}, {"je", je}, {"ckr", QStringLiteral("张三")},
                        {"sfjc_zkk", QStringLiteral("计次卡")}, {"cslx", QStringLiteral("不限次")}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(data().conn, "card", row);
    }

    // Opens the window in a mode on a card, as its opener does.
    Tform_ckck *open(const QString &mode, const QString &kh)
    {
        // The register modes go through the card register. BitBtn10Click runs first, then the row
        // whose kh matches is selected (the last match if several match). BitBtn4Click is used for
        // a deposit and BitBtn6Click for a correction, and the opened window is fetched with
        // current().
        if (mode == Tform_ckck::DepositMode || mode == Tform_ckck::CorrectionMode) {
            if (!cardRegister)
                cardRegister.reset(cards::openCardRegister(program.services()));
            cardRegister->BitBtn10Click();
            for (int r = 0; r < cardRegister->grid()->rowCount(); ++r)
                if (cardRegister->grid()->value(r, "kh").toString() == kh)
                    cardRegister->grid()->setCurrentRow(r);
            (mode == Tform_ckck::DepositMode ? cardRegister->BitBtn4Click() : cardRegister->BitBtn6Click());
            return Tform_ckck::current();
        }
        if (mode == Tform_ckck::ConsumptionDepositMode) {
            // The consumption window's lookup leaves the card in ADOty1.
            data().ADOty1.setSql("select * from card where kh = :kh");
            data().ADOty1.bind(":kh", kh);
            data().ADOty1.open();
            // openForConsumption reads the card from ADOty1 rather than by kh, so an empty ADOty1
            // leaves the boxes unfilled.
            return Tform_ckck::openForConsumption(program.services(), consumption.handOver());
        }
        // The remaining modes, gate deposit and gate correction, open directly on the number.
        return Tform_ckck::openFromGate(program.services(), mode, kh);
    }

    // Types an amount and presses "保存&S".
    void save(Tform_ckck *w, const QString &amount)
    {
        // Only the text is set and no Enter is pressed, so Edit5's total is not recomputed before
        // the click on BitBtn1.
        w->form()->Edit4->setText(amount);
        w->form()->BitBtn1->click();
    }

    QVariant scalar(const QString &sql) { return program.scalar(sql); }
    QVariantMap row(const QString &sql)
    {
        return platform::db::firstRow(data().conn, sql);
    }
    // A successful posting writes one row to card_xf and one to card_XGJR, so 2 means one posting
    // and 0 means nothing was written.
    qint64 writtenRows() { return scalar("select (select count(*) from card_xf) + (select count(*) from card_XGJR)").toLongLong(); }
};

bool closed(const QPointer<Tform_ckck> &w)
{
    // A window that deletes itself later only turns the QPointer null once the DeferredDelete
    // events are dispatched, so they are sent first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

} // namespace

class TestDeposit : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fixed clock makes the stored zjckrq (2024-03-05 00:00:00) and the receipt time
        // (10:00:00) predictable; cleanup restores the real clock for the next test.
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)));
    }
    void cleanup()
    {
        Clock::reset();
    }

    void eachModeRefusesItsAmountsAndWritesNothing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("notice"); // empty: the general error notice
        const QString deposit = QStringLiteral("存入金额不可以为空或小于0！");
        const QString correction = QStringLiteral("冲帐金额不可以为空或等于0！");
        // The 0.004 and -0.001 rows show that the amount is rounded to cents before it is checked.
        // The lone minus and 1.2.3 are not numbers, so they get the general error box instead of
        // the mode's notice.
        QTest::newRow("deposit of 0") << Tform_ckck::DepositMode << "0" << deposit;
        QTest::newRow("negative deposit at the gate") << Tform_ckck::GateDepositMode << "-5" << deposit;
        QTest::newRow("empty deposit for a consumption") << Tform_ckck::ConsumptionDepositMode << "" << deposit;
        QTest::newRow("deposit that rounds to 0") << Tform_ckck::GateDepositMode << "0.004" << deposit;
        QTest::newRow("correction of 0") << Tform_ckck::CorrectionMode << "0.00" << correction;
        QTest::newRow("empty correction at the gate") << Tform_ckck::GateCorrectionMode << " " << correction;
        QTest::newRow("correction that rounds to 0") << Tform_ckck::GateCorrectionMode << "-0.001" << correction;
        QTest::newRow("a lone minus") << Tform_ckck::DepositMode << "-" << QString();
        QTest::newRow("two points") << Tform_ckck::GateCorrectionMode << "1.2.3" << QString();
    }

    void eachModeRefusesItsAmountsAndWritesNothing()
    {
        QFETCH(QString, mode);
        QFETCH(QString, amount);
        QFETCH(QString, notice);
        Program p;
        p.addCard("K1", 15.0);
        QPointer<Tform_ckck> w = p.open(mode, "K1");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), mode);
        // Every mode opens with the card's balance, 15.00, and an amount of 0.00.
        QCOMPARE(w->form()->Edit3->text(), QStringLiteral("15.00"));
        QCOMPARE(w->form()->Edit4->text(), QStringLiteral("0.00"));

        p.save(w, amount);
        QCOMPARE(p.dialogs.boxes().size(), 1);
        if (notice.isEmpty()) {
            QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        } else {
            QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::Plain);
            QCOMPARE(p.dialogs.lastBox().text(), notice);
        }
        QCOMPARE(p.scalar("select je from card where kh = 'K1'").toDouble(), 15.0);
        QCOMPARE(p.writtenRows(), 0);
        // closed() runs first, so any pending delete would already have happened before isVisible
        // is called.
        QVERIFY(!closed(w) && w->isVisible());
        QCOMPARE(p.consumption.saves, 0);
    }

    // A correction from the register below zero; the list shows the card in
    // fuchsia; the last deposit date is kept; the main window is disabled
    // while the window is open.
    void aCorrectionFromTheRegisterLowersTheBalanceBelowZero()
    {
        Program p;
        // An older last deposit date is set to show that a correction leaves zjckrq unchanged.
        p.addCard("K1", 15.0, {{"zjckrq", QDate(2024, 1, 10)}});
        QPointer<Tform_ckck> w = p.open(Tform_ckck::CorrectionMode, "K1");
        QCOMPARE(w->form()->Edit1->text(), QStringLiteral("K1"));
        QCOMPARE(w->form()->Edit2->text(), QStringLiteral("张三"));
        QVERIFY(!p.program.main->isEnabled());

        // A correction of -20 on a balance of 15 gives -5. The journal stores the amount in ckje
        // and the balance after it in jcje.
        p.save(w, "-20");
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【K1】磁卡冲帐成功！"});
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::Plain);
        const QVariantMap card = p.row("select je, zjckrq from card where kh = 'K1'");
        QCOMPARE(card.value("je").toDouble(), -5.0);
        QCOMPARE(card.value("zjckrq").toString(), QStringLiteral("2024-01-10 00:00:00"));
        const QVariantMap journal = p.row("select * from card_xf");
        QCOMPARE(journal.value("xfsm").toString(), QStringLiteral("磁卡冲帐"));
        QCOMPARE(journal.value("ckje").toDouble(), -20.0);
        QCOMPARE(journal.value("jcje").toDouble(), -5.0);
        QCOMPARE(journal.value("czy").toString(), kOperator);
        const QVariantMap log = p.row("select * from card_XGJR");
        QCOMPARE(log.value("xgrr").toString(), QStringLiteral("冲帐"));
        QCOMPARE(log.value("ms").toString(), QStringLiteral("卡号为【K1】的磁卡冲帐，冲帐后磁卡余额为【-5】元"));
        QCOMPARE(p.writtenRows(), 2);

        QVERIFY(closed(w));
        QVERIFY(p.program.main->isEnabled());
        // After the save, the register's current row, now holding a negative balance, is drawn in
        // 255,0,255.
        QCOMPARE(p.cardRegister->rowColor(p.cardRegister->grid()->currentRow()), QColor(255, 0, 255));
    }

    // A deposit from the register: the amount is rounded once, the journal
    // and the balance agree, the last deposit date is today.
    void aDepositFromTheRegisterRoundsTheAmountOnce()
    {
        Program p;
        p.addCard("K1", 15.0);
        QPointer<Tform_ckck> w = p.open(Tform_ckck::DepositMode, "K1");
        // 10.555 becomes 10.56. The journal amount and the new balance both use that figure, 15 +
        // 10.56 = 25.56, and zjckrq becomes today.
        p.save(w, "10.555");
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【K1】磁卡存款成功！"});
        const QVariantMap card = p.row("select je, zjckrq from card where kh = 'K1'");
        QCOMPARE(card.value("je").toDouble(), 25.56);
        QCOMPARE(card.value("zjckrq").toString(), QStringLiteral("2024-03-05 00:00:00"));
        const QVariantMap journal = p.row("select * from card_xf");
        QCOMPARE(journal.value("xfsm").toString(), QStringLiteral("磁卡存款"));
        QCOMPARE(journal.value("ckje").toDouble(), 10.56);
        QCOMPARE(journal.value("jcje").toDouble(), 25.56);
        QCOMPARE(p.row("select xgrr from card_XGJR").value("xgrr").toString(), QStringLiteral("存款"));
        QVERIFY(closed(w));
        // The register grid already shows the new balance for the current row once the window has
        // closed.
        QCOMPARE(p.cardRegister->grid()->value(p.cardRegister->grid()->currentRow(), "je").toDouble(), 25.56);
    }

    // Enter in the amount box totals it; leaving by "退出&X" or the close
    // box afterwards writes nothing and frees the main window.
    void leavingWithoutSavingWritesNothing()
    {
        Program p;
        p.addCard("K1", 15.0);
        QPointer<Tform_ckck> w = p.open(Tform_ckck::CorrectionMode, "K1");
        // Enter in the amount box adds it to the balance, 15 + 30 = 45.00 in Edit5, and moves
        // focus to the save button.
        w->form()->Edit4->setText("30");
        QTest::keyClick(w->form()->Edit4, Qt::Key_Return);
        QCOMPARE(w->form()->Edit5->text(), QStringLiteral("45.00"));
        QCOMPARE(w->focusWidget(), w->form()->BitBtn1);
        // An empty box gets the deposit message in every mode.
        w->form()->Edit4->clear();
        QTest::keyClick(w->form()->Edit4, Qt::Key_Enter);
        QCOMPARE(p.dialogs.texts(), QStringList{"存入金额不可以为空或小于0！"});

        w->form()->Edit4->setText("30");
        // BitBtn2 leaves without saving. The second half then leaves a deposit window through
        // close() instead.
        w->form()->BitBtn2->click();
        QVERIFY(closed(w));
        QVERIFY(p.program.main->isEnabled());

        w = p.open(Tform_ckck::DepositMode, "K1");
        w->form()->Edit4->setText("30");
        w->close();
        QVERIFY(closed(w));
        QVERIFY(p.program.main->isEnabled());
        QCOMPARE(p.scalar("select je from card where kh = 'K1'").toDouble(), 15.0);
        QCOMPARE(p.writtenRows(), 0);
    }

    // A consumption posted while the window is open is kept: the save reads
    // the balance again; the boxes and the designed print show what was
    // stored.
    void aConsumptionPostedMeanwhileIsNeverUndone()
    {
        Program p;
        QVariantMap printed;
        QString category;
        // The double records the category and copies the single buffer row from reportOneConn at
        // print time, which is what a designed report would print.
        p.program.services().setReportManager(testsupport::reportManagerDouble([&](const QString &c) {
            category = c;
            platform::db::Query q(p.data().reportOneConn);
            q.setSql("select * from report_ckck");
            q.open();
            QCOMPARE(q.recordCount(), 1);
            for (const QString &name : q.fieldNames())
                printed.insert(name, q.value(name));
        }));
        p.addCard("K1", 100.0);
        QPointer<Tform_ckck> w = p.open(Tform_ckck::GateDepositMode, "K1");
        QCOMPARE(w->form()->Edit3->text(), QStringLiteral("100.00"));
        // The balance is changed behind the open window, as a consumption elsewhere would change
        // it.
        p.program.exec("update card set je = 70 where kh = 'K1'");

        w->form()->CheckBox1->setChecked(true);
        // Checking the print box with a report manager present selects the designed report item.
        QCOMPARE(w->form()->ComboBox1->currentText(), QStringLiteral("设置的报表..."));
        // The save reads the balance again: 70 + 50 = 120, not 100 + 50 = 150. Edit3, Edit5, the
        // buffer and the plain receipt all show 70, 50 and 120.
        p.save(w, "50");
        QCOMPARE(p.scalar("select je from card where kh = 'K1'").toDouble(), 120.0);
        QCOMPARE(p.scalar("select jcje from card_xf").toDouble(), 120.0);
        QCOMPARE(w->form()->Edit3->text(), QStringLiteral("70.00"));
        QCOMPARE(w->form()->Edit5->text(), QStringLiteral("120.00"));
        QCOMPARE(category, QStringLiteral("存款信息打印"));
        QCOMPARE(printed.value("卡号").toString(), QStringLiteral("K1"));
        QCOMPARE(printed.value("卡中金额").toDouble(), 70.0);
        QCOMPARE(printed.value("存款金额").toDouble(), 50.0);
        QCOMPARE(printed.value("总计金额").toDouble(), 120.0);
        const QStringList lines = w->receiptLines();
        QVERIFY(lines.contains("卡中金额：70.00"));
        QVERIFY(lines.contains("合计金额：120.00"));
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【K1】磁卡存款成功！"});
        // The data module's query holds the card as stored.
        QCOMPARE(p.data().ADOty1.asMoney("je"), platform::Money::fromInt(120));
        QVERIFY(closed(w));
    }

    // A card refunded while the window was open: a notice, nothing written.
    void aCardThatNoLongerExistsIsRefused()
    {
        Program p;
        p.addCard("K1", 15.0);
        QPointer<Tform_ckck> w = p.open(Tform_ckck::GateCorrectionMode, "K1");
        // The card disappears after the window opened. The save finds no row, shows a notice
        // captioned 提示 and leaves the window open.
        p.program.exec("delete from card where kh = 'K1'");
        p.save(w, "-5");
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【K1】的卡记录不存在！"});
        QCOMPARE(p.dialogs.lastBox().caption(), QStringLiteral("提示"));
        QCOMPARE(p.writtenRows(), 0);
        QVERIFY(!closed(w));

        // The gate's number without a card fills nothing.
        Tform_ckck *other = Tform_ckck::openFromGate(p.program.services(), Tform_ckck::GateDepositMode, "NOPE");
        QCOMPARE(other->form()->Edit1->text(), QStringLiteral("NOPE"));
        QCOMPARE(other->form()->Edit2->text(), QString());
        QCOMPARE(other->form()->Edit3->text(), QString());
        delete other;
    }

    void theConsumptionGetsTheNewValuesAndSavesAgain_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("after");
        // The discount multiplies the consumption amount: 100 × 0.85 = 85.00 received, and 110 −
        // 85 = 25.00 left. With a discount of 0 the received box takes the amount's text as typed
        // and 110 − 100.5 = 9.50. An empty discount or amount changes only the balance box.
        QTest::newRow("with a discount") << "100" << "0.85" << "85.00" << "25.00";
        QTest::newRow("discount 0 keeps the amount's text") << "100.5" << "0" << "100.5" << "9.50";
        QTest::newRow("no discount: balance only") << "100" << "" << "old received" << "old after";
        QTest::newRow("no amount: balance only") << "" << "0.9" << "old received" << "old after";
    }

    void theConsumptionGetsTheNewValuesAndSavesAgain()
    {
        QFETCH(QString, amount);
        QFETCH(QString, discount);
        QFETCH(QString, received);
        QFETCH(QString, after);
        Program p;
        // The consumption starts at a balance of 10; a deposit of 100 brings it to 110, which is
        // written into the consumption window's balance box.
        p.addCard("K1", 10.0, {{"ckr", QStringLiteral("李四")}});
        p.consumption.amount->setText(amount);
        p.consumption.discount->setText(discount);
        QPointer<Tform_ckck> w = p.open(Tform_ckck::ConsumptionDepositMode, "K1");
        QCOMPARE(w->windowTitle(), QStringLiteral("消费-磁卡存款"));
        QCOMPARE(w->form()->Edit1->text(), QStringLiteral("K1"));
        QCOMPARE(w->form()->Edit2->text(), QStringLiteral("李四"));
        // The consumption window stays disabled while the deposit window is open.
        QVERIFY(!p.consumption.window.isEnabled());

        p.save(w, "100");
        QCOMPARE(p.scalar("select je from card where kh = 'K1'").toDouble(), 110.0);
        QCOMPARE(p.scalar("select zjckrq from card where kh = 'K1'").toString(), QStringLiteral("2024-03-05 00:00:00"));
        QCOMPARE(p.consumption.balance->text(), QStringLiteral("110.00"));
        QCOMPARE(p.consumption.received->text(), received);
        QCOMPARE(p.consumption.balanceAfter->text(), after);
        // Saved again once, after the notice, with the consumption window enabled.
        QCOMPARE(p.consumption.saves, 1);
        QVERIFY(p.consumption.enabledWhenSaved);
        // One box recorded at the time of saveAgain shows that the success notice came before the
        // second save.
        QCOMPARE(p.consumption.boxesWhenSaved, 1);
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【K1】磁卡存款成功！"});
        QVERIFY(closed(w));
    }

    // A print that fails after the posting is reported as a saved deposit
    // without a receipt; the deposit stays stored and the consumption still
    // goes on.
    void aFailingPrintKeepsThePosting()
    {
        Program p;
        // Every print attempt throws, so with the print box checked the save shows an error box
        // carrying the exception text first and the success notice second.
        p.program.services().setReportManager(testsupport::reportManagerDouble([](const QString &) { throw platform::PrintError("打印机不可用"); }));
        p.addCard("K1", 10.0);
        QPointer<Tform_ckck> w = p.open(Tform_ckck::ConsumptionDepositMode, "K1");
        w->form()->CheckBox1->setChecked(true);
        p.save(w, "5");
        QCOMPARE(p.dialogs.boxes().size(), 2);
        QCOMPARE(p.dialogs.boxes().at(0).request.kind, DialogKind::ErrorBox);
        QCOMPARE(p.dialogs.boxes().at(0).text(),
                 QStringLiteral("本次操作已经保存成功，但小票没有打印出来，请不要重复操作！\n打印机不可用"));
        QCOMPARE(p.dialogs.boxes().at(1).text(), QStringLiteral("卡号为：【K1】磁卡存款成功！"));
        // The deposit is still stored (10 + 5 = 15, two rows) and the consumption is saved again
        // once.
        QCOMPARE(p.scalar("select je from card where kh = 'K1'").toDouble(), 15.0);
        QCOMPARE(p.writtenRows(), 2);
        QCOMPARE(p.consumption.saves, 1);
        QVERIFY(closed(w));
    }

    // Leaving returns to the consumption window without saving it again; a
    // consumption amount that is not a number stops the save before writing.
    void theConsumptionModeLeftOrStoppedWritesNothing()
    {
        Program p;
        p.addCard("K1", 10.0);
        QPointer<Tform_ckck> w = p.open(Tform_ckck::ConsumptionDepositMode, "K1");
        // Leaving re-enables the consumption window but does not call saveAgain.
        w->form()->BitBtn2->click();
        QVERIFY(closed(w));
        QVERIFY(p.consumption.window.isEnabled());
        QCOMPARE(p.consumption.saves, 0);

        // 12..5 is not a number, so the save stops with an error box before writing and the window
        // stays open.
        p.consumption.amount->setText("12..5");
        p.consumption.discount->setText("0.9");
        w = p.open(Tform_ckck::ConsumptionDepositMode, "K1");
        p.save(w, "100");
        QCOMPARE(p.dialogs.boxes().size(), 1);
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        QCOMPARE(p.writtenRows(), 0);
        QCOMPARE(p.consumption.saves, 0);
        QVERIFY(!closed(w));

        // Without a card row in ADOty1 nothing is filled.
        p.data().ADOty1.setSql("select * from card where kh = 'NOPE'");
        p.data().ADOty1.open();
        Tform_ckck *empty = Tform_ckck::openForConsumption(p.program.services(), p.consumption.handOver());
        QCOMPARE(empty->form()->Edit1->text(), QString());
        delete empty;
    }

    // The buffer keeps one row; the category follows the mode; without the
    // report manager the designed print is not offered.
    void theReportBufferKeepsOneRow()
    {
        Program p;
        p.addCard("K1", 15.0, {{"ckr", QStringLiteral("  王五 ")}});
        {
            // Built directly while no report manager is set: the designed print button and combo
            // item 1 are disabled, the combo shows the plain receipt item and printing is off.
            Tform_ckck plain(p.program.services());
            QVERIFY(!plain.form()->BitBtn3->isEnabled());
            QCOMPARE(plain.form()->ComboBox1->currentText(), QStringLiteral("原始小票..."));
            auto *items = qobject_cast<QStandardItemModel *>(plain.form()->ComboBox1->model());
            QVERIFY(!items->item(1)->isEnabled());
            QVERIFY(!plain.form()->CheckBox1->isChecked());
        }

        QStringList categories;
        p.program.services().setReportManager(testsupport::reportManagerDouble([&](const QString &c) { categories << c; }));
        // The buffer is emptied first, so the count below shows that two prints leave one row.
        platform::db::Query wipe(p.data().reportOneConn);
        wipe.setSql("delete from report_ckck");
        wipe.execSql();

        QPointer<Tform_ckck> w = p.open(Tform_ckck::GateCorrectionMode, "K1");
        QVERIFY(w->form()->BitBtn3->isEnabled());
        // Two prints of different amounts: the buffer ends with only the last one, -4, each print
        // asks for the correction category, and nothing is posted.
        w->form()->Edit4->setText("-3.5");
        w->form()->BitBtn3->click();
        w->form()->Edit4->setText("-4");
        w->form()->BitBtn3->click();
        QCOMPARE(categories, (QStringList{"冲帐信息打印", "冲帐信息打印"}));
        const QVariantList row = platform::db::aggregate(
            p.data().reportOneConn, "select count(*), 卡号, 持卡人, 卡中金额, 存款金额, 总计金额 from report_ckck");
        QCOMPARE(row.value(0).toInt(), 1);
        QCOMPARE(row.value(1).toString(), QStringLiteral("K1"));
        // The holder name is stored trimmed: "  王五 " becomes "王五".
        QCOMPARE(row.value(2).toString(), QStringLiteral("王五"));
        QCOMPARE(row.value(3).toDouble(), 15.0);
        QCOMPARE(row.value(4).toDouble(), -4.0);
        QCOMPARE(p.data().ADOreport_one.sql(), QStringLiteral("select * from report_ckck"));
        // The operator is also written to report_sys.yhmc through dateConn.
        QCOMPARE(platform::db::aggregate(p.data().dateConn, "select yhmc from report_sys").value(0).toString(), kOperator);
        QCOMPARE(p.writtenRows(), 0); // printing is no posting

        // The category depends only on deposit versus correction; the mode is set through the
        // caption, as the window title carries it.
        for (const QString &mode : {Tform_ckck::DepositMode, Tform_ckck::GateDepositMode, Tform_ckck::ConsumptionDepositMode}) {
            core::CaptionMode::set(w, mode);
            QCOMPARE(w->reportCategory(), QStringLiteral("存款信息打印"));
        }
        core::CaptionMode::set(w, Tform_ckck::CorrectionMode);
        QCOMPARE(w->reportCategory(), QStringLiteral("冲帐信息打印"));
    }

    // The plain receipt of a correction, read back from the test printer: the
    // deposit title and the correction amount on the amount line.
    void thePlainReceiptOfACorrectionIsPrinted()
    {
        Program p;
        // The card number is made unique from the current time, so this receipt can be found on
        // the test printer among earlier ones.
        const QString kh = QStringLiteral("R%1").arg(QDateTime::currentMSecsSinceEpoch());
        p.addCard(kh, 15.0);
        QPointer<Tform_ckck> w = p.open(Tform_ckck::GateCorrectionMode, kh);
        w->form()->CheckBox1->setChecked(true);
        // Index 0 selects the plain receipt instead of the designed report.
        w->form()->ComboBox1->setCurrentIndex(0);
        p.save(w, "-20");
        QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("卡号为：【%1】磁卡冲帐成功！").arg(kh)});

        QString text = testsupport::waitForPrintedText(kh);
        QVERIFY2(!text.isEmpty(), "no receipt printed");
        // Whitespace is removed, so the checks ignore layout; the time appears as
        // 2024-03-0510:00:00 as a result.
        text.remove(QRegularExpression("\\s"));
        // The receipt keeps the deposit title even for a correction and shows -20.00 on the amount
        // line with a total of 15 − 20 = -5.00.
        for (const char *line : {"磁卡存款记录", "2024-03-0510:00:00", "持卡人:张三", "卡中金额：15.00", "存款金额：-20.00",
                                 "合计金额：-5.00", "操作员:营业员", "备注：请保存好小票，以备查询。"})
            QVERIFY2(text.contains(QString::fromUtf8(line)), line);
    }
};

QTEST_MAIN(TestDeposit)
#include "test_deposit.moc"
