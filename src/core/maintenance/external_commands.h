#pragma once

namespace core {

class Tform_main;

// The main window's commands that hand work to something outside the
// program: backup (N15) and restore (N16) through the library Salvik, the
// version box (N29) through the library Verlix, the calculator (N18), the
// help file (N28) and the web site (N27) through the desktop. Libraries are
// loaded from the program folder by full path, called once and unloaded.
// The calculator's command and the two web addresses are settings in
// korvanta.ini of the program folder.
void installExternalCommands(Tform_main &main);

} // namespace core
