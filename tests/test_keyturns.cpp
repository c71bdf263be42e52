// The keyboard line's turns without a window system: windows shown, hidden
// and focused, loops waiting, keys at the head of the line, and where and
// when each key goes, with what the line does to the windows meanwhile.
#include "platform/ui/keyturns.h"

#include <QtTest>

using platform::keyline::KeyTurns;
using platform::keyline::WindowId;

namespace {

// Windows named by one letter; M, the main window, is shown at the start.
class FakeWindows : public platform::keyline::Windows {
public:
    // Per window only what KeyTurns asks about: whether it is visible and whether it is modal.
    struct Window {
        bool visible = false;
        bool modal = false;
    };

    QMap<WindowId, Window> windows;
    // What the fake reports back through the overrides below; 0 stands for no window and prints as
    // "-".
    WindowId focusWindow = 0, modalWindowId = 0, popupWindow = 0, xWindow = 0;
    // The clock in milliseconds, stamped on every act and passed to the KeyTurns calls that take a
    // time.
    qint64 now = 0;
    // Each call KeyTurns makes on the windows, as "verb name@time", moved into the output by
    // flushActs.
    QStringList acts;

    // A window's id is its letter's code, so "M" is 77 and "-" is 0; name turns an id back into
    // its letter.
    static WindowId id(const QString &name) { return name == "-" ? 0 : WindowId(name.at(0).unicode()); }
    static QString name(WindowId id) { return id ? QString(QChar(char16_t(id))) : QStringLiteral("-"); }

    WindowId popup() const override { return popupWindow; }
    WindowId focus() const override { return focusWindow; }
    WindowId modal() const override { return modalWindowId; }
    WindowId xFocus() const override { return xWindow; }
    // An id never shown reads as a default Window and so is not visible; id 0 never is.
    bool visible(WindowId w) const override { return w && windows.value(w).visible; }
    bool modalWindow(WindowId w) const override { return windows.value(w).modal; }
    // A modal window blocks every other window, but a popup of its own.
    bool blocks(WindowId modal, WindowId w) const override { return w != modal && w != popupWindow; }
    void activate(WindowId w) override { acts << QStringLiteral("activate %1@%2").arg(name(w)).arg(now); }
    void giveKeyboardAgain(WindowId w) override { acts << QStringLiteral("again %1@%2").arg(name(w)).arg(now); }
    void keysGoAnyway(WindowId w, bool first) override
    {
        // The first flag prints as "!", as in "anyway! D@2400".
        acts << QStringLiteral("anyway%1 %2@%3").arg(first ? "!" : "", name(w)).arg(now);
    }
};

QString turnText(const KeyTurns::Turn &turn, bool click = false)
{
    // A turn that does not go prints as "-", whatever window it names.
    if (!turn.go)
        return QStringLiteral("-");
    // Only a click whose turn goes with window 0 prints "mouse"; a key turn with window 0 prints
    // "-".
    return click && !turn.window ? QStringLiteral("mouse") : FakeWindows::name(turn.window);
}

// Steps: "at 120" (the time now), "show D" / "show D modal" (shown to be
// worked in), "hide D", "focus D" / "focus -" (Qt's focus window), "x D"
// (the X keyboard), "close D" (the window manager is asked to close it),
// "popup D" / "popup -", "wait" (a loop waits), "tick",
// "in" / "char" (the input went in; a character into a plain box), "key",
// "click", "back" (a key sent back came back), "keys until T" (a loop waits
// and the head key asks for its turn every 10 ms until it goes or T).
// What comes out: the window each input goes to ("-" it waits, "mouse" the
// window under the mouse), "D@t" for "keys until", and the acts.
QString run(const QStringList &steps)
{
    FakeWindows windows;
    // M starts visible but not focused; rows that need it as Qt's focus window begin with "focus
    // M".
    windows.windows[FakeWindows::id("M")].visible = true;
    KeyTurns turns(windows);
    QStringList out;
    const auto flushActs = [&] {
        out << windows.acts;
        windows.acts.clear();
    };
    for (const QString &step : steps) {
        const QStringList w = step.split(' ');
        const WindowId arg = w.size() > 1 ? FakeWindows::id(w[1]) : 0;
        if (w[0] == "at") {
            windows.now = w[1].toLongLong();
        } else if (w[0] == "show") {
            // operator[] adds the window if it was never named before.
            FakeWindows::Window &window = windows.windows[arg];
            window.visible = true;
            window.modal = w.size() > 2 && w[2] == "modal";
            // A later modal show replaces the modal window; hiding it clears it again.
            if (window.modal)
                windows.modalWindowId = arg;
            // KeyTurns is told of a show, with the time; a hide is not passed to it and shows only
            // through visible(), modal() and focus().
            turns.shown(arg, windows.now);
        } else if (w[0] == "hide") {
            windows.windows[arg].visible = false;
            if (windows.modalWindowId == arg)
                windows.modalWindowId = 0;
            if (windows.focusWindow == arg)
                windows.focusWindow = 0;
        } else if (w[0] == "focus") {
            windows.focusWindow = arg;
            // The fake changes first, so a focus() read during the call already returns the new
            // window.
            turns.focusChanged(arg);
        } else if (w[0] == "close") {
            // Only the request is passed on; the window stays visible until a "hide" step.
            turns.closeAsked(arg, windows.now);
        } else if (w[0] == "x") {
            windows.xWindow = arg;
        } else if (w[0] == "popup") {
            windows.popupWindow = arg;
            // A third word "hidden" keeps the popup invisible; "popup -" clears the popup but
            // leaves the old window's visibility as it was.
            if (arg)
                windows.windows[arg].visible = w.size() < 3 || w[2] != "hidden";
        } else if (w[0] == "wait") {
            turns.loopWaits();
        } else if (w[0] == "tick") {
            turns.busyTick();
        } else if (w[0] == "in" || w[0] == "char") {
            // true for "char", the character into a plain box that lets the window keep its turn.
            turns.tookTurn(w[0] == "char");
        } else if (w[0] == "key") {
            const KeyTurns::Turn turn = turns.keyTurn(windows.now);
            // Acts made while deciding the turn are output before it, as in "activate D@1100 -".
            flushActs();
            out << turnText(turn);
        } else if (w[0] == "click") {
            // Clicks do not flush acts, so any they cause show up at the next flush.
            out << turnText(turns.clickTurn(), true);
        } else if (w[0] == "back") {
            out << turnText(turns.backTurn(false, windows.now));
        } else if (w[0] == "keys" && w.size() == 3 && w[1] == "until") {
            // Starting at the current time, each round lets a loop wait and asks for the head
            // key's turn, then steps 10 ms; the run stops at the first turn that goes or once the
            // time reaches until, and now stays at that round's time.
            const qint64 until = w[2].toLongLong();
            KeyTurns::Turn turn;
            for (;; windows.now += 10) {
                turns.loopWaits();
                turn = turns.keyTurn(windows.now);
                flushActs();
                // The check follows the first round, so one round runs even when now already
                // passes until.
                if (turn.go || windows.now >= until)
                    break;
            }
            // For example "keys until 3000" after "show D" ends in "M@1010", and with nothing
            // shown "keys until 5000" ends in "-@5000".
            out << turnText(turn) + "@" + QString::number(windows.now);
        } else {
            qFatal("no step %s", qPrintable(step));
        }
    }
    return out.join(' ');
}

} // namespace

class TestKeyTurns : public QObject {
    Q_OBJECT

private slots:
    void whereAndWhenKeysGo_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("out");
        QTest::newRow("the focus window, when a loop waits")
            << QStringList{"focus M", "key", "wait", "key"} << "- M";
        // After "in" the next key waits for another loop wait; after "char" the window keeps its
        // turn, so two keys go to M.
        QTest::newRow("one input a turn; characters into a plain box keep it")
            << QStringList{"focus M", "wait", "key", "in", "key", "wait", "key", "char", "key"} << "M - M M";
        QTest::newRow("a window shown takes the keys once it has the focus")
            << QStringList{"focus M", "wait", "show D", "key", "focus D", "key"} << "- D";
        // From the output: D is given the keyboard again at 300 ms, and the keys go to M at 1010.
        QTest::newRow("a window shown that is never given the keyboard: given it again, then after 1 s the focus "
                      "window")
            << QStringList{"focus M", "show D", "keys until 3000"} << "again D@300 M@1010";
        // D is hidden before it had the focus, so there is no wait for it and the first turn goes
        // to M.
        QTest::newRow("a window shown and hidden before it had the focus: the focus window at once")
            << QStringList{"focus M", "show D", "hide D", "wait", "key"} << "M";
        QTest::newRow("a modal window is asked once to take the keyboard; the keys wait for it")
            << QStringList{"focus M", "show D modal", "at 1100", "wait", "key", "key", "focus D", "key"}
            << "activate D@1100 - - D";
        // Showing D modal a second time brings a second activate, at 2200, and the key waits
        // again.
        QTest::newRow("the same modal window shown again is asked again")
            << QStringList{"focus M", "show D modal", "at 1100", "wait", "key", "focus D", "key", "in",
                           "hide D", "focus M", "wait", "key", "in", "show D modal", "at 2200", "focus M",
                           "wait", "key"}
            << "activate D@1100 - D M activate D@2200 -";
        // Activated at 1100, given the keyboard again 300 ms later at 1400, and keys forced to D 1
        // s after that at 2400.
        QTest::newRow("a modal window that never takes the keyboard: given it again at 300 ms, the keys go at 1.3 s")
            << QStringList{"focus M", "show D modal", "at 1100", "keys until 4000"}
            << "activate D@1100 again D@1400 anyway! D@2400 D@2400";
        QTest::newRow("Qt lost its focus window: given back at 30 ms, the keys go to it at 1.03 s")
            << QStringList{"focus M", "focus -", "keys until 3000", "back"} << "again M@30 anyway! M@1030 M@1030 M";
        // With no Qt focus window, E, holding the X keyboard, is chosen over M: given it again at
        // 2030, forced at 3030.
        QTest::newRow("the window with the X keyboard is meant before the last focus window")
            << QStringList{"focus M", "show E", "at 2000", "focus -", "x E", "keys until 5000"}
            << "again E@2030 anyway! E@3030 E@3030";
        // The jump from 1100 to 9000 between waits counts as 50 ms; stepping from 9000 adds 250
        // more, so the 300 ms mark falls at 9250, and the forced turn is still ahead at 9500.
        QTest::newRow("only the time the loops turn counts, 50 ms a step at most")
            << QStringList{"focus M", "show D modal", "at 1100", "wait", "key", "at 9000", "wait", "key",
                           "keys until 9500"}
            << "activate D@1100 - - again D@9250 -@9500";
        // E, shown at 2500, is given the keyboard again at 2800, so D's earlier wait does not
        // carry over.
        QTest::newRow("a window settled again starts the clock anew")
            << QStringList{"focus M", "show D modal", "at 1100", "keys until 1350", "focus D", "wait", "key",
                           "in", "hide D", "at 2500", "show E modal", "keys until 2790", "keys until 2810"}
            << "activate D@1100 -@1350 D -@2790 again E@2800 -@2810";
        QTest::newRow("no window shown: the keys wait for one, nothing is asked")
            << QStringList{"hide M", "keys until 5000"} << "-@5000";
        // The popup takes the key though D is modal; the fake's blocks() exempts the popup.
        QTest::newRow("an open popup takes the keys, even over a modal window")
            << QStringList{"focus M", "show D modal", "at 1100", "focus D", "popup P", "wait", "key"} << "P";
        QTest::newRow("a popup not visible: the keys wait")
            << QStringList{"focus M", "popup P hidden", "wait", "key"} << "-";
        // While B's work runs, each tick gives B a turn, for a key or a click, without a loop
        // wait.
        QTest::newRow("a progress dialog takes its turns on the tick while the work runs, clicks too")
            << QStringList{"focus M", "wait", "key", "in", "show B modal", "focus B", "key", "tick", "key", "click",
                           "in", "tick", "key"}
            << "M - B B B";
        // Once a loop waits again, the click goes with no window and prints "mouse".
        QTest::newRow("the progress dialog is not busy once a loop waits again")
            << QStringList{"focus M", "show B modal", "focus B", "wait", "in", "tick", "key", "click", "wait",
                           "click"}
            << "- - mouse";
        // The key sent back goes to D, settled after the key first went to M.
        QTest::newRow("a key back after its window settled goes to the window settled now")
            << QStringList{"focus M", "wait", "key", "show D", "focus D", "back"} << "M D";
        // After "close D" keys wait, even at 400 ms, and go to M once D is hidden and M focused.
        QTest::newRow("keys typed after a window's close was asked wait for the window behind it")
            << QStringList{"focus M", "show D", "focus D", "wait", "key", "in", "close D", "wait", "key", "back",
                           "at 400", "key", "hide D", "focus M", "key"}
            << "D - - - M";
        // D stays after the close and takes the keys at 1010, with no act made meanwhile.
        QTest::newRow("a window asked to close that stays takes the keys after 1 s, and is given nothing meanwhile")
            << QStringList{"focus M", "show D", "focus D", "wait", "key", "in", "close D", "keys until 3000"}
            << "D D@1010";
        // The second close, asked after D took a key, makes keys wait again.
        QTest::newRow("a window asked to close again after it came back")
            << QStringList{"focus M", "show D", "focus D", "close D", "at 2000", "wait", "key", "in", "close D",
                           "wait", "key"}
            << "D -";
        // With no focus window and nothing settled, the key sent back waits.
        QTest::newRow("a key back with nothing settled and nothing forced waits again")
            << QStringList{"focus M", "wait", "key", "focus -", "back"} << "M -";
    }

    void whereAndWhenKeysGo()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, out);
        QCOMPARE(run(steps), out);
    }
};

QTEST_GUILESS_MAIN(TestKeyTurns)
#include "test_keyturns.moc"
