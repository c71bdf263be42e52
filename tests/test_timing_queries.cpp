// The timing query windows: the prepaid timings (queries, colours, ending,
// restarting, the spoken card number, printing) and the list of all timings.
#include "ui_form_ckywcl.h"
#include "ui_form_jsxfcx.h"
#include "ui_form_syjsxfcx.h"

#include "cards/commands.h"
#include "consumption/commands.h"
#include "consumption/rooms/form_jsxfcx.h"
#include "consumption/rooms/form_syjsxfcx.h"
#include "consumption_fixture.h"
#include "core/tabbedchildwindow.h"
#include "platform/media/media.h"
#include "platform/ui/grid.h"

#include <QtTest>

using consumption::TForm_jsxfcx;
using consumption::TForm_syjsxfcx;
using platform::DialogAnswer;
using testsupport::Counter;

namespace {

// A timing row of card_js.
QVariantMap timing(const QString &kh, const QString &start, const QString &expected, const QString &tzjs = "否",
                   const QString &ssjs = "否")
{
    // Each row carries the same amount, room type and holder, but a row with an empty card number
    // also gets an empty holder, which is how the no-card rows below are made.
    QVariantMap row{{"kh", kh}, {"ckr", kh.isEmpty() ? QString() : "张三"}, {"xfje", 30.0}, {"fth", "包房"},
                    {"ksxfsj", start}, {"yjssj", expected}, {"tzjs", tzjs}, {"xfsj", 1.0}, {"ssjs", ssjs}};
    // The expected end is parsed with the same pattern it was given in, so a malformed text would
    // give an invalid date and an empty yjssj_sz.
    const QDateTime e = QDateTime::fromString(expected, "yyyy-MM-dd HH:mm:ss");
    // yjssj_sz repeats the expected end as a number built from its digits in yyyyMMddHHmmss order,
    // so an end at 22:00:00 gives a number ending in 220000.
    row["yjssj_sz"] = e.toString("yyyyMMddHHmmss").toDouble();
    // Only rows passed in as already ended get jsxfsj, and it equals their expected end;
    // endAllInOneTransaction relies on this to see that an earlier ending is kept.
    if (tzjs == "是")
        row["jsxfsj"] = expected;
    return row;
}

// Fixture shared by the prepaid tests: a counter logged in under one operator name, with the card
// and consumption commands installed and the kept prepaid window taken from its services.
struct Timings {
    Counter c{QStringLiteral("超级管理员")};
    TForm_jsxfcx *prepaid = nullptr;

    Timings()
    {
        // Both command sets are installed on the counter's services before the kept window is
        // asked for.
        cards::installCommands(c.main->services());
        consumption::installCommands(c.main->services());
        prepaid = c.main->services().keptWindow<TForm_jsxfcx>();
    }
    // Returns the id of the inserted card_js row, which endOneUnlocksItsCardByTheConfirmedRow uses
    // to read that exact row back.
    qint64 add(const QVariantMap &row) { return platform::db::insertRow(c.conn(), "card_js", row); }
    void exec(const QString &sql) { c.exec(sql); }
    Ui::TForm_jsxfcx *ui() const { return prepaid->form(); }
    // Reads one column of every grid row as text, in grid order. Rows whose card is empty appear
    // as empty strings, so the list length always equals the row count.
    QStringList listed(platform::DataGrid *grid, const QString &field = "kh")
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << platform::db::textOf(grid->value(r, field));
        return out;
    }
};

// Runs a hook at the next box and answers it as the scripted dialogs would.
class HookedDialogs : public platform::Dialogs {
public:
    // Installs itself as the current dialogs on construction and remembers the previous ones, so
    // the destructor can put them back when the scope ends.
    HookedDialogs(testsupport::ScriptedDialogs &inner, std::function<void()> hook)
        : m_inner(inner), m_hook(std::move(hook)), m_previous(platform::setDialogs(this)) {}
    ~HookedDialogs() override { platform::setDialogs(m_previous); }
    platform::DialogAnswer show(const platform::MessageRequest &r) override
    {
        // std::exchange empties the hook before it runs, so it fires at the first box only and
        // every later box goes straight to the scripted dialogs.
        if (auto hook = std::exchange(m_hook, {}))
            hook();
        return m_inner.show(r);
    }
    void beep() override { m_inner.beep(); }
    int execModal(QDialog &d) override { return m_inner.execModal(d); }

private:
    testsupport::ScriptedDialogs &m_inner;
    std::function<void()> m_hook;
    platform::Dialogs *m_previous;
};

} // namespace

class TestTimingQueries : public QObject {
    Q_OBJECT
private slots:
    void queriesOfThePrepaidList();
    void allTimingsList();
    void rowColours();
    void endOneUnlocksItsCardByTheConfirmedRow();
    void endAllInOneTransaction();
    void restartTurnsTheRowRedAgain();
    void rowCommandsNeedTheRight();
    void spokenCardNumber();
    void roundsBox();
    void printWritesThreeRanges();
    void closingPausesTheMusic();
};

// With the fixed clock, 801 and 804 start today, 802 two days earlier, and 803 is a real-time
// timing. 803 is never listed here, and 802 appears only under 全部.
void TestTimingQueries::queriesOfThePrepaidList()
{
    Timings t; // now: 2026-12-13 22:15:30
    t.add(timing("801", "2026-12-13 10:00:00", "2026-12-13 12:00:00"));
    t.add(timing("802", "2026-12-11 10:00:00", "2026-12-11 12:00:00"));
    t.add(timing("803", "2026-12-13 09:00:00", "2026-12-13 11:00:00", "否", "是")); // a real-time one
    t.add(timing("804", "2026-12-13 11:00:00", "2026-12-13 12:00:00"));
    t.exec("update card_js set ckr = '李四' where kh = '804'");
    t.prepaid->show();
    Ui::TForm_jsxfcx *f = t.ui();
    // Showing runs no query; the default range covers yesterday and today.
    QCOMPARE(t.prepaid->grid()->rowCount(), 0);
    QCOMPARE(f->DateTimePicker1->date(), QDate(2026, 12, 12));
    QCOMPARE(f->DateTimePicker2->date(), QDate(2026, 12, 14));
    t.prepaid->ToolButton12Click();
    // 803 falls inside the default range but is still left out, so the prepaid query excludes rows
    // whose ssjs is 是.
    QCOMPARE(t.listed(t.prepaid->grid()), (QStringList{"801", "804"}));
    // A range ending today ends at its first moment.
    f->DateTimePicker2->setDate(QDate(2026, 12, 13));
    // Only the end date was moved to today, and that empties a list of rows all started today. The
    // range end is therefore taken at midnight, not at the end of that day.
    t.prepaid->ToolButton12Click();
    QCOMPARE(t.listed(t.prepaid->grid()), QStringList());
    // Card and holder must both match.
    f->DateTimePicker2->setDate(QDate(2026, 12, 14));
    f->CheckBox1->setChecked(true);
    f->CheckBox2->setChecked(true);
    f->Edit1->setText("804");
    f->Edit2->setText("张三");
    // 804's holder was changed before showing, so 张三 together with card 804 matches no row even
    // though each condition alone would.
    t.prepaid->ToolButton12Click();
    QCOMPARE(t.listed(t.prepaid->grid()), QStringList());
    f->Edit2->setText("李四");
    t.prepaid->ToolButton12Click();
    QCOMPARE(t.listed(t.prepaid->grid()), QStringList{"804"});
    // 全部: every prepaid timing.
    t.prepaid->ToolButton4Click();
    // 全部 ignores the date range and the ticked boxes but still leaves out the real-time row 803.
    // The footer under kh counts the listed rows.
    QCOMPARE(t.listed(t.prepaid->grid()), (QStringList{"801", "802", "804"}));
    QCOMPARE(t.prepaid->grid()->footerText("kh"), QString("3"));
    // Showing again empties the boxes; the ticks stay.
    t.prepaid->hide();
    t.prepaid->show();
    QVERIFY(f->Edit1->text().isEmpty());
    // CheckBox1 stays ticked across hide and show, while Edit1 is cleared.
    QVERIFY(f->CheckBox1->isChecked());
}

void TestTimingQueries::allTimingsList()
{
    Timings t;
    t.add(timing("801", "2026-12-13 10:00:00", "2026-12-13 12:00:00"));
    t.add(timing("805", "2026-12-13 09:00:00", "2026-12-13 11:00:00", "是", "是"));
    t.add(timing("806", "2026-12-13 09:00:00", "2026-12-13 11:00:00", ""));
    // N55 opens the all-timings window as a tabbed child, which is then fetched through
    // TabbedChildWindow::instance.
    t.c.main->runCommand("N55");
    auto *all = core::TabbedChildWindow::instance<TForm_syjsxfcx>();
    QVERIFY(all);
    QCOMPARE(all->windowTitle(), QString("所有计时消费查询"));
    all->ToolButton12Click();
    // 806 has the same times as 805 but an empty tzjs. The ranged query leaves it out, while 全部
    // below lists it.
    QCOMPARE(t.listed(all->grid()), (QStringList{"801", "805"}));
    all->form()->CheckBox6->setChecked(true);
    // Ticking CheckBox6 makes ComboBox1's value a filter, and 是 keeps only the ended row 805.
    all->form()->ComboBox1->setCurrentText("是");
    all->ToolButton12Click();
    QCOMPARE(t.listed(all->grid()), QStringList{"805"});
    all->ToolButton4Click();
    QCOMPARE(t.listed(all->grid()), (QStringList{"801", "805", "806"}));
    // A finished real-time timing is never red.
    QVERIFY(all->rowColor(1) != QColor(255, 0, 0));
    QCOMPARE(all->rowColor(0), QColor(255, 0, 0));
    all->close();
}

void TestTimingQueries::rowColours()
{
    // The clock reads 22:15:30. Ends at 23:00 are not yet due, ends at 22:00 are due. Rows are
    // listed in insert order, so each row index below matches its line here.
    Timings t;
    t.add(timing("801", "2026-12-13 20:00:00", "2026-12-13 23:00:00"));           // running, not due
    t.add(timing("", "2026-12-13 20:00:00", "2026-12-13 23:00:00"));              // no card: blue
    t.add(timing("802", "2026-12-13 20:00:00", "2026-12-13 22:00:00"));           // due: red
    t.add(timing("", "2026-12-13 20:00:00", "2026-12-13 22:00:00"));              // both: red
    t.add(timing("803", "2026-12-13 20:00:00", "2026-12-13 22:00:00", "是"));     // ended
    t.prepaid->ToolButton4Click();
    QCOMPARE(t.prepaid->rowColor(0), QColor());
    QCOMPARE(t.prepaid->rowColor(1), QColor(0, 0, 255));
    QCOMPARE(t.prepaid->rowColor(2), QColor(255, 0, 0));
    // A due row with no card is red, not blue, so the due colour takes precedence over the no-card
    // colour.
    QCOMPARE(t.prepaid->rowColor(3), QColor(255, 0, 0));
    // 803 is past its end but already ended, so it gets no colour at all.
    QCOMPARE(t.prepaid->rowColor(4), QColor());
}

void TestTimingQueries::endOneUnlocksItsCardByTheConfirmedRow()
{
    Timings t;
    t.c.addCard("801", {{"sfsdck", "是"}});
    t.c.addCard("802", {{"sfsdck", "是"}});
    // 801 becomes the current row (row 0) and is the row to be ended.
    const qint64 first = t.add(timing("801", "2026-12-13 20:00:00", "2026-12-13 22:00:00"));
    t.add(timing("802", "2026-12-13 20:00:00", "2026-12-13 21:00:00"));
    t.prepaid->ToolButton4Click();
    t.prepaid->grid()->setCurrentRow(0);
    // While the question is open a reminder pass replaces the list.
    HookedDialogs hooked(t.c.dialogs, [&] {
        core::dataModule().ADOjsxf.setQuery("*", "card_js where kh = '802'", {}, "id");
    });
    t.c.dialogs.answer(DialogAnswer::Yes);
    t.prepaid->ToolButton13Click();
    const QVariantMap row = t.c.row("select * from card_js where id = :id", {{":id", first}});
    QCOMPARE(row["tzjs"].toString(), QString("是"));
    // jsxfsj takes the clock time of the ending, not the expected end.
    QCOMPARE(row["jsxfsj"].toString(), QString("2026-12-13 22:15:30"));
    QCOMPARE(t.c.value("select sfsdck from card where kh = '801'").toString(), QString("否"));
    // 802's card stays locked and its timing stays running, even though it was the only row in the
    // dataset when the answer came back.
    QCOMPARE(t.c.value("select sfsdck from card where kh = '802'").toString(), QString("是"));
    QCOMPARE(t.c.value("select tzjs from card_js where kh = '802'").toString(), QString("否"));
    QCOMPARE(t.c.dialogs.texts().last(), QString("卡号为【801】结束计时成功！"));
    // An empty list: nothing, no message.
    core::dataModule().ADOjsxf.clear();
    const int boxes = t.c.dialogs.texts().size();
    // With the dataset cleared, ToolButton13Click returns before asking or reporting, so the count
    // of boxes is unchanged.
    t.prepaid->ToolButton13Click();
    QCOMPARE(t.c.dialogs.texts().size(), boxes);
}

void TestTimingQueries::endAllInOneTransaction()
{
    Timings t;
    t.c.addCard("801", {{"sfsdck", "是"}});
    t.c.addCard("802", {{"sfsdck", "是"}});
    // 805 was ended before. The two running rows, 801 and 802, each have a locked card.
    t.add(timing("801", "2026-12-13 20:00:00", "2026-12-13 22:00:00"));
    t.add(timing("805", "2026-12-13 19:00:00", "2026-12-13 20:00:00", "是"));
    t.add(timing("802", "2026-12-13 20:00:00", "2026-12-13 23:00:00"));
    t.prepaid->ToolButton4Click();

    // A failure in the middle writes nothing and reports nothing.
    t.c.dialogs.answer(DialogAnswer::Yes);
    // The third write fails. After the rollback both running rows are still 否 and both cards still
    // locked, so nothing from the first two writes survives.
    t.c.conn().failWriteAfter(2);
    t.prepaid->ToolButton3Click();
    // The fault is cleared before the checks, so the assertions below read the database normally.
    t.c.conn().clearWriteFault();
    QCOMPARE(t.c.value("select count(*) from card_js where tzjs = '否'").toInt(), 2);
    QCOMPARE(t.c.value("select count(*) from card where sfsdck = '是'").toInt(), 2);
    QVERIFY(!t.c.dialogs.texts().contains("全部卡号结束计时成功！"));

    t.c.dialogs.answer(DialogAnswer::Yes);
    t.prepaid->ToolButton3Click();
    QCOMPARE(t.c.dialogs.texts().last(), QString("全部卡号结束计时成功！"));
    QCOMPARE(t.c.value("select count(*) from card_js where tzjs = '否'").toInt(), 0);
    QCOMPARE(t.c.value("select count(*) from card where sfsdck = '是'").toInt(), 0);
    // The row ended before keeps its end time.
    QCOMPARE(t.c.value("select jsxfsj from card_js where kh = '805'").toString(), QString("2026-12-13 20:00:00"));
    // 802 was still running, so it gets the clock time, while 805 keeps the end time set by
    // timing().
    QCOMPARE(t.c.value("select jsxfsj from card_js where kh = '802'").toString(), QString("2026-12-13 22:15:30"));
}

void TestTimingQueries::restartTurnsTheRowRedAgain()
{
    Timings t;
    t.add(timing("801", "2026-12-13 20:00:00", "2026-12-13 22:00:00", "是"));
    t.prepaid->ToolButton4Click();
    // An ended row has no colour even though its expected end of 22:00 is past.
    QCOMPARE(t.prepaid->rowColor(0), QColor());
    t.c.dialogs.answer(DialogAnswer::Yes);
    t.prepaid->ToolButton2Click();
    QCOMPARE(t.c.dialogs.texts().last(), QString("卡号为【801】重新计时成功！"));
    // Restarting clears jsxfsj but keeps yjssj. Because 22:00 is already before the clock, the row
    // is due at once and shows red.
    QVERIFY(t.c.value("select jsxfsj from card_js").isNull());
    QCOMPARE(t.c.value("select yjssj from card_js").toString(), QString("2026-12-13 22:00:00"));
    QCOMPARE(t.prepaid->rowColor(0), QColor(255, 0, 0));
}

void TestTimingQueries::rowCommandsNeedTheRight()
{
    Timings t;
    t.c.setOperator("营业员");
    // Removing n49 from this operator's rights is enough to refuse all three row commands below.
    t.c.exec("delete from yhqxb where yhmc = '营业员' and yhqx = 'n49'");
    t.add(timing("801", "2026-12-13 20:00:00", "2026-12-13 22:00:00"));
    t.prepaid->ToolButton4Click();
    // Each handler is called through a pointer to member, and each one must show the refusal box.
    for (auto handler : {&TForm_jsxfcx::ToolButton13Click, &TForm_jsxfcx::ToolButton3Click,
                         &TForm_jsxfcx::ToolButton2Click}) {
        (t.prepaid->*handler)();
        QCOMPARE(t.c.dialogs.texts().last(), QString("你未被授权使用此功能！"));
    }
    // No handler changed the row, which shows the refusal comes before any write.
    QCOMPARE(t.c.value("select tzjs from card_js").toString(), QString("否"));
}

void TestTimingQueries::spokenCardNumber()
{
    // The delivered recordings of the program folder.
    Timings t;
    // Row 0 is card 8016, row 1 has no card, and row 2 is ended. The grid's current row starts at
    // 0.
    t.add(timing("8016", "2026-12-13 20:00:00", "2026-12-13 22:00:00"));
    t.add(timing("", "2026-12-13 20:00:00", "2026-12-13 22:00:00"));
    t.add(timing("801", "2026-12-13 20:00:00", "2026-12-13 22:00:00", "是"));
    t.prepaid->ToolButton4Click();

    // The schedule: each file with the interval that follows it.
    QStringList schedule;
    auto name = [](const QString &path) { return QFileInfo(path).fileName(); };
    t.c.sounds.clear();
    t.prepaid->BitBtn2Click();
    // One yyb row per digit of 8016, in order. The first row holds the relative path of the first
    // digit's recording.
    QCOMPARE(t.c.value("select count(*) from yyb").toInt(), 4);
    QCOMPARE(t.c.value("select lj from yyb order by ID").toString(), QString("\\sound\\woman\\8.wav"));
    // Each entry is the last sound played, then the interval the timer was set to for the next
    // tick, or - once the timer has stopped.
    schedule << name(t.c.sounds.last()) + "/" + QString::number(t.prepaid->Timer1()->interval());
    // The loop is capped at 20 ticks, so a timer that never stops fails the comparison below
    // instead of hanging the test.
    for (int i = 0; i < 20 && t.prepaid->Timer1()->isActive(); ++i) {
        t.prepaid->Timer1Timer();
        schedule << name(t.c.sounds.last()) + "/" +
                        (t.prepaid->Timer1()->isActive() ? QString::number(t.prepaid->Timer1()->interval()) : "-");
    }
    // Worked schedule for the default of 2 rounds: tsy.wav with 3000 ms before the first digit,
    // 600 ms between digits, tzkh.wav with 5000 ms before the second round. After the last
    // tzkh.wav the timer stops. That is 11 sounds: 1 + 2 × (4 digits + 1).
    QCOMPARE(schedule, (QStringList{"tsy.wav/3000", "8.wav/600", "0.wav/600", "1.wav/600", "6.wav/600",
                                    "tzkh.wav/5000", "8.wav/600", "0.wav/600", "1.wav/600", "6.wav/600", "tzkh.wav/-"}));
    for (const QString &s : t.c.sounds)
        QVERIFY(s.startsWith(t.c.folder.file("sound/woman/")) && QFileInfo(s).isFile());
    QVERIFY(t.c.dialogs.texts().isEmpty());

    // No card number: tsy.wav, then the failure.
    t.prepaid->grid()->setCurrentRow(1);
    t.c.sounds.clear();
    t.prepaid->BitBtn2Click();
    QCOMPARE(t.c.sounds.size(), 1);
    // A row with no card plays only tsy.wav. The next tick shows the failure box and stops the
    // timer.
    t.prepaid->Timer1Timer();
    QCOMPARE(t.c.dialogs.texts().last(), QString("声音文件不存在或出错！"));
    QVERIFY(!t.prepaid->Timer1()->isActive());

    // An ended row is refused.
    t.prepaid->grid()->setCurrentRow(2);
    t.c.sounds.clear();
    t.prepaid->BitBtn2Click();
    QCOMPARE(t.c.dialogs.texts().last(), QString("选择的客户已经结束计时,无须通知！"));
    // An ended row is refused before any sound is played.
    QVERIFY(t.c.sounds.isEmpty());
}

void TestTimingQueries::roundsBox()
{
    Timings t;
    QComboBox *rounds = t.ui()->ComboBox2;
    // ComboBox2 holds the number of rounds BitBtn2Click plays and starts at 2.
    QCOMPARE(rounds->currentText(), QString("2"));
    struct Case { QString typed, after, message; };
    // The cases run in order on the same box. After each refused text the box is back to 2, and
    // "03" is accepted as 3 without a message.
    for (const Case &k : {Case{"", "2", "播放次数不可以为空！"}, Case{"1.5", "2", "播放次数只能为整数！"},
                          Case{"03", "3", ""}}) {
        const int before = t.c.dialogs.texts().size();
        rounds->setEditText(k.typed);
        QCOMPARE(rounds->currentText(), k.after);
        if (k.message.isEmpty())
            QCOMPARE(t.c.dialogs.texts().size(), before);
        else
            QCOMPARE(t.c.dialogs.texts().last(), k.message);
    }
}

void TestTimingQueries::printWritesThreeRanges()
{
    Timings t;
    QString shown;
    // The report manager double only records the caption of the report it is asked to show.
    t.c.main->services().setReportManager(testsupport::reportManagerDouble([&](const QString &c) { shown = c; }));
    t.ui()->CheckBox5->setChecked(true);
    t.prepaid->BitBtn10Click();
    QCOMPARE(shown, QString("预计时消费记录报表"));
    // report_sys is read through the date connection, where the print command wrote its ranges.
    platform::db::Query q(core::dataModule().dateConn);
    q.setSql("select * from report_sys");
    q.open();
    QCOMPARE(q.asString("date1"), QString("2026-12-12"));
    QCOMPARE(q.asString("date3"), QString("0000-00-00"));
    // date1 and date5 hold the window's range start, date6 its end, and date3 the all-zero date
    // text.
    QCOMPARE(q.asString("date5"), QString("2026-12-12"));
    QCOMPARE(q.asString("date6"), QString("2026-12-14"));

    t.c.main->runCommand("N55");
    auto *all = core::TabbedChildWindow::instance<TForm_syjsxfcx>();
    all->BitBtn10Click();
    QCOMPARE(shown, QString("所有计时消费记录报表"));
    all->close();
}

void TestTimingQueries::closingPausesTheMusic()
{
    Timings t;
    // The recorder is swapped for one that does nothing, so play() succeeds without sound. The
    // previous recorder is put back at the end.
    auto previous = platform::MusicPlayer::setRecorder([](const QString &) {});
    platform::MusicPlayer *player = t.c.main->MediaPlayer1();
    QVERIFY(player->play(t.c.folder.file("sound/woman/cstx.mp3")));
    // BitBtn1 toggles the music: the first click pauses it, the second resumes it.
    t.prepaid->BitBtn1Click();
    QCOMPARE(player->state(), platform::MusicPlayer::State::Paused);
    t.prepaid->BitBtn1Click();
    QCOMPARE(player->state(), platform::MusicPlayer::State::Playing);
    t.prepaid->show();
    t.prepaid->close();
    // Closing the window pauses music that was playing.
    QCOMPARE(player->state(), platform::MusicPlayer::State::Paused);
    // Closing again never resumes paused music.
    t.prepaid->show();
    t.prepaid->ToolButton11Click();
    // Closing through ToolButton11 while the music is paused leaves it paused rather than toggling
    // it back on.
    QCOMPARE(player->state(), platform::MusicPlayer::State::Paused);
    platform::MusicPlayer::setRecorder(std::move(previous));
}

QTEST_MAIN(TestTimingQueries)
#include "test_timing_queries.moc"
