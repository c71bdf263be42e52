/*
 * Gives the available area of the window's screen, falling back to the primary screen, and an
 * empty rectangle when there is no screen.
 */
#include "platform/ui/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform::screen {

QRect availableArea(const QWidget *window)
{
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace platform::screen
