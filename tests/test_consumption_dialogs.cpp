// The dialogs of the consumption: the password check, the low-balance prompt,
// the card unlock, and the voice prompts.
#include "ui_form_ckywcl.h"
#include "ui_form_khjs.h"
#include "ui_form_mmxz.h"
#include "ui_form_xtds.h"

#include "consumption_fixture.h"
#include "consumption/counter/form_khjs.h"
#include "consumption/counter/form_mmxz.h"
#include "consumption/counter/form_xtds.h"
#include "cards/form_ckck.h"
#include "ui_form_ckck.h"
#include "platform/ui/guard.h"
#include "platform/values/password.h"

#include <QtTest>

using consumption::TForm_khjs;
using platform::DialogKind;
using platform::Money;
using testsupport::Counter;

namespace {

// Qt tests drive the consumption counter window through its dialogs: the password check, the
// low-balance prompt with its overdraft and deposit paths, the card unlock, and sound playback.
// Each test builds a Counter fixture, swipes a card and enters an amount with startConsumption,
// then calls save, which runs the window's BitBtn2Click inside platform::guarded and returns what
// guarded reports. While a dialog is open the window is disabled, and the test presses the
// dialog's buttons directly, then checks the recorded message texts, sounds, written row counts
// and table values. Closed dialogs are deleted later, so flushDeletes has to run before a test
// checks that the window's accessor returns null.
bool save(Counter &c)
{
    return platform::guarded([&] { c.window->BitBtn2Click(); });
}

// Windows closed with WA_DeleteOnClose are gone once the deferred deletes ran.
void flushDeletes()
{
    // With no running event loop, pending deleteLater requests stay queued; dispatching only
    // DeferredDelete events destroys those windows without delivering other posted events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void startConsumption(Counter &c, const QString &card, const QString &amount)
{
    c.swipe(card);
    c.ui()->Edit4->setText(amount);
    // Pressing Return sends a real key event to the amount box, as a typed entry would; setText
    // alone sends no key.
    QTest::keyClick(c.ui()->Edit4, Qt::Key_Return);
}

} // namespace

// Each slot builds its own Counter, and its checks read only that fixture's recorded dialogs,
// sounds and tables.
class TestConsumptionDialogs : public QObject {
    Q_OBJECT
private slots:
    void aProtectedCardWaitsForItsPassword()
    {
        Counter c;
        // With kjyy set to 'true', the enterpwd and sorry recordings show up in c.sounds;
        // legacyPlainTextAndCancel leaves it unset and hears nothing.
        c.exec("update cssd set kjyy = 'true'");
        // The flag padded with spaces still counts as protected, while "是否" in a later test does
        // not; mm holds the hash of 8888, not the digits.
        c.addCard("501", {{"pz2", " 是 "}, {"mm", platform::password::hash("8888")}});
        startConsumption(c, "501", "10");
        c.ui()->CheckBox7->setChecked(true); // the notice follows a typed password all the same
        QVERIFY(save(c));

        auto *dialog = c.window->passwordDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QString("密码校验"));
        // Label2 repeats the amount typed at the counter, here 10.
        QCOMPARE(dialog->form()->Label2->text(), QString("10"));
        QVERIFY(!c.window->isEnabled());
        // So far only the request for a password has played.
        QCOMPARE(c.sounds, QStringList{c.folder.file("sound/woman/enterpwd.wav")});

        // A wrong password: the voice, the message, an empty box, nothing written.
        dialog->form()->Edit1->setText("1234");
        QTest::keyClick(dialog->form()->Edit1, Qt::Key_Return);
        QCOMPARE(c.dialogs.texts(), QStringList{"密码错误，请重新录入！"});
        QCOMPARE(c.dialogs.lastBox().request.kind, DialogKind::Plain);
        QCOMPARE(c.sounds.last(), c.folder.file("sound/woman/sorry.wav"));
        for (const QString &s : c.sounds)
            QVERIFY(QFileInfo(s).isFile()); // the delivered recordings
        // A wrong entry empties the box and leaves both the dialog and the disabled window as they
        // were.
        QVERIFY(dialog->form()->Edit1->text().isEmpty());
        QVERIFY(dialog->isVisible());
        QVERIFY(!c.window->isEnabled());
        QCOMPARE(c.writtenRows(), (QList<qint64>{0, 0, 0, 0}));

        // The right one posts, closes the dialog and shows the notice. The
        // balance is read again at the posting: a balance that changed while
        // the dialog waited is not overwritten with the old one.
        c.exec("update card set je = 300 where kh = '501'");
        // Clearing the record means only the success notice is compared below.
        c.dialogs.clear();
        dialog->form()->Edit1->setText("8888");
        dialog->BitBtn1Click();
        QCOMPARE(c.dialogs.texts(), QStringList{"卡号为：501的客户消费成功！"});
        QCOMPARE(c.writtenRows(), (QList<qint64>{1, 1, 0, 0}));
        // 300 − 10 = 290: the deduction uses the balance changed to 300 during the wait, while
        // card_xgjr keeps the 300 read just before the deduction.
        QCOMPARE(c.value("select je from card").toDouble(), 290.0);
        QCOMPARE(c.value("select jcje from card_xf").toDouble(), 290.0);
        QCOMPARE(c.value("select je from card_xgjr").toDouble(), 300.0);
        QVERIFY(c.window->isEnabled());
        flushDeletes();
        // The dialog was closed with deferred deletion, so the accessor is null only after the
        // flush.
        QVERIFY(!c.window->passwordDialog());
    }

    void legacyPlainTextAndCancel()
    {
        Counter c;
        // mm is stored as plain text rather than a hash, and kjyy is left unset.
        c.addCard("502", {{"pz2", "是"}, {"mm", "1234"}});
        startConsumption(c, "502", "10");
        QVERIFY(save(c));
        auto *first = c.window->passwordDialog();
        QVERIFY(first);
        QVERIFY(c.sounds.isEmpty()); // voice prompts are off

        // Cancel: nothing written, the window keeps its boxes.
        first->BitBtn2Click();
        // Cancelling enables the window again and leaves the card number and amount in their boxes
        // for a retry.
        QVERIFY(c.window->isEnabled());
        QCOMPARE(c.ui()->Edit1->text(), QString("502"));
        QCOMPARE(c.ui()->Edit4->text(), QString("10"));
        QCOMPARE(c.writtenRows(), (QList<qint64>{0, 0, 0, 0}));
        flushDeletes();

        // Saving again opens a new dialog; the stored plain text still matches.
        QVERIFY(save(c));
        auto *second = c.window->passwordDialog();
        QVERIFY(second && second->isVisible());
        // The typed password is padded with spaces and still matches the stored "1234".
        second->form()->Edit1->setText(" 1234 ");
        second->BitBtn1Click();
        QCOMPARE(c.writtenRows(), (QList<qint64>{1, 1, 0, 0}));
        // The posted card_xgjr row does not carry the password.
        QVERIFY(c.value("select mm from card_xgjr").isNull());
    }

    void anUnprotectedCardIsPostedAtOnce()
    {
        Counter c;
        c.exec("update cssd set kjyy = 'true'");
        // None of these flags is "是": a plain no, an empty string, a database null, and "是否",
        // which only contains it.
        const QList<std::pair<QString, QVariant>> cards{{"81", "否"}, {"82", ""}, {"83", QVariant()}, {"84", "是否"}};
        for (const auto &[card, flag] : cards)
            c.addCard(card, {{"pz2", flag}});
        for (const auto &[card, flag] : cards) {
            c.dialogs.clear();
            startConsumption(c, card, "5");
            QVERIFY(save(c));
            QVERIFY(!c.window->passwordDialog());
            QVERIFY(c.window->isEnabled());
            // A single text, the success notice, with no password request before it.
            QCOMPARE(c.dialogs.texts().size(), 1); // the notice
        }
        // Each of the four cards posted one consumption row.
        QCOMPARE(c.count("card_xf"), 4);
        QVERIFY(c.sounds.isEmpty()); // nobody is asked for a password
    }

    void aShortBalanceWithoutOverdraft()
    {
        Counter c;
        // pz3 "否" means the card may not go below zero, and 30 exceeds the balance of 20.
        c.addCard("601", {{"je", 20.0}, {"pz3", "否"}});
        startConsumption(c, "601", "30");
        QVERIFY(save(c));
        auto *prompt = c.window->lowBalancePrompt();
        QVERIFY(prompt && prompt->isVisible());
        QCOMPARE(prompt->windowTitle(), QString("系统提示"));
        QVERIFY(!c.window->isEnabled());
        // The overdraft button is disabled because pz3 forbids overdraft.
        QVERIFY(!prompt->form()->BitBtn2->isEnabled());
        QVERIFY(prompt->form()->BitBtn1->isEnabled()); // only 存款&S and 取消&X can be used
        prompt->BitBtn2Click();                          // refused however it is reached
        // Calling the slot directly still posts nothing and opens no password dialog.
        QVERIFY(prompt->isVisible());
        QVERIFY(!c.window->passwordDialog());

        // BitBtn3 cancels: the window is enabled again, nothing is written and the balance stays
        // 20.
        prompt->BitBtn3Click();
        QVERIFY(c.window->isEnabled());
        QCOMPARE(c.writtenRows(), (QList<qint64>{0, 0, 0, 0}));
        QCOMPARE(c.value("select je from card").toDouble(), 20.0);
        flushDeletes();
        QVERIFY(!c.window->lowBalancePrompt());
    }

    void anOverdraftStoresTheNegativeBalance()
    {
        Counter c;
        // pz3 "是" allows overdraft, so the prompt's BitBtn2 is enabled and posts.
        c.addCard("602", {{"je", 20.0}, {"pz3", "是"}});
        startConsumption(c, "602", "30");
        QVERIFY(save(c));
        auto *prompt = c.window->lowBalancePrompt();
        QVERIFY(prompt && prompt->form()->BitBtn2->isEnabled());
        prompt->BitBtn2Click();
        // 20 − 30 = −10 is stored as it is, both on the card and as the row's resulting balance.
        QCOMPARE(c.value("select je from card").toDouble(), -10.0);
        QCOMPARE(c.value("select jcje from card_xf").toDouble(), -10.0);
        QVERIFY(c.window->isEnabled());
        QCOMPARE(c.dialogs.texts(), QStringList{"卡号为：602的客户消费成功！"});
    }

    void anOverdraftOfAProtectedCardAsksForThePassword()
    {
        Counter c;
        // The card both allows overdraft and needs a password, so accepting the overdraft leads to
        // the password dialog first.
        c.addCard("603", {{"je", 20.0}, {"pz3", "是"}, {"pz2", "是"}, {"mm", platform::password::hash("1")}});
        startConsumption(c, "603", "30");
        QVERIFY(save(c));
        c.window->lowBalancePrompt()->BitBtn2Click();
        auto *dialog = c.window->passwordDialog();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!c.window->isEnabled());
        // Nothing is posted until the password is confirmed.
        QCOMPARE(c.count("card_xf"), 0);
        dialog->form()->Edit1->setText("1");
        dialog->BitBtn1Click();
        QCOMPARE(c.value("select je from card").toDouble(), -10.0);
    }

    void theDepositHandBackRunsTheSaveAgain()
    {
        Counter c;
        c.addCard("604", {{"je", 20.0}});
        startConsumption(c, "604", "30");
        QVERIFY(save(c));
        QVERIFY(c.window->lowBalancePrompt());

        // A deposit too small: the prompt opens again.
        c.window->lowBalancePrompt()->close();
        c.window->setEnabled(false); // while the deposit window is open
        c.exec("update card set je = 25 where kh = '604'");
        // DepositHandBack runs the save again with the balance of 25, which is still short of 30,
        // so the prompt reappears.
        QVERIFY(platform::guarded([&] { c.window->DepositHandBack(Money::fromInt(25)); }));
        // Edit3 shows the deposited balance with two decimals.
        QCOMPARE(c.ui()->Edit3->text(), QString("25.00"));
        QVERIFY(c.window->lowBalancePrompt() && c.window->lowBalancePrompt()->isVisible());
        QCOMPARE(c.count("card_xf"), 0);

        // Enough: the save goes on to the posting.
        c.window->lowBalancePrompt()->close();
        c.window->setEnabled(false);
        c.exec("update card set je = 50 where kh = '604'");
        QVERIFY(platform::guarded([&] { c.window->DepositHandBack(Money::fromInt(50)); }));
        QVERIFY(c.window->isEnabled());
        // 50 − 30 = 20 is posted once the balance covers the amount.
        QCOMPARE(c.value("select je from card").toDouble(), 20.0);
        QCOMPARE(c.value("select jcje from card_xf").toDouble(), 20.0);
    }

    // The whole path at the counter: a short balance, a deposit from the
    // prompt, and the consumption saved with the new balance.
    void aDepositFromThePromptEndsInAPostedConsumption()
    {
        Counter c;
        c.addCard("605", {{"je", 20.0}});
        startConsumption(c, "605", "30");
        QVERIFY(save(c));
        consumption::Tform_xtds *prompt = c.window->lowBalancePrompt();
        QVERIFY(prompt && prompt->isVisible());

        // BitBtn1, the deposit button, opens the deposit window found through Tform_ckck::current.
        QVERIFY(platform::guarded([&] { prompt->BitBtn1Click(); }));
        cards::Tform_ckck *deposit = cards::Tform_ckck::current();
        QVERIFY(deposit);
        QCOMPARE(deposit->windowTitle(), QString("消费-磁卡存款"));
        QVERIFY(!c.window->isEnabled());

        deposit->form()->Edit4->setText("50");
        // Confirming the deposit of 50 raises the balance from 20 to 70, then the consumption of
        // 30 is posted: 70 − 30 = 40.
        QVERIFY(platform::guarded([&] { deposit->BitBtn1Click(); }));
        flushDeletes();

        QVERIFY(c.window->isEnabled());
        QCOMPARE(c.value("select je from card where kh = '605'").toDouble(), 40.0);
        // The deposit and the consumption each write their own card_xf row.
        QCOMPARE(c.value("select count(*) from card_xf where kh = '605' and ckje = 50").toInt(), 1);
        QCOMPARE(c.value("select count(*) from card_xf where kh = '605' and xfje = 30").toInt(), 1);
        QCOMPARE(c.value("select jcje from card_xf where xfje = 30").toDouble(), 40.0);
    }

    // In manual mode a received amount confirmed with Enter is what the card
    // pays; a deposit in between keeps it.
    void aDepositKeepsAConfirmedReceivedAmount()
    {
        // The second argument configures the counter's field list; the comment above the test
        // calls this manual mode.
        Counter c("营业员", {{"ssje", "实收金额", "sd"}});
        c.addCard("607", {{"je", 5.0}, {"sfjc_zkk", "折扣卡"}});
        startConsumption(c, "607", "30");
        c.ui()->Edit6->clear();
        // Typing 10 and confirming with Enter fixes the received amount below the 30 entered
        // earlier.
        QTest::keyClicks(c.ui()->Edit6, "10");
        QTest::keyClick(c.ui()->Edit6, Qt::Key_Return);
        QVERIFY(save(c));
        consumption::Tform_xtds *prompt = c.window->lowBalancePrompt();
        QVERIFY(prompt && prompt->isVisible());
        QVERIFY(platform::guarded([&] { prompt->BitBtn1Click(); }));
        cards::Tform_ckck *deposit = cards::Tform_ckck::current();
        QVERIFY(deposit);
        deposit->form()->Edit4->setText("20");
        QVERIFY(platform::guarded([&] { deposit->BitBtn1Click(); }));
        flushDeletes();

        // The card pays the confirmed 10, not the 30: 5 + 20 − 10 = 15 remains.
        QCOMPARE(c.value("select xfje from card_xf where kh = '607' and xfje <> 0").toDouble(), 10.0);
        QCOMPARE(c.value("select je from card where kh = '607'").toDouble(), 15.0);
    }

    void anEmptyLookupHasNothingToDeposit()
    {
        Counter c;
        c.addCard("606", {{"je", 5.0}});
        startConsumption(c, "606", "30");
        QVERIFY(save(c));
        consumption::Tform_xtds *prompt = c.window->lowBalancePrompt();
        QVERIFY(prompt);
        // Replacing the lookup query with one that finds no card leaves the deposit button nothing
        // to work on.
        c.data->ADOty1.setSql("select * from card where kh = 'none'");
        c.data->ADOty1.open();
        QVERIFY(platform::guarded([&] { prompt->BitBtn1Click(); }));
        QCOMPARE(c.dialogs.lastBox().text(), QString("暂时没有磁卡记录可以存款！"));
        QVERIFY(!cards::Tform_ckck::current());
        // The prompt stays open after the message, and no deposit window is created.
        QVERIFY(prompt->isVisible());
    }

    void theUnlockButtonFollowsTheRight()
    {
        {
        Counter c; // 营业员: the unlock right is not granted
        QVERIFY(!c.ui()->SpeedButton2->isEnabled());
        c.window->SpeedButton2Click(); // the right is checked where the command runs
        QCOMPARE(c.dialogs.texts(), QStringList{"你未被授权使用此功能！"});
        QCOMPARE(c.dialogs.lastBox().caption(), QString("警告"));
        QCOMPARE(c.dialogs.beeps(), 1);

        // Only the exact lowercase 'true' grants the right; 'True' leaves the button disabled.
        const struct { const char *pd; bool enabled; } cases[] = {{"True", false}, {"true", true}};
        for (const auto &k : cases) {
            c.exec("update yhqxb set pd = :pd where yhmc = '营业员' and yhqx = 'n008'", {{":pd", k.pd}});
            // Hiding and showing the window makes it check the right again, so the button follows
            // the updated row.
            c.window->hide();
            c.window->show();
            QVERIFY2(c.ui()->SpeedButton2->isEnabled() == k.enabled, k.pd);
        }
        }

        Counter super("超级管理员");
        // The super administrator has no n008 row, yet the button is enabled.
        QCOMPARE(super.value("select count(*) from yhqxb where yhmc = '超级管理员' and yhqx = 'n008'").toInt(), 0);
        QVERIFY(super.ui()->SpeedButton2->isEnabled());
    }

    void theUnlockDialogClearsTheLock()
    {
        Counter c("超级管理员");
        // 701 is locked, while 702 is created without a lock flag.
        c.addCard("701", {{"sfsdck", "是"}});
        c.addCard("702");
        QStringList answers;
        // Runs when the window executes a modal dialog; any dialog other than the unlock one is
        // rejected at once.
        c.dialogs.answerModal([&](QDialog &d) {
            auto *unlock = qobject_cast<TForm_khjs *>(&d);
            if (!unlock)
                return int(QDialog::Rejected);
            answers << unlock->windowTitle() << unlock->form()->Edit1->text();
            // An empty number, a locked card, an unlocked card and a missing card, all tried in
            // one open dialog.
            for (const char *card : {"", "701", "702", "709"}) {
                unlock->form()->Edit1->setText(card);
                unlock->BitBtn1Click();
            }
            unlock->BitBtn2Click();
            // BitBtn2 closes the dialog, and its result is handed back as the modal's return
            // value.
            return unlock->result();
        });
        // The "stale" text set before opening is gone when the dialog shows, as the empty second
        // answer proves.
        c.window->unlockDialog()->form()->Edit1->setText("stale");
        c.window->SpeedButton2Click();
        QCOMPARE(answers, (QStringList{"卡解锁", ""}));
        // 702 is reported as unlocked even though it was never locked.
        QCOMPARE(c.dialogs.texts(), (QStringList{"卡号不可以为空，请刷卡或录入！", "卡号为：【701】的卡解锁成功！",
                                                 "卡号为：【702】的卡解锁成功！", "卡号为：【709】的卡不存在，无法解锁！"}));
        for (const auto &call : c.dialogs.boxes())
            QCOMPARE(call.request.kind, DialogKind::Plain);
        QCOMPARE(c.value("select sfsdck from card where kh = '701'").toString(), QString("否"));
        QCOMPARE(c.count("card_xgjr"), 0);

        // The card can be used again.
        c.dialogs.clear();
        c.swipe("701");
        QVERIFY(c.dialogs.texts().isEmpty());
        // After the unlock the swipe loads the holder's name with no warning.
        QCOMPARE(c.ui()->Edit2->text(), QString("张三"));
    }

    void theUnlockCardBoxTakesNumbersAndEnterMovesOn()
    {
        TForm_khjs dialog;
        QTest::keyClicks(dialog.form()->Edit1, "12a-b.3");
        // Letters are dropped while digits, minus and dot are kept.
        QCOMPARE(dialog.form()->Edit1->text(), QString("12-.3"));
        // The dialog must be shown for the focus to move.
        dialog.show();
        QTest::keyClick(dialog.form()->Edit1, Qt::Key_Return);
        // Enter moves the focus to BitBtn1.
        QCOMPARE(dialog.focusWidget(), dialog.form()->BitBtn1);
    }

    void soundsThatCannotPlayNeverFail()
    {
        QTemporaryDir dir;
        // An empty recorder is installed, and the one it replaces is kept and put back after the
        // player is destroyed.
        auto previous = platform::SoundPlayer::setRecorder({});
        {
            platform::SoundPlayer player;
            // play reports false for a file that does not exist.
            QVERIFY(!player.play(dir.filePath("sound/woman/none.wav")));

            // A short tone, and a file that is not a sound: played on whatever
            // output there is, or on none, without an error reaching the caller.
            QByteArray wav("RIFF");
            // 800 zero bytes are 400 silent 16-bit samples, 50 ms at 8000 Hz, which matches the 50
            // ms wait below.
            const QByteArray samples(800, char(0));
            auto le = [&wav](quint32 v, int bytes) {
                for (int i = 0; i < bytes; ++i)
                    wav.append(char((v >> (8 * i)) & 0xff));
            };
            // The RIFF size counts everything after this field: 36 header bytes plus the 800 data
            // bytes gives 836.
            le(36 + samples.size(), 4);
            wav += "WAVEfmt ";
            // PCM format chunk: mono, 8000 Hz, byte rate 8000 × 2 = 16000, block align 2, 16 bits
            // per sample.
            le(16, 4); le(1, 2); le(1, 2); le(8000, 4); le(16000, 4); le(2, 2); le(16, 2);
            wav += "data";
            le(samples.size(), 4);
            wav += samples;
            for (const auto &[name, bytes] : {std::pair{"tone.wav", wav}, std::pair{"bogus.wav", QByteArray("no sound")}}) {
                QFile f(dir.filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(bytes);
                f.close();
                // The result is ignored; the test only requires that no error reaches the caller.
                player.play(f.fileName());
                QTest::qWait(50);
            }
            player.stop();
        }
        platform::SoundPlayer::setRecorder(std::move(previous));
    }
};

QTEST_MAIN(TestConsumptionDialogs)
#include "test_consumption_dialogs.moc"
