#pragma once
#include <QColor>

class QLineEdit;
class QWidget;

// The shared look of the windows: the background colour (also of the fixed
// cells of grids), the exit button of the query windows' button panel, and
// the number boxes.
namespace platform::look {

// Colour 14994108: RGB 188, 202, 228.
QColor backgroundColor();

// Paints a window (and the children that do not paint themselves) in the
// background colour.
void applyBackground(QWidget *window);

// Keeps `button` with its top edge `gap` pixels above the lower edge of its
// parent panel, after every resize of the panel.
void pinToPanelBottom(QWidget *button, int gap = 40);

// A number box: typed keys other than the digits, "-", "." and Backspace are
// dropped (editing and navigation keys pass). What is pasted is not checked;
// the conversion reports a text that is not a number.
void acceptNumberKeys(QLineEdit *edit);

} // namespace platform::look
