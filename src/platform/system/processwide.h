#pragma once
#include <QVariant>

namespace platform {

// Values that hold for the whole process. A library of the system (Salvik,
// Verlix) carries its own copy of this layer; what the program has set (the
// dialogs instance, the program folder of a test, a fixed clock, the
// application title) reaches that copy through the application object, which
// the process has only once. Without an application object nothing is shared.
void setProcessWide(const char *name, const QVariant &value);
QVariant processWide(const char *name);

} // namespace platform
