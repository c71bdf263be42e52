// Keys typed ahead on a real desktop (an X server with openbox, started by
// run_desktop.sh; keys through xdotool): for every window that takes a card
// number, an amount or an answer, the keys of whole operations typed in one
// burst at 0-5 ms a key, every Enter typed before the box it answers shows,
// 0.3 s between operations. Every number a lost digit would make is a card
// too. Once the program is idle the database file is read with the sqlite3
// shell: the cards, journal rows and lockers must be exactly what the keys
// ask for, to the cent, and the other cards untouched.
//
// KORVANTA_TYPEAHEAD_PACE=slow types each row as a careful operator does
// (a pause wherever a window or box shows), to tell a wrong row from keys
// lost.
#include "ui_form_ckywcl.h"

#include "consumption/counter/form_ckywcl.h"
#include "core/operators/form_user.h"
#include "desktop_start.h"
#include "desktop_support.h"
#include "cards/ledger.h"
#include "platform/db/db.h"
#include "platform/ui/desktop.h"
#include "platform/ui/keyline.h"
#include "platform/values/password.h"
#include "program/install.h"
#include "support/fixture.h"
#include "support/idle.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "ui_form_user.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

using desktop::focusName;
using desktop::keysOf;
using desktop::run;
using desktop::whereTheFocusIs;
using support::idle;
using support::waitFor;
using testsupport::MainProgram;
using testsupport::ProgramFolder;

namespace {

const QString kPassword = QStringLiteral("246810");

// A card of a row, as it is set up and as the row must leave it.
struct Card {
    QString kh;
    double je = 100.0;
    QString zt = QStringLiteral("正常");
    QString kind = QStringLiteral("折扣卡"); // sfjc_zkk
    QString uses = QStringLiteral("不限次");  // xfcs
    bool password = false;                    // pz2 with kPassword
    bool overdraft = false;                   // pz3
    bool locked = false;                      // sfsdck
    int lockers = 0;                          // cwgsl
    double zk = 0.0;                          // the discount
    double points = 0.0;                      // zjf
    bool gone = false;                        // refunded

    QString line() const
    {
        return QStringLiteral("card|%1|%2|%3|%4|%5|%6|%7|%8")
            .arg(kh, zt, QString::number(je, 'f', 2), uses, locked ? QStringLiteral("是") : QStringLiteral("否"))
            .arg(lockers)
            .arg(QString::number(zk, 'f', 2), QString::number(points, 'f', 2));
    }
};

// Where a window or a box shows between the keys of an operation: the slow
// pace pauses there, the quick one types on.
const QString kShows = QStringLiteral("|");

struct Row {
    QString name;
    // Before the burst, with the main window in front: opens what the burst
    // starts in (the consumption window, a button clicked); an empty text
    // when it is ready, else what went wrong.
    std::function<QString()> prepare;
    // A button of the consumption window clicked through the X server as the
    // burst starts (a window it opens may run its own loop).
    QString click;
    // Right before the keys, without waiting: a window closed by the window
    // manager (the keys follow at once).
    std::function<void()> beforeKeys;
    QList<QStringList> operations; // the keys of each, kShows where a box shows
    int delay = 2;                 // ms a key
    QList<Card> cards;             // as set up, decoys included
    QList<Card> after;             // the cards the row changes, as it leaves them
    QStringList journal;           // "xf|kh|xfsm|xfje|ckje", in order
    QStringList lockers;           // "cwg|bm|kh|sfzy": lockers as set up
    QStringList lockersAfter;      // and as the row leaves them
    // What the rows read by the shell do not show (a password): what is
    // wrong, empty when nothing is.
    std::function<QString()> verify;
};

QString money(double v)
{
    return QString::number(v, 'f', 2);
}

// A card number and every number a lost digit makes of it, as cards.
QList<Card> withDecoys(const Card &card)
{
    QList<Card> out{card};
    for (const QString &kh : desktop::withLostDigits(card.kh)) {
        if (kh == card.kh)
            continue;
        Card decoy;
        decoy.kh = kh;
        decoy.je = 100.0;
        decoy.kind = card.kind;
        decoy.uses = card.uses;
        decoy.password = card.password;
        decoy.overdraft = card.overdraft;
        out << decoy;
    }
    return out;
}

// The text of a burst for a report: digits as typed, Return as ⏎.
QString keysText(const QStringList &keys)
{
    QString text;
    for (const QString &k : keys) {
        if (k == kShows)
            continue;
        text += k == "Return" ? QStringLiteral("⏎") : k == "period" ? QStringLiteral(".")
              : k == "minus" ? QStringLiteral("-") : k.size() == 1 ? k : QStringLiteral(" %1 ").arg(k);
    }
    return text;
}

} // namespace

class TestTypeahead : public QObject {
    Q_OBJECT

    desktop::StartedProgram m_started;
    std::unique_ptr<MainProgram> &m_program = m_started.program;
    std::unique_ptr<testsupport::RecordingShell> &m_shell = m_started.shell;

    core::Tform_main *main() const { return m_program->main.get(); }
    consumption::TForm_ckywcl *counter() const { return consumption::keptConsumptionWindow(main()->services()); }

    QList<QWidget *> topWindows() const
    {
        QList<QWidget *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main() && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                out << w;
        return out;
    }

    // The rows and balances as the sqlite3 shell reads them from the file.
    QStringList databaseLines() const
    {
        const QString sql = QStringLiteral(
            "select 'card|'||kh||'|'||ifnull(zt,'')||'|'||printf('%.2f',je)||'|'||ifnull(xfcs,'')||'|'||"
            "(case sfsdck when '是' then '是' else '否' end)||'|'||ifnull(cwgsl,0)||'|'||printf('%.2f',zk)||'|'||"
            "printf('%.2f',zjf) "
            "from card where kh like '6%' or bz = '键入' order by kh;"
            "select 'xf|'||kh||'|'||ifnull(xfsm,'')||'|'||printf('%.2f',xfje)||'|'||printf('%.2f',ckje) "
            "from card_xf where kh like '6%' or ckr = '键入顾客' order by id;"
            "select 'cwg|'||bm||'|'||ifnull(kh,'')||'|'||ifnull(sfzy,'') from cwg order by bm;");
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-noheader"),
                                                QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                                                m_program->data->conn.fileName(), sql});
        if (!shell.waitForFinished(15000))
            return {QStringLiteral("sqlite3 did not end")};
        QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString errors = QString::fromUtf8(shell.readAllStandardError()).trimmed();
        if (!errors.isEmpty() || shell.exitCode() != 0)
            lines << QStringLiteral("sqlite3 failed (%1): %2").arg(shell.exitCode()).arg(errors);
        return lines;
    }

    static QStringList expectedLines(const Row &row)
    {
        QMap<QString, Card> cards;
        for (const Card &c : row.cards)
            cards.insert(c.kh, c);
        for (const Card &c : row.after)
            cards.insert(c.kh, c);
        QStringList lines;
        for (const Card &c : std::as_const(cards))
            if (!c.gone)
                lines << c.line();
        // The shell orders the numbers as text, as QMap does.
        return lines + row.journal + row.lockersAfter;
    }

    // The lines expected and not found, and those found instead, in order.
    static QString difference(const QStringList &expected, const QStringList &found)
    {
        QStringList missing, extra;
        for (const QString &l : expected)
            if (!found.contains(l))
                missing << l;
        for (const QString &l : found)
            if (!expected.contains(l))
                extra << l;
        if (missing.isEmpty() && extra.isEmpty() && expected != found)
            return QStringLiteral("the same lines in another order:\n  ") + found.join(QStringLiteral("\n  "));
        return QStringLiteral("expected but missing:\n  %1\nfound instead:\n  %2")
            .arg(missing.join(QStringLiteral("\n  ")), extra.join(QStringLiteral("\n  ")));
    }

    // The line holds nothing and sends nothing back (the text of describe()
    // names what it holds; a line that words it otherwise is not waited for).
    static bool lineIdle()
    {
        const QString line = platform::keyline::describe();
        return !line.contains(QLatin1String("inputs wait")) || line.startsWith(QLatin1String("0 inputs wait, 0 sent back"));
    }

    // The modal box on the screen, by its caption and text.
    static QString modalText()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return QStringLiteral("none");
        auto *box = qobject_cast<QMessageBox *>(modal);
        return QStringLiteral("\"%1\"%2").arg(modal->windowTitle(), box ? QStringLiteral(" saying \"%1\"").arg(box->text()) : QString());
    }

    // No box waits for an answer (a window the operator works in, modal or
    // not, may stay open) and the line holds nothing.
    static bool programIdle()
    {
        return !qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) && lineIdle();
    }

    void setUpCards(const Row &row)
    {
        auto &conn = m_program->data->conn;
        // The cards of the tests start with 6 or bear its mark (a number
        // that lost its first digit).
        m_program->exec("delete from card where kh like '6%' or bz = '键入'");
        m_program->exec("delete from card_xf where kh like '6%' or ckr = '键入顾客'");
        m_program->exec("delete from card_XGJR where kh like '6%' or ckr = '键入顾客'");
        m_program->exec("delete from cwg");
        m_program->exec("delete from 货品信息表 where bm like 'T%'");
        m_program->exec("insert into 货品信息表 (bm, jm, qm, dw, dj, dhjf) values ('T901', 'tea', 'tea', 'cup', 5, 2.5)");
        const QString hashed = platform::password::hash(kPassword);
        QSet<QString> added; // two cards of a row can share a decoy
        for (const Card &c : row.cards) {
            if (added.contains(c.kh))
                continue;
            added.insert(c.kh);
            platform::db::insertRow(conn, "card",
                                    {{"kh", c.kh}, {"zt", c.zt}, {"je", c.je}, {"skje", c.je}, {"zk", c.zk},
                                     {"ckr", "键入顾客"}, {"bz", "键入"}, {"sfjc_zkk", c.kind}, {"cslx", c.uses == "不限次" ? "不限次" : "限次"},
                                     {"xfcs", c.uses}, {"yxfcs", 0}, {"xqxf", "否"},
                                     {"sfsdck", c.locked ? "是" : "否"}, {"pz2", c.password ? "是" : "否"},
                                     {"mm", c.password ? hashed : QString()}, {"pz3", c.overdraft ? "是" : "否"},
                                     {"ynjfxf", "否"}, {"cwgsl", c.lockers}, {"zjf", c.points}, {"skrq", "2026-01-05 00:00:00"}});
        }
        for (const QString &locker : row.lockers) {
            const QStringList f = locker.split('|');
            platform::db::insertRow(conn, "cwg", {{"bm", f.value(1)}, {"mc", f.value(1)}, {"sfzy", f.value(3)},
                                                  {"zjje", 0.0}, {"kh", f.value(2)}});
        }
        m_program->data->ADOdorv.refresh();
        m_program->data->ADOcwg.refresh();
    }

    // Closes the modal boxes and windows open now.
    static void closeModals()
    {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        else if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    }

    // What went wrong in a row, with where the program stands now.
    QString failureReport(const Row &row, int index, bool slow, const QStringList &typed, const QStringList &expected,
                          const QStringList &found, const QString &unseen) const
    {
        return QStringLiteral("row %1 (%2 pace): typed %3\n%4\n%5; a modal box: %6; the keyboard line: %7 (%8)%9")
            .arg(row.name, slow ? QStringLiteral("slow") : QStringLiteral("quick"), typed.join(QStringLiteral(" · ")),
                 difference(expected, found), whereTheFocusIs(), modalText(), platform::keyline::describe(),
                 desktop::screenshot(QStringLiteral("typeahead-row%1").arg(index)),
                 unseen.isEmpty() ? QString() : QStringLiteral("\n") + unseen)
            + QStringLiteral("\nthe line's last steps:\n") + platform::keyline::recentSteps();
    }

    // Closes whatever a row left open and brings the main window forward.
    void closeEverything()
    {
        for (int round = 0; round < 20 && (QApplication::activeModalWidget() || !topWindows().isEmpty()); ++round) {
            if (QApplication::activeModalWidget())
                closeModals();
            else
                for (QWidget *w : topWindows())
                    w->close();
            idle(100);
        }
        main()->setEnabled(true);
        main()->activateWindow();
        waitFor([&] { return QApplication::activeWindow() == main() && programIdle(); }, 5000);
    }

    // The consumption window in front with its card box focused, receipts
    // off; a button of it clicked through the X server when given.
    QString openCounter(const char *button = nullptr)
    {
        m_program->exec("update cssd set xfdy = 'false'");
        main()->runCommand(QStringLiteral("N4"));
        consumption::TForm_ckywcl *w = counter();
        if (!w || !waitFor([&] { return w->isVisible() && QApplication::activeWindow() == w
                                        && w->form()->Edit1->hasFocus(); }, 5000))
            return QStringLiteral("the consumption window is not in front with its card box: ") + whereTheFocusIs();
        w->form()->CheckBox4->setChecked(false);
        if (!button)
            return {};
        auto *b = w->findChild<QAbstractButton *>(QLatin1String(button));
        if (!b || !b->isEnabled())
            return QStringLiteral("no enabled button %1").arg(QLatin1String(button));
        const QList<QWidget *> before = topWindows();
        const QPoint at = b->mapToGlobal(b->rect().center());
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("click"), QStringLiteral("1")});
        QWidget *opened = nullptr;
        if (!waitFor([&] {
                for (QWidget *t : topWindows())
                    if (!before.contains(t) && QApplication::activeWindow() == t)
                        opened = t;
                return opened != nullptr;
            }, 5000))
            return QStringLiteral("%1 opened no window in front: %2").arg(QLatin1String(button), whereTheFocusIs());
        return {};
    }

    // The keys of a row for one xdotool command: each operation at the row's
    // pace, 0.3 s between operations; at the slow pace 30 ms a key and 0.8 s
    // wherever a box shows.
    static QStringList burstOf(const Row &row, bool slow)
    {
        QStringList args;
        for (const QStringList &operation : row.operations) {
            if (!args.isEmpty())
                args << "sleep" << "0.3";
            QStringList keys;
            for (const QString &k : operation) {
                if (k != kShows) {
                    keys << k;
                    continue;
                }
                if (slow && !keys.isEmpty()) {
                    args << "key" << "--delay" << "30" << keys << "sleep" << "0.8";
                    keys.clear();
                }
            }
            if (!keys.isEmpty())
                args << "key" << "--delay" << QString::number(slow ? 30 : row.delay) << keys;
        }
        return args;
    }

    QList<Row> rows();

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(run(QStringLiteral("wmctrl"), {QStringLiteral("-m")}) == 0, "no window manager runs");
        // The program as its start makes it, logged in as 超级管理员.
        const QString notStarted = desktop::startLoggedIn(m_started);
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        for (QWidget *w : topWindows())
            w->close();
        DESKTOP_VERIFY(waitFor([&] { return topWindows().isEmpty() && QApplication::activeWindow() == main(); }, 5000),
                       "the main window is not in front: " + whereTheFocusIs());
    }

    void cleanupTestCase()
    {
        closeEverything();
        if (m_program)
            m_program->main->hide();
        m_program.reset();
        m_shell.reset();
        m_started.folder.reset();
    }

    void cleanup() { closeEverything(); }

    void typedAhead_data()
    {
        QTest::addColumn<int>("index");
        const QList<Row> all = rows();
        for (qsizetype i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all.at(i).name)) << int(i);
    }

    void typedAhead()
    {
        QFETCH(int, index);
        const Row row = rows().at(index);
        const bool slow = qEnvironmentVariable("KORVANTA_TYPEAHEAD_PACE") == QLatin1String("slow");
        try {
            setUpCards(row);
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("the row's cards cannot be set up: ") + QString::fromUtf8(e.what())));
        }
        const QStringList expected = expectedLines(row);
        Row untouched;
        untouched.cards = row.cards;
        untouched.lockersAfter = row.lockers;
        DESKTOP_VERIFY(databaseLines() == expectedLines(untouched),
                       "the row's cards are not set up: " + difference(expectedLines(untouched), databaseLines()));
        DESKTOP_VERIFY(waitFor([&] { return QApplication::activeWindow() == main() && programIdle(); }, 5000),
                       "the main window is not in front before the row: " + whereTheFocusIs());
        if (row.prepare) {
            const QString problem = row.prepare();
            DESKTOP_VERIFY(problem.isEmpty(), problem);
        }

        QStringList typed;
        for (const QStringList &operation : row.operations)
            typed << keysText(operation);
        if (row.beforeKeys)
            row.beforeKeys();
        QProcess keys;
        QStringList burst = burstOf(row, slow);
        if (!row.click.isEmpty()) {
            auto *button = counter() ? counter()->findChild<QAbstractButton *>(row.click) : nullptr;
            QVERIFY2(button && button->isEnabled(), qPrintable(row.click + QStringLiteral(" is not there to click")));
            const QPoint at = button->mapToGlobal(button->rect().center());
            burst = QStringList{"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}
                  + (slow ? QStringList{"sleep", "0.8"} : QStringList()) + burst;
            typed.prepend(QStringLiteral("(click %1)").arg(row.click));
        }
        keys.start(QStringLiteral("xdotool"), burst);
        QVERIFY(keys.waitForStarted(5000));
        // The rows come as the keys ask, or the program rests with less. A
        // timer watches: a window the keys opened may run its own loop
        // (exec), and the program's loops run the timer too. Once the
        // program rests, what it shows is taken down for the report first,
        // then a box left open is closed, so that the loops come back.
        QStringList found;
        QString report;
        bool finished = false;
        QElapsedTimer still;
        still.start();
        QElapsedTimer typedFor;
        QTimer watch;
        watch.setInterval(100);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (finished) {
                closeModals();
                return;
            }
            if (keys.state() != QProcess::NotRunning) {
                typedFor.start();
                still.restart();
                return;
            }
            const QStringList now = databaseLines();
            if (now != found || !programIdle())
                still.restart();
            found = now;
            const bool ok = found == expected && programIdle();
            // A box left open ends the wait after 20 s.
            if (!ok && still.elapsed() < 3000 && typedFor.elapsed() < 20000)
                return;
            finished = true;
            if (!ok)
                report = failureReport(row, index, slow, typed, expected, found, QString());
        });
        watch.start();
        waitFor([&] { return finished && !QApplication::activeModalWidget(); }, 300000);
        watch.stop();
        keys.waitForFinished(5000);
        if (report.isEmpty()) {
            // Nothing more comes once the program rests.
            idle(500);
            found = databaseLines();
            const QString unseen = found == expected && row.verify ? row.verify() : QString();
            if (found != expected || !unseen.isEmpty())
                report = failureReport(row, index, slow, typed, expected, found, unseen);
        }
        if (!report.isEmpty()) {
            qWarning("%s", qPrintable(report));
            QFAIL(qPrintable(report));
        }
    }
};

// --- the table -------------------------------------------------------------------

QList<Row> TestTypeahead::rows()
{
    const auto card = [](const QString &kh) {
        Card c;
        c.kh = kh;
        return c;
    };
    const auto keys = [](std::initializer_list<QStringList> parts) {
        QStringList out;
        for (const QStringList &p : parts)
            out << p;
        return out;
    };
    const QStringList enter{"Return"};
    const QStringList shows{kShows};
    QList<Row> out;

    // 磁卡存款: Ctrl+C, the card in the gate, the amount over "0.00", its
    // Return to 保存, 保存's Return, the success box's Return.
    const auto deposits = [&](const QString &name, int delay, const QStringList &numbers,
                              const QStringList &amounts) {
        Row row;
        row.name = name;
        row.delay = delay;
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            row.cards << withDecoys(c);
            c.je += amounts.at(i).toDouble();
            row.after << c;
            row.operations << keys({{"ctrl+c"}, shows, keysOf(numbers.at(i)), enter, shows, keysOf(amounts.at(i)),
                                    enter, enter, shows, enter});
            row.journal << QStringLiteral("xf|%1|磁卡存款|0.00|%2").arg(numbers.at(i), money(amounts.at(i).toDouble()));
        }
        return row;
    };
    out << deposits(QStringLiteral("磁卡存款"), Row().delay, {"61234507", "61234518", "61234529", "61234530", "61234541"},
                    {"4.44", "30.46", "6.58", "24.94", "5.51"});
    // At 0 ms a key: the amount typed while the gate hides and the deposit
    // window shows.
    out << deposits(QStringLiteral("磁卡存款 0 ms"), 0, {"61234507", "61234518", "61234529"},
                    {"7.77", "13.06", "50.12"});
    // 磁卡冲次: Ctrl+B, the count card, the amount, the uses, 保存, the box.
    {
        Row row;
        row.name = QStringLiteral("磁卡冲次");
        const QStringList numbers{"62345018", "62345029", "62345030"};
        const QStringList amounts{"12.34", "8.08", "40.5"};
        const QStringList uses{"5", "12", "3"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            c.kind = QStringLiteral("计次卡");
            c.uses = QStringLiteral("10");
            row.cards << withDecoys(c);
            c.je += amounts.at(i).toDouble();
            c.uses = QString::number(10 + uses.at(i).toInt());
            row.after << c;
            row.operations << keys({{"ctrl+b"}, shows, keysOf(numbers.at(i)), enter, shows, keysOf(amounts.at(i)),
                                    enter, keysOf(uses.at(i)), enter, enter, shows, enter});
            row.journal << QStringLiteral("xf|%1|磁卡冲次|0.00|%2").arg(numbers.at(i), money(amounts.at(i).toDouble()));
        }
        out << row;
    }
    // 磁卡冲帐 through its password gate: a card with a password, one without
    // (its password box answered by Enter alone), a negative amount.
    {
        Row row;
        row.name = QStringLiteral("磁卡冲帐");
        const QStringList numbers{"63450127", "63450138", "63450149"};
        const QStringList amounts{"-3.21", "15.5", "-60.07"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            c.password = i != 1;
            row.cards << withDecoys(c);
            c.je += amounts.at(i).toDouble();
            row.after << c;
            row.operations << keys({{"ctrl+d"}, shows, keysOf(numbers.at(i)), enter,
                                    c.password ? keysOf(kPassword) : QStringList(), enter, shows,
                                    keysOf(amounts.at(i)), enter, enter, shows, enter});
            row.journal << QStringLiteral("xf|%1|磁卡冲帐|0.00|%2").arg(numbers.at(i), money(amounts.at(i).toDouble()));
        }
        out << row;
    }
    // 磁卡解禁 through its gate: the card, its password, the question's
    // Enter (是), the success box.
    {
        Row row;
        row.name = QStringLiteral("磁卡解禁");
        const QStringList numbers{"64501236", "64501247"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            c.password = true;
            c.zt = QStringLiteral("挂失");
            row.cards << withDecoys(c);
            c.zt = QStringLiteral("正常");
            row.after << c;
            row.operations << keys({{"ctrl+i"}, shows, keysOf(numbers.at(i)), enter, keysOf(kPassword), enter, shows,
                                    enter, shows, enter});
        }
        // The decoys are disabled too, so that a lost digit re-enables one.
        for (Card &c : row.cards)
            c.zt = QStringLiteral("挂失");
        out << row;
    }
    // 磁卡退还 through its gate: the question's Enter, the success box.
    {
        Row row;
        row.name = QStringLiteral("磁卡退还");
        const QStringList numbers{"65012347", "65012358"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            c.password = true;
            c.je = 20.0 + i;
            row.cards << withDecoys(c);
            c.gone = true;
            row.after << c;
            row.operations << keys({{"ctrl+f"}, shows, keysOf(numbers.at(i)), enter, keysOf(kPassword), enter, shows,
                                    enter, shows, enter});
            row.journal << QStringLiteral("xf|%1|退卡|0.00|%2").arg(numbers.at(i), money(-(20.0 + i)));
        }
        out << row;
    }
    // 磁卡销售 (Ctrl+X): the new number, Return, the price, Return, Return
    // (the post), the balance, Return, Return, Return (the customer's kind),
    // the discount, 保存 (Alt+S), the box; the window stays for
    // the next card. The numbers a lost digit makes are sold already.
    {
        Row row;
        row.name = QStringLiteral("磁卡销售");
        const QStringList numbers{"69012347", "69012358", "69012369"};
        const QStringList prices{"50", "20.5", "8"};
        const QStringList balances{"150.25", "60.06", "30.3"};
        const QStringList discounts{"0.95", "1", "0.8"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            row.cards << withDecoys(c).mid(1);
            c.je = balances.at(i).toDouble();
            c.zk = discounts.at(i).toDouble();
            row.after << c;
            row.operations << keys({i == 0 ? QStringList{"ctrl+x"} : QStringList(), shows, keysOf(numbers.at(i)), enter,
                                    keysOf(prices.at(i)), enter, enter, keysOf(balances.at(i)), enter, enter, enter,
                                    keysOf(discounts.at(i)), {"alt+s"}, shows, enter});
            row.journal << QStringLiteral("xf|%1|购卡消费|0.00|%2").arg(numbers.at(i), money(balances.at(i).toDouble()));
        }
        out << row;
    }
    // 磁卡修改 (Ctrl+E) and 磁卡过户 (Ctrl+G) through the password gate: the
    // card, its password, the Returns past 会员类型, 卡名称 and 顾客类型 to
    // 折扣, the discount, 保存 (Alt+S), the
    // box.
    {
        Row row;
        row.name = QStringLiteral("磁卡修改 过户");
        const QStringList numbers{"61701234", "61701245"};
        const QStringList discounts{"0.85", "0.9"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            c.password = true;
            row.cards << withDecoys(c);
            c.zk = discounts.at(i).toDouble();
            row.after << c;
            row.operations << keys({{i == 0 ? "ctrl+e" : "ctrl+g"}, shows, keysOf(numbers.at(i)), enter,
                                    keysOf(kPassword), enter, shows, enter, enter, enter, keysOf(discounts.at(i)), {"alt+s"}, shows,
                                    enter});
        }
        out << row;
    }
    // 磁卡禁用 through its gate: the reason typed, its Return, the box.
    {
        Row row;
        row.name = QStringLiteral("磁卡禁用");
        const QStringList numbers{"64012358", "64012369"};
        const QStringList reasons{"lost", "broken"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            c.password = true;
            row.cards << withDecoys(c);
            c.zt = reasons.at(i);
            row.after << c;
            row.operations << keys({{"ctrl+j"}, shows, keysOf(numbers.at(i)), enter, keysOf(kPassword), enter, shows,
                                    keysOf(reasons.at(i)), enter, shows, enter});
        }
        out << row;
    }
    // 磁卡密码修改: the card, the old password (none, then one), the new one
    // twice, the box.
    {
        Row row;
        row.name = QStringLiteral("磁卡密码修改");
        const QStringList numbers{"67012348", "67012359"};
        const QStringList passwords{"13579", "80246"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            c.password = i == 1;
            row.cards << withDecoys(c);
            row.operations << keys({{"ctrl+m"}, shows, keysOf(numbers.at(i)), enter,
                                    c.password ? keysOf(kPassword) : QStringList(), enter, keysOf(passwords.at(i)), enter,
                                    keysOf(passwords.at(i)), enter, shows, enter});
        }
        const QList<Card> cards = row.cards;
        row.verify = [this, numbers, passwords, cards] {
            QStringList wrong;
            auto &conn = m_program->data->conn;
            for (const Card &c : cards) {
                const qsizetype i = numbers.indexOf(c.kh);
                const QString password = i >= 0 ? passwords.at(i) : c.password ? kPassword : QString();
                const QString protectedFlag =
                    m_program->scalar("select pz2 from card where kh = :kh", {{":kh", c.kh}}).toString();
                if (i < 0 && !c.password) {
                    if (protectedFlag != QStringLiteral("否"))
                        wrong << c.kh + QStringLiteral(" got a password");
                } else if (!cards::cardPasswordMatches(conn, c.kh, password)) {
                    wrong << c.kh + QStringLiteral(" does not take the password ") + password;
                }
            }
            return wrong.join(QStringLiteral("; "));
        };
        out << row;
    }
    // 积分兑换 (Ctrl+Alt+X): 新单 (Alt+A), the card, Returns past 经手人 and
    // 摘要 to the goods' first cell, the goods' short name and its Return
    // (the goods list picks it), the quantity and its Return, 保存 (Alt+S),
    // the box.
    {
        Row row;
        row.name = QStringLiteral("积分兑换");
        const QStringList numbers{"61890234", "61890245"};
        const QStringList quantities{"2", "13"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            c.points = 100;
            row.cards << withDecoys(c);
            c.points -= 2.5 * quantities.at(i).toInt();
            row.after << c;
            row.operations << keys({i == 0 ? QStringList{"ctrl+alt+x", kShows} : QStringList(), {"alt+a"}, shows,
                                    keysOf(numbers.at(i)), enter, enter, enter, keysOf("tea"), enter, shows,
                                    keysOf(quantities.at(i)), enter, {"alt+s"}, shows, enter});
        }
        out << row;
    }
    // 储物柜: Ctrl+Alt+N, 出租 (Alt+Z) on the locker in front, the card, its
    // Return to 保存, 保存's Return, the box; Alt+N to the next locker.
    {
        Row row;
        row.name = QStringLiteral("储物柜");
        const QStringList numbers{"68012347", "68012358", "68012369"};
        const QStringList lockers{"A01", "A02", "A03"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            row.cards << withDecoys(c);
            c.lockers = 1;
            row.after << c;
            row.lockers << QStringLiteral("cwg|%1||否").arg(lockers.at(i));
            row.lockersAfter << QStringLiteral("cwg|%1|%2|是").arg(lockers.at(i), numbers.at(i));
            row.operations << keys({i == 0 ? QStringList{"ctrl+alt+n"} : QStringList{"alt+n"}, shows, {"alt+z"}, shows,
                                    keysOf(numbers.at(i)), enter, enter, shows, enter});
        }
        out << row;
    }
    // The counter: card, Return, amount, the Returns through 折扣, 实收金额,
    // 消费说明 and 单据号 to 保存, 保存's, and the success box's; cards
    // without a password.
    const auto counterOperation = [&](const QString &kh, const QString &amount) {
        return keys({keysOf(kh), enter, keysOf(amount), enter, enter, enter, enter, enter, enter, shows, enter});
    };
    {
        Row row;
        row.name = QStringLiteral("消费");
        row.prepare = [this] { return openCounter(); };
        const QStringList numbers{"66123405", "66123416", "66123427", "66123438"};
        const QStringList amounts{"4.44", "30.46", "6.58", "24.94"};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            Card c = card(numbers.at(i));
            row.cards << withDecoys(c);
            c.je -= amounts.at(i).toDouble();
            row.after << c;
            row.operations << counterOperation(numbers.at(i), amounts.at(i));
            row.journal << QStringLiteral("xf|%1||%2|0.00").arg(numbers.at(i), money(amounts.at(i).toDouble()));
        }
        out << row;
    }
    // The counter's boxes. 系统提示 for a balance that does not cover the
    // amount: 超支 (Alt+C) on a card that allows it, 存款 (Alt+S) with the
    // deposit's amount and Returns on one that does not; the password box.
    {
        Row row;
        row.name = QStringLiteral("消费 系统提示 超支 存款 密码");
        row.prepare = [this] { return openCounter(); };
        Card over = card("66234017");
        over.je = 5.0;
        over.overdraft = true;
        Card deposit = card("66234028");
        deposit.je = 5.0;
        Card password = card("66234039");
        password.password = true;
        for (const Card &c : {over, deposit, password})
            row.cards << withDecoys(c);
        const QStringList toSave = keys({enter, enter, enter, enter, enter, enter});
        row.operations << keys({keysOf(over.kh), enter, keysOf("12.34"), toSave, shows, {"alt+c"}, shows, enter});
        over.je -= 12.34;
        row.journal << QStringLiteral("xf|%1||12.34|0.00").arg(over.kh);
        row.operations << keys({keysOf(deposit.kh), enter, keysOf("13.06"), toSave, shows, {"alt+s"}, shows,
                                keysOf("20.5"), enter, enter, shows, enter, shows, enter});
        deposit.je += 20.5 - 13.06;
        row.journal << QStringLiteral("xf|%1|磁卡存款|0.00|20.50").arg(deposit.kh)
                    << QStringLiteral("xf|%1||13.06|0.00").arg(deposit.kh);
        row.operations << keys({keysOf(password.kh), enter, keysOf("7.7"), toSave, shows, keysOf(kPassword), enter,
                                shows, enter});
        password.je -= 7.7;
        row.journal << QStringLiteral("xf|%1||7.70|0.00").arg(password.kh);
        row.after << over << deposit << password;
        out << row;
    }
    // 卡解锁 (the button 解锁, then keys): the locked card, Return to 确定,
    // its Return, the box's, 取消 (Alt+X), and the card's consumption.
    {
        Row row;
        row.name = QStringLiteral("消费 卡解锁");
        row.prepare = [this] { return openCounter(); };
        row.click = QStringLiteral("SpeedButton2");
        Card locked = card("66345012");
        locked.locked = true;
        row.cards << withDecoys(locked);
        for (Card &c : row.cards)
            c.locked = true;
        row.operations << keys({keysOf(locked.kh), enter, enter, shows, enter, shows, {"alt+x"}, shows});
        row.operations << counterOperation(locked.kh, "3.03");
        locked.locked = false;
        locked.je -= 3.03;
        row.after << locked;
        row.journal << QStringLiteral("xf|%1||3.03|0.00").arg(locked.kh);
        out << row;
    }
    // A swipe straight after a room picker closes lands in the card box:
    // 预付款计时's picker closed by Alt+X, 实时计时's by its close box.
    for (const bool closeBox : {false, true}) {
        Row row;
        row.name = closeBox ? QStringLiteral("消费 实时计时选择房台号 close box") : QStringLiteral("消费 预付款计时选择房台号 Alt+X");
        row.prepare = [this, closeBox] { return openCounter(closeBox ? "SpeedButton6" : "SpeedButton1"); };
        if (closeBox)
            row.beforeKeys = [] {
                if (QWidget *picker = QApplication::activeWindow())
                    run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"),
                                                   QStringLiteral("0x%1").arg(quintptr(picker->winId()), 0, 16)});
            };
        Card c = card(closeBox ? "66456013" : "66456024");
        row.cards << withDecoys(c);
        row.operations << keys({closeBox ? QStringList() : QStringList{"alt+x"}, counterOperation(c.kh, "9.99")});
        c.je -= 9.99;
        row.after << c;
        row.journal << QStringLiteral("xf|%1||9.99|0.00").arg(c.kh);
        out << row;
    }
    return out;
}

QTEST_MAIN(TestTypeahead)
#include "test_typeahead.moc"
