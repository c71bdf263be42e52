#pragma once
#include <QString>

#include <atomic>

namespace dbtools {

// What the compression of the main database at close did.
enum class CompressOutcome {
    Compressed,   // data/dorvxt.dlll written and data/dorvxt.dll deleted
    NoDatabase,   // no data/dorvxt.dll: nothing changed
    Locked,       // the database lock could not be taken: left plain
    HotJournal,   // an unfinished transaction's journal lies beside it: left plain
    NewerCompressed, // data/dorvxt.dlll is not older than the plain file: both left as they are
    Failed,       // reading or writing failed: left plain, no compressed file written
    Stopped,      // asked to stop (stopRequest()): left plain, no compressed file written
};

// Set from a signal handler or another thread, it stops a running
// compressDatabase soon after; the plain database stays as it was.
std::atomic<bool> &stopRequest();

// Compresses data/dorvxt.dll of programFolder into data/dorvxt.dlll (one zlib
// stream at level 9) and then deletes the plain file. The compressed file is
// written under a temporary name, synced and renamed, and only after that is
// the plain file removed; on any failure the temporary file goes and the plain
// database stays. A compressed file is written over only by a newer plain
// file: one the plain file is not newer than holds data at least as late
// (the start restores it), and both files stay as they are. Takes the database lock without waiting for the whole run,
// and before it the compressor's mark (see platform::CompressorMark), so that
// a starting main program can ask it to stop. The deflate runs on every core.
CompressOutcome compressDatabase(const QString &programFolder, QString *error = nullptr);

} // namespace dbtools
