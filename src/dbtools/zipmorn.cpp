#include "dbtools/zipmorn.h"

#include "platform/db/dblock.h"
#include "platform/files/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace dbtools {

std::atomic<bool> &stopRequest()
{
    static std::atomic<bool> flag{false};
    return flag;
}

CompressOutcome compressDatabase(const QString &programFolder, QString *error)
{
    const QString data = QDir(programFolder).absoluteFilePath(QStringLiteral("data"));
    const QString plain = data + QStringLiteral("/dorvxt.dll");
    const QString packed = data + QStringLiteral("/dorvxt.dlll");
    const QString journal = plain + QStringLiteral("-journal");

    // The mark first: whoever finds the database lock taken can then tell a
    // compressor (which it may ask to stop) from another holder.
    const QString lockFile = data + QStringLiteral("/dorvxt.lock");
    platform::CompressorMark mark(platform::CompressorMark::besideLock(lockFile));
    mark.take(); // without it the run is only not stoppable from outside
    platform::DatabaseLock lock(lockFile);
    if (!lock.tryLock()) {
        if (error)
            *error = lock.errorString();
        return CompressOutcome::Locked;
    }

    try {
        // Partial files of an earlier run that was stopped midway.
        platform::files::removeLeftoverTemporaries(packed);

        if (!QFileInfo(plain).isFile())
            return CompressOutcome::NoDatabase;

        // A compressed file that the plain one is not newer than is the one
        // the main program's start restores (its data are the later ones, or
        // the same): it is never written over.
        if (QFileInfo::exists(packed) && !platform::files::modifiedAfter(plain, packed))
            return CompressOutcome::NewerCompressed;

        // A journal left by an unfinished transaction belongs to the plain
        // file; the next open rolls it back, so the file stays as it is.
        const QFileInfo journalInfo(journal);
        if (journalInfo.exists() && journalInfo.size() > 0)
            return CompressOutcome::HotJournal;

        if (stopRequest().load() || !platform::files::deflateFile(plain, packed, 9, &stopRequest()))
            return CompressOutcome::Stopped;

        // The compressed file is complete and durable: the plain one may go.
        // Should the delete fail, both hold the same data and the next start
        // inflates the compressed one.
        if (::unlink(QFile::encodeName(plain).constData()) != 0) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return CompressOutcome::Compressed;
        }
        platform::files::syncFolder(data);
        return CompressOutcome::Compressed;
    } catch (const platform::FileError &e) {
        if (error)
            *error = e.message();
        return CompressOutcome::Failed;
    }
}

} // namespace dbtools
