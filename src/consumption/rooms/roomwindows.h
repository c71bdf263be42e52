#pragma once

namespace core { class Services; }

namespace consumption {

// Creates the room list and the real-time timing dialogs that live from
// start-up to exit, keeps them in the services (where the consumption window
// finds them) and gives the menu its 房台号设置 command.
void installRoomWindows(core::Services &services);

} // namespace consumption
