#pragma once

#include <cstdint>

// When and where the keyboard line hands on the input that waits in it
// (keyline.cpp asks it with Qt's windows; this class knows nothing of X or
// of Qt's windows, only what the Windows below say of them).
//
// A turn: an input goes in only when the program has got to it, that is
//   - an event loop is about to wait for events (never from inside a
//     handler, not even one that processes events while it works), or
//   - on the line's tick, for the window shown while the program works (a
//     modal window shown before any loop waited again: a progress dialog).
// One input a turn; a character typed into a plain box keeps the turn for
// the characters behind it.
//
// Where a key goes: the settled window,
//   - the open popup or menu, while it is visible;
//   - otherwise Qt's focus window, visible and not blocked by a modal
//     window; a modal window that blocks it is activated once (once again
//     for the next modal window) and the keys wait for it;
//   - a window just shown to be worked in takes the keys once it has the
//     focus: until then, for at most kOpeningMs, nothing is settled;
//   - a window the window manager was asked to close (its close box, a
//     taskbar) takes no keys typed after the asking while it closes: for
//     at most kClosingMs, it is not settled, nor the window meant; the keys
//     wait for the window that comes next.
// Keys wait and nothing is settled (the unsettled clock runs; only the time
// the program's loops turn counts, a step at most kStepMs):
//
//   [settled] --nothing settled--> [waiting] --kLostMs (Qt lost its focus
//       ^                              |        window: no focus, no modal,
//       |                              |        no window opening, no popup)
//       |                              |      or kRefocusMs--> the window
//       |                              |      meant is given the keyboard
//       |                              v      again
//       +----- a window settles --- [given again] --kDeliverMs--> the keys
//                                                   go to the window meant
//                                                   all the same (forced)
//
// The window meant: the open popup, the modal window, the window just shown,
// Qt's focus window, the window with the X keyboard, the last window that
// had Qt's focus, the first of them that is visible. With none shown the
// keys wait for one.
namespace platform::keyline {

// A window of the program, as the Windows name it; 0 is none.
using WindowId = std::uintptr_t;

// What the turns ask of the program's windows and do to them.
class Windows {
public:
    virtual ~Windows() = default;
    virtual WindowId popup() const = 0;  // the open popup or menu
    virtual WindowId focus() const = 0;  // the focus window
    virtual WindowId modal() const = 0;  // the modal window on top
    virtual WindowId xFocus() const = 0; // the window with the X keyboard
    virtual bool visible(WindowId window) const = 0; // false for none or gone
    virtual bool modalWindow(WindowId window) const = 0;
    virtual bool blocks(WindowId modal, WindowId window) const = 0;
    // A modal window that blocks the focus window is asked to take it.
    virtual void activate(WindowId window) = 0;
    // Keys wait and nothing settled: the window meant is given the keyboard
    // again, through the window system.
    virtual void giveKeyboardAgain(WindowId window) = 0;
    // ... that did not settle it either: the keys go to it all the same;
    // `first` the first time for this wait.
    virtual void keysGoAnyway(WindowId window, bool first) = 0;
};

class KeyTurns {
public:
    static constexpr int64_t kOpeningMs = 1000; // a window shown is given the keyboard
    static constexpr int64_t kLostMs = 30;      // Qt lost its focus window: it is given back
    static constexpr int64_t kRefocusMs = 300;  // keys wait for a window: it is given the keyboard
    static constexpr int64_t kDeliverMs = 1000; // ... and then they go to it anyway
    static constexpr int64_t kStepMs = 50;      // the most a loop's step counts
    static constexpr int64_t kClosingMs = 1000; // a window asked to close takes no keys

    explicit KeyTurns(Windows &windows) : m_windows(windows) {}

    // What happens, with the time now in milliseconds where it counts.
    void shown(WindowId window, int64_t now); // shown to be worked in
    void focusChanged(WindowId window);       // Qt's focus window, when there is one
    void closeAsked(WindowId window, int64_t now); // the window manager is asked to close it
    void loopWaits();
    void loopAwake() { m_loopWaits = false; }
    // The line's tick while inputs wait: true when the window shown while
    // the program works has a turn.
    bool busyTick();
    // An input went in: the next waits for the program to get to it, but
    // after a character typed into a plain box.
    void tookTurn(bool changedNothing);

    // The window the next key goes to, or 0 while none is settled. A look
    // only (for a trace) neither settles a window just shown nor activates
    // a modal window.
    enum class Look { Settle, Only };
    WindowId settled(int64_t now, Look look = Look::Settle);
    // Whether an input to `target` (0: none settled) may go in now.
    bool hasTurn(WindowId target) const;
    WindowId busyWindow() const;

    // The head of the line's turn: whether it goes now, and to which window.
    struct Turn {
        bool go = false;
        WindowId window = 0; // for a click, 0: the window under the mouse
        bool operator==(const Turn &) const = default;
    };
    Turn keyTurn(int64_t now);
    Turn clickTurn();
    // An input sent back through the window system came back: it goes in
    // now to the settled window, or to the window it was forced to.
    Turn backTurn(bool click, int64_t now);
    // Nothing sent back is on its way any more.
    void landed() { m_forced = 0; }

    bool loopWaiting() const { return m_loopWaits; }
    int64_t unsettledMs() const { return m_unsettledSince >= 0 ? m_unsettledMs : 0; }

private:
    // The window a click goes to: 0 for the one under the mouse, or the busy
    // window, which takes clicks while the program works.
    WindowId clickTarget() const { return m_loopWaits ? 0 : busyWindow(); }
    WindowId unsettled(int64_t now);
    WindowId meant(int64_t now) const;
    WindowId usable(WindowId window) const { return m_windows.visible(window) ? window : 0; }
    WindowId closing(int64_t now) const;

    Windows &m_windows;
    bool m_loopWaits = false;   // between a loop's wait and the next input's turn
    bool m_busyTurn = false;
    uint64_t m_waits = 0;       // loop waits so far
    WindowId m_busy = 0;        // shown at m_busyAt loop waits
    uint64_t m_busyAt = 0;
    WindowId m_opened = 0;      // shown, not yet given the keyboard
    int64_t m_openedAt = 0;
    WindowId m_activated = 0;   // the modal window asked to take the keyboard
    WindowId m_lastFocus = 0;
    WindowId m_closing = 0;     // asked to close at m_closingAt
    int64_t m_closingAt = 0;
    WindowId m_forced = 0;      // keys on their way to a window not settled
    int64_t m_unsettledSince = -1; // the last step of the unsettled clock; -1: settled
    int64_t m_unsettledMs = 0;
    bool m_givenAgain = false;
    int64_t m_givenAgainAt = 0;
    bool m_forcedTold = false;
};

} // namespace platform::keyline
