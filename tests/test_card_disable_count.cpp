// The disable window and the count recharge window, from the card register
// and from the card password gate: their checks, the rows they write through
// the ledger, a failure at the log row, a card that vanished, a consumption
// posted while the window was open, and the count recharge receipt.
#include "cards/form_ckck_cc.h"
#include "cards/form_ckjy.h"
#include "cards/form_dorv_rl.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"
#include "support/cups_pdf.h"
#include "support/program.h"
#include "ui_form_ckck_cc.h"
#include "ui_form_ckjy.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

using cards::Tform_ckck_cc;
using cards::Tform_ckjy;
using cards::Tform_dorv_rl;
using platform::Clock;
using platform::DialogKind;

namespace {

const QString kOperator = QStringLiteral("营业员");

struct Program : testsupport::Program {
    Tform_dorv_rl *cardRegister = nullptr;

    Program()
        : testsupport::Program(kOperator)
    {
        Tform_ckjy::installRegisterCommand(services());
        Tform_ckck_cc::installRegisterCommand(services());
    }
    ~Program()
    {
        // Windows deleted here take their own top-level children (popups)
        // with them: each is looked at only while it still exists.
        QList<QPointer<QWidget>> tops;
        for (QWidget *top : QApplication::topLevelWidgets())
            tops << top;
        for (const QPointer<QWidget> &top : tops)
            if (top && !top->parent() && (qobject_cast<Tform_ckjy *>(top.data()) || qobject_cast<Tform_ckck_cc *>(top.data())))
                delete top.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete cardRegister;
    }

    void addCard(const QString &kh, const QVariantMap &extra = {})
    {
        QVariantMap row{{"kh", kh}, {"zt", QStringLiteral("正常")}, {"je", 20.0}, {"ckr", QStringLiteral("张三")},
                        {"sfjc_zkk", QStringLiteral("计次卡")}, {"cslx", QStringLiteral("计次")}, {"xfcs", "10"},
                        {"yxfcs", 4}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(data->conn, "card", row);
    }
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }
    qint64 writtenRows() { return count("select (select count(*) from card_xf) + (select count(*) from card_XGJR)"); }
    QVariantMap row(const QString &sql)
    {
        return platform::db::firstRow(data->conn, sql);
    }

    // The register on its current card `kh`, then one of its buttons.
    void select(const QString &kh)
    {
        if (!cardRegister)
            cardRegister = cards::openCardRegister(services());
        cardRegister->BitBtn10Click();
        for (int r = 0; r < cardRegister->grid()->rowCount(); ++r)
            if (cardRegister->grid()->value(r, "kh").toString() == kh)
                cardRegister->grid()->setCurrentRow(r);
    }
    int rowOf(const QString &kh)
    {
        for (int r = 0; r < cardRegister->grid()->rowCount(); ++r)
            if (cardRegister->grid()->value(r, "kh").toString() == kh)
                return r;
        return -1;
    }
    template <class W> W *window()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<W *>(top); w && w->isVisible())
                return w;
        return nullptr;
    }
    Tform_ckjy *disableFromRegister(const QString &kh)
    {
        select(kh);
        cardRegister->BitBtn8Click();
        return window<Tform_ckjy>();
    }
    Tform_ckck_cc *countFromRegister(const QString &kh)
    {
        select(kh);
        cardRegister->BitBtn5Click();
        return window<Tform_ckck_cc>();
    }
};

template <class W> bool gone(const QPointer<W> &w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull() || !w->isVisible();
}

void disable(Tform_ckjy *w, const QString &reason)
{
    w->form()->ComboBox1->setEditText(reason);
    w->form()->BitBtn1->click();
}

void recharge(Tform_ckck_cc *w, const QString &amount, const QString &uses)
{
    w->form()->Edit4->setText(amount);
    w->form()->Edit8->setText(uses);
    w->form()->BitBtn1->click();
}

} // namespace

class TestCardDisableCount : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0))); }
    void cleanup() { Clock::reset(); }

    // --- disable ------------------------------------------------------------------

    // 挂失 from the register, then 作废 through the gate's mode: the state is
    // replaced and a second log row carries the new word; the register shows
    // the card in red; the main window is locked while the register's window
    // is open.
    void disablingTwiceWritesTwoLogRows()
    {
        Program p;
        p.addCard("K1", {{"je", 120.5}});
        QPointer<Tform_ckjy> w = p.disableFromRegister("K1");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), Tform_ckjy::RegisterMode);
        QCOMPARE(w->form()->Edit1->text(), QStringLiteral("K1"));
        QCOMPARE(w->form()->Edit3->text(), QStringLiteral("120.50"));
        QVERIFY(w->form()->ComboBox1->currentText().isEmpty());
        QVERIFY(!p.main->isEnabled());
        w->form()->ComboBox1->setCurrentIndex(0);
        QTest::keyClick(w->form()->ComboBox1, Qt::Key_Return); // Enter saves
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【K1】磁卡已被禁用！"});
        QVERIFY(gone(w));
        QVERIFY(p.main->isEnabled());
        QCOMPARE(p.scalar("select zt from card").toString(), QStringLiteral("挂失"));
        QCOMPARE(p.cardRegister->rowColor(p.rowOf("K1")), QColor(255, 0, 0));

        w = Tform_ckjy::openFromGate(p.services(), "K1");
        QCOMPARE(w->form()->Edit2->text(), QStringLiteral("张三"));
        disable(w, QStringLiteral("作废"));
        QVERIFY(gone(w));
        QCOMPARE(p.scalar("select zt from card").toString(), QStringLiteral("作废"));
        QCOMPARE(p.program.column("select xgrr from card_XGJR order by xgsj, rowid"), (QStringList{"挂失", "作废"}));
        QCOMPARE(p.scalar("select ms from card_XGJR order by rowid desc").toString(),
                 QStringLiteral("作废卡号为【K1】的磁卡记录，磁卡余额为【120.5】元"));
        QCOMPARE(p.scalar("select czy from card_XGJR").toString(), kOperator);
        QCOMPARE(p.count("select count(*) from card_xf"), 0);
    }

    // A typed reason is kept as typed, blanks included, and is the log word;
    // the box takes at most the 20 characters of the state.
    void aTypedReasonIsKeptAsTyped()
    {
        Program p;
        p.addCard("K1");
        QPointer<Tform_ckjy> w = Tform_ckjy::openFromGate(p.services(), "K1");
        w->form()->ComboBox1->lineEdit()->setText(QString(25, QChar(u'因')));
        QCOMPARE(w->form()->ComboBox1->currentText().size(), 20);
        disable(w, QStringLiteral(" 卡片损坏 "));
        QVERIFY(gone(w));
        QCOMPARE(p.scalar("select zt from card").toString(), QStringLiteral(" 卡片损坏 "));
        QCOMPARE(p.scalar("select xgrr from card_XGJR").toString(), QStringLiteral(" 卡片损坏 "));
    }

    // A blank reason and the reason 正常 are refused; nothing is written and
    // the window stays open.
    void blankAndNormalReasonsAreRefused()
    {
        Program p;
        p.addCard("K1");
        QPointer<Tform_ckjy> w = Tform_ckjy::openFromGate(p.services(), "K1");
        for (const QString &reason : {QString(), QStringLiteral("  "), QStringLiteral("正常")})
            disable(w, reason);
        QCOMPARE(p.dialogs.texts(), (QStringList{"请选择禁用的原因！", "请选择禁用的原因！",
                                                 "禁用原因不可以为【正常】，请重新选择！"}));
        QVERIFY(!gone(w));
        QCOMPARE(p.scalar("select zt from card").toString(), QStringLiteral("正常"));
        QCOMPARE(p.writtenRows(), 0);
    }

    // A failure at the log row leaves the state as it was; a card refunded
    // since the window opened is named and nothing is written.
    void aFailureOrAVanishedCardWritesNothing()
    {
        Program p;
        p.addCard("K1");
        p.addCard("K2");
        QPointer<Tform_ckjy> w = p.disableFromRegister("K1");
        p.data->conn.failWriteAfter(1);
        disable(w, QStringLiteral("挂失"));
        p.data->conn.clearWriteFault();
        QCOMPARE(p.dialogs.boxes().size(), 1);
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        QVERIFY(!gone(w));
        QCOMPARE(p.scalar("select zt from card where kh = 'K1'").toString(), QStringLiteral("正常"));
        QCOMPARE(p.writtenRows(), 0);
        w->close();

        w = Tform_ckjy::openFromGate(p.services(), "K2");
        p.exec("delete from card where kh = 'K2'");
        disable(w, QStringLiteral("挂失"));
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("卡号为：【K2】的卡记录不存在！"));
        QCOMPARE(p.writtenRows(), 0);
    }

    // --- count recharge ---------------------------------------------------------

    // 10 uses plus 5 for 50.00 on 20.00: 15 uses, 70.00, the journal row and
    // the log row; the uses consumed and the limit kind are kept.
    void aCountRechargeAddsUsesAndMoney()
    {
        Program p;
        p.addCard("K1");
        QPointer<Tform_ckck_cc> w = p.countFromRegister("K1");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), Tform_ckck_cc::RegisterMode);
        QCOMPARE(w->form()->Edit3->text(), QStringLiteral("20.00"));
        QCOMPARE(w->form()->Edit7->text(), QStringLiteral("10"));
        QVERIFY(!p.main->isEnabled());

        // The Enter chain shows the totals.
        w->form()->Edit4->setText("50");
        QTest::keyClick(w->form()->Edit4, Qt::Key_Return);
        QCOMPARE(w->form()->Edit5->text(), QStringLiteral("70.00"));
        w->form()->Edit8->setText("5");
        QTest::keyClick(w->form()->Edit8, Qt::Key_Return);
        QCOMPARE(w->form()->Edit9->text(), QStringLiteral("15"));

        w->form()->BitBtn1->click();
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【K1】磁卡冲次成功！"});
        QVERIFY(gone(w));
        QVERIFY(p.main->isEnabled());
        const QVariantMap card = p.row("select * from card");
        QCOMPARE(card.value("xfcs").toString(), QStringLiteral("15"));
        QCOMPARE(card.value("je").toDouble(), 70.0);
        QCOMPARE(card.value("zjckrq").toString(), QStringLiteral("2024-03-05 00:00:00"));
        QCOMPARE(card.value("yxfcs").toInt(), 4);
        QCOMPARE(card.value("cslx").toString(), QStringLiteral("计次"));
        const QVariantMap journal = p.row("select * from card_xf");
        QCOMPARE(journal.value("xfsm").toString(), QStringLiteral("磁卡冲次"));
        QCOMPARE(journal.value("ckje").toDouble(), 50.0);
        QCOMPARE(journal.value("jcje").toDouble(), 70.0);
        const QVariantMap log = p.row("select * from card_XGJR");
        QCOMPARE(log.value("xgrr").toString(), QStringLiteral("冲次"));
        QVERIFY(log.value("ms").toString().endsWith(QStringLiteral("【15】次")));
    }

    // The Enter chain of the count recharge ends on 保存&S, where Enter saves
    // once.
    void theEnterChainEndsInOneSave()
    {
        Program p;
        p.addCard("K1");
        QPointer<Tform_ckck_cc> w = Tform_ckck_cc::openFromGate(p.services(), "K1");
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->form()->Edit4->setFocus();
        w->form()->Edit4->setText("30");
        QTest::keyClick(w->form()->Edit4, Qt::Key_Return);
        QVERIFY(w->form()->Edit8->hasFocus());
        w->form()->Edit8->setText("3");
        QTest::keyClick(w->form()->Edit8, Qt::Key_Return);
        QVERIFY(w->form()->BitBtn1->hasFocus());
        QTest::keyClick(w->form()->BitBtn1, Qt::Key_Return);
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【K1】磁卡冲次成功！"});
        QCOMPARE(p.count("select count(*) from card_xf"), 1);
        QCOMPARE(p.scalar("select xfcs from card").toString(), QStringLiteral("13"));
    }

    void badAmountsAndCountsAreRefused_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("uses");
        QTest::addColumn<QString>("notice"); // empty: the general error notice
        const QString money = QStringLiteral("存入金额不可以为空或小于0！");
        const QString count = QStringLiteral("冲次次数只能为整数，且不可以小于0！");
        QTest::newRow("0.00") << "0.00" << "5" << money;
        QTest::newRow("empty amount") << "" << "5" << money;
        QTest::newRow("rounds to 0") << "0.004" << "5" << money;
        QTest::newRow("negative amount") << "-5" << "5" << money;
        QTest::newRow("empty count") << "50" << "" << QStringLiteral("冲次次数不可为空！");
        QTest::newRow("1.5") << "50" << "1.5" << count;
        QTest::newRow("-1") << "50" << "-1" << count;
        QTest::newRow("a lone minus") << "50" << "-" << QString();
        QTest::newRow("two points") << "1.2.3" << "5" << QString();
    }

    void badAmountsAndCountsAreRefused()
    {
        QFETCH(QString, amount);
        QFETCH(QString, uses);
        QFETCH(QString, notice);
        Program p;
        p.addCard("K1");
        QPointer<Tform_ckck_cc> w = Tform_ckck_cc::openFromGate(p.services(), "K1");
        QCOMPARE(w->form()->Edit4->text(), QStringLiteral("0.00"));
        recharge(w, amount, uses);
        QCOMPARE(p.dialogs.boxes().size(), 1);
        if (notice.isEmpty()) {
            QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        } else {
            QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::Plain);
            QCOMPARE(p.dialogs.lastBox().text(), notice);
        }
        QVERIFY(!gone(w));
        QCOMPARE(p.scalar("select je from card").toDouble(), 20.0);
        QCOMPARE(p.writtenRows(), 0);
    }

    // A consumption posted while the window was open is kept: the balance and
    // the uses are read again when saving, and the window shows the stored
    // values. A card refunded meanwhile is named and nothing is written.
    void aConsumptionWhileTheWindowWasOpenIsKept()
    {
        Program p;
        p.addCard("K1");
        p.addCard("K2");
        QPointer<Tform_ckck_cc> w = Tform_ckck_cc::openFromGate(p.services(), "K1");
        p.exec("update card set je = 15, xfcs = '9' where kh = 'K1'");
        recharge(w, "10.005", "2");
        QCOMPARE(p.scalar("select je from card where kh = 'K1'").toDouble(), 25.01);
        QCOMPARE(p.scalar("select xfcs from card where kh = 'K1'").toString(), QStringLiteral("11"));
        QCOMPARE(p.scalar("select ckje from card_xf").toDouble(), 10.01);
        QCOMPARE(w->form()->Edit3->text(), QStringLiteral("15.00"));
        QCOMPARE(w->form()->Edit4->text(), QStringLiteral("10.01"));
        QCOMPARE(w->form()->Edit5->text(), QStringLiteral("25.01"));
        QCOMPARE(w->form()->Edit7->text(), QStringLiteral("9"));
        QCOMPARE(w->form()->Edit9->text(), QStringLiteral("11"));
        QVERIFY(gone(w));

        w = Tform_ckck_cc::openFromGate(p.services(), "K2");
        p.exec("delete from card where kh = 'K2'");
        recharge(w, "10", "1");
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("卡号为：【K2】的卡记录不存在！"));
        QCOMPARE(p.writtenRows(), 2);
    }

    // The plain receipt, read back from the test printer after the commit.
    void theReceiptIsPrintedAfterTheCommit()
    {
        Program p;
        const QString kh = QStringLiteral("C%1").arg(QDateTime::currentMSecsSinceEpoch());
        p.addCard(kh);
        QPointer<Tform_ckck_cc> w = Tform_ckck_cc::openFromGate(p.services(), kh);
        w->form()->CheckBox1->setChecked(true);
        recharge(w, "50", "5");
        QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("卡号为：【%1】磁卡冲次成功！").arg(kh)});
        QString text = testsupport::waitForPrintedText(kh);
        QVERIFY2(!text.isEmpty(), "no receipt printed");
        text.remove(QRegularExpression("\\s"));
        for (const char *line : {"磁卡冲次记录", "2024-03-0510:00:00", "持卡人:张三", "卡中金额：20.00", "冲次金额：50.00",
                                 "合计金额：70.00", "卡中次数：10", "冲卡次数：5", "总次数：15", "操作员:营业员"})
            QVERIFY2(text.contains(QString::fromUtf8(line)), line);
    }
};

QTEST_MAIN(TestCardDisableCount)
#include "test_card_disable_count.moc"
