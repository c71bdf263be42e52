#include "platform/ui/keyline.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

namespace platform::keyline {

namespace {

constexpr std::size_t kMaxHeld = 512;        // keys the line holds at most
constexpr qint64 kNoWindowMs = 2000;         // running without a window to go to
constexpr qint64 kUnseenMs = 1000;           // a key handed to Qt that never arrives
constexpr qint64 kUnseenClickMs = 50;        // a click Qt gave to no widget
constexpr qint64 kOpeningMs = 1000;          // a new window not given the keyboard

xcb_connection_t *xConnection()
{
    if (auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

// `window` is `modal` or a window it opened (its menus, its own boxes).
bool within(const QWindow *window, const QWindow *modal)
{
    for (const QWindow *w = window; w; w = w->transientParent() ? w->transientParent() : w->parent())
        if (w == modal)
            return true;
    return false;
}

// Alt plus a letter or digit that reached a box: no shortcut, mnemonic or
// menu took it, and it types nothing. Menus take their letters themselves.
bool isStrayAltKey(QObject *watched, const QKeyEvent *key)
{
    if (!watched->isWidgetType())
        return false;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::AltModifier)
        return false;
    const int k = key->key();
    if (!((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)))
        return false;
    return static_cast<QWidget *>(watched)->window()->windowType() != Qt::Popup;
}

class Line : public QObject, public QAbstractNativeEventFilter {
public:
    explicit Line(xcb_connection_t *connection) : m_connection(connection)
    {
        if (m_connection) {
            static const char name[] = "XInputExtension";
            xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
                m_connection, xcb_query_extension(m_connection, uint16_t(std::strlen(name)), name), nullptr);
            if (reply && reply->present)
                m_xinputOpcode = reply->major_opcode;
            std::free(reply);
            if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
                connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Line::loopWaits);
                connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { m_loopWaits = false; });
            }
            m_tick.setInterval(10);
            connect(&m_tick, &QTimer::timeout, this, [this] {
                if (m_line.empty() && !m_sent && !m_awaiting)
                    m_tick.stop();
            });
        }
    }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & 0x7f;
        switch (type) {
        case 0:
            return sendFailed(reinterpret_cast<xcb_generic_error_t *>(event));
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            return input(*reinterpret_cast<xcb_key_press_event_t *>(event));
        case XCB_GE_GENERIC: {
            const auto *ge = reinterpret_cast<xcb_ge_generic_event_t *>(event);
            if (!m_xinputOpcode || ge->extension != m_xinputOpcode
                || (ge->event_type != XCB_INPUT_BUTTON_PRESS && ge->event_type != XCB_INPUT_BUTTON_RELEASE))
                return false;
            // XInput 2 reports a click for the pointer and again for the
            // mouse behind it (whose events name the mouse as their source):
            // the pointer's goes through the line; the mouse's copy goes in
            // as it came only while nothing waits.
            const auto *xi = reinterpret_cast<xcb_input_button_press_event_t *>(event);
            if (xi->deviceid == xi->sourceid)
                return !m_line.empty() || m_sent || m_awaiting;
            return input(coreButton(*xi));
        }
        default:
            return false;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Shortcut)
            return clickAtOnce(watched, static_cast<QShortcutEvent *>(event));
        if (type == QEvent::Show && watched->isWidgetType()) {
            shown(static_cast<QWidget *>(watched));
            return false;
        }
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
            || type == QEvent::MouseButtonDblClick) {
            if (m_awaiting && event->spontaneous()) {
                m_awaiting = false;
                keepTicking();
            }
            return false;
        }
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        // The key handed on has reached the program: the next one may follow
        // once a loop waits again.
        if (m_awaiting && event->spontaneous()) {
            m_awaiting = false;
            keepTicking();
        }
        return type == QEvent::KeyPress && isStrayAltKey(watched, static_cast<QKeyEvent *>(event));
    }

private:
    static bool sameKey(const xcb_key_press_event_t &a, const xcb_key_press_event_t &b)
    {
        return (a.response_type & 0x7f) == (b.response_type & 0x7f) && a.detail == b.detail && a.time == b.time
            && a.state == b.state;
    }

    // A mouse button of XInput 2 as the core event of the same button, which
    // Qt takes too when it is sent back.
    static xcb_key_press_event_t coreButton(const xcb_input_button_press_event_t &xi)
    {
        xcb_key_press_event_t core{};
        core.response_type = xi.event_type == XCB_INPUT_BUTTON_PRESS ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
        core.detail = uint8_t(xi.detail);
        core.time = xi.time;
        core.root = xi.root;
        core.event = xi.event;
        core.child = xi.child;
        core.root_x = int16_t(xi.root_x >> 16);
        core.root_y = int16_t(xi.root_y >> 16);
        core.event_x = int16_t(xi.event_x >> 16);
        core.event_y = int16_t(xi.event_y >> 16);
        core.state = uint16_t(xi.mods.effective & 0xff);
        core.same_screen = 1;
        return core;
    }

    static bool isButton(const xcb_key_press_event_t &e)
    {
        const uint8_t type = e.response_type & 0x7f;
        return type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE;
    }

    // A key or a mouse button from the X connection; true when the line
    // keeps it.
    bool input(const xcb_key_press_event_t &event)
    {
        const xcb_key_press_event_t *key = &event;
        const bool sentBack = key->response_type & 0x80;
        if (sentBack && m_sent && sameKey(*key, *m_sent)) {
            const xcb_key_press_event_t sent = *m_sent;
            m_sent.reset();
            keepTicking();
            // Things may have moved while the key went round: it goes in only
            // while a loop waits and its window is settled, otherwise it waits
            // at the head of the line.
            if (!m_loopWaits || (!isButton(sent) && !settledWindow())) {
                m_line.push_front(sent);
                return true;
            }
            handedToQt(isButton(sent));
            return false;
        }
        // Input with nothing ahead of it goes in as it came: a click always
        // (it goes to the window under the mouse), a key while a loop waits
        // and its window is settled.
        if (m_line.empty() && !m_sent && !m_awaiting) {
            if (isButton(*key)) {
                handedToQt(true);
                return false;
            }
            if (QWindow *target = m_loopWaits ? settledWindow() : nullptr;
                target && key->event == xcb_window_t(target->winId())) {
                handedToQt(false);
                return false;
            }
        }
        if (m_line.size() >= kMaxHeld) {
            QApplication::beep();
            return true;
        }
        m_line.push_back(*key);
        keepTicking();
        return true;
    }

    bool sendFailed(const xcb_generic_error_t *error)
    {
        if (!m_sent || error->sequence != uint16_t(m_sentSequence))
            return false;
        // The window it was sent to went away meanwhile: a key waits for the
        // next one, a click on it is gone with it.
        if (!isButton(*m_sent))
            m_line.push_front(*m_sent);
        m_sent.reset();
        keepTicking();
        return true;
    }

    void handedToQt(bool click)
    {
        m_awaiting = true;
        m_awaitingClick = click;
        m_awaitingSince.start();
        keepTicking();
    }

    void keepTicking()
    {
        if (!m_tick.isActive())
            m_tick.start();
    }

    // A button's mnemonic presses it at once, as the key's turn comes, not
    // after the short press that Qt shows first: the keys after it go where
    // the click sends them. The focus stays where the operator works.
    static bool clickAtOnce(QObject *watched, const QShortcutEvent *shortcut)
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || shortcut->isAmbiguous() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }

    // A window that is shown to be worked in takes the keys typed after the
    // key that opened it, once the window manager has given it the keyboard.
    void shown(QWidget *w)
    {
        if (!w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating)
            || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog)
            || (w->windowFlags() & (Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus)))
            return;
        m_opened = w->windowHandle();
        m_openedSince.start();
    }

    // The window the next key goes to, or null while none is settled.
    QWindow *settledWindow()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            QWindow *window = popup->windowHandle();
            return window && window->isVisible() ? window : nullptr;
        }
        QWindow *focus = QGuiApplication::focusWindow();
        if (m_opened) {
            if (m_opened == focus || !m_opened->isVisible() || m_openedSince.elapsed() > kOpeningMs)
                m_opened = nullptr;
            else
                return nullptr;
        }
        if (!focus || !focus->isVisible())
            return nullptr;
        if (QWindow *modal = QGuiApplication::modalWindow(); modal && modal != focus) {
            const bool blocked = modal->modality() == Qt::WindowModal ? within(modal, focus) : !within(focus, modal);
            if (blocked) {
                // The keys wait for the modal window; it is given the keyboard
                // once.
                if (modal->isVisible() && m_activated != modal) {
                    m_activated = modal;
                    modal->requestActivate();
                }
                return nullptr;
            }
        }
        return focus;
    }

    // An event loop is about to wait for events: the program has got to the
    // next key.
    void loopWaits()
    {
        m_loopWaits = true;
        if (m_awaiting && m_awaitingSince.elapsed() > (m_awaitingClick ? kUnseenClickMs : kUnseenMs)) {
            if (!m_awaitingClick)
                qWarning("keyboard line: a key handed on did not arrive");
            m_awaiting = false;
        }
        if (m_line.empty() || m_sent || m_awaiting) {
            m_unsettled.invalidate();
            return;
        }
        QWindow *target = isButton(m_line.front()) ? nullptr : settledWindow();
        if (!target && !isButton(m_line.front())) {
            // Time counts only while the program runs its loops.
            if (m_unsettled.isValid()) {
                m_unsettledMs += std::min<qint64>(m_unsettled.restart(), 50);
                if (m_unsettledMs > kNoWindowMs) {
                    qWarning("keyboard line: %zu keys found no window and were dropped", m_line.size());
                    m_line.clear();
                    QApplication::beep();
                }
            } else {
                m_unsettled.start();
                m_unsettledMs = 0;
            }
            keepTicking();
            return;
        }
        m_unsettled.invalidate();
        xcb_key_press_event_t key = m_line.front();
        m_line.pop_front();
        key.response_type &= 0x7f;
        if (target) {
            key.event = xcb_window_t(target->winId());
            key.child = XCB_NONE;
        }
        // No event mask: the server gives it to the program that made the
        // window, whatever events the window asks for.
        const xcb_void_cookie_t cookie =
            xcb_send_event(m_connection, 0, key.event, 0, reinterpret_cast<const char *>(&key));
        xcb_flush(m_connection);
        m_sent = key;
        m_sentSequence = cookie.sequence;
        keepTicking();
    }

    xcb_connection_t *m_connection = nullptr;
    uint8_t m_xinputOpcode = 0;
    std::deque<xcb_key_press_event_t> m_line;  // keys held, in the order typed
    std::optional<xcb_key_press_event_t> m_sent; // sent back through the server
    unsigned int m_sentSequence = 0;
    bool m_awaiting = false;     // handed to Qt, not yet arrived
    bool m_awaitingClick = false;
    QElapsedTimer m_awaitingSince;
    bool m_loopWaits = false;    // between a loop's wait and the next handler's own event processing
    QElapsedTimer m_unsettled;
    qint64 m_unsettledMs = 0;
    QPointer<QWindow> m_activated;
    QPointer<QWindow> m_opened;  // shown, not yet given the keyboard
    QElapsedTimer m_openedSince;
    QTimer m_tick;               // keeps the loops turning while keys wait
};

} // namespace

void install()
{
    if (!qApp || qApp->property("korvanta.keyline").toBool())
        return;
    qApp->setProperty("korvanta.keyline", true);
    auto *line = new Line(xConnection());
    line->setParent(qApp);
    qApp->installEventFilter(line);
    if (xConnection())
        qApp->installNativeEventFilter(line);
}

void handKeyboardTo(QWindow *window)
{
    xcb_connection_t *c = xConnection();
    if (!c || !window || !window->isVisible())
        return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace platform::keyline
