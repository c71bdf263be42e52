#pragma once

namespace core { class Tform_main; }

namespace consumption {

// Creates the consumption window the program keeps from its start and gives
// the main window's consumption commands their windows.
void installCommands(core::Tform_main &mainWindow);

} // namespace consumption
