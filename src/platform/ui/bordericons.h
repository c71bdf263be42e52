#pragma once
#include <QFlags>
#include <Qt>

class QWidget;

// The buttons of a window's title bar, as each window declares them, and
// what the program holds to whatever buttons the window manager draws.
namespace platform::look {

enum class BorderIcon {
    SystemMenu = 0x1, // the system menu and the close box
    Minimize = 0x2,
    Maximize = 0x4,
};
Q_DECLARE_FLAGS(BorderIcons, BorderIcon)
Q_DECLARE_OPERATORS_FOR_FLAGS(BorderIcons)

// `flags` with its title-bar buttons replaced by `icons`; the window type and
// the other hints stay. Without the system menu a title bar carries no button
// at all, whatever else `icons` holds.
Qt::WindowFlags borderFlags(Qt::WindowFlags flags, BorderIcons icons);

// Gives a window its title-bar buttons (before it is shown).
void setBorderIcons(QWidget *window, BorderIcons icons);

// Whether the window offers to be minimized.
bool canMinimize(const QWidget *window);

// Whether the window offers to be maximized.
bool canMaximize(const QWidget *window);

// For every window of the program: a window without a minimize button that
// the window manager minimizes anyway (some draw every button on every
// frame, or take the window along with the one it belongs to) is shown again
// at once; a window without a maximize button that the window manager
// maximizes anyway (openbox maximizes any window it may resize, from its
// window menu, a double click on the title bar or a request of another
// program) takes its own size back at once. Installed on the application
// once; later calls do nothing.
void keepBorderIcons();

} // namespace platform::look
