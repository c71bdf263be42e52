#pragma once
// The clock of the window benches: from a key pressed on the X server's
// keyboard (XTest, as a keyboard or a card reader types) to the last frame
// that changes the page the operator watches.
//
// The bench is the program: its application is the program's own
// (GuardedApplication, the desktop behaviour and the keyboard line
// installed), with the events it delivers watched. A key event marks the
// key's arrival and, when its outermost delivery returns, its handling. A
// paint of a widget of the watched page counts as a paint; the update request
// around it (the window's painting and its backing store's flush to the X
// server) as a frame, timed when it returns. A round ends once no paint has
// come for a quiet interval after the key was handled: its figure is the time
// of the last frame (or of a paint made outside a frame, by a repaint()).
#include "benchutil.h"
#include "platform/ui/desktop.h"
#include "platform/ui/guard.h"
#include "platform/ui/keyline.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyCombination>
#include <QKeyEvent>
#include <QPoint>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace bench {

// Keys pressed on the X server's keyboard through XTest, on a connection of
// their own, as another client (a keyboard, xdotool) sends them.
class XKeyboard {
public:
    XKeyboard()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (!m_conn || xcb_connection_has_error(m_conn))
            die("no X connection for the keyboard");
        const xcb_setup_t *setup = xcb_get_setup(m_conn);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        m_min = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map =
            xcb_get_keyboard_mapping_reply(m_conn, xcb_get_keyboard_mapping(m_conn, m_min, count), nullptr);
        if (!map)
            die("no keyboard mapping from the X server");
        m_perCode = map->keysyms_per_keycode;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        m_syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
        free(map);
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_conn, &xcb_test_id);
        if (!ext || !ext->present)
            die("the X server has no XTest extension");
    }
    ~XKeyboard() { xcb_disconnect(m_conn); }
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    // Presses and releases `key` with its modifiers. `pressed` runs just
    // before the requests leave for the server (the clock starts there).
    void press(QKeyCombination key, const std::function<void()> &pressed)
    {
        QList<xcb_keycode_t> modifiers;
        if (key.keyboardModifiers() & Qt::ControlModifier)
            modifiers << code(0xffe3); // Control_L
        if (key.keyboardModifiers() & Qt::AltModifier)
            modifiers << code(0xffe9); // Alt_L
        if (key.keyboardModifiers() & Qt::ShiftModifier)
            modifiers << code(0xffe1); // Shift_L
        const xcb_keycode_t k = code(keysym(key.key()));
        for (xcb_keycode_t m : modifiers)
            fake(XCB_KEY_PRESS, m);
        fake(XCB_KEY_PRESS, k);
        fake(XCB_KEY_RELEASE, k);
        for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        pressed();
        xcb_flush(m_conn);
    }

    // Moves the pointer to `at` (global coordinates) and clicks its first
    // button there. `pressed` runs just before the press and the release
    // leave for the server (the clock starts there).
    void click(QPoint at, const std::function<void()> &pressed)
    {
        xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(at.x()), int16_t(at.y()),
                            0);
        xcb_flush(m_conn);
        free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); // the move is done
        xcb_test_fake_input(m_conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_test_fake_input(m_conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        pressed();
        xcb_flush(m_conn);
    }

private:
    static xcb_keysym_t keysym(int key)
    {
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
            return 0xffbe + (key - Qt::Key_F1);
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return 'a' + (key - Qt::Key_A);
        switch (key) {
        case Qt::Key_Return:
            return 0xff0d;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_Pause:
            return 0xff13;
        case Qt::Key_Down:
            return 0xff54;
        default:
            die(QString("no keysym for the key %1").arg(key));
        }
    }
    xcb_keycode_t code(xcb_keysym_t sym) const
    {
        for (int column = 0; column < m_perCode; ++column)
            for (size_t i = column; i < m_syms.size(); i += m_perCode)
                if (m_syms[i] == sym)
                    return xcb_keycode_t(m_min + i / m_perCode);
        die(QString("the X keyboard has no key for keysym 0x%1").arg(sym, 0, 16));
    }
    void fake(uint8_t type, xcb_keycode_t detail)
    {
        xcb_test_fake_input(m_conn, type, detail, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_min = 0;
    int m_perCode = 1;
    std::vector<xcb_keysym_t> m_syms;
};

// What a round recorded, in seconds from the key press.
struct KeyRound {
    double arrived = -1; // the key's first event in the program
    double handled = -1; // its outermost delivery returned
    double last = -1;    // the last frame (or paint) that changed the page
    int frames = 0;      // frames in which the page was painted
    int paints = 0;      // paint events of the page's widgets
};

// The program's application, watched by the bench.
class Application : public platform::GuardedApplication {
public:
    Application(int &argc, char **argv) : platform::GuardedApplication(argc, argv)
    {
        platform::desktop::follow();
        platform::keyline::install();
        // A blinking caret in the page would repaint it for ever: it is
        // shown steadily, and the page is quiet once it shows what changed.
        styleHints()->setCursorFlashTime(0);
    }

    // Presses `key` on the X keyboard and runs the event loop until the page
    // (the widget `page` gives, and its children) has had no paint for
    // `quietMs` after the key was handled. With a key Qt::Key_Pause and an
    // `action`, the key runs the action as its handler (a step that no key
    // of the program's does).
    KeyRound pressAndWait(XKeyboard &keyboard, QKeyCombination key, const std::function<QWidget *()> &page,
                          const std::function<void()> &action = {}, int quietMs = 300)
    {
        return waitAfter([&] { keyboard.press(key, [&] { m_clock.start(); }); }, page, action, quietMs);
    }

    // A click of the mouse's first button at `at` (global coordinates), as
    // pressAndWait() a key: from the click to the last frame.
    KeyRound clickAndWait(XKeyboard &keyboard, QPoint at, const std::function<QWidget *()> &page, int quietMs = 300)
    {
        return waitAfter([&] { keyboard.click(at, [&] { m_clock.start(); }); }, page, {}, quietMs);
    }

private:
    KeyRound waitAfter(const std::function<void()> &send, const std::function<QWidget *()> &page,
                       const std::function<void()> &action, int quietMs)
    {
        m_round = KeyRound{};
        m_page = page;
        m_action = action;
        m_watching = true;
        m_keyDepth = m_updateDepth = 0;
        m_frameTouched = false;
        send();
        QEventLoop loop;
        QTimer check;
        check.setInterval(2);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            const double now = seconds();
            if (m_round.arrived < 0 && now > 10)
                die("the key did not reach the program in 10 s (the X keyboard is not on its window)");
            if (now > 600)
                die("no answer to the key within 10 minutes");
            if (m_round.handled < 0 || m_keyDepth > 0)
                return;
            const double since = std::max(m_round.handled, m_round.last);
            // A key that changes nothing on the page ends the round after 2 s.
            const double wait = m_round.paints == 0 ? 2.0 : quietMs / 1000.0;
            if (now - since >= wait)
                loop.quit();
        });
        check.start();
        loop.exec();
        m_watching = false;
        m_action = {};
        return m_round;
    }

public:
    // Runs the event loop until the page has had no paint for `quietMs`: what
    // a preparation left to paint is painted before the key.
    void settle(const std::function<QWidget *()> &page, int quietMs = 150)
    {
        m_round = KeyRound{};
        m_page = page;
        m_watching = true;
        m_clock.start();
        QEventLoop loop;
        QTimer check;
        check.setInterval(5);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            const double now = seconds();
            if (now - std::max(0.0, m_round.last) >= quietMs / 1000.0)
                loop.quit();
            else if (now > 30)
                die("the page keeps painting: no quiet moment in 30 s before the key");
        });
        check.start();
        loop.exec();
        m_watching = false;
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_watching)
            return platform::GuardedApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        // A key, or a click: the input the round times.
        const bool key = type == QEvent::KeyPress || type == QEvent::ShortcutOverride || type == QEvent::Shortcut
            || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
        if (key) {
            if (m_round.arrived < 0)
                m_round.arrived = seconds();
            if (m_action && type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Pause) {
                if (m_keyDepth == 0) {
                    ++m_keyDepth;
                    const std::function<void()> action = std::exchange(m_action, {});
                    action();
                    --m_keyDepth;
                    m_round.handled = seconds();
                    if (m_trace)
                        std::fprintf(stderr, "    %8.4f handled\n", m_round.handled);
                }
                return true;
            }
            ++m_keyDepth;
            const bool result = platform::GuardedApplication::notify(receiver, event);
            if (--m_keyDepth == 0 && !m_action)
                m_round.handled = seconds();
            return result;
        }
        if (type == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Pause)
            return true;
        if (type == QEvent::Paint) {
            const double start = seconds();
            const bool result = platform::GuardedApplication::notify(receiver, event);
            if (onPage(receiver)) {
                ++m_round.paints;
                m_round.last = seconds();
                if (m_trace && m_watching)
                    std::fprintf(stderr, "    %8.4f-%8.4f paint %s %s\n", start, m_round.last,
                                 receiver->metaObject()->className(), qPrintable(receiver->objectName()));
                if (m_updateDepth > 0)
                    m_frameTouched = true;
            }
            return result;
        }
        if (type == QEvent::UpdateRequest) {
            ++m_updateDepth;
            const bool result = platform::GuardedApplication::notify(receiver, event);
            if (--m_updateDepth == 0 && m_frameTouched) {
                m_frameTouched = false;
                ++m_round.frames;
                m_round.last = seconds();
                if (m_trace && m_watching)
                    std::fprintf(stderr, "    %8.4f frame %d\n", m_round.last, m_round.frames);
            }
            return result;
        }
        return platform::GuardedApplication::notify(receiver, event);
    }

    // Seconds since the last key was pressed.
    double sinceKey() const { return seconds(); }

private:
    double seconds() const { return double(m_clock.nsecsElapsed()) / 1e9; }
    bool onPage(QObject *receiver) const
    {
        if (!receiver->isWidgetType() || !m_page)
            return false;
        QWidget *page = m_page();
        QWidget *w = static_cast<QWidget *>(receiver);
        return page && (w == page || page->isAncestorOf(w));
    }

    QElapsedTimer m_clock;
    KeyRound m_round;
    std::function<QWidget *()> m_page;
    std::function<void()> m_action;
    bool m_watching = false;
    int m_keyDepth = 0;
    int m_updateDepth = 0;
    bool m_frameTouched = false;
    // KORVANTA_BENCH_TRACE=1: each paint of the page and each frame, timed
    // from the key, on the standard error.
    const bool m_trace = qEnvironmentVariableIsSet("KORVANTA_BENCH_TRACE");
};

} // namespace bench
