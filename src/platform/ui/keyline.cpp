#include "platform/ui/keyline.h"
#include "platform/ui/keyrecord.h"
#include "platform/ui/keyturns.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

namespace platform::keyline {

namespace {

Q_LOGGING_CATEGORY(lcKeyline, "korvanta.keyline", QtWarningMsg)
// Every input and where it went, for tracing a lost key.
Q_LOGGING_CATEGORY(lcKeys, "korvanta.keyline.keys", QtWarningMsg)

// The events that tell a window's parent of the window name the parent and
// then the window, at the same places.
template <typename Told>
constexpr bool namesParentThenWindow()
{
    return offsetof(Told, event) == offsetof(xcb_map_notify_event_t, event)
        && offsetof(Told, window) == offsetof(xcb_map_notify_event_t, window);
}
static_assert(namesParentThenWindow<xcb_configure_notify_event_t>() && namesParentThenWindow<xcb_unmap_notify_event_t>()
              && namesParentThenWindow<xcb_destroy_notify_event_t>() && namesParentThenWindow<xcb_reparent_notify_event_t>()
              && namesParentThenWindow<xcb_gravity_notify_event_t>() && namesParentThenWindow<xcb_circulate_notify_event_t>());

// The line's last steps, as the trace gives them, kept while the trace is
// off: a test that fails reads them (recentSteps()).
constexpr std::size_t kKeptSteps = 400;
std::deque<QString> &keptSteps()
{
    static std::deque<QString> steps;
    return steps;
}
void keepStep(const QString &step)
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    std::deque<QString> &steps = keptSteps();
    if (steps.size() >= kKeptSteps)
        steps.pop_front();
    steps.push_back(QStringLiteral("%1 ms: %2").arg(clock.elapsed()).arg(step));
}
// A step of the line: traced when the trace is on, kept otherwise.
#define LINE_STEP(...)                                                                                               \
    do {                                                                                                             \
        if (lcKeys().isDebugEnabled())                                                                               \
            qCDebug(lcKeys, __VA_ARGS__);                                                                            \
        else                                                                                                         \
            keepStep(QString::asprintf(__VA_ARGS__));                                                                \
    } while (0)

constexpr int kTickMs = 10;
constexpr std::size_t kMaxFlight = 256; // characters sent back at once
// A key of the record whose own report has not come in this time (it comes
// right behind it) is taken from the record.
constexpr qint64 kReportMs = 100;
// The bits of a key's state that name the keyboard's group (layout) when it
// is not the first: the key types that layout's symbol, not the map's.
constexpr uint16_t kKeyboardGroupBits = 0x6000;

xcb_connection_t *xConnection()
{
    if (auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

// Gives the X keyboard to `window` at once.
void giveXKeyboard(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(connection);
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

// A window that is shown to be worked in (not a tool tip, a splash or a
// window shown without taking the keyboard).
bool takesKeyboard(const QWidget *w)
{
    return w->isWindow() && !w->testAttribute(Qt::WA_ShowWithoutActivating)
        && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)
        && !(w->windowFlags() & (Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus));
}

// The program's windows as the line's turns see them (keyturns.h): each
// window is named by a number of its own, which names no other window after
// it is gone.
class QtWindows : public Windows {
public:
    explicit QtWindows(xcb_connection_t *connection) : m_connection(connection) {}

    WindowId idOf(QWindow *window) const
    {
        if (!window)
            return 0;
        bool known = false;
        const WindowId id = window->property("korvanta.keyline.window").toULongLong(&known);
        if (known && id)
            return id;
        if (m_windows.size() > 64)
            m_windows.removeIf([](const auto &entry) { return entry.value().isNull(); });
        window->setProperty("korvanta.keyline.window", quint64(++m_serial));
        m_windows.insert(m_serial, window);
        return m_serial;
    }

    QWindow *window(WindowId id) const { return id ? m_windows.value(id).data() : nullptr; }

    WindowId popup() const override
    {
        QWidget *popup = QApplication::activePopupWidget();
        return popup ? idOf(popup->windowHandle()) : 0;
    }
    WindowId focus() const override { return idOf(QGuiApplication::focusWindow()); }
    WindowId modal() const override { return idOf(QGuiApplication::modalWindow()); }
    WindowId xFocus() const override { return idOf(xFocusWindow()); }
    bool visible(WindowId id) const override
    {
        QWindow *w = window(id);
        return w && w->isVisible();
    }
    bool modalWindow(WindowId id) const override
    {
        QWindow *w = window(id);
        return w && w->modality() != Qt::NonModal;
    }
    bool blocks(WindowId modalId, WindowId windowId) const override
    {
        QWindow *modal = window(modalId);
        QWindow *w = window(windowId);
        if (!modal || !w)
            return false;
        return modal->modality() == Qt::WindowModal ? within(modal, w) : !within(w, modal);
    }
    void activate(WindowId id) override
    {
        if (QWindow *w = window(id))
            w->requestActivate();
    }
    void giveKeyboardAgain(WindowId id) override
    {
        QWindow *meant = window(id);
        if (!meant)
            return;
        const auto name = [](QWindow *w) { return w ? w->title() : QStringLiteral("none"); };
        qCInfo(lcKeyline, "keys wait and no window is settled (Qt's focus: %s, modal: %s): the keyboard is "
                          "given to \"%s\" again",
               qPrintable(name(QGuiApplication::focusWindow())), qPrintable(name(QGuiApplication::modalWindow())),
               qPrintable(meant->title()));
        meant->requestActivate();
        giveXKeyboard(m_connection, xcb_window_t(meant->winId()));
    }
    void keysGoAnyway(WindowId id, bool first) override
    {
        QWindow *meant = window(id);
        if (!meant)
            return;
        if (first)
            qWarning("keyboard line: \"%s\" did not take the keyboard; the keys waiting go to it all the same",
                     qPrintable(meant->title()));
        // The program treats the window as the active one, as the keys find
        // it: its focus box gets the focus (and what comes with it) before
        // the keys.
        if (QWidget *w = QWidget::find(meant->winId()); w && QApplication::activeWindow() != w)
            QApplication::setActiveWindow(w->window());
    }

    // The window that has the X keyboard now, as the server says.
    std::optional<xcb_window_t> xFocusId() const
    {
        xcb_get_input_focus_reply_t *reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        if (!reply)
            return std::nullopt;
        const xcb_window_t focus = reply->focus;
        std::free(reply);
        return focus;
    }

    static QWindow *programWindow(xcb_window_t id)
    {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *w : windows)
            if (w->handle() && xcb_window_t(w->winId()) == id)
                return w;
        return nullptr;
    }

    QWindow *xFocusWindow() const
    {
        const std::optional<xcb_window_t> focus = xFocusId();
        return focus ? programWindow(*focus) : nullptr;
    }

private:
    xcb_connection_t *m_connection;
    // Named as they are first asked of.
    mutable QHash<WindowId, QPointer<QWindow>> m_windows;
    mutable WindowId m_serial = 0;
};

class Line : public QObject, public QAbstractNativeEventFilter {
public:
    explicit Line(xcb_connection_t *connection) : m_connection(connection), m_qtWindows(connection)
    {
        m_clock.start();
        if (!m_connection)
            return;
        static const char name[] = "XInputExtension";
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
            m_connection, xcb_query_extension(m_connection, uint16_t(std::strlen(name)), name), nullptr);
        if (reply && reply->present)
            m_xinputOpcode = reply->major_opcode;
        std::free(reply);
        readKeyboardMap();
        watchTheRecord();
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Line::loopWaits);
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { m_turns.loopAwake(); });
        }
        connect(qApp, &QGuiApplication::focusWindowChanged, this,
                [this](QWindow *focus) { m_turns.focusChanged(m_qtWindows.idOf(focus)); });
        m_tick.setInterval(kTickMs);
        connect(&m_tick, &QTimer::timeout, this, &Line::tick);
    }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & 0x7f;
        switch (type) {
        case 0:
            return sendFailed(reinterpret_cast<xcb_generic_error_t *>(event));
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto &key = *reinterpret_cast<xcb_key_press_event_t *>(event);
            if (!(key.response_type & 0x80) && m_recording) {
                const Stroke stroke{type == XCB_KEY_PRESS, key.detail, key.time};
                if (m_record.reported(stroke, key.state)) {
                    LINE_STEP("%s: a copy of a key taken from the record, dropped", qPrintable(traced(key)));
                    return true;
                }
                takeOverdue();
            }
            return input(key);
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            return input(*reinterpret_cast<xcb_key_press_event_t *>(event));
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            focusReport(*reinterpret_cast<xcb_focus_in_event_t *>(event));
            return false;
        case XCB_CLIENT_MESSAGE:
            return windowManagerRequest(*reinterpret_cast<xcb_client_message_event_t *>(event));
        case XCB_CREATE_NOTIFY: {
            const auto *made = reinterpret_cast<const xcb_create_notify_event_t *>(event);
            return m_watchingRoot && made->parent == m_root;
        }
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
        case XCB_CIRCULATE_NOTIFY: {
            // What the root is told of its children came for the line alone
            // (these events all name the window told and then the window).
            const auto *told = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            return m_watchingRoot && told->event == m_root && told->window != m_root;
        }
        case XCB_MAPPING_NOTIFY:
            if (reinterpret_cast<xcb_mapping_notify_event_t *>(event)->request == XCB_MAPPING_KEYBOARD)
                readKeyboardMap();
            if (reinterpret_cast<xcb_mapping_notify_event_t *>(event)->request == XCB_MAPPING_MODIFIER)
                readModifierMap();
            return false;
        case XCB_GE_GENERIC: {
            const auto *ge = reinterpret_cast<xcb_ge_generic_event_t *>(event);
            if (!m_xinputOpcode || ge->extension != m_xinputOpcode)
                return false;
            if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS || ge->event_type == XCB_INPUT_RAW_KEY_RELEASE)
                return recorded(*reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event));
            if (ge->event_type != XCB_INPUT_BUTTON_PRESS && ge->event_type != XCB_INPUT_BUTTON_RELEASE)
                return false;
            // XInput 2 reports a click for the pointer and again for the
            // mouse behind it (whose events name the mouse as their source):
            // the pointer's goes through the line; the mouse's copy goes in
            // as it came only while nothing waits.
            const auto *xi = reinterpret_cast<xcb_input_button_press_event_t *>(event);
            if (xi->deviceid == xi->sourceid)
                return waiting();
            xcb_key_press_event_t core = coreButton(*xi);
            return input(core);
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
        if (type == QEvent::KeyPress && answerAtOnce(watched, static_cast<QKeyEvent *>(event)))
            return true;
        if (type == QEvent::KeyPress && watched->isWidgetType())
        {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text().size() == 1 && key->text().at(0).isPrint()
                ? key->text()
                : QStringLiteral("0x%1").arg(key->key(), 0, 16);
            LINE_STEP("key %s%s reaches %s", qPrintable(text), key->isAutoRepeat() ? " (a repeat)" : "",
                    qPrintable(watched->objectName()));
        }
        return type == QEvent::KeyPress && isStrayAltKey(watched, static_cast<QKeyEvent *>(event));
    }

private:
    static bool sameEvent(const xcb_key_press_event_t &a, const xcb_key_press_event_t &b)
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

    static uint32_t buttonBit(const xcb_key_press_event_t &e) { return e.detail < 32 ? 1u << e.detail : 0; }

    bool waiting() const { return !m_line.empty() || !m_flight.empty(); }

    // The record of keys: the server reports every key to the root window
    // (raw key events of the X Input Extension, from every keyboard, XTest's
    // included), and the focus reports of the root and of the window
    // manager's window say who holds the keyboard between the program's
    // windows.
    void watchTheRecord()
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        if (!m_xinputOpcode)
            return;
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        const xcb_void_cookie_t selected = xcb_input_xi_select_events_checked(m_connection, m_root, 1, &raw.head);
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, selected)) {
            qCInfo(lcKeyline, "the server keeps no record of keys for the program (error %d)", error->error_code);
            std::free(error);
            return;
        }
        // The root's focus reports, beside the events the program asks of
        // it, and what is told of the root's children: among it, the
        // requests sent to the window manager (the close of a window asked
        // by a taskbar), in their place among the keys.
        readWindowManagerRequests();
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr);
        const uint32_t rootMask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_FOCUS_CHANGE
            | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        std::free(attributes);
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
        m_wmWindow = windowManagerWindow();
        if (m_wmWindow) {
            const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
            xcb_change_window_attributes(m_connection, m_wmWindow, XCB_CW_EVENT_MASK, &mask);
        }
        m_watchingRoot = true;
        m_record.setHolder(holderNow());
        readModifierMap();
        m_recording = true;
        xcb_flush(m_connection);
    }

    // The requests a program sends the window manager through the root, by
    // their atoms; the first is the close of a window.
    void readWindowManagerRequests()
    {
        static const char *const names[] = {
            "_NET_CLOSE_WINDOW",      "_NET_ACTIVE_WINDOW",       "_NET_WM_STATE",
            "WM_CHANGE_STATE",        "_NET_WM_MOVERESIZE",       "_NET_MOVERESIZE_WINDOW",
            "_NET_RESTACK_WINDOW",    "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_DESKTOP",
            "_NET_WM_FULLSCREEN_MONITORS", "_KDE_WM_CHANGE_STATE"};
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const char *name : names)
            cookies.push_back(xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name));
        m_wmRequests.clear();
        for (const xcb_intern_atom_cookie_t cookie : cookies) {
            xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
            m_wmRequests.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
            std::free(reply);
        }
    }

    // A request to the window manager, which the program sees as it watches
    // the root (its own included): the close of one of the program's
    // windows is noted. None of them is for Qt, which would take them as
    // messages to the window they name.
    bool windowManagerRequest(const xcb_client_message_event_t &e)
    {
        if (!m_watchingRoot || e.type == XCB_ATOM_NONE
            || std::find(m_wmRequests.begin(), m_wmRequests.end(), e.type) == m_wmRequests.end())
            return false;
        if (e.type == m_wmRequests.front()) {
            if (QWindow *window = QtWindows::programWindow(e.window)) {
                LINE_STEP("the window manager is asked to close \"%s\"", qPrintable(window->title()));
                m_turns.closeAsked(m_qtWindows.idOf(window), m_clock.elapsed());
            }
        }
        return true;
    }

    // The window manager's own window, which it gives the keyboard to when
    // it gives it to no window.
    xcb_window_t windowManagerWindow() const
    {
        static const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, uint16_t(std::strlen(name)), name), nullptr);
        if (!atom)
            return XCB_NONE;
        const xcb_atom_t check = atom->atom;
        std::free(atom);
        if (check == XCB_ATOM_NONE)
            return XCB_NONE;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t window = XCB_NONE;
        if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4)
            window = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return window;
    }

    // Who holds the keyboard as the record starts.
    KeyRecord::Holder holderNow() const
    {
        const std::optional<xcb_window_t> focus = m_qtWindows.xFocusId();
        if (!focus)
            return KeyRecord::Holder::Elsewhere;
        if (*focus == XCB_NONE || *focus == XCB_INPUT_FOCUS_POINTER_ROOT || *focus == m_root || *focus == m_wmWindow)
            return KeyRecord::Holder::Astray;
        return QtWindows::programWindow(*focus) ? KeyRecord::Holder::Program : KeyRecord::Holder::Elsewhere;
    }

    // The modifier keys of the server's map, but the locks (Caps Lock, and
    // Num Lock on the second modifier, as X servers have it).
    void readModifierMap()
    {
        std::array<uint16_t, 256> map{};
        xcb_get_modifier_mapping_reply_t *reply =
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
        if (reply) {
            const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            for (int modifier = 0; modifier < 8; ++modifier) {
                if (modifier == 1 || modifier == 4)
                    continue;
                for (int i = 0; i < perModifier; ++i)
                    if (const xcb_keycode_t code = codes[modifier * perModifier + i])
                        map[code] |= uint16_t(1u << modifier);
            }
            std::free(reply);
        }
        m_record.setModifierMap(map);
    }

    void focusReport(const xcb_focus_in_event_t &e)
    {
        if (!m_recording || (e.response_type & 0x80))
            return;
        const KeyRecord::Window window = e.event == m_root ? KeyRecord::Window::Root
            : e.event == m_wmWindow                        ? KeyRecord::Window::WindowManager
                                                           : KeyRecord::Window::Program;
        const auto detail = KeyRecord::Detail(std::min<uint8_t>(e.detail, uint8_t(KeyRecord::Detail::None)));
        if ((e.response_type & 0x7f) == XCB_FOCUS_IN)
            m_record.focusIn(window, detail);
        else
            m_record.focusOut(window, detail);
        LINE_STEP("focus %s window 0x%x (detail %d, mode %d): the keyboard is %s",
                (e.response_type & 0x7f) == XCB_FOCUS_IN ? "in to" : "out of", e.event, e.detail, e.mode,
                m_record.holder() == KeyRecord::Holder::Program  ? "the program's window's"
                    : m_record.holder() == KeyRecord::Holder::Astray ? "astray"
                                                                     : "another program's");
    }

    // A key of the record: one given to no window of the program goes in
    // the line in its place.
    bool recorded(const xcb_input_raw_key_press_event_t &e)
    {
        if (!m_recording)
            return true;
        const Stroke stroke{e.event_type == XCB_INPUT_RAW_KEY_PRESS, uint8_t(e.detail), e.time};
        const KeyRecord::Raw what = m_record.raw(stroke, e.deviceid);
        takeOverdue();
        if (what == KeyRecord::Raw::Taken) {
            take(stroke, m_record.stateOfLast(), "given to no window of the program");
        } else if (what == KeyRecord::Raw::Expected && !m_expectedSince.isValid()) {
            m_expectedSince.start();
            keepTicking();
        }
        return true;
    }

    // Keys of the record whose own report did not come: the line takes
    // them, before anything that came after them.
    void takeOverdue()
    {
        for (const Stroke &stroke : m_record.overdue())
            take(stroke, m_record.stateOfLast(), "not reported to the program's window");
        if (!m_record.expecting())
            m_expectedSince.invalidate();
    }

    void expireReports()
    {
        if (m_record.expecting() && m_expectedSince.isValid() && m_expectedSince.elapsed() >= kReportMs) {
            m_record.expire();
            takeOverdue();
        }
    }

    void take(const Stroke &stroke, uint16_t state, const char *why)
    {
        xcb_key_press_event_t event{};
        event.response_type = stroke.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        event.detail = stroke.code;
        event.time = stroke.time;
        event.root = m_root;
        event.event = XCB_NONE;
        event.child = XCB_NONE;
        event.state = state;
        event.same_screen = 1;
        LINE_STEP("%s: %s, taken from the record", qPrintable(traced(event)), why);
        input(event);
    }

    // The keyboard's map from the X server: which key types which symbol.
    void readKeyboardMap()
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        m_minKeycode = setup->min_keycode;
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
            m_connection,
            xcb_get_keyboard_mapping(m_connection, setup->min_keycode,
                                     uint8_t(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        m_keysyms.clear();
        m_perKeycode = 0;
        if (!reply)
            return;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
        m_perKeycode = reply->keysyms_per_keycode;
        std::free(reply);
    }

    // The symbol a key types as the keyboard's map says, with Shift as it
    // was held; 0 for a key the map does not know.
    xcb_keysym_t symbolOf(const xcb_key_press_event_t &e) const
    {
        if (isButton(e) || !m_perKeycode || e.detail < m_minKeycode)
            return 0;
        const std::size_t at = std::size_t(e.detail - m_minKeycode) * m_perKeycode;
        if (at + 1 >= m_keysyms.size())
            return 0;
        if ((e.state & XCB_MOD_MASK_SHIFT) && m_perKeycode > 1 && m_keysyms[at + 1])
            return m_keysyms[at + 1];
        return m_keysyms[at];
    }

    // A key that types a character and nothing else: a printable Latin
    // character (no space) without Ctrl, Alt or the logo key, pressed or
    // released.
    bool typesCharacter(const xcb_key_press_event_t &e) const
    {
        if (e.state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4 | kKeyboardGroupBits))
            return false;
        const xcb_keysym_t sym = symbolOf(e);
        return (sym >= 0x21 && sym <= 0x7e) || (sym >= 0xa1 && sym <= 0xff);
    }

    // An input as the trace shows it: the character or key code, pressed or
    // released, and the time the server gave it.
    QString traced(const xcb_key_press_event_t &e) const
    {
        const uint8_t type = e.response_type & 0x7f;
        const xcb_keysym_t sym = symbolOf(e);
        const QString what = isButton(e)                  ? QStringLiteral("button %1").arg(e.detail)
            : sym >= 0x21 && sym <= 0x7e ? QString(QChar(char16_t(sym)))
                                         : QStringLiteral("key %1").arg(e.detail);
        return QStringLiteral("%1 %2 @%3")
            .arg(what, type == XCB_KEY_PRESS || type == XCB_BUTTON_PRESS ? QStringLiteral("down") : QStringLiteral("up"))
            .arg(e.time);
    }

    static QString focusText()
    {
        QWidget *w = QApplication::focusWidget();
        QWindow *f = QGuiApplication::focusWindow();
        return QStringLiteral("focus %1 in \"%2\"")
            .arg(w ? w->objectName() : QStringLiteral("none"), f ? f->title() : QStringLiteral("none"));
    }

    // Typing a character into a plain box of `target` changes nothing but
    // the box's text: the keys after it may follow in the same turn. Boxes
    // of combo boxes are not plain (what is typed there chooses), and
    // neither is any other widget.
    static bool plainBox(QWindow *target)
    {
        if (!target || QApplication::activePopupWidget())
            return false;
        auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return box && !box->isReadOnly() && box->window()->windowHandle() == target
            && !qobject_cast<QComboBox *>(box->parentWidget());
    }

    bool changesNothing(const xcb_key_press_event_t &e, QWindow *target) const
    {
        return typesCharacter(e) && plainBox(target);
    }

    // Input that came back from the server and waits again, behind the
    // input of the same sending that waits already.
    void holdAgain(const xcb_key_press_event_t &event)
    {
        m_line.insert(m_line.begin() + qsizetype(m_heldFromFlight), event);
        ++m_heldFromFlight;
    }

    void flightLanded()
    {
        if (m_flight.empty()) {
            m_heldFromFlight = 0;
            m_turns.landed();
        }
    }

    // A key or a mouse button from the X connection; true when the line
    // keeps it.
    bool input(xcb_key_press_event_t &event)
    {
        const bool sentBack = event.response_type & 0x80;
        if (sentBack && !m_flight.empty() && sameEvent(event, m_flight.front().event)) {
            const xcb_key_press_event_t sent = m_flight.front().event;
            m_flight.pop_front();
            // Things may have moved while it went round: it goes in only in
            // its turn and, for a key, to the window settled now; otherwise
            // it waits at the head of the line, and so does the rest of its
            // sending.
            const KeyTurns::Turn turn = m_turns.backTurn(isButton(sent), m_clock.elapsed());
            QWindow *target = m_qtWindows.window(turn.window);
            if (m_heldFromFlight || !turn.go || (!isButton(sent) && !target)) {
                LINE_STEP("%s: back, waits again", qPrintable(traced(sent)));
                holdAgain(sent);
                flightLanded();
                keepTicking();
                return true;
            }
            flightLanded();
            return handOn(event, target);
        }
        // A release whose press went in follows it at once: a quick click is
        // never held between its press and its release.
        if ((event.response_type & 0x7f) == XCB_BUTTON_RELEASE && (m_pressed & buttonBit(event))
            && !heldPress(event.detail)) {
            m_pressed &= ~buttonBit(event);
            return false;
        }
        // Input with nothing ahead of it goes in as it came: a click always
        // (it goes to the window under the mouse), a key in its turn to the
        // settled window it was typed into.
        if (!waiting()) {
            if (isButton(event)) {
                noteClick(event);
                return false;
            }
            const WindowId settled = m_turns.settled(m_clock.elapsed());
            QWindow *target = m_qtWindows.window(settled);
            if (target && m_turns.hasTurn(settled) && event.event == xcb_window_t(target->winId())) {
                LINE_STEP("%s: in as it came, %s", qPrintable(traced(event)), qPrintable(focusText()));
                m_turns.tookTurn(changesNothing(event, target));
                goesIn(event);
                return false;
            }
        }
        LINE_STEP("%s: waits (%zu ahead)", qPrintable(traced(event)), m_line.size() + m_flight.size());
        m_line.push_back(event);
        keepTicking();
        return true;
    }

    bool heldPress(uint8_t button) const
    {
        return std::any_of(m_line.begin(), m_line.end(), [button](const xcb_key_press_event_t &e) {
            return (e.response_type & 0x7f) == XCB_BUTTON_PRESS && e.detail == button;
        });
    }

    void noteClick(const xcb_key_press_event_t &e)
    {
        if ((e.response_type & 0x7f) == XCB_BUTTON_PRESS)
            m_pressed |= buttonBit(e);
        else
            m_pressed &= ~buttonBit(e);
    }

    // Hands a key or click that came back through the X server to Qt; a key
    // goes to `target` (its focus box), whichever window it was sent to.
    bool handOn(xcb_key_press_event_t &event, QWindow *target)
    {
        LINE_STEP("%s: back, in to \"%s\", %s", qPrintable(traced(event)),
                target ? qPrintable(target->title()) : "the window under the mouse", qPrintable(focusText()));
        m_turns.tookTurn(changesNothing(event, target));
        if (isButton(event)) {
            noteClick(event);
        } else if (target) {
            event.event = xcb_window_t(target->winId());
            event.child = XCB_NONE;
        }
        event.response_type &= 0x7f;
        goesIn(event);
        keepTicking();
        return false;
    }

    // A key goes in to Qt, with the time the repeat rule gives it.
    void goesIn(xcb_key_press_event_t &event)
    {
        if (isButton(event))
            return;
        event.time = m_repeat.goesIn({(event.response_type & 0x7f) == XCB_KEY_PRESS, event.detail, event.time});
    }

    bool sendFailed(const xcb_generic_error_t *error)
    {
        const auto sent = std::find_if(m_flight.begin(), m_flight.end(), [error](const Sent &s) {
            return error->sequence == uint16_t(s.sequence);
        });
        if (sent == m_flight.end())
            return false;
        // The window it was sent to went away meanwhile: a key waits for the
        // next one, a click on it is gone with it.
        LINE_STEP("%s: sending failed", qPrintable(traced(sent->event)));
        if (!isButton(sent->event))
            holdAgain(sent->event);
        m_flight.erase(sent);
        flightLanded();
        keepTicking();
        return true;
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

    // A message box's button letter (Y for 是(&Y)) without Alt answers the box
    // at once, as its mnemonic does, not after the short press the box shows
    // first: an Enter typed after it goes to the box that follows.
    static bool answerAtOnce(QObject *watched, const QKeyEvent *key)
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box || (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons) {
            const QKeySequence shortcut = button->shortcut();
            if (!shortcut.isEmpty() && shortcut[0].key() == key->key() && button->isEnabled()
                && button->isVisible()) {
                button->click();
                return true;
            }
        }
        return false;
    }

    // A window that is shown to be worked in takes the keys typed after the
    // key that opened it, once the window manager has given it the keyboard.
    // A modal one shown before any loop waits again is a window of the work
    // under way (a progress dialog): it takes its input while the work runs.
    void shown(QWidget *w)
    {
        if (takesKeyboard(w))
            m_turns.shown(m_qtWindows.idOf(w->windowHandle()), m_clock.elapsed());
    }

    // An event loop is about to wait for events: the program has got to the
    // next input.
    void loopWaits()
    {
        expireReports();
        m_turns.loopWaits();
        pump();
    }

    // The line's tick keeps the loops turning while input waits, and gives
    // the window shown while the program works its turns.
    void tick()
    {
        expireReports();
        if (!waiting() && !m_record.expecting()) {
            m_tick.stop();
            return;
        }
        if (m_turns.busyTick())
            pump();
    }

    // Sends the input at the head of the line back through the X server to
    // the window it goes to, when that window is settled.
    void pump()
    {
        if (m_line.empty() || !m_flight.empty())
            return;
        const bool click = isButton(m_line.front());
        const KeyTurns::Turn turn = click ? m_turns.clickTurn() : m_turns.keyTurn(m_clock.elapsed());
        QWindow *target = m_qtWindows.window(turn.window);
        if (!turn.go || (!click && !target)) {
            keepTicking();
            return;
        }
        // Characters typed into a plain box go together, up to the first
        // other input.
        const bool characters = !click && changesNothing(m_line.front(), target);
        do {
            xcb_key_press_event_t event = m_line.front();
            m_line.pop_front();
            event.response_type &= 0x7f;
            if (!click) {
                event.event = xcb_window_t(target->winId());
                event.child = XCB_NONE;
            }
            // No event mask: the server gives it to the program that made the
            // window, whatever events the window asks for.
            LINE_STEP("%s: sent back to \"%s\"", qPrintable(traced(event)),
                    click ? "the window under the mouse" : qPrintable(target->title()));
            const xcb_void_cookie_t cookie =
                xcb_send_event(m_connection, 0, event.event, 0, reinterpret_cast<const char *>(&event));
            m_flight.push_back({event, cookie.sequence});
        } while (characters && !m_line.empty() && m_flight.size() < kMaxFlight && typesCharacter(m_line.front()));
        xcb_flush(m_connection);
        keepTicking();
    }

    xcb_connection_t *m_connection = nullptr;
    uint8_t m_xinputOpcode = 0;
    std::deque<xcb_key_press_event_t> m_line;    // input held, in the order typed
    struct Sent {
        xcb_key_press_event_t event;
        unsigned int sequence;
    };
    std::deque<Sent> m_flight;   // sent back through the server, in order
    std::size_t m_heldFromFlight = 0; // of them, waiting again at the head of the line
    std::vector<xcb_keysym_t> m_keysyms;
    uint8_t m_minKeycode = 0;
    uint8_t m_perKeycode = 0;
    uint32_t m_pressed = 0;      // buttons whose press went in
    RepeatRule m_repeat;
    KeyRecord m_record;
    bool m_recording = false;    // the server reports the record
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_wmWindow = XCB_NONE; // the window manager's own window
    bool m_watchingRoot = false; // the root's children are watched (the line asked it)
    std::vector<xcb_atom_t> m_wmRequests; // see readWindowManagerRequests()
    QElapsedTimer m_expectedSince; // the record expects a key's own report
    QElapsedTimer m_clock;       // the turns' time
    QtWindows m_qtWindows;
    KeyTurns m_turns{m_qtWindows};
    QTimer m_tick;               // keeps the loops turning while input waits

public:
    QString describe()
    {
        const auto name = [](QWindow *w) { return w ? QStringLiteral("\"%1\"").arg(w->title()) : QStringLiteral("none"); };
        const QString holder = !m_recording ? QStringLiteral("no record of keys")
            : m_record.holder() == KeyRecord::Holder::Program ? QStringLiteral("the keyboard with the program")
            : m_record.holder() == KeyRecord::Holder::Astray  ? QStringLiteral("the keyboard with no window of the program")
                                                              : QStringLiteral("the keyboard with another program");
        return QStringLiteral("%1 inputs wait, %2 sent back (%3 of them waiting again); settled window %4, "
                              "Qt's focus %5, X focus %6, modal %7, a loop waits: %8, unsettled for %9 ms; %10")
            .arg(m_line.size())
            .arg(m_flight.size())
            .arg(m_heldFromFlight)
            .arg(name(m_qtWindows.window(m_turns.settled(m_clock.elapsed(), KeyTurns::Look::Only))),
                 name(QGuiApplication::focusWindow()), name(m_qtWindows.xFocusWindow()),
                 name(QGuiApplication::modalWindow()), m_turns.loopWaiting() ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(m_turns.unsettledMs())
            .arg(holder);
    }
};

Line *g_line = nullptr;
bool g_setSyncMode = false; // prepareInputMethod() set the variable for the program

} // namespace

void prepareInputMethod()
{
    if (!qEnvironmentVariableIsSet("IBUS_ENABLE_SYNC_MODE")) {
        qputenv("IBUS_ENABLE_SYNC_MODE", "1");
        g_setSyncMode = true;
    }
}

void install()
{
    if (!qApp || qApp->property("korvanta.keyline").toBool())
        return;
    qApp->setProperty("korvanta.keyline", true);
    // The input method read it as the application was made: the programs
    // this one starts (the calculator, the browser, Zipmorn) do not inherit it.
    if (g_setSyncMode) {
        qunsetenv("IBUS_ENABLE_SYNC_MODE");
        g_setSyncMode = false;
    }
    auto *line = new Line(xConnection());
    line->setParent(qApp);
    g_line = line;
    QObject::connect(line, &QObject::destroyed, [] { g_line = nullptr; });
    qApp->installEventFilter(line);
    if (xConnection())
        qApp->installNativeEventFilter(line);
}

QString recentSteps()
{
    QStringList steps;
    for (const QString &step : keptSteps())
        steps << step;
    return steps.join(QLatin1Char('\n'));
}

QString describe()
{
    if (!g_line || !xConnection())
        return QStringLiteral("no keyboard line");
    return g_line->describe();
}

void handKeyboardTo(QWindow *window)
{
    xcb_connection_t *c = xConnection();
    if (!c || !window || !window->isVisible())
        return;
    giveXKeyboard(c, xcb_window_t(window->winId()));
}

} // namespace platform::keyline
