#pragma once
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace platform {

// A failed file operation. The message names the operation and the file and
// carries the system's error text; systemError() is the system's error number
// (0 where the fault lies in the data, such as a damaged stream).
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message, int systemError = 0);
    QString message() const { return m_message; }
    int systemError() const { return m_systemError; }

private:
    QString m_message;
    int m_systemError = 0;
};

namespace files {

// Progress of a copy: bytes done so far out of the total.
using Progress = std::function<void(std::int64_t bytesDone, std::int64_t bytesTotal)>;

// Block copy. Copies src to dst byte for byte in large blocks, writing a
// temporary file beside dst that is synced and then renamed over dst, so dst
// is either the old file or the whole copy. progress is called with (0, size)
// before the first block and after every block. A source that ends before its
// size was read (a short read) is an error. On any error the temporary file is
// removed, dst is left as it was, and FileError is thrown. A file copied onto
// itself (dst naming the same file as src) is left as it is.
void copyFile(const QString &src, const QString &dst, const Progress &progress = {});

// Atomic replace: writes bytes to a temporary file beside path, syncs it,
// renames it over path and syncs the folder. Throws FileError; on error path
// is unchanged and no temporary file is left.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Puts an already written temporary file in place: syncs tempPath, renames it
// over target and syncs target's folder. Throws FileError (tempPath is then
// removed and target is unchanged).
void replaceFile(const QString &tempPath, const QString &target);

// Makes the entries of a folder (creations, renames, deletions) durable.
void syncFolder(const QString &folder);

// The temporary files that the writers above create for a target are named
// target + temporarySuffix() + six random characters. A leftover from a
// killed process is never taken for the target itself; a process that holds
// the target's lock may remove them.
QString temporarySuffix();
// Creates such a temporary file beside target, new and empty, with target's
// permission bits when target exists; returns its path.
QString createTemporaryBeside(const QString &target);
void removeLeftoverTemporaries(const QString &target);

// Compresses src into dst as exactly one zlib stream (RFC 1950) at the given
// level, reading and writing in pieces. dst is written through a temporary
// file and appears only when complete. Throws FileError.
//
// The work is shared by every core: the file is cut into blocks that are
// deflated side by side, each primed with the 32 KiB that precede it and
// ended by a sync flush (the last one finishes the stream), and the blocks'
// Adler-32 values are combined into the stream's check value. Any inflater
// reads the result as the one stream it is.
void deflateFile(const QString &src, const QString &dst, int level = 9);

// The same, stoppable: when *stop becomes true (from another thread or a
// signal handler) the compression ends soon after, the temporary file is
// removed, dst is left as it was and false is returned. threads <= 0 means
// one per core.
bool deflateFile(const QString &src, const QString &dst, int level, const std::atomic<bool> *stop,
                 int threads = 0);
// The input bytes of one block of the parallel deflate.
std::size_t deflateBlockSize();

// Inflates the one zlib stream in src into dst, in pieces. The stream must end
// properly (a truncated or damaged stream, or bytes after its end, are an
// error). dst is written through a temporary file and replaced only when the
// whole stream inflated and its check value matched. Throws FileError.
void inflateFile(const QString &src, const QString &dst);

// What the start-up inflation did.
enum class StartInflation {
    NoCompressedFile,      // no data/dorvxt.dlll: the plain file is used as it is
    Inflated,              // data/dorvxt.dlll inflated into data/dorvxt.dll and deleted
    StaleCompressedMoved,  // the plain file was newer: it was kept and the compressed
                           // file renamed to dorvxt.dlll.stale-<yyyyMMddHHmmss>
    Failed,                // a damaged stream or an I/O error: both files as they were
};

// Restores the main database at start of the main program, whose caller holds
// the database lock. programFolder is the folder holding data/.
// On failure *error gets the message and *systemError the system's error
// number (0 for a damaged stream).
StartInflation inflateDatabaseAtStart(const QString &programFolder, QString *error = nullptr,
                                      int *systemError = nullptr);

// Whether both files exist and `a` was last modified after `b` (to the
// nanosecond the file system keeps).
bool modifiedAfter(const QString &a, const QString &b);

// The system's error number in the program's language ("磁盘空间不足", ...).
QString systemErrorText(int err);

// A file name without any folder part: not empty, not "." or "..", and
// without '/', '\\' or NUL.
bool isBareName(const QString &name);

// base + relative as a clean absolute path, or an empty string when the result
// would not lie inside base: relative must not be empty or absolute (nor start
// with a drive letter) and must not hold a ".." part; '\\' counts as a folder
// separator. Where the path (or the deepest of its folders that exists) is
// there, its canonical path must lie inside base's canonical path, so a
// symbolic link cannot lead out.
QString safeRelativePath(const QString &base, const QString &relative);

} // namespace files
} // namespace platform
