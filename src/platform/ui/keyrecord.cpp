#include "platform/ui/keyrecord.h"

#include <algorithm>

namespace platform::keyline {

namespace {

// The locks, as the keys reported carry them: Caps Lock and Num Lock.
constexpr uint16_t kLockBits = 0x02 | 0x10;
// A copy of a taken key comes right behind it, and a key reported ahead of
// the record is right ahead of it: a few dozen are plenty.
constexpr std::size_t kKept = 64;

void keep(std::deque<Stroke> &keys, const Stroke &stroke)
{
    keys.push_back(stroke);
    if (keys.size() > kKept)
        keys.pop_front();
}

} // namespace

void KeyRecord::focusIn(Window window, Detail detail)
{
    if (detail == Detail::Pointer)
        return;
    switch (window) {
    case Window::Program:
        m_holder = Holder::Program;
        return;
    case Window::Root:
        // The keyboard given to no window, to the pointer's window, or to
        // the root itself.
        if (detail == Detail::None || detail == Detail::PointerRoot || detail == Detail::Inferior)
            m_holder = Holder::Astray;
        return;
    case Window::WindowManager:
        m_holder = Holder::Astray;
        return;
    }
}

void KeyRecord::focusOut(Window window, Detail detail)
{
    if (detail == Detail::Pointer || detail == Detail::Inferior) {
        // The pointer's window, or the keyboard moving into a window inside:
        // the holder is the same. (The root's Inferior means the keyboard
        // leaves the root for a window.)
        if (!(window == Window::Root && detail == Detail::Inferior))
            return;
    }
    switch (window) {
    case Window::Program:
        // To the window manager's frame around it (or another window around
        // it): no window of the program has the keyboard, and no other
        // program has it either.
        m_holder = detail == Detail::Ancestor || detail == Detail::Virtual ? Holder::Astray : Holder::Elsewhere;
        return;
    case Window::Root:
        if (detail == Detail::None || detail == Detail::PointerRoot || detail == Detail::Inferior)
            m_holder = Holder::Elsewhere;
        return;
    case Window::WindowManager:
        m_holder = Holder::Elsewhere;
        return;
    }
}

void KeyRecord::note(const Stroke &stroke)
{
    const uint16_t bits = m_modifierOf[stroke.code];
    if (!bits)
        return;
    m_heldBits[stroke.code] = stroke.press ? bits : 0;
    m_held = 0;
    for (const uint16_t b : m_heldBits)
        m_held |= b;
}

KeyRecord::Raw KeyRecord::raw(const Stroke &stroke, int device)
{
    if (m_lastDevice >= 0 && device != m_lastDevice && stroke == m_last) {
        m_lastDevice = -1;
        return Raw::Copy;
    }
    m_last = stroke;
    m_lastDevice = device;
    // A key's own report comes right behind it in the record: one expected
    // still is not coming.
    expire();
    m_lastState = state();
    note(stroke);
    if (const auto ahead = std::find(m_reportedAhead.begin(), m_reportedAhead.end(), stroke);
        ahead != m_reportedAhead.end()) {
        m_reportedAhead.erase(ahead);
        return Raw::Reported;
    }
    switch (m_holder) {
    case Holder::Program:
        m_expected.push_back(stroke);
        return Raw::Expected;
    case Holder::Astray:
        keep(m_taken, stroke);
        return Raw::Taken;
    case Holder::Elsewhere:
        break;
    }
    return Raw::NotOurs;
}

bool KeyRecord::reported(const Stroke &stroke, uint16_t state)
{
    m_locks = state & kLockBits;
    if (const auto taken = std::find(m_taken.begin(), m_taken.end(), stroke); taken != m_taken.end()) {
        m_taken.erase(taken);
        return true;
    }
    const auto expected = std::find(m_expected.begin(), m_expected.end(), stroke);
    if (expected == m_expected.end()) {
        // Ahead of its key in the record, or outside it (a held key's
        // repeat): the key is the window's either way.
        keep(m_reportedAhead, stroke);
        return false;
    }
    m_overdue.insert(m_overdue.end(), m_expected.begin(), expected);
    m_expected.erase(m_expected.begin(), expected + 1);
    return false;
}

void KeyRecord::expire()
{
    m_overdue.insert(m_overdue.end(), m_expected.begin(), m_expected.end());
    m_expected.clear();
}

std::vector<Stroke> KeyRecord::overdue()
{
    std::vector<Stroke> keys;
    keys.swap(m_overdue);
    return keys;
}

uint32_t RepeatRule::goesIn(const Stroke &stroke)
{
    const uint8_t key = stroke.code;
    if (stroke.press) {
        const bool repeat =
            m_pressed[key] && m_upAt[key] == stroke.time && stroke.time - m_since[key] >= kSoonestMs;
        if (!repeat)
            m_since[key] = stroke.time;
        m_pressed.set(key);
        return stroke.time;
    }
    m_upAt[key] = stroke.time;
    if (m_pressed[key] && stroke.time - m_since[key] < kSoonestMs)
        return stroke.time - 1;
    return stroke.time;
}

} // namespace platform::keyline
