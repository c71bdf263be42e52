// The expiry reminder: the look-ahead setting with its fallback, the listing
// and its totals line on the shared card dataset, a failing listing, the
// history, and the login that opens it once.
#include "cards/form_dorv_rl.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/operators/form_user.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"
#include "queries/commands.h"
#include "queries/form_ckzl_cx.h"
#include "queries/form_tsck.h"
#include "queries/form_xfjr.h"
#include "support/fixture.h"
#include "support/program.h"
#include "support/scripted_dialogs.h"
#include "ui_form_tsck.h"
#include "ui_form_user.h"
#include "ui_form_xfjr.h"

#include <QHeaderView>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

#include <memory>

using platform::Clock;
using queries::Tform_tsck;

namespace {

// The fixed day every case runs on. init pins the clock to 10:00 on this day, so each dqrq below
// is measured from 10 March 2026.
const QDate kToday(2026, 3, 10);

struct Program : testsupport::Program {
    // Logs in as 超级管理员 through the base class and installs the query commands into its services,
    // which open() and runCommand rely on.
    Program() : testsupport::Program(QStringLiteral("超级管理员")) { queries::installCommands(services()); }
    // Deletes the single instance of each child window a case may open, so the next case's Program
    // does not meet a window left from the last one.
    ~Program()
    {
        delete core::TabbedChildWindow::instance<queries::TForm_XFJR>();
        delete core::TabbedChildWindow::instance<cards::Tform_dorv_rl>();
        delete core::TabbedChildWindow::instance<Tform_tsck>();
    }

    // Sets or clears the look-ahead in card_cssz.ini under section xqts, key 消费天数. A null QString
    // deletes the key, while an empty non-null one writes an empty value; the tests use the first
    // for the fallback and the second as a bad value.
    void lookAhead(const QString &days)
    {
        platform::IniFile ini(folder.file("card_cssz.ini"));
        if (days.isNull())
            ini.deleteKey("xqts", "消费天数");
        else
            ini.writeString("xqts", "消费天数", days);
    }
    // Inserts a card with defaults (zt 正常, je 10, xqxf 是) that extra overrides key by key; without
    // a dqrq entry the row has no date.
    void addCard(const QString &kh, const QVariantMap &extra = {})
    {
        QVariantMap row{{"kh", kh}, {"zt", QStringLiteral("正常")}, {"je", 10.0}, {"ckr", QStringLiteral("张三")},
                        {"xqxf", QStringLiteral("是")}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(data->conn, "card", row);
    }
    Tform_tsck *open() { return queries::openExpiryReminder(program.services()); }

    // Returns the kh value of every grid row, sorted so that comparisons do not depend on the
    // order the listing uses.
    static QStringList listed(const platform::DataGrid *grid)
    {
        QStringList numbers;
        for (int r = 0; r < grid->rowCount(); ++r)
            numbers << grid->value(r, "kh").toString();
        numbers.sort();
        return numbers;
    }
};

// Builds the totals line the reminder should show. With an empty sum, as when nothing is listed,
// the second bracket stays empty.
QString totals(int n, const QString &sum)
{
    return QStringLiteral("合计：【%1】条记录,合计金额为：【%2】元。").arg(n).arg(sum);
}

} // namespace

class TestExpiryReminder : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(kToday, QTime(10, 0, 0))); }
    void cleanup() { Clock::reset(); }

    // Each row gives a look-ahead, the cards expected and their je sum. At 5 days the limit is 15
    // March: A0301 (-20), A0310 (0.25), A0315 (10) and D0101 (5) give -4.75, and A0316 lies one
    // day past the limit. At 0 days A0315 drops out, giving -14.75; at 7 days A0316 (10) joins,
    // giving 5.25.
    void theLookAheadDecidesWhatIsListed_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("sum");
        QTest::newRow("5 days") << "5" << QStringList{"A0301", "A0310", "A0315", "D0101"} << "-4.75";
        QTest::newRow("0 days: today and expired") << "0" << QStringList{"A0301", "A0310", "D0101"} << "-14.75";
        QTest::newRow("a week") << "7" << QStringList{"A0301", "A0310", "A0315", "A0316", "D0101"} << "5.25";
        // A look-ahead far beyond the latest card lists the same five cards as a week, since no
        // card is due after 16 March.
        QTest::newRow("far ahead") << "99999999" << QStringList{"A0301", "A0310", "A0315", "A0316", "D0101"}
                                   << "5.25";
    }
    void theLookAheadDecidesWhatIsListed()
    {
        QFETCH(QString, days);
        QFETCH(QStringList, expected);
        QFETCH(QString, sum);
        Program p;
        p.lookAhead(days);
        p.addCard("A0315", {{"dqrq", QDate(2026, 3, 15)}, {"je", 10.0}});
        p.addCard("A0316", {{"dqrq", QDate(2026, 3, 16)}, {"je", 10.0}});
        p.addCard("A0310", {{"dqrq", kToday}, {"je", 0.25}});
        p.addCard("A0301", {{"dqrq", QDate(2026, 3, 1)}, {"je", -20.0}});
        p.addCard("D0101", {{"dqrq", QDate(2026, 1, 1)}, {"zt", "作废"}, {"je", 5.0}}); // state not tested
        // The two xqxf 否 cards are never listed, one even though it expired on 1 March and the
        // other with no date at all.
        p.addCard("N0301", {{"dqrq", QDate(2026, 3, 1)}, {"xqxf", "否"}});
        p.addCard("N0000", {{"xqxf", "否"}});
        Tform_tsck *w = p.open();
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡限期消费提醒"));
        QCOMPARE(Program::listed(w->grid()), expected);
        QCOMPARE(w->totalsText(), totals(int(expected.size()), sum));
        // The zt column's footer carries the row count.
        QCOMPARE(w->grid()->footerText("zt"), QString::number(expected.size()));
        // Normal colour, even for a disabled card; the titles do not sort.
        for (int r = 0; r < w->grid()->rowCount(); ++r)
            QVERIFY(!w->grid()->gridModel()->data(w->grid()->gridModel()->index(r, 0), Qt::ForegroundRole).isValid());
        QVERIFY(!w->grid()->view()->horizontalHeader()->sectionsClickable());
        // Listing shows no dialog, whatever the setting.
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    void noExpiringCardGivesAnEmptySum()
    {
        Program p;
        p.lookAhead("5");
        p.addCard("1001", {{"dqrq", QDate(2026, 6, 1)}});
        p.addCard("1002", {{"xqxf", "否"}, {"dqrq", QDate(2026, 1, 1)}});
        Tform_tsck *w = p.open();
        QVERIFY(w->grid()->isEmpty());
        QCOMPARE(w->totalsText(), totals(0, QString()));
    }

    void theSettingIsReadAtEachListingWithItsFallback()
    {
        Program p;
        p.addCard("1001", {{"dqrq", kToday}});
        p.addCard("1002", {{"dqrq", kToday.addDays(3)}});
        p.addCard("1003", {{"dqrq", kToday.addDays(10)}});
        p.lookAhead(QString()); // absent at the first listing: 0 days
        Tform_tsck *w = p.open();
        QCOMPARE(Program::listed(w->grid()), QStringList({"1001"}));
        // With the key absent, the hidden Edit2 holds the 0 that the listing used.
        QCOMPARE(w->form()->Edit2->text(), QStringLiteral("0"));
        QVERIFY(w->form()->Edit2->isHidden());
        w->resize(900, 700);
        QCoreApplication::processEvents();
        // After a resize, BitBtn11 sits 40 pixels above the bottom of Panel2, so the layout
        // follows the window size.
        QCOMPARE(w->form()->BitBtn11->y(), w->form()->Panel2->height() - 40);
        p.lookAhead("3"); // changed in the settings: the button lists with it
        w->BitBtn1Click();
        QCOMPARE(Program::listed(w->grid()), QStringList({"1001", "1002"}));
        // The limit is today plus the setting: 10 March plus 3 gives 13 March, so 1002 is in and
        // 1003, due on 20 March, is out.
        QCOMPARE(w->limitDate(), QDate(2026, 3, 13));
        // Each bad value, the empty non-null string included, is written to the file and refused
        // at the listing.
        for (const QString &bad : {QStringLiteral("abc"), QStringLiteral("2.5"), QStringLiteral("")}) {
            p.lookAhead(bad); // not a whole number: the last good value stands
            w->BitBtn1Click();
            QCOMPARE(Program::listed(w->grid()), QStringList({"1001", "1002"}));
        }
        // Clearing the key after a good value does not bring back 0; Edit2 keeps the 3 read last.
        p.lookAhead(QString());
        w->BitBtn1Click();
        QCOMPARE(w->form()->Edit2->text(), QStringLiteral("3"));
        p.lookAhead("10");
        w->BitBtn1Click();
        // At 10 days the limit is 20 March, the very day 1003 is due, so a card due on the limit
        // day is listed.
        QCOMPARE(Program::listed(w->grid()), QStringList({"1001", "1002", "1003"}));
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    // A failing listing never leaves another window's selection under the
    // reminder's caption, and says nothing.
    void aFailingListingLeavesTheListEmpty()
    {
        Program p;
        p.lookAhead("5");
        p.addCard("1001", {{"dqrq", kToday}});
        p.addCard("1002", {{"xqxf", "否"}});
        // Puts a plain selection of all card columns into the shared ADOdorv dataset before the
        // reminder opens.
        p.data->ADOdorv.setQuery(core::TForm_data::cardColumns(), "card"); // another window's selection
        Tform_tsck *w = p.open();
        // The first listing still selects for the reminder: only 1001 is due, and 1002 has xqxf 否.
        QCOMPARE(w->grid()->rowCount(), 1);
        // Renaming the table makes the next listing's query fail.
        p.exec("alter table card rename to card_moved");
        w->BitBtn1Click();
        QCOMPARE(w->grid()->rowCount(), 0);
        // The failed listing leaves an empty totals line, not the earlier one.
        QCOMPARE(w->totalsText(), QString());
        QVERIFY(p.dialogs.calls().isEmpty());
        p.exec("alter table card_moved rename to card");
        // Once the table is back, the same button lists again.
        w->BitBtn1Click();
        QCOMPARE(Program::listed(w->grid()), QStringList({"1001"}));
    }

    void theSelectionIsSharedWithTheRegisterAndTheQuery()
    {
        Program p;
        p.lookAhead("5");
        p.addCard("1001", {{"dqrq", kToday}});
        p.addCard("1002", {{"xqxf", "否"}});
        p.addCard("1003", {{"dqrq", kToday.addDays(-30)}});
        Tform_tsck *w = p.open();
        auto *reg = cards::openCardRegister(p.services());
        // The register opened after the reminder shows the reminder's selection: 1001, due today,
        // and 1003, expired 30 days ago, but not 1002.
        QCOMPARE(Program::listed(reg->grid()), QStringList({"1001", "1003"}));
        // Command N5 opens the query window, which shows the same selection.
        p.main->runCommand("N5");
        auto *query = core::TabbedChildWindow::instance<queries::TForm_ckzl_cx>();
        QVERIFY(query);
        QCOMPARE(Program::listed(query->grid()), QStringList({"1001", "1003"}));
        // The register selects again: the reminder shows its selection.
        reg->BitBtn10Click();
        // Three rows means all three cards, 1002 included.
        QCOMPARE(w->grid()->rowCount(), 3);
        // The query window is deleted here because Program's destructor does not delete it.
        delete query;
    }

    void theHistoryOfTheCurrentCard()
    {
        Program p;
        p.lookAhead("5");
        p.addCard("1001", {{"dqrq", kToday}, {"je", 8.5}, {"ckr", "赵六"}});
        platform::db::insertRow(p.data->conn, "card_xf",
                                {{"kh", "1001"}, {"xfje", 2.0}, {"ckje", 0.0}, {"czy", "营业员"},
                                 {"xfrq", QDateTime(kToday, QTime(9, 0))}, {"xfrqrq", kToday}});
        Tform_tsck *w = p.open();
        // The two clicks open the history of the reminder's current card, 1001, the only row
        // listed.
        w->BitBtn14Click();
        w->BitBtn9Click();
        auto *history = core::TabbedChildWindow::instance<queries::TForm_XFJR>();
        QVERIFY(history);
        QCOMPARE(history->form()->Edit3->text(), QStringLiteral("1001"));
        QCOMPARE(history->form()->Edit4->text(), QStringLiteral("赵六"));
        // With one card_xf row present the test expects Edit5 to read 1, and Edit7 to read the
        // card's je of 8.5.
        QCOMPARE(history->form()->Edit5->text(), QStringLiteral("1"));
        QCOMPARE(history->form()->Edit7->text(), QStringLiteral("8.5"));
    }

    // The login with the reminder switched on opens it once; a later login
    // brings it forward without listing again.
    void theLoginOpensTheReminderOnce()
    {
        // A bare testsupport::Program logs nobody in, so the login window decides whether the
        // reminder opens; the commands are installed by hand.
        testsupport::Program started; // nobody logged in yet
        testsupport::MainProgram &program = started.program;
        queries::installCommands(started.services());
        platform::IniFile ini(started.folder.file("card_cssz.ini"));
        // Switches the reminder on at login with a 5-day look-ahead and keeps the jrxtdkwebxxc
        // window off.
        ini.writeString("tsck", "提醒窗口", "true");
        ini.writeString("xqts", "消费天数", "5");
        ini.writeString("jrxtdkwebxxc", "进入系统打开WEB信息窗", "false");
        auto card = [&](const QString &kh, const QDate &dqrq) {
            platform::db::insertRow(program.data->conn, "card",
                                    {{"kh", kh}, {"zt", "正常"}, {"je", 1.0}, {"xqxf", "是"}, {"dqrq", dqrq}});
        };
        // 1001 is due in 2 days and is listed; 1002, due in 20 days, is not.
        card("1001", kToday.addDays(2));
        card("1002", kToday.addDays(20));
        // Fills the login form with 超级管理员 and an empty Edit1 and presses its button. A failing
        // QVERIFY in here returns only from the lambda, not from the test.
        auto logIn = [&] {
            core::TForm_user *login = program.main->loginWindow();
            QVERIFY(login);
            login->form()->ComboBox1->setEditText("超级管理员");
            login->form()->Edit1->setText("");
            login->BitBtn1Click();
        };
        program.main->show();
        logIn();
        Tform_tsck *w = core::TabbedChildWindow::instance<Tform_tsck>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡限期消费提醒"));
        QTabBar *tabs = program.main->tabStrip();
        // Counts the tabs captioned like the reminder to prove that the login opened exactly one.
        int pages = 0;
        for (int i = 0; i < tabs->count(); ++i)
            pages += tabs->tabText(i) == QStringLiteral("磁卡限期消费提醒");
        QCOMPARE(pages, 1);
        QCOMPARE(Program::listed(w->grid()), QStringList({"1001"}));

        // Another login: the same window, no new listing.
        card("1003", kToday);
        // Card 1003, due today, was added before this. Command N26 brings back the login window
        // that the second logIn needs.
        program.main->runCommand("N26");
        logIn();
        QCOMPARE(core::TabbedChildWindow::instance<Tform_tsck>(), w);
        // 1003 is absent, so the second login did not list again.
        QCOMPARE(Program::listed(w->grid()), QStringList({"1001"}));
        pages = 0;
        for (int i = 0; i < tabs->count(); ++i)
            pages += tabs->tabText(i) == QStringLiteral("磁卡限期消费提醒");
        QCOMPARE(pages, 1);
        // The reminder's tab is current, so the login brought it forward.
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("磁卡限期消费提醒"));
        QVERIFY(started.dialogs.calls().isEmpty());
        // Deleted by hand because started is a plain testsupport::Program, whose destructor is not
        // the local one above.
        delete w;
    }
};

QTEST_MAIN(TestExpiryReminder)
#include "test_expiry_reminder.moc"
