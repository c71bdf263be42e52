// The main window's timers: the prepaid-timing reminder (arming, the passes,
// the automatic end, the music) and the automatic unlock of locked cards.
#include "ui_form_ckywcl.h"
#include "ui_form_jsxfcx.h"

#include "cards/commands.h"
#include "consumption/commands.h"
#include "consumption/rooms/form_jsxfcx.h"
#include "consumption_fixture.h"
#include "platform/media/media.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"

#include <QtTest>

using consumption::TForm_jsxfcx;
using testsupport::Counter;

namespace {

// Builds one card_js row due at `expected`, with a fixed start of 20:00 and the other fields
// fixed. yjssj_sz holds the same moment as a number made of its digits, e.g. "2026-12-13 22:20:00"
// gives 20261213222000. tzjs defaults to "否", a timing not yet ended; "是" marks one already ended.
QVariantMap timing(const QString &kh, const QString &expected, const QString &tzjs = "否")
{
    // Text that does not match the format gives an invalid QDateTime, whose toString is empty, so
    // yjssj_sz becomes 0 for such input.
    const QDateTime e = QDateTime::fromString(expected, "yyyy-MM-dd HH:mm:ss");
    return {{"kh", kh}, {"ckr", "张三"}, {"xfje", 30.0}, {"ksxfsj", "2026-12-13 20:00:00"}, {"yjssj", expected},
            {"yjssj_sz", e.toString("yyyyMMddHHmmss").toDouble()}, {"tzjs", tzjs}, {"ssjs", "否"}, {"xfsj", 1.0}};
}

// Fixture for one test. It logs in the operator, installs the card and consumption commands, and
// takes the prepaid reminder window. It also collects into `music` every path the player is asked
// to play.
struct Timers {
    Counter c{QStringLiteral("超级管理员")};
    TForm_jsxfcx *prepaid = nullptr;
    QStringList music;
    platform::MusicPlayer::Recorder previous;

    explicit Timers(const QList<QStringList> &ini = {}) : c(QStringLiteral("超级管理员"), ini)
    {
        cards::installCommands(c.main->services());
        consumption::installCommands(c.main->services());
        // The window is kept by the services, not owned here. The destructor only hides it, so the
        // next test finds it closed.
        prepaid = c.main->services().keptWindow<TForm_jsxfcx>();
        // setRecorder returns the recorder it replaces. The destructor puts it back, because this
        // lambda captures `this` and must not outlive the fixture.
        previous = platform::MusicPlayer::setRecorder([this](const QString &p) { music << p; });
    }
    ~Timers()
    {
        prepaid->hide();
        platform::MusicPlayer::setRecorder(std::move(previous));
    }

    // Replaces the operator's reminder settings with exactly one row, deleting any earlier one
    // first. The arguments are: the direction, the amount and its unit, the interval in minutes (5
    // arms 5 * 60 * 1000 ms), the automatic end, whether music plays, and the on switch. The music
    // path is left empty, so the default sound is used.
    void settings(const QString &fs, double sj, const QString &sjdw, double jgtx, const QString &zdjsjs = "否",
                  const QString &czyyytx = "是", bool on = true)
    {
        c.exec("delete from cssd_jsxf where yhmc = '超级管理员'");
        platform::db::insertRow(c.conn(), "cssd_jsxf",
                                {{"yhmc", "超级管理员"}, {"jsxftx", on ? 1 : 0}, {"fs", fs}, {"sj", sj}, {"sjdw", sjdw},
                                 {"jgtx", jgtx}, {"zdjsjs", zdjsjs}, {"czyyytx", czyyytx}, {"txyy", ""}});
    }
    // Card numbers of the reminder grid's rows, in grid order.
    QStringList listed()
    {
        QStringList out;
        for (int r = 0; r < prepaid->grid()->rowCount(); ++r)
            out << platform::db::textOf(prepaid->grid()->value(r, "kh"));
        return out;
    }
};

} // namespace

class TestMainTimers : public QObject {
    Q_OBJECT
private slots:
    void aheadTenMinutesEveryFive();
    void afterWithAutomaticEndNeverOpens();
    void aheadWithAutomaticEnd();
    void unitsOfTheAmount_data();
    void unitsOfTheAmount();
    void reminderOffOrNoRow();
    void intervalsThatArmNothing_data();
    void intervalsThatArmNothing();
    void anIntervalOfNoWholeMillisecondsKeepsThePreviousOne();
    void unknownDirection();
    void passWaitingInItsBoxIsSkipped();
    void passesLeaveTheSharedQueryAlone();
    void missingMusicStillShows();
    void automaticUnlock();
    void automaticUnlockSwitchAndStart();
    void automaticUnlockOfManyCards();
};

// With now at 22:15:30 and ten minutes ahead, the limit is 22:25:30. Cards 801 (22:20) and 802
// (already past due) are listed. Card 803 (22:40) is past the limit, and 804 is skipped because
// its timing is already ended.
void TestMainTimers::aheadTenMinutesEveryFive()
{
    Timers t; // now 2026-12-13 22:15:30
    t.settings("提前", 10, "分钟", 5);
    platform::db::insertRow(t.c.conn(), "card_js", timing("801", "2026-12-13 22:20:00")); // within 10 minutes
    platform::db::insertRow(t.c.conn(), "card_js", timing("802", "2026-12-13 22:00:00")); // already due
    platform::db::insertRow(t.c.conn(), "card_js", timing("803", "2026-12-13 22:40:00")); // later
    platform::db::insertRow(t.c.conn(), "card_js", timing("804", "2026-12-13 22:00:00", "是"));
    t.c.main->ActjsxfExecute();
    QVERIFY(t.c.main->Timer3()->isActive());
    QCOMPARE(t.c.main->Timer3()->interval(), 5 * 60 * 1000);
    QCOMPARE(t.c.main->reminderField("Label_fs")->text(), QString("提前"));
    t.c.main->Timer3Timer();
    QVERIFY(t.prepaid->isVisible());
    QCOMPARE(t.prepaid->windowTitle(), QString("预计时提醒"));
    QCOMPARE(t.listed(), (QStringList{"801", "802"}));
    // The settings leave the music path empty, so the pass plays the default file from the program
    // folder.
    QCOMPARE(t.music, QStringList{t.c.folder.file("sound/woman/cstx.mp3")});
    QCOMPARE(t.c.main->MediaPlayer1()->state(), platform::MusicPlayer::State::Playing);
    // Nothing is ended without the automatic end.
    QCOMPARE(t.c.value("select count(*) from card_js where tzjs = '否'").toInt(), 3);
}

// Only the outcome is checked here. Both cards already past due at 22:15:30 (801 and 802) are
// ended and stamped with the current time, while 803, not yet due, stays open. With the automatic
// end set, no window opens and no music plays.
void TestMainTimers::afterWithAutomaticEndNeverOpens()
{
    Timers t;
    t.settings("延迟", 10, "分钟", 5, "是");
    platform::db::insertRow(t.c.conn(), "card_js", timing("801", "2026-12-13 22:00:00"));
    platform::db::insertRow(t.c.conn(), "card_js", timing("802", "2026-12-13 22:10:00"));
    platform::db::insertRow(t.c.conn(), "card_js", timing("803", "2026-12-13 23:00:00"));
    t.c.main->ActjsxfExecute();
    t.c.main->Timer3Timer();
    QVERIFY(!t.prepaid->isVisible());
    QVERIFY(t.music.isEmpty());
    QCOMPARE(t.c.value("select count(*) from card_js where tzjs = '是' and jsxfsj = '2026-12-13 22:15:30'").toInt(),
             2);
    QCOMPARE(t.c.value("select tzjs from card_js where kh = '803'").toString(), QString("否"));
}

// One hour ahead with the automatic end: the past-due card 801 is ended and drops out of the list.
// Card 802, due in 44.5 minutes, is still listed.
void TestMainTimers::aheadWithAutomaticEnd()
{
    Timers t;
    t.settings("提前", 1, "小时", 5, "是", "否");
    platform::db::insertRow(t.c.conn(), "card_js", timing("801", "2026-12-13 22:00:00"));
    platform::db::insertRow(t.c.conn(), "card_js", timing("802", "2026-12-13 23:00:00"));
    t.c.main->ActjsxfExecute();
    t.c.main->Timer3Timer();
    QCOMPARE(t.c.value("select tzjs from card_js where kh = '801'").toString(), QString("是"));
    QVERIFY(t.prepaid->isVisible());
    QCOMPARE(t.listed(), QStringList{"802"});
    QVERIFY(t.music.isEmpty()); // music switched off
}

void TestMainTimers::unitsOfTheAmount_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("listed");
    // Due at 22:45:00, 29.5 minutes from now: within 2 hours, not within 2 minutes.
    QTest::newRow("小时") << "小时" << true;
    QTest::newRow("分钟") << "分钟" << false;
    QTest::newRow("other text counts as minutes") << "天" << false;
}

void TestMainTimers::unitsOfTheAmount()
{
    QFETCH(QString, unit);
    QFETCH(bool, listed);
    Timers t;
    // An amount of 2 in the row's unit. Only hours reach far enough for a card due 29.5 minutes
    // later.
    t.settings("提前", 2, unit, 5);
    platform::db::insertRow(t.c.conn(), "card_js", timing("801", "2026-12-13 22:45:00"));
    t.c.main->ActjsxfExecute();
    t.c.main->Timer3Timer();
    QCOMPARE(t.prepaid->isVisible(), listed);
}

// An armed reminder is stopped both by the off switch (jsxftx 0) and by the operator having no
// settings row at all.
void TestMainTimers::reminderOffOrNoRow()
{
    Timers t;
    platform::db::insertRow(t.c.conn(), "card_js", timing("801", "2026-12-13 22:00:00"));
    t.settings("提前", 10, "分钟", 5);
    t.c.main->ActjsxfExecute();
    QVERIFY(t.c.main->Timer3()->isActive());
    t.settings("提前", 10, "分钟", 5, "否", "是", false); // switched off
    t.c.main->ActjsxfExecute();
    QVERIFY(!t.c.main->Timer3()->isActive());
    t.c.exec("delete from cssd_jsxf where yhmc = '超级管理员'");
    t.c.main->ActjsxfExecute();
    QVERIFY(!t.c.main->Timer3()->isActive());
}

// An empty `error` means the guarded call must succeed with no box. Intervals of 0 and -1 only
// stop the timer.
void TestMainTimers::intervalsThatArmNothing_data()
{
    QTest::addColumn<double>("jgtx");
    QTest::addColumn<QString>("error");
    QTest::newRow("0") << 0.0 << "";
    QTest::newRow("-1") << -1.0 << "";
}

// A stored interval of no whole number of milliseconds: said in minutes at
// the login, and the reminder keeps the interval it ran with.
void TestMainTimers::anIntervalOfNoWholeMillisecondsKeepsThePreviousOne()
{
    // 0.33333 minutes is 19999.8 ms, not a whole number of milliseconds. The box is raised,
    // guarded() reports false, and the 300000 ms timer from the first arming keeps running.
    Timers t;
    t.settings("提前", 10, "分钟", 5);
    t.c.main->ActjsxfExecute();
    QVERIFY(t.c.main->Timer3()->isActive());
    t.settings("提前", 10, "分钟", 0.33333);
    const bool ok = platform::guarded([&] { t.c.main->ActjsxfExecute(); });
    QVERIFY(!ok);
    QCOMPARE(t.c.dialogs.texts().last(),
             QString("间隔提醒时间【0.33333】分钟无效，预计时提醒按原来的间隔进行，请在参数设定中重新录入！"));
    QVERIFY(t.c.main->Timer3()->isActive());
    QCOMPARE(t.c.main->Timer3()->interval(), 5 * 60 * 1000);
    // 0.3333 minutes is a whole 19998 ms.
    t.settings("提前", 10, "分钟", 0.3333);
    t.c.main->ActjsxfExecute();
    QCOMPARE(t.c.main->Timer3()->interval(), 19998);
}

// The timer is armed first, so the check shows that a bad interval stops a running reminder
// instead of leaving the old one active.
void TestMainTimers::intervalsThatArmNothing()
{
    QFETCH(double, jgtx);
    QFETCH(QString, error);
    Timers t;
    // Armed before with a good interval: a bad one never keeps it.
    t.settings("提前", 10, "分钟", 5);
    t.c.main->ActjsxfExecute();
    QVERIFY(t.c.main->Timer3()->isActive());
    t.settings("提前", 10, "分钟", jgtx);
    const bool ok = platform::guarded([&] { t.c.main->ActjsxfExecute(); });
    QVERIFY(!t.c.main->Timer3()->isActive());
    QCOMPARE(ok, error.isEmpty());
    if (!error.isEmpty())
        QVERIFY(t.c.dialogs.texts().last().contains(error));
}

// A direction that is neither ahead nor after leaves the timer unarmed. Even a pass called
// directly shows no window and no box.
void TestMainTimers::unknownDirection()
{
    Timers t;
    t.settings("其他", 10, "分钟", 5);
    platform::db::insertRow(t.c.conn(), "card_js", timing("801", "2026-12-13 22:00:00"));
    t.c.main->ActjsxfExecute();
    QVERIFY(!t.c.main->Timer3()->isActive());
    t.c.main->Timer3Timer();
    QVERIFY(t.c.dialogs.texts().isEmpty());
    QVERIFY(!t.prepaid->isVisible());
    // A direction set before stays for a later unknown one.
    t.settings("延迟", 0, "分钟", 5);
    t.c.main->ActjsxfExecute();
    t.settings("其他", 10, "分钟", 5);
    t.c.main->ActjsxfExecute();
    QCOMPARE(t.c.main->reminderField("Label_fs")->text(), QString("延迟"));
    QVERIFY(t.c.main->Timer3()->isActive());
}

// The music path points to no file, so the first pass raises the missing-music box. The Nested
// dialogs run a second pass from inside that box, before it is recorded. nestedBoxes of 0 and a
// single recorded play show that the inner pass did nothing.
void TestMainTimers::passWaitingInItsBoxIsSkipped()
{
    Timers t;
    t.settings("提前", 10, "分钟", 5);
    t.c.exec("update cssd_jsxf set txyy = '/nonexistent/music.mp3'");
    platform::db::insertRow(t.c.conn(), "card_js", timing("801", "2026-12-13 22:00:00"));
    t.c.main->ActjsxfExecute();
    // The music box of the first pass runs a second pass, which is skipped.
    int nestedBoxes = -1;
    struct Nested : platform::Dialogs {
        testsupport::ScriptedDialogs &inner;
        std::function<void()> hook;
        platform::Dialogs *previous;
        Nested(testsupport::ScriptedDialogs &i, std::function<void()> h)
            : inner(i), hook(std::move(h)), previous(platform::setDialogs(this)) {}
        ~Nested() override { platform::setDialogs(previous); }
        platform::DialogAnswer show(const platform::MessageRequest &r) override
        {
            // std::exchange empties the hook on first use, so only the first box runs the nested
            // pass, and a box raised inside it cannot recurse.
            if (auto h = std::exchange(hook, {}))
                h();
            return inner.show(r);
        }
        // Beeps are swallowed here, not passed to the scripted dialogs.
        void beep() override {}
        int execModal(QDialog &d) override { return inner.execModal(d); }
    } nested(t.c.dialogs, [&] {
        t.c.main->Timer3Timer();
        nestedBoxes = int(t.c.dialogs.texts().size());
    });
    t.c.main->Timer3Timer();
    QCOMPARE(nestedBoxes, 0);
    QCOMPARE(t.c.dialogs.texts(), QStringList{"提醒音乐路径不存在！"});
    QCOMPARE(t.music.size(), 1);
    QVERIFY(t.prepaid->isVisible()); // shown all the same
}

// The shared query ADOty is opened on its own SQL before both timer passes. Its SQL and the row it
// holds must be unchanged afterwards, so the passes do not reuse it. The card, last used at 08:00
// and over eight hours ago, is unlocked in the table.
void TestMainTimers::passesLeaveTheSharedQueryAlone()
{
    Timers t;
    t.settings("提前", 10, "分钟", 5, "是");
    t.c.addCard("801", {{"sfsdck", "是"}, {"pz4", "2026-12-13 08:00:00"}});
    platform::db::insertRow(t.c.conn(), "card_js", timing("801", "2026-12-13 22:00:00"));
    core::TForm_data &data = core::dataModule();
    data.ADOty.setSql("select kh, sfsdck from card");
    data.ADOty.open();
    t.c.main->ActjsxfExecute();
    t.c.main->Timer3Timer();
    t.c.main->Timer4Timer();
    QCOMPARE(data.ADOty.sql(), QString("select kh, sfsdck from card"));
    // Still "是": the held row was read before the unlock, and the query was not reopened.
    QCOMPARE(data.ADOty.asString("sfsdck"), QString("是")); // the rows it held
    QCOMPARE(t.c.value("select sfsdck from card where kh = '801'").toString(), QString("否"));
}

// Without the default sound file, the pass raises the missing-music box but still shows the
// reminder window.
void TestMainTimers::missingMusicStillShows()
{
    Timers t;
    t.settings("提前", 10, "分钟", 5);
    QFile::remove(t.c.folder.file("sound/woman/cstx.mp3"));
    platform::db::insertRow(t.c.conn(), "card_js", timing("801", "2026-12-13 22:00:00"));
    t.c.main->ActjsxfExecute();
    t.c.main->Timer3Timer();
    QCOMPARE(t.c.dialogs.texts(), QStringList{"提醒音乐路径不存在！"});
    QVERIFY(t.prepaid->isVisible());
}

// The cutoff is 22:15:30 minus 8 hours, 14:15:30. 802 sits exactly on the cutoff and is unlocked,
// so the bound is inclusive. 805 is one second later and stays locked. 801 has no last use and
// stays locked. 803 does not parse and is skipped without stopping the pass, as 804 after it
// shows.
void TestMainTimers::automaticUnlock()
{
    Timers t; // now 2026-12-13 22:15:30, 8 hours
    t.c.addCard("801", {{"sfsdck", "是"}, {"pz4", ""}});                    // never
    t.c.addCard("802", {{"sfsdck", "是"}, {"pz4", "2026-12-13 14:15:30"}}); // exactly 8 hours
    t.c.addCard("803", {{"sfsdck", "是"}, {"pz4", "昨天"}});                // does not parse: skipped
    t.c.addCard("804", {{"sfsdck", "是"}, {"pz4", "2026-12-13 10:00:00"}}); // after the bad one
    t.c.addCard("805", {{"sfsdck", "是"}, {"pz4", "2026-12-13 14:15:31"}}); // a second short
    t.c.setOperator(""); // before any login
    t.c.main->Timer4Timer();
    QCOMPARE(t.c.program.column("select kh from card where sfsdck = '是' order by kh"),
             (QStringList{"801", "803", "805"}));
    // The hours as set by the settings window.
    t.c.main->setAutoUnlock(true, "7");
    QCOMPARE(t.c.main->Label_xfsj()->text(), QString("7"));
    t.c.main->Timer4Timer();
    QCOMPARE(t.c.program.column("select kh from card where sfsdck = '是' order by kh"),
             (QStringList{"801", "803"}));
}

void TestMainTimers::automaticUnlockSwitchAndStart()
{
    {
        // The inner block ends this program and folder before the Timers fixture builds its own.
        // With "T" and 12 hours in the ini, the start arms a one-minute unlock timer and shows the
        // hours.
        testsupport::ProgramFolder folder;
        platform::IniFile ini(folder.file("card_cssz.ini"));
        ini.writeString("zdjs", "js", "T");
        ini.writeString("sdsj", "sdsj", "12");
        testsupport::ScriptedDialogs dialogs;
        testsupport::MainProgram program;
        QVERIFY(program.main->Timer4()->isActive());
        QCOMPARE(program.main->Timer4()->interval(), 60000);
        QCOMPARE(program.main->Label_xfsj()->text(), QString("12"));
        QVERIFY(!program.main->Timer3()->isActive()); // stopped until a login
        program.main->setAutoUnlock(false);
        QVERIFY(!program.main->Timer4()->isActive());
    }
    // A fixture without that ini starts with the unlock timer stopped. setAutoUnlock(true) starts
    // it.
    Timers off;
    QVERIFY(!off.c.main->Timer4()->isActive());
    off.c.main->setAutoUnlock(true);
    QVERIFY(off.c.main->Timer4()->isActive());
}

void TestMainTimers::automaticUnlockOfManyCards()
{
    // 40000 locked cards numbered 100000 to 139999. Since 100000 is even, a card's number has the
    // same parity as i. The 20000 even cards were last used at 10:00, over 8 hours ago; the odd
    // ones at 20:15:30.
    Timers t; // now 2026-12-13 22:15:30, 8 hours
    // More locked cards than a statement takes bound values: the even ones
    // are due, the odd ones were used two hours ago.
    t.c.exec("with recursive n(i) as (select 0 union all select i + 1 from n where i < 39999) "
             "insert into card (kh, zt, sfsdck, je, pz4) select 100000 + i, '正常', '是', 50, "
             "case when i % 2 = 0 then '2026-12-13 10:00:00' else '2026-12-13 20:15:30' end from n");
    t.c.addCard("900", {{"sfsdck", "否"}, {"pz4", "2026-12-12 10:00:00"}, {"je", 7.0}});
    const QVariantList before = platform::db::aggregate(
        t.c.conn(), "select (select count(*) from card_XGJR), (select count(*) from card_xf), "
                    "(select count(*) from card)");
    t.c.main->Timer4Timer();
    // 20001 is the 20000 even cards plus card 900, which was never locked.
    QCOMPARE(t.c.value("select count(*) from card where sfsdck = '否'").toInt(), 20001);
    QCOMPARE(t.c.value("select count(*) from card where sfsdck = '否' and kh <> '900' "
                       "and cast(kh as integer) % 2 = 1").toInt(), 0);
    // Only the lock changes: the rest of the cards and the other tables stay.
    QCOMPARE(t.c.value("select count(*) from card where kh <> '900' and (je <> 50 or pz4 not like '2026-12-13 %')")
                 .toInt(), 0);
    // Card 900 was not locked, so the pass leaves its amount as it was.
    QCOMPARE(t.c.value("select je from card where kh = '900'").toDouble(), 7.0);
    QCOMPARE(platform::db::aggregate(t.c.conn(), "select (select count(*) from card_XGJR), "
                                                 "(select count(*) from card_xf), (select count(*) from card)"),
             before);
}

QTEST_MAIN(TestMainTimers)
#include "test_main_timers.moc"
