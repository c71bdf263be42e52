#pragma once

namespace core { class Tform_main; }

namespace cards {

// Gives the main window's card commands their windows.
void installCommands(core::Tform_main &mainWindow);

} // namespace cards
