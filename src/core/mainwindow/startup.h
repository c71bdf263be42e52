#pragma once

#include <functional>

class QApplication;
class QString;

namespace core {

class Tform_main;

// The life of the main program: splash, title, the windows in their order,
// the message loop. `installCommands` runs once the main window and the data
// module exist, before the main window shows: the subsystems register the
// handlers of their menu commands there. Returns the program's exit status:
// 1 when the program ends at start because the main database could not be
// opened or its windows could not be created (the cause was shown).
// Start while the compression of the last close still runs: when the
// database lock of dataFolder is held by the compression program, asks it to
// stop (it leaves the plain database as it was) and waits up to timeoutMs
// for the lock to come free, calling waiting() once before it waits and
// processing events meanwhile. True when the lock is free at the end (it is
// not kept: the main window takes it); false at once when another program
// (a second main program, the compaction) holds it, and after timeoutMs.
bool waitForCompressorToStop(const QString &dataFolder, int timeoutMs, const std::function<void()> &waiting = {});

int runKorvanta(QApplication &app, const std::function<void(Tform_main &)> &installCommands = {});

} // namespace core
