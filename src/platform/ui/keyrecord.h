#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <vector>

// The keyboard line's record of keys (keyline.cpp reads it from the X
// server and re-sends what it says; this class knows nothing of X).
//
// The window system reports every key twice to the program: once in the
// record of every key the server takes from a keyboard, whatever window has
// the keyboard then, and once more to the program's own window that has the
// keyboard, right behind the first report. A key the server gives to no
// window of the program (the keyboard lay with a frame of the window
// manager, with no window, or with the window manager's own window while
// one window of the program hid and the next was not yet given the keyboard)
// comes only in the record: the line takes it from there, in its place in
// the order typed. A key typed while another program holds the keyboard is
// that program's.
//
// Who holds the keyboard, as the focus reports of the program's windows, the
// root window and the window manager's window tell it, in the order the
// server made them:
//
//                 in to a window of the program
//       +--------------------------------------------------+
//       v                                                  |
//   [Program] -- out to its frame, to no window or --> [Astray]
//       |        in to the window manager's window         |
//       |                                                  |
//       +-- out to another window --> [Elsewhere] <--------+
//                                      | out of no window /
//                                      | the window manager's
//                                      v
//              (in to the root with no window, or to the window
//               manager's window: Astray; in to the program: Program)
//
// A key in the record:
//   Program   - expected: its own report follows; one that does not come
//               before the next key of the record (or in time) is taken;
//   Astray    - taken: the line delivers it;
//   Elsewhere - the other program's: nothing.
// A key's own report that comes for a key taken already (the keyboard lay
// with the root and the mouse over a window of the program) is a copy: the
// line drops it. A report may also come before its key in the record: the
// key is the window's, and the record's key is not taken again.
namespace platform::keyline {

// A key as the server timed it: pressed or released, its key code and the
// server's time in milliseconds.
struct Stroke {
    bool press = true;
    uint8_t code = 0;
    uint32_t time = 0;
    bool operator==(const Stroke &) const = default;
};

class KeyRecord {
public:
    enum class Holder { Program, Astray, Elsewhere };
    // The windows whose focus reports the record reads.
    enum class Window { Program, Root, WindowManager };
    // A focus report's detail, in the window system's order.
    enum class Detail { Ancestor, Virtual, Inferior, Nonlinear, NonlinearVirtual, Pointer, PointerRoot, None };
    enum class Raw {
        Expected, // the program's window reports it next
        Taken,    // the line delivers it
        NotOurs,  // another program holds the keyboard
        Copy,     // the same key once more, from the device behind the keyboard
        Reported, // its own report came first: the program's window has it
    };

    explicit KeyRecord(Holder holder = Holder::Program) : m_holder(holder) {}

    Holder holder() const { return m_holder; }
    void focusIn(Window window, Detail detail);
    void focusOut(Window window, Detail detail);

    // Who holds the keyboard as the record starts.
    void setHolder(Holder holder) { m_holder = holder; }
    // A key in the record, from `device`.
    Raw raw(const Stroke &stroke, int device);
    // A key reported to a window of the program (not one the line sent
    // back); true when it is a copy of a key taken already.
    bool reported(const Stroke &stroke, uint16_t state);
    // The keys expected are not coming (their time is up).
    void expire();
    // Keys expected that did not come, in the order typed: the line takes
    // them before anything that came after. Empties the list.
    std::vector<Stroke> overdue();
    bool expecting() const { return !m_expected.empty(); }

    // The modifier bits each key code sets while held (Shift, Control, Alt
    // and the others, not the locks).
    void setModifierMap(const std::array<uint16_t, 256> &map) { m_modifierOf = map; }
    // The state the last key of the record was typed with, for a taken key:
    // the modifiers held in the record before it, and the locks as the last
    // reported key had them.
    uint16_t stateOfLast() const { return m_lastState; }

private:
    void note(const Stroke &stroke);
    uint16_t state() const { return uint16_t(m_held | m_locks); }

    Holder m_holder;
    std::deque<Stroke> m_expected;
    std::vector<Stroke> m_overdue;
    std::deque<Stroke> m_taken; // the last keys taken, to drop their copies
    std::deque<Stroke> m_reportedAhead; // reported before the record held them
    Stroke m_last{};
    int m_lastDevice = -1;
    std::array<uint16_t, 256> m_modifierOf{};
    std::array<uint16_t, 256> m_heldBits{};
    uint16_t m_held = 0;
    uint16_t m_locks = 0;
    uint16_t m_lastState = 0;
};

// Qt takes a key's release that is followed at once by a press of the same
// key at the same server time for the keyboard repeating a held key, and
// marks the press as a repeat, which a button ignores (the Enter on 保存 that
// saves nothing). Two quick presses come so when the server is late (it
// gives every request it catches up on the same time). A release sooner
// after its press than any keyboard repeats ends a real press: Qt is given it
// a millisecond earlier, which it does not take for a repeat. A held key's
// repeats (a release and a press at one time, long after the key went down)
// stay as they are.
class RepeatRule {
public:
    // Sooner after its press than a keyboard starts repeating a held key.
    static constexpr uint32_t kSoonestMs = 100;
    // The time Qt is given for the key going in.
    uint32_t goesIn(const Stroke &stroke);

private:
    std::bitset<256> m_pressed;          // keys pressed at least once
    std::array<uint32_t, 256> m_since{}; // a key's press, or the press its repeats follow
    std::array<uint32_t, 256> m_upAt{};  // a key's last release
};

} // namespace platform::keyline
