#include "platform/ui/desktop.h"
#include "platform/ui/look.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <climits>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

// Qt's own entry for a key event given to a window, through the whole key
// handling (shortcuts first, then the focused widget), as the window system's
// keys are; exported by Qt's GUI library for its test library.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString &text, bool autoRepeat, ushort count);

namespace platform::desktop {

namespace {

// The window that was active when a window opened, and its focused box.
struct Opener {
    QPointer<QWidget> window;
    QPointer<QWidget> box;
};

QHash<const QWidget *, Opener> &openers()
{
    static QHash<const QWidget *, Opener> table;
    return table;
}

// Windows that asked to be centred, with what they are centred over (null:
// the screen).
QHash<const QWidget *, QPointer<const QWidget>> &centred()
{
    static QHash<const QWidget *, QPointer<const QWidget>> table;
    return table;
}

void forgetOnDestruction(const QWidget *window)
{
    if (window->property("korvanta.desktopWatched").toBool())
        return;
    const_cast<QWidget *>(window)->setProperty("korvanta.desktopWatched", true);
    QObject::connect(window, &QObject::destroyed, qApp, [window] {
        openers().remove(window);
        centred().remove(window);
    });
}

// Windows of the program that the desktop places: ordinary windows and
// dialogs, not menus, tool tips or the splash, nor maximized windows.
bool isPlacedWindow(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    if (w->windowFlags() & Qt::X11BypassWindowManagerHint)
        return false;
    return true;
}

// The window frame that the window manager adds: the window's own once it is
// on the screen, otherwise that of another window of the program.
QMargins frameOf(const QWidget *w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (w->isVisible() && w->windowHandle()) {
        const QMargins m = w->windowHandle()->frameMargins();
        if (!m.isNull())
            return m;
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == w || !top->isVisible() || !top->windowHandle() || !isPlacedWindow(top)
            || (top->windowFlags() & Qt::FramelessWindowHint))
            continue;
        const QMargins m = top->windowHandle()->frameMargins();
        if (!m.isNull())
            return m;
    }
    return {};
}

// Gives the window system's keyboard focus to `window` at once (on X), so
// that keys typed from now on are sent to it.
void takeKeyboardNow(QWidget *window)
{
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t *c = x11->connection()) {
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
            xcb_flush(c);
        }
    }
}

void giveBack(const Opener &opener)
{
    QWidget *window = opener.window;
    if (!window || !window->isVisible() || !window->isEnabled())
        return;
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QWidget *box = window->focusWidget();
    if (!box && opener.box && opener.box->window() == window && opener.box->isVisible() && opener.box->isEnabled())
        box = opener.box;
    if (box && !box->hasFocus())
        box->setFocus(Qt::ActiveWindowFocusReason);
}

// Keys typed ahead of the program. The window system sends each key to the
// window that has the keyboard when it is typed; a card reader or a quick
// operator types on while a box closes and the program moves the focus, so
// keys reach a window that is already hidden (the closing box). Those keys,
// and every key after them, wait in a line and go, in the order typed and
// through the whole key handling (shortcuts included), to the window that
// has the keyboard once it is settled: visible, not blocked by a modal
// window, with the program back out of the closed window's loop (or in a new
// modal window's one, which takes keys typed ahead of it).
class TypeAhead : public QObject {
public:
    TypeAhead()
    {
        m_retry.setInterval(10);
        connect(&m_retry, &QTimer::timeout, this, [this] { release(); });
    }

    bool hold(QWindow *window, QKeyEvent *key)
    {
        if (m_passing > 0) {
            --m_passing;
            return false;
        }
        if (m_line.isEmpty()) {
            // The release of the key that closed the window goes with it.
            if (window->isVisible() || key->type() == QEvent::KeyRelease)
                return false;
            closed(window);
        }
        m_line.append({key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                       ushort(key->count())});
        m_retry.start();
        return true;
    }

private:
    struct Key {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        ushort count;
    };

    // The window the next key goes to, or null while that is not settled.
    QWindow *settledWindow() const
    {
        QWindow *focus = QGuiApplication::focusWindow();
        if (!focus || !focus->isVisible() || focus == m_closed || QApplication::activePopupWidget())
            return nullptr;
        if (QWindow *modal = QGuiApplication::modalWindow(); modal && modal != focus && !modal->isAncestorOf(focus))
            return nullptr;
        if (QThread::currentThread()->loopLevel() >= m_closedLoop && focus != QGuiApplication::modalWindow())
            return nullptr;
        return focus;
    }

    void release()
    {
        while (!m_line.isEmpty()) {
            QWindow *target = settledWindow();
            if (!target)
                return; // the timer tries again
            const Key key = m_line.takeFirst();
            if (m_line.isEmpty())
                m_retry.stop();
            m_passing = 1;
            // A key may close its window and open another (an Enter that
            // saves and shows a box): the keys after it wait for that.
            const QPointer<QWindow> before = target;
            qt_handleKeyEvent(target, key.type, key.key, key.modifiers, key.text, key.autoRepeat, key.count);
            m_passing = 0;
            if (!before || !before->isVisible())
                closed(before);
        }
        m_closed = nullptr;
        m_closedLoop = INT_MAX;
    }

    // Keys wait for the window after `window`; a modal window's keys wait
    // until its loop is left.
    void closed(QWindow *window)
    {
        m_closed = window;
        m_closedLoop = window && window->modality() != Qt::NonModal ? QThread::currentThread()->loopLevel() : INT_MAX;
    }

    QList<Key> m_line;
    QTimer m_retry;
    QPointer<QWindow> m_closed; // the window the first held key was sent to
    int m_closedLoop = INT_MAX; // the level of its event loop, when modal
    int m_passing = 0;          // a key sent from the line, let through
};

TypeAhead &typeAhead()
{
    static auto *line = new TypeAhead;
    return *line;
}

class DesktopFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous() && watched->isWidgetType())
                shown(static_cast<QWidget *>(watched));
            break;
        case QEvent::Hide:
            if (!event->spontaneous() && watched->isWidgetType())
                hidden(static_cast<QWidget *>(watched));
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (watched->isWindowType())
                return typeAhead().hold(static_cast<QWindow *>(watched), static_cast<QKeyEvent *>(event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    void shown(QWidget *w)
    {
        if (!isPlacedWindow(w))
            return;
        forgetOnDestruction(w);
        QWidget *active = QApplication::activeWindow();
        if (active && active != w) {
            openers().insert(w, {active, active->focusWidget()});
        } else if (!openers().contains(w) && w->parentWidget()) {
            QWidget *owner = w->parentWidget()->window();
            openers().insert(w, {owner, owner->focusWidget()});
        }
        if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            place(w);
        if (w->testAttribute(Qt::WA_ShowWithoutActivating))
            return;
        // Above every other window of the program, the main window included,
        // and with the keyboard.
        QTimer::singleShot(0, w, [p = QPointer<QWidget>(w)] {
            if (!p || !p->isVisible())
                return;
            p->raise();
            p->activateWindow();
            // Once the window manager has framed it, its real frame keeps it
            // inside the available area.
            QTimer::singleShot(100, p, [p] {
                if (p && p->isVisible() && !(p->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
                    const QRect area = availableArea(p);
                    const QRect frame = p->frameGeometry();
                    if (!area.contains(frame))
                        place(p);
                }
            });
        });
    }

    void hidden(QWidget *w)
    {
        if (!isPlacedWindow(w))
            return;
        const Opener opener = openers().value(w);
        if (!opener.window || opener.window == w || !opener.window->isVisible())
            return;
        // Only a window that has the keyboard gives it back.
        QWidget *active = QApplication::activeWindow();
        if (active && active != w)
            return;
        takeKeyboardNow(opener.window);
        QTimer::singleShot(0, opener.window, [opener] { giveBack(opener); });
    }

};

} // namespace

void follow()
{
    if (!qApp || qApp->property("korvanta.desktop").toBool())
        return;
    qApp->setProperty("korvanta.desktop", true);
    qApp->installEventFilter(new DesktopFilter(qApp));
}

QRect availableArea(const QWidget *window)
{
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void keepAbove(QWidget *window, QWidget *owner)
{
    if (!window || !owner || !window->isWindow() || !window->windowHandle() || !owner->window()->windowHandle())
        return;
    QWindow *ownerWindow = owner->window()->windowHandle();
    if (window->windowHandle()->transientParent() == ownerWindow)
        return;
    // Qt tells the window system when it next maps the window; one that is
    // mapped already is told now.
    window->windowHandle()->setTransientParent(ownerWindow);
    if (!window->isVisible())
        return;
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t *c = x11->connection()) {
            const xcb_window_t ownerId = xcb_window_t(ownerWindow->winId());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                                XCB_ATOM_WINDOW, 32, 1, &ownerId);
            xcb_flush(c);
        }
    }
}

void place(QWidget *w)
{
    QRect area = availableArea(w);
    if (const QWidget *owner = centred().value(w); owner && owner->screen())
        area = owner->screen()->availableGeometry();
    if (area.isEmpty())
        return;
    const QMargins m = frameOf(w);
    const QSize room(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
    const QSize size = w->size();
    if (size.width() > room.width() || size.height() > room.height()) {
        const QSize fitted = size.boundedTo(room);
        w->setMinimumSize(w->minimumSize().boundedTo(fitted));
        w->resize(fitted);
    }
    QRect frame(QPoint(), w->size().grownBy(m));
    if (centred().contains(w)) {
        const QWidget *owner = centred().value(w);
        const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : area;
        frame.moveCenter(over.center());
    } else if (!w->testAttribute(Qt::WA_Moved)) {
        frame.moveCenter(area.center());
    } else {
        frame.moveTopLeft(w->isVisible() ? w->frameGeometry().topLeft() : w->pos());
    }
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    w->move(frame.topLeft());
}

} // namespace platform::desktop

namespace platform::look {

void centreOver(QWidget *window, const QWidget *owner)
{
    desktop::follow();
    window->ensurePolished();
    desktop::forgetOnDestruction(window);
    desktop::centred().insert(window, owner);
    desktop::place(window);
}

} // namespace platform::look
