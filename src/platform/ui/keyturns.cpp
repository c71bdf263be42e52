#include "platform/ui/keyturns.h"

#include <algorithm>

namespace platform::keyline {

void KeyTurns::shown(WindowId window, int64_t now)
{
    m_opened = window;
    m_openedAt = now;
    m_busy = window;
    m_busyAt = m_waits;
}

void KeyTurns::focusChanged(WindowId window)
{
    if (window)
        m_lastFocus = window;
}

void KeyTurns::closeAsked(WindowId window, int64_t now)
{
    m_closing = window;
    m_closingAt = now;
}

WindowId KeyTurns::closing(int64_t now) const
{
    return m_closing && m_windows.visible(m_closing) && now - m_closingAt <= kClosingMs ? m_closing : 0;
}

void KeyTurns::loopWaits()
{
    m_loopWaits = true;
    m_busyTurn = false;
    ++m_waits;
}

bool KeyTurns::busyTick()
{
    if (m_loopWaits || !busyWindow())
        return false;
    m_busyTurn = true;
    return true;
}

void KeyTurns::tookTurn(bool changedNothing)
{
    if (changedNothing)
        return;
    m_loopWaits = false;
    m_busyTurn = false;
}

WindowId KeyTurns::busyWindow() const
{
    return m_busy && m_busyAt == m_waits && m_windows.visible(m_busy) && m_windows.modalWindow(m_busy) ? m_busy
                                                                                                        : 0;
}

bool KeyTurns::hasTurn(WindowId target) const
{
    if (m_loopWaits)
        return true;
    return m_busyTurn && target && target == busyWindow();
}

WindowId KeyTurns::settled(int64_t now, Look look)
{
    if (const WindowId popup = m_windows.popup())
        return usable(popup);
    const WindowId focus = m_windows.focus();
    if (m_opened) {
        if (m_opened != focus && m_windows.visible(m_opened) && now - m_openedAt <= kOpeningMs)
            return 0;
        if (look == Look::Settle)
            m_opened = 0;
    }
    if (!m_windows.visible(focus))
        return 0;
    if (const WindowId modal = m_windows.modal(); modal && modal != focus && m_windows.blocks(modal, focus)) {
        // The keys wait for the modal window; it is asked to take the
        // keyboard once.
        if (look == Look::Settle && m_windows.visible(modal) && m_activated != modal) {
            m_activated = modal;
            m_windows.activate(modal);
        }
        return 0;
    }
    // The next modal window that blocks one is activated once again.
    if (look == Look::Settle)
        m_activated = 0;
    // The keys typed after its close was asked are the next window's.
    if (focus == closing(now))
        return 0;
    return focus;
}

WindowId KeyTurns::meant(int64_t now) const
{
    if (const WindowId popup = m_windows.popup())
        return popup;
    // Asked in turn: the window system is asked for its keyboard only when
    // it comes to that. A window that closes is meant by none of them.
    const WindowId closes = closing(now);
    const auto open = [&](WindowId window) { return window != closes ? usable(window) : 0; };
    if (const WindowId modal = open(m_windows.modal()))
        return modal;
    if (const WindowId opened = open(m_opened))
        return opened;
    if (const WindowId focus = open(m_windows.focus()))
        return focus;
    if (const WindowId x = open(m_windows.xFocus()))
        return x;
    return open(m_lastFocus);
}

WindowId KeyTurns::unsettled(int64_t now)
{
    if (m_unsettledSince < 0) {
        m_unsettledSince = now;
        m_unsettledMs = 0;
        m_givenAgain = false;
        m_forcedTold = false;
        return 0;
    }
    m_unsettledMs += std::clamp<int64_t>(now - m_unsettledSince, 0, kStepMs);
    m_unsettledSince = now;
    if (!m_givenAgain) {
        // Qt has no focus window and waits for no window: it lost the
        // keyboard's coming back (a box answered before it showed), and no
        // event will tell it again.
        const bool lost = !m_windows.visible(m_windows.focus()) && !m_windows.modal() && !m_opened
            && !m_windows.popup();
        if (m_unsettledMs < (lost ? kLostMs : kRefocusMs))
            return 0;
        const WindowId window = meant(now);
        if (!window)
            return 0; // no window of the program is shown: the keys wait for one
        m_givenAgain = true;
        m_givenAgainAt = m_unsettledMs;
        m_windows.giveKeyboardAgain(window);
        return 0;
    }
    if (m_unsettledMs < m_givenAgainAt + kDeliverMs)
        return 0;
    const WindowId window = meant(now);
    if (window) {
        m_windows.keysGoAnyway(window, !m_forcedTold);
        m_forcedTold = true;
    }
    return window;
}

KeyTurns::Turn KeyTurns::keyTurn(int64_t now)
{
    WindowId target = settled(now);
    if (!hasTurn(target))
        return {};
    if (target) {
        m_unsettledSince = -1;
        m_forced = 0;
        return {true, target};
    }
    target = unsettled(now);
    // A key that goes to a window not settled is handed on there when it
    // comes back.
    m_forced = target;
    return {target != 0, target};
}

KeyTurns::Turn KeyTurns::clickTurn()
{
    const WindowId target = clickTarget();
    if (!hasTurn(target))
        return {};
    m_unsettledSince = -1;
    m_forced = 0;
    return {true, target};
}

KeyTurns::Turn KeyTurns::backTurn(bool click, int64_t now)
{
    WindowId target = click ? clickTarget() : settled(now);
    if (!click && !target && m_windows.visible(m_forced))
        target = m_forced;
    if (!hasTurn(target) || (!click && !target))
        return {};
    return {true, target};
}

} // namespace platform::keyline
