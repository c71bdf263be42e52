#pragma once

class QWidget;

// How the program's windows behave on the desktop, for every window alike:
// - a window is placed when it is shown, after its layout has given it its
//   size: centred where it asked to be (centreOver), otherwise kept where it
//   was put, and in any case wholly inside the screen's available area; a
//   window larger than that area is fitted to it;
// - a window that is shown is raised and activated, so a window that locks
//   the main window never lies underneath it; a window without a minimize
//   button that disables the window it was opened from is kept above that
//   window by the window manager;
// - when a window closes, the window that was active when it opened is
//   activated again and its focused box gets the focus back; the window
//   system's keyboard focus is handed to it at once, so keys typed while the
//   window goes reach that box instead of the closing window;
// - a window that is disabled (by a window it opened, as a rule) has the box
//   back that had its focus when it is enabled again: Qt takes the focus
//   from a disabled window's box and, left alone, focuses the window's first
//   control (a tab bar, say) as it is activated again;
// - keys that still arrive at a window that is gone reach the box that has
//   the focus now.
namespace platform::desktop {

// Installs the behaviour on the application once; later calls do nothing.
// Each program that shows windows calls it at its start. The keyboard line
// (keyline.h) is a behaviour of its own, installed apart.
void follow();

// Places a top-level window now (see above): fitted, centred when it asked
// for it, and inside the available area.
void place(QWidget *window);

// Places a top-level window centred over its owner (or over the screen
// when there is none) now, before it is shown, and, once follow() is
// installed, whenever it is shown again.
void centreOver(QWidget *window, const QWidget *owner);

// `window` (a top-level window, shown or about to be) belongs to `owner`:
// the window manager keeps it above `owner`, also when `owner` is clicked.
void keepAbove(QWidget *window, QWidget *owner);

} // namespace platform::desktop
