#include "platform/ui/desktop.h"
#include "platform/ui/keyline.h"
#include "platform/ui/look.h"
#include "platform/ui/screen.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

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

// The box that had the focus of a window when the window was disabled: Qt
// takes the focus from a disabled window's box and gives it to none when the
// window is enabled again (its activation then focuses the first control of
// the window, a tab bar as like as not).
QHash<const QWidget *, QPointer<QWidget>> &disabledBoxes()
{
    static QHash<const QWidget *, QPointer<QWidget>> table;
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
        disabledBoxes().remove(window);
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

// Tells the window manager now which window `w` belongs to (its transient
// parent), when it has one. Qt tells it only of a dialog's, and removes the
// hint from other windows each time it maps them.
void tellOwner(QWidget *w)
{
    QWindow *window = w->windowHandle();
    QWindow *owner = window ? window->transientParent() : nullptr;
    if (!owner || !window->handle() || !owner->handle())
        return;
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t *c = x11->connection()) {
            const xcb_window_t ownerId = xcb_window_t(owner->winId());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                                XCB_ATOM_WINDOW, 32, 1, &ownerId);
            xcb_flush(c);
        }
    }
}

// The window last shown to take the keyboard, until it is first activated,
// and the order windows were shown in: a window that opens as another closes
// (the deposit window that a password gate opens as it goes) takes the
// keyboard; the window that opened the closing one does not take it back
// meanwhile, or the two would be activated in turn.
QPointer<QWidget> &opening()
{
    static QPointer<QWidget> window;
    return window;
}

quint64 shownOrder(const QWidget *w)
{
    return w->property("korvanta.shownOrder").toULongLong();
}

// The window shown after the one shown `order`th that still waits for the
// keyboard, or null.
QWidget *openedAfter(quint64 order)
{
    QWidget *w = opening();
    return w && w->isVisible() && shownOrder(w) > order ? w : nullptr;
}

// Whether `box` can have the focus of `window` again.
bool mayFocus(const QWidget *box, const QWidget *window)
{
    return box && box != window && box->window() == window && box->isVisible() && box->isEnabled()
        && box->focusPolicy() != Qt::NoFocus;
}

void giveBack(const Opener &opener, quint64 closingOrder)
{
    QWidget *window = opener.window;
    if (!window || !window->isVisible() || !window->isEnabled())
        return;
    if (openedAfter(closingOrder))
        return;
    // Another window of the program has the keyboard by now.
    if (QWidget *active = QApplication::activeWindow(); active && active != window && active->isVisible())
        return;
    window->raise();
    window->activateWindow();
    QWidget *box = window->focusWidget();
    if (!box && mayFocus(opener.box, window))
        box = opener.box;
    look::giveFocusBack(box);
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
        case QEvent::WindowActivate:
            if (watched == opening())
                opening() = nullptr;
            break;
        case QEvent::ShowToParent:
            // Qt has just asked for the window to be mapped: the window
            // manager learns which window it belongs to before it places it
            // (it reads the hint only once the map request has reached it).
            if (watched->isWidgetType() && isPlacedWindow(static_cast<QWidget *>(watched)))
                tellOwner(static_cast<QWidget *>(watched));
            break;
        case QEvent::EnabledChange:
            if (watched->isWidgetType())
                enabledChanged(static_cast<QWidget *>(watched));
            break;
        case QEvent::FocusOut:
            // The window of the box is being disabled (the focus leaves a
            // box for no other reason with its window disabled).
            // Asked of the meta-object: the web engine's items, which get
            // focus events too, are of classes built without type
            // information.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::OtherFocusReason)
                break;
            if (auto *box = static_cast<QWidget *>(QWidget::staticMetaObject.cast(watched))) {
                QWidget *window = box->window();
                if (box != window && !window->isEnabled() && isPlacedWindow(window)) {
                    forgetOnDestruction(window);
                    disabledBoxes().insert(window, box);
                }
            }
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
        static quint64 shownSoFar = 0;
        w->setProperty("korvanta.shownOrder", ++shownSoFar);
        if (!w->testAttribute(Qt::WA_ShowWithoutActivating))
            opening() = w;
        QWidget *active = QApplication::activeWindow();
        if (active && active != w) {
            openers().insert(w, {active, active->focusWidget()});
        } else if (!openers().contains(w) && w->parentWidget()) {
            QWidget *owner = w->parentWidget()->window();
            openers().insert(w, {owner, owner->focusWidget()});
        }
        handKeyboardBackOnHide(w);
        keepAboveItsOpener(w);
        keepAboveDisabledOpener(w);
        if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            place(w);
        if (w->testAttribute(Qt::WA_ShowWithoutActivating))
            return;
        // Above the windows of the program and with the keyboard, once shown.
        QTimer::singleShot(0, w, [p = QPointer<QWidget>(w)] {
            if (!p || !p->isVisible())
                return;
            p->raise();
            p->activateWindow();
            // Once the window manager has framed it, its real frame keeps it
            // inside the available area (Qt learns the frame only then).
            QTimer::singleShot(100, p, [p] {
                if (p && p->isVisible() && !(p->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
                    && !screen::availableArea(p).contains(p->frameGeometry()))
                    place(p);
            });
        });
    }

    // A window that cannot be minimized belongs to the window that owns the
    // one it was opened from (the main window, as a rule): the window manager
    // keeps it above that window, also when that window is clicked (Qt makes
    // a window without a parent transient for the program's hidden leader
    // window only). A window that can be minimized stands on its own, so that
    // minimizing it leaves the main window on the screen.
    static void keepAboveItsOpener(QWidget *w)
    {
        QWindow *window = w->windowHandle();
        const QWidget *opener = openers().value(w).window;
        if (!window || window->transientParent() || !opener || opener == w || !opener->windowHandle())
            return;
        QWindow *owner = opener->windowHandle();
        while (owner->transientParent())
            owner = owner->transientParent();
        if (owner == window)
            return;
        if (keepsAboveItsOwner(w))
            window->setTransientParent(owner);
    }

    // A window that cannot be minimized and disables the window it was
    // opened from (before it is shown or right after) belongs to that window
    // itself: the window manager keeps it above the window it disables,
    // which never covers it then, whatever the order the two were raised in.
    static bool keepsAboveItsOwner(const QWidget *w)
    {
        const Qt::WindowFlags flags = w->windowFlags();
        const bool minimizable = (flags & Qt::CustomizeWindowHint) ? bool(flags & Qt::WindowMinimizeButtonHint)
                                                                     : w->windowType() == Qt::Window;
        return !minimizable;
    }

    static void keepAboveDisabledOpener(QWidget *w)
    {
        QWidget *opener = openers().value(w).window;
        if (opener && opener != w && opener->isWindow() && !opener->isEnabled() && keepsAboveItsOwner(w))
            keepAbove(w, opener);
    }

    static void enabledChanged(QWidget *owner)
    {
        if (!owner->isWindow() || !isPlacedWindow(owner))
            return;
        if (owner->isEnabled()) {
            enabled(owner);
            return;
        }
        for (auto it = openers().cbegin(); it != openers().cend(); ++it) {
            auto *w = const_cast<QWidget *>(it.key());
            if (it->window != owner || w == owner || !w->isVisible() || !keepsAboveItsOwner(w))
                continue;
            keepAbove(w, owner);
            w->raise();
        }
    }

    // A window enabled again has the box back that had its focus when it was
    // disabled (unless another box has it by now): the box gets the keyboard
    // as the window is activated, as the operator left it.
    static void enabled(QWidget *window)
    {
        const QPointer<QWidget> box = disabledBoxes().take(window);
        if (!window->focusWidget() && mayFocus(box, window))
            look::giveFocusBack(box);
    }

    // A window that goes while it has the keyboard hands it to the window
    // that opened it before it leaves the screen: Qt tells of the hiding
    // before it unmaps the window.
    static void handKeyboardBackOnHide(QWidget *w)
    {
        QWindow *window = w->windowHandle();
        if (!window || window->property("korvanta.handsKeyboardBack").toBool())
            return;
        window->setProperty("korvanta.handsKeyboardBack", true);
        QObject::connect(window, &QWindow::visibleChanged, qApp, [w = QPointer<QWidget>(w)](bool visible) {
            if (visible || !w || QGuiApplication::focusWindow() != w->windowHandle())
                return;
            if (QWidget *next = openedAfter(shownOrder(w))) {
                keyline::handKeyboardTo(next->windowHandle());
                return;
            }
            const Opener opener = openers().value(w);
            if (opener.window && opener.window != w && opener.window->isVisible() && opener.window->isEnabled())
                keyline::handKeyboardTo(opener.window->windowHandle());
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
        QTimer::singleShot(0, opener.window, [opener, order = shownOrder(w)] { giveBack(opener, order); });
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

void keepAbove(QWidget *window, QWidget *owner)
{
    if (!window || !owner || !window->isWindow() || !window->windowHandle() || !owner->window()->windowHandle())
        return;
    QWindow *ownerWindow = owner->window()->windowHandle();
    if (window->windowHandle()->transientParent() == ownerWindow)
        return;
    // The window manager is told as the window is next mapped (see
    // QEvent::ShowToParent above); one that is mapped already is told now.
    window->windowHandle()->setTransientParent(ownerWindow);
    if (window->windowHandle()->isVisible())
        tellOwner(window);
}

void place(QWidget *w)
{
    QRect area = screen::availableArea(w);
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

void centreOver(QWidget *window, const QWidget *owner)
{
    window->ensurePolished();
    forgetOnDestruction(window);
    centred().insert(window, owner);
    place(window);
}

} // namespace platform::desktop
