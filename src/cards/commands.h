#pragma once

namespace core { class Services; }

namespace cards {

// Gives the main window's card commands their windows.
void installCommands(core::Services &services);

} // namespace cards
