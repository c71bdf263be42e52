#pragma once

class QApplication;

namespace core {

// The life of the main program: splash, title, the windows in their order,
// the message loop. Returns the program's exit status.
int runKorvanta(QApplication &app);

} // namespace core
