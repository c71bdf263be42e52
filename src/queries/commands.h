#pragma once

namespace core { class Tform_main; }

namespace queries {

// Gives the main window's query commands their windows, and the windows that
// hold a card their card history.
void installCommands(core::Tform_main &mainWindow);

} // namespace queries
