#pragma once

class QLineEdit;

namespace platform {

// Makes a one-line box a number box: of what is typed, pasted or dropped into
// it only the digits 0 to 9, "-" and "." are kept (Backspace and the editing
// keys work as usual). Whether the text then reads as a number is decided by
// the action that converts it.
void makeNumberBox(QLineEdit *box);

} // namespace platform
