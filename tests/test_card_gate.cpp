// The card password gate in its seven modes (the card and password steps,
// the voice prompts, the windows it opens, refund and re-enable) and the card
// password change.
#include "cards/commands.h"
#include "cards/form_ckck.h"
#include "cards/form_ckck_cc.h"
#include "cards/form_ckjy.h"
#include "cards/form_dorv_sk.h"
#include "cards/form_khmm.h"
#include "cards/form_xgczmm.h"
#include "platform/db/db.h"
#include "platform/media/media.h"
#include "platform/system/clock.h"
#include "platform/values/password.h"
#include "support/program.h"
#include "ui_form_ckck_cc.h"
#include "ui_form_ckjy.h"
#include "ui_form_khmm.h"
#include "ui_form_xgczmm.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

using cards::TForm_KHMM;
using cards::TForm_xgczmm;
using platform::Clock;
using platform::DialogAnswer;
using platform::DialogKind;

namespace {

const QString kOperator = QStringLiteral("营业员");

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Program : testsupport::Program {
    QStringList sounds;
    platform::SoundPlayer::Recorder previous;

    Program()
        : testsupport::Program(kOperator)
    {
        previous = platform::SoundPlayer::setRecorder([this](const QString &path) { sounds << path; });
        services().setReportManager({});
    }
    ~Program()
    {
        // Windows deleted here take their own top-level children (popups)
        // with them: each is looked at only while it still exists.
        QList<QPointer<QWidget>> tops;
        for (QWidget *top : QApplication::topLevelWidgets())
            tops << top;
        for (const QPointer<QWidget> &top : tops)
            if (top && !top->parent()
                && (qobject_cast<TForm_KHMM *>(top.data()) || qobject_cast<TForm_xgczmm *>(top.data())
                    || qobject_cast<cards::Tform_ckjy *>(top.data()) || qobject_cast<cards::Tform_ckck_cc *>(top.data())
                    || qobject_cast<cards::Tform_ckck *>(top.data()) || qobject_cast<cards::Tform_dorv_sk *>(top.data())))
                delete top.data();
        flushDeletes();
        platform::SoundPlayer::setRecorder(std::move(previous));
    }

    void addCard(const QString &kh, const QVariantMap &extra = {})
    {
        QVariantMap row{{"kh", kh}, {"zt", QStringLiteral("正常")}, {"je", 20.0}, {"ckr", QStringLiteral("张三")},
                        {"sfjc_zkk", QStringLiteral("计次卡")}, {"cslx", QStringLiteral("计次")}, {"xfcs", "10"},
                        {"pz2", QStringLiteral("否")}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(data->conn, "card", row);
    }
    void protect(const QString &kh, const QString &stored)
    {
        exec("update card set pz2 = '是', mm = :mm where kh = :kh", {{":mm", stored}, {":kh", kh}});
    }
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }
    qint64 writtenRows() { return count("select (select count(*) from card_xf) + (select count(*) from card_XGJR)"); }

    // Types a number (and a password) and presses Enter in the card box, as
    // the card reader does.
    void swipe(TForm_KHMM *gate, const QString &kh)
    {
        gate->form()->Edit1->setText(kh);
        QTest::keyClick(gate->form()->Edit1, Qt::Key_Return);
    }
    void confirm(TForm_KHMM *gate, const QString &kh, const QString &password)
    {
        gate->form()->Edit1->setText(kh);
        gate->form()->Edit2->setText(password);
        gate->form()->BitBtn1->click();
    }
    QString sound(const char *name) { return folder.file(QStringLiteral("sound/woman/") + QLatin1String(name)); }
};

template <class W> bool gone(const QPointer<W> &w)
{
    flushDeletes();
    return w.isNull() || !w->isVisible();
}

} // namespace

class TestCardGate : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0))); }
    void cleanup() { Clock::reset(); }

    // The menu commands: each item opens a gate in its mode after the right
    // check, the main window disabled; deposit and count recharge without a
    // password box. Without the right nothing opens.
    void theMenuOpensTheGateInEachMode()
    {
        Program p;
        cards::installCommands(p.services());
        const QList<std::pair<QString, QString>> items{
            {"N34", TForm_KHMM::ModifyMode},     {"N35", TForm_KHMM::DepositMode},
            {"N53", TForm_KHMM::CountMode},      {"N47", TForm_KHMM::CorrectionMode},
            {"N36", TForm_KHMM::RefundMode},     {"N38", TForm_KHMM::DisableMode},
            {"N42", TForm_KHMM::ReenableMode},   {"N37", TForm_KHMM::ModifyMode}};
        for (const auto &[item, mode] : items) {
            QVERIFY2(p.main->isCommandEnabled(item), qPrintable(item));
            p.exec("insert into yhqxb (yhmc, yhqx, pd) values (:u, :c, 'true')", {{":u", kOperator}, {":c", item.toLower()}});
        }
        for (const auto &[item, mode] : items) {
            p.main->runCommand(item);
            QPointer<TForm_KHMM> gate = testsupport::shownWindow<TForm_KHMM>();
            QVERIFY2(gate, qPrintable(item));
            QCOMPARE(gate->windowTitle(), mode);
            QVERIFY(!p.main->isEnabled());
            QCOMPARE(gate->form()->Edit2->isEnabled(), mode != TForm_KHMM::DepositMode && mode != TForm_KHMM::CountMode);
            QVERIFY(gate->form()->Edit1->text().isEmpty());
            gate->form()->BitBtn2->click();
            QVERIFY(gone(gate));
            QVERIFY(p.main->isEnabled());
        }
        p.exec("delete from yhqxb where yhqx = 'n38'");
        p.main->runCommand("N38");
        QVERIFY(!testsupport::shownWindow<TForm_KHMM>());
        QCOMPARE(p.dialogs.texts(), QStringList{"你未被授权使用此功能！"});

        QVERIFY(p.main->isCommandEnabled("N25"));
        p.exec("insert into yhqxb (yhmc, yhqx, pd) values (:u, 'n25', 'true')", {{":u", kOperator}});
        p.main->runCommand("N25");
        QPointer<TForm_xgczmm> change = testsupport::shownWindow<TForm_xgczmm>();
        QVERIFY(change);
        QCOMPARE(change->windowTitle(), QStringLiteral("修改磁卡密码"));
        QVERIFY(!p.main->isEnabled());
        change->form()->BitBtn2->click();
        QVERIFY(gone(change));
        QVERIFY(p.main->isEnabled());
    }

    // 磁卡存款 and 磁卡冲次: a swipe of a protected card opens the window at
    // once, without a password or a voice prompt.
    void aSwipeOpensTheDepositAndCountWindowsAtOnce()
    {
        Program p;
        p.exec("update cssd set kjyy = 'true'");
        p.addCard("C1");
        p.protect("C1", platform::password::hash("8888"));

        QPointer<TForm_KHMM> gate = TForm_KHMM::open(p.services(), TForm_KHMM::DepositMode);
        p.swipe(gate, "C1");
        QVERIFY(gone(gate));
        cards::Tform_ckck *deposit = cards::Tform_ckck::current();
        QVERIFY(deposit);
        QCOMPARE(deposit->windowTitle(), cards::Tform_ckck::GateDepositMode);
        QVERIFY(p.main->isEnabled());
        deposit->close();

        gate = TForm_KHMM::open(p.services(), TForm_KHMM::CountMode);
        p.swipe(gate, "C1");
        QVERIFY(gone(gate));
        auto *count = testsupport::shownWindow<cards::Tform_ckck_cc>();
        QVERIFY(count);
        QCOMPARE(count->windowTitle(), cards::Tform_ckck_cc::GateMode);
        QCOMPARE(count->form()->Edit1->text(), QStringLiteral("C1"));
        QCOMPARE(count->form()->Edit3->text(), QStringLiteral("20.00"));
        QCOMPARE(count->form()->Edit4->text(), QStringLiteral("0.00"));
        QCOMPARE(count->form()->Edit7->text(), QStringLiteral("10"));
        QCOMPARE(count->form()->Edit8->text(), QStringLiteral("0"));
        QVERIFY(p.sounds.isEmpty());
        QVERIFY(p.dialogs.texts().isEmpty());
    }

    // The count mode refuses a discount card and an unlimited count card; the
    // gate stays open.
    void theCountModeRefusesCardsWithoutAUseLimit()
    {
        Program p;
        p.addCard("D1", {{"sfjc_zkk", QStringLiteral("折扣卡")}});
        p.addCard("U1", {{"cslx", QStringLiteral("不限次")}, {"xfcs", QStringLiteral("不限次")}});
        QPointer<TForm_KHMM> gate = TForm_KHMM::open(p.services(), TForm_KHMM::CountMode);
        p.confirm(gate, "D1", {});
        p.confirm(gate, "U1", {});
        QCOMPARE(p.dialogs.texts(), (QStringList{"卡号为：【D1】的卡为折扣卡，无需冲次！",
                                                 "卡号为：【U1】的卡为不限期卡，无需冲次！"}));
        QVERIFY(!gone(gate));
        QVERIFY(!testsupport::shownWindow<cards::Tform_ckck_cc>());
    }

    // A number without a card: Enter empties the box silently, 确定&A names it;
    // an empty box is refused.
    void anUnknownNumber()
    {
        Program p;
        QPointer<TForm_KHMM> gate = TForm_KHMM::open(p.services(), TForm_KHMM::RefundMode);
        p.swipe(gate, "404");
        QVERIFY(gate->form()->Edit1->text().isEmpty());
        QVERIFY(p.dialogs.texts().isEmpty());
        p.confirm(gate, "404", {});
        p.confirm(gate, "", {});
        QCOMPARE(p.dialogs.texts(), (QStringList{"卡号为：【404】的卡记录不存在！", "卡号不可以为空，请刷卡或录入！"}));
        QVERIFY(!gone(gate));
    }

    // A protected card: Enter in the card box asks for the password by voice;
    // a wrong one plays sorry.wav, is refused and writes nothing; the right
    // one (typed with blanks) opens the disable window on the card.
    void aWrongPasswordIsRefusedWithTheVoice()
    {
        Program p;
        p.exec("update cssd set kjyy = 'true'");
        p.addCard("P1");
        p.protect("P1", platform::password::hash("8888"));
        QPointer<TForm_KHMM> gate = TForm_KHMM::open(p.services(), TForm_KHMM::DisableMode);
        p.swipe(gate, "P1");
        QCOMPARE(p.sounds, QStringList{p.sound("enterpwd.wav")});

        gate->form()->Edit2->setText("1234");
        QTest::keyClick(gate->form()->Edit2, Qt::Key_Return);
        QCOMPARE(p.sounds.last(), p.sound("sorry.wav"));
        for (const QString &s : p.sounds)
            QVERIFY(QFileInfo(s).isFile()); // the delivered recordings
        QCOMPARE(p.dialogs.texts(), QStringList{"密码错误，请重新录入！"});
        QCOMPARE(p.dialogs.lastBox().request.caption, QStringLiteral("提示"));
        QCOMPARE(p.dialogs.lastBox().request.icon, platform::DialogIcon::Information);
        QVERIFY(gate->form()->Edit2->text().isEmpty());
        QVERIFY(!gone(gate));
        QVERIFY(!testsupport::shownWindow<cards::Tform_ckjy>());

        // Without the voice switch nothing plays.
        p.exec("update cssd set kjyy = 'True '");
        p.confirm(gate, "P1", "1");
        QCOMPARE(p.sounds.size(), 2);

        p.confirm(gate, "P1", " 8888 ");
        QVERIFY(gone(gate));
        auto *disable = testsupport::shownWindow<cards::Tform_ckjy>();
        QVERIFY(disable);
        QCOMPARE(disable->windowTitle(), cards::Tform_ckjy::GateMode);
        QCOMPARE(disable->form()->Edit1->text(), QStringLiteral("P1"));
        QCOMPARE(disable->form()->Edit2->text(), QStringLiteral("张三"));
        QCOMPARE(disable->form()->Edit3->text(), QStringLiteral("20.00"));
        QVERIFY(disable->form()->ComboBox1->currentText().isEmpty());
        QCOMPARE(p.writtenRows(), 0);
    }

    // A password still stored in plain text is compared as such; an
    // unprotected card passes whatever the password box holds.
    void legacyAndUnprotectedCards()
    {
        Program p;
        p.addCard("L1");
        p.protect("L1", " 1234 ");
        p.addCard("F1", {{"mm", "9999"}});
        QPointer<TForm_KHMM> gate = TForm_KHMM::open(p.services(), TForm_KHMM::CorrectionMode);
        p.confirm(gate, "L1", "12345");
        QCOMPARE(p.dialogs.texts(), QStringList{"密码错误，请重新录入！"});
        p.confirm(gate, "L1", "1234");
        QVERIFY(gone(gate));
        QCOMPARE(cards::Tform_ckck::current()->windowTitle(), cards::Tform_ckck::GateCorrectionMode);
        cards::Tform_ckck::current()->close();

        p.dialogs.answer(DialogAnswer::Yes);
        gate = TForm_KHMM::open(p.services(), TForm_KHMM::RefundMode);
        p.confirm(gate, "F1", "anything");
        QCOMPARE(p.dialogs.texts().mid(1),
                 (QStringList{"磁卡退还后,磁卡记录将不存在。你确定要退还卡号为【F1】的磁卡吗？", "卡号为：【F1】磁卡退还成功！"}));
        QVERIFY(gone(gate));
        QCOMPARE(p.count("select count(*) from card where kh = 'F1'"), 0);
        QCOMPARE(p.scalar("select xgrr from card_XGJR").toString(), QStringLiteral("退卡"));
        QCOMPARE(p.scalar("select xfsm from card_xf").toString(), QStringLiteral("退卡"));
        QCOMPARE(p.scalar("select ckje from card_xf").toDouble(), -20.0);
    }

    // Refusing the refund closes the gate and writes nothing.
    void refusingTheRefundWritesNothing()
    {
        Program p;
        p.addCard("S1", {{"sfjc_zkk", QStringLiteral("折扣卡")}, {"je", 12.5}});
        p.dialogs.answer(DialogAnswer::No);
        QPointer<TForm_KHMM> gate = TForm_KHMM::open(p.services(), TForm_KHMM::RefundMode);
        p.confirm(gate, "S1", {});
        QCOMPARE(p.dialogs.texts(),
                 QStringList{"磁卡中还有金额为【12.50】元,磁卡退还后,磁卡记录将不存在。你确定要退还卡号为【S1】的磁卡吗？"});
        QVERIFY(gone(gate));
        QVERIFY(p.main->isEnabled());
        QCOMPARE(p.count("select count(*) from card"), 1);
        QCOMPARE(p.writtenRows(), 0);
    }

    // Re-enable: a card in 正常 is left alone with the gate open; a disabled
    // card is asked about, then re-enabled with its log row.
    void reenableThroughTheGate()
    {
        Program p;
        p.addCard("N1");
        p.addCard("X1", {{"zt", QStringLiteral("挂失")}});
        QPointer<TForm_KHMM> gate = TForm_KHMM::open(p.services(), TForm_KHMM::ReenableMode);
        p.confirm(gate, "N1", {});
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为【N1】磁卡状态正常，无需解禁！"});
        QVERIFY(!gone(gate));
        QCOMPARE(p.writtenRows(), 0);

        p.dialogs.answer(DialogAnswer::No);
        p.confirm(gate, "X1", {});
        QVERIFY(!gone(gate));
        QCOMPARE(p.scalar("select zt from card where kh = 'X1'").toString(), QStringLiteral("挂失"));

        p.dialogs.answer(DialogAnswer::Yes);
        p.confirm(gate, "X1", {});
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("卡号为【X1】磁卡解禁成功！"));
        QVERIFY(gone(gate));
        QCOMPARE(p.scalar("select zt from card where kh = 'X1'").toString(), QStringLiteral("正常"));
        QCOMPARE(p.scalar("select xgrr from card_XGJR").toString(), QStringLiteral("解禁"));
        QCOMPARE(p.writtenRows(), 1);
    }

    // 磁卡修改: the registration window in its gate mode on the card.
    void theModifyModeOpensTheRegistrationWindow()
    {
        Program p;
        p.addCard("M1");
        QPointer<TForm_KHMM> gate = TForm_KHMM::open(p.services(), TForm_KHMM::ModifyMode);
        p.confirm(gate, "M1", {});
        QVERIFY(gone(gate));
        auto *modify = testsupport::shownWindow<cards::Tform_dorv_sk>();
        QVERIFY(modify);
        QCOMPARE(modify->windowTitle(), cards::Tform_dorv_sk::ModifyManageMode);
        QCOMPARE(modify->shownCard().value("kh").toString(), QStringLiteral("M1"));
    }

    // --- the password change --------------------------------------------------

    // A protected card: the old password is trimmed before the comparison;
    // the new one is stored as a hash with the protection on, and no log or
    // journal row is written. A wrong old password and a mismatch are refused.
    void changingAProtectedCardsPassword()
    {
        Program p;
        p.addCard("P1");
        p.protect("P1", "1234");
        QPointer<TForm_xgczmm> w = TForm_xgczmm::open(p.services());
        auto *f = w->form();
        f->Edit1->setText("P1");
        f->Edit2->setText("4321");
        f->Edit3->setText("5678");
        f->Edit4->setText("5678");
        f->BitBtn1->click();
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("对不起，卡号【P1】原密码不正确，请重新录入！"));
        QVERIFY(f->Edit2->text().isEmpty());

        f->Edit2->setText(" 1234");
        f->Edit4->setText("5679");
        f->BitBtn1->click();
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("对不起，新密码和确认密码不一样,请重新录入！"));
        QVERIFY(f->Edit3->text().isEmpty() && f->Edit4->text().isEmpty());
        QCOMPARE(p.scalar("select mm from card where kh = 'P1'").toString(), QStringLiteral("1234"));

        f->Edit2->setText(" 1234");
        f->Edit3->setText(" 5678 ");
        f->Edit4->setText(" 5678 ");
        QTest::keyClick(f->Edit4, Qt::Key_Return);
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("卡号【P1】的密码修改成功！"));
        QVERIFY(gone(w));
        const QString stored = p.scalar("select mm from card where kh = 'P1'").toString();
        QVERIFY(platform::password::isHashed(stored));
        QVERIFY(platform::password::verify(stored, "5678"));
        QCOMPARE(p.scalar("select pz2 from card where kh = 'P1'").toString(), QStringLiteral("是"));
        QCOMPARE(p.writtenRows(), 0);
    }

    // An unprotected card: the confirmation is compared all the same; an
    // empty new password protects the card with an empty password, which the
    // gate then accepts with the password box left empty.
    void anEmptyPasswordOnAnUnprotectedCard()
    {
        Program p;
        p.addCard("F1");
        QPointer<TForm_xgczmm> w = TForm_xgczmm::open(p.services());
        auto *f = w->form();
        f->Edit1->setText("F1");
        f->Edit3->setText("1");
        f->Edit4->setText("2");
        f->BitBtn1->click();
        QCOMPARE(p.dialogs.texts(), QStringList{"对不起，新密码和确认密码不一样,请重新录入！"});
        QCOMPARE(p.scalar("select pz2 from card where kh = 'F1'").toString(), QStringLiteral("否"));

        f->BitBtn1->click();
        QVERIFY(gone(w));
        QCOMPARE(p.scalar("select pz2 from card where kh = 'F1'").toString(), QStringLiteral("是"));

        QPointer<TForm_KHMM> gate = TForm_KHMM::open(p.services(), TForm_KHMM::DisableMode);
        p.confirm(gate, "F1", "x");
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("密码错误，请重新录入！"));
        p.confirm(gate, "F1", "");
        QVERIFY(gone(gate));
        QVERIFY(testsupport::shownWindow<cards::Tform_ckjy>());
        QCOMPARE(p.writtenRows(), 0);
    }

    // A number without a card: Enter empties it silently, 确定&A names it;
    // an empty box is refused.
    void thePasswordChangeOfAnUnknownCard()
    {
        Program p;
        QPointer<TForm_xgczmm> w = TForm_xgczmm::open(p.services());
        auto *f = w->form();
        f->Edit1->setText("404");
        QTest::keyClick(f->Edit1, Qt::Key_Return);
        QVERIFY(f->Edit1->text().isEmpty());
        QVERIFY(p.dialogs.texts().isEmpty());
        f->BitBtn1->click();
        f->Edit1->setText("404");
        f->BitBtn1->click();
        QCOMPARE(p.dialogs.texts(), (QStringList{"卡号不可以为空，请录入卡号！", "卡号为：【404】的卡记录不存在！"}));
        QVERIFY(!gone(w));
        QCOMPARE(p.count("select count(*) from card"), 0);
    }
};

QTEST_MAIN(TestCardGate)
#include "test_card_gate.moc"
