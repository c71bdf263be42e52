#pragma once

namespace core {

class Tform_main;

// "压缩数据库" (N69), open to every operator: asks whether to end the program
// for the compaction; records its use whatever the answer, while the database
// is still open; on OK closes the main window without the exit question and
// the backup reminder, and that close starts the compaction program (which
// compresses the database afterwards) in place of the compressor.
void N69Click(Tform_main &mainWindow);

// Gives the main window's N69 its handler.
void installCompactionCommand(Tform_main &mainWindow);

} // namespace core
