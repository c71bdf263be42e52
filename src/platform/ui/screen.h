#pragma once
#include <QRect>

class QWidget;

// The screen a window stands on, through Qt alone: no window system library
// is needed for it.
namespace platform::screen {

// The area a window may take on its screen: the available area of the
// screen that holds `window` (or the primary screen).
QRect availableArea(const QWidget *window);

} // namespace platform::screen
