#pragma once

namespace core { class Tform_main; }

namespace program {

// Gives the main window every command of the program: the main window's own
// (upgrade, compaction, the external programs) and those of the card,
// consumption and query subsystems, which fill in the services they provide.
void installCommands(core::Tform_main &mainWindow);

} // namespace program
