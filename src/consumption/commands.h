#pragma once

namespace core { class Services; }

namespace consumption {

// Creates the consumption window the program keeps from its start and gives
// the main window's consumption commands their windows.
void installCommands(core::Services &services);

} // namespace consumption
