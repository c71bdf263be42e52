#pragma once

namespace core { class Services; }

namespace queries {

// Gives the main window's query commands their windows, and the windows that
// hold a card their card history.
void installCommands(core::Services &services);

} // namespace queries
