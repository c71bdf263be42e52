#pragma once

#include <functional>

class QApplication;

namespace core {

class Tform_main;

// The life of the main program: splash, title, the windows in their order,
// the message loop. `installCommands` runs once the main window and the data
// module exist, before the main window shows: the subsystems register the
// handlers of their menu commands there. Returns the program's exit status.
int runKorvanta(QApplication &app, const std::function<void(Tform_main &)> &installCommands = {});

} // namespace core
