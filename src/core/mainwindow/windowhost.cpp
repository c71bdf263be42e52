// The main window as the window kit sees it (core/windowhost.h).
#include "core/windowhost.h"

#include "core/mainwindow/form_main.h"

namespace core {

WindowHost *windowHost() { return form_main(); }

WindowHost *windowHost(const Services &services) { return services.mainWindow(); }

} // namespace core
