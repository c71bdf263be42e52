/*
 * Maps a window's declared title-bar buttons onto Qt window hints and, once installed on the
 * application, undoes minimizes and window-manager maximizes that those hints do not allow.
 * borderFlags builds the hints, canMinimize and canMaximize read them back, and the guard's event
 * filter checks them at each window state change, reverting the change one event-loop turn later.
 */
#include "platform/ui/bordericons.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace platform::look {

namespace {

// Every title-bar button hint; borderFlags clears all of these before adding back the ones asked
// for.
constexpr Qt::WindowFlags kButtons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                     | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint
                                     | Qt::WindowContextHelpButtonHint;

class BorderIconGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!w->isWindow())
            return false;
        if ((w->windowState() & Qt::WindowMinimized) && !canMinimize(w)) {
            // Once the window system's own handling of the minimize is done.
            QTimer::singleShot(0, w, [p = QPointer<QWidget>(w)] {
                // By now the window may be deleted (the QPointer is then null), hidden or no
                // longer minimized, and is left alone in each case.
                if (!p || !p->isVisible() || !(p->windowState() & Qt::WindowMinimized))
                    return;
                p->setWindowState(p->windowState() & ~Qt::WindowMinimized);
                p->show();
                p->raise();
                p->activateWindow();
            });
        }
        // A maximize the window manager made (the program's own maximize of
        // such a window stands); the window manager gives the window its
        // size back when told the window is no longer maximized.
        if (event->spontaneous() && (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            && !canMaximize(w)) {
            QTimer::singleShot(0, w, [p = QPointer<QWidget>(w)] {
                if (!p || !p->isVisible() || !(p->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                    return;
                p->setWindowState(p->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            });
        }
        // The event is never consumed, so Qt and the window still see every state change.
        return false;
    }
};

} // namespace

Qt::WindowFlags borderFlags(Qt::WindowFlags flags, BorderIcons icons)
{
    flags &= ~kButtons;
    // CustomizeWindowHint turns off Qt's default title-bar hints, so only those set here apply;
    // icons of Minimize alone thus give a title bar without any button.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.testFlag(BorderIcon::SystemMenu)) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (icons.testFlag(BorderIcon::Minimize))
            flags |= Qt::WindowMinimizeButtonHint;
        if (icons.testFlag(BorderIcon::Maximize))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

void setBorderIcons(QWidget *window, BorderIcons icons)
{
    window->setWindowFlags(borderFlags(window->windowFlags(), icons));
}

bool canMinimize(const QWidget *window)
{
    return window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

bool canMaximize(const QWidget *window)
{
    return window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

void keepBorderIcons()
{
    // The flag on the application object keeps a second call from installing a second guard; with
    // no application there is nothing to watch.
    if (!qApp || qApp->property("korvanta.borderIcons").toBool())
        return;
    qApp->setProperty("korvanta.borderIcons", true);
    qApp->installEventFilter(new BorderIconGuard(qApp));
}

} // namespace platform::look
