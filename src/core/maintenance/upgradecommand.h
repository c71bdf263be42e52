#pragma once

namespace core {

class Tform_main;

// "智能升级": after the right check and the recorded use, asks whether to
// leave the program for the upgrade; OK marks the close as the program's own
// (Label_main "OK": no exit question, no backup reminder), starts Updrell of
// the program folder by its full path and closes the main window.
void installUpgradeCommand(Tform_main &mainWindow);

} // namespace core
