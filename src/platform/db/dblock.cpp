/*
 * Implements the database lock and the compressor mark with flock on small files.
 * DatabaseLock::tryLock opens or creates the lock file and takes an exclusive flock without
 * waiting. It records why a failure happened in m_error, m_heldElsewhere and m_systemError, and on
 * success clears the partial copies left by an earlier holder. CompressorMark takes its own
 * exclusive flock and writes the process id into its file; askCompressorToStop probes that flock
 * with a shared one and signals the recorded process only when the probe fails. Each lock lasts as
 * long as its descriptor stays open.
 */
#include "platform/db/dblock.h"

#include "platform/files/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

DatabaseLock::DatabaseLock()
    : DatabaseLock(Paths::databaseLock())
{
}

DatabaseLock::DatabaseLock(const QString &lockFile)
    : m_path(lockFile)
{
}

DatabaseLock::~DatabaseLock() { unlock(); }

bool DatabaseLock::tryLock()
{
    // When this object already holds the lock, flock is not taken twice and the last error is left
    // as it was.
    if (m_fd >= 0)
        return true;
    // Resetting these makes errorString, heldElsewhere and systemError describe this attempt only.
    m_error.clear();
    m_heldElsewhere = false;
    m_systemError = 0;
    int fd;
    // The open is retried on EINTR; mode 0666 is reduced by the umask when the file is created.
    do
        fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) { // a lock file of another user: reading is enough for flock
        fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) // none there, and none can be made
            errno = EACCES;
    }
    if (fd < 0) {
        m_systemError = errno;
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // EWOULDBLOCK is the answer of LOCK_NB that means another descriptor holds the lock, and
        // it is reported with systemError 0.
        m_heldElsewhere = errno == EWOULDBLOCK;
        m_systemError = m_heldElsewhere ? 0 : errno;
        m_error = m_heldElsewhere ? QStringLiteral("数据库正被其他程序使用")
                                  : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // Runs only while the lock is held, so no live holder's partial copy is removed.
    removeLeftovers();
    return true;
}

void DatabaseLock::removeLeftovers() const
{
    // The lock "<name>.lock" stands for the database "<name>.dll" beside it.
    // Copies of it are written through "<name>.dll.part-XXXXXX" only by a
    // holder of this lock; one killed midway (a compaction's VACUUM INTO)
    // leaves the file and its journal, which nothing else will remove.
    const QFileInfo lock(m_path);
    QDir folder = lock.absoluteDir();
    // For a lock named dorvxt.lock the prefix is dorvxt.dll.part-, matching
    // files::temporarySuffix() after the database's name.
    const QString prefix = lock.completeBaseName() + QStringLiteral(".dll.part-");
    const QString journal = QStringLiteral("-journal");
    const QStringList names = folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const qsizetype tag = name.size() - prefix.size();
        // The part after the prefix is six characters for a copy, or six plus -journal (14 in all)
        // for its journal; any other name is left alone.
        if (tag == 6 || (tag == 6 + journal.size() && name.endsWith(journal)))
            folder.remove(name);
    }
}

void DatabaseLock::unlock()
{
    // Nothing is held, so a second call and the destructor's call do nothing.
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

namespace {

// Opens with O_CLOEXEC, retrying on EINTR; returns -1 with errno set on failure.
int openMark(const QString &path, int flags)
{
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Takes a non-blocking flock of the given kind, retried on EINTR; false when it is held elsewhere
// or on any other error.
bool lockNow(int fd, int how)
{
    int rc;
    do
        rc = ::flock(fd, how | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

CompressorMark::CompressorMark(const QString &markFile)
    : m_path(markFile)
{
}

CompressorMark::~CompressorMark()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

QString CompressorMark::besideLock(const QString &lockFile)
{
    QString path = lockFile;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // Keeps everything up to and including the last slash: /x/data/dorvxt.lock gives
    // /x/data/zipmorn.pid, and a name without a slash gives zipmorn.pid in the current folder.
    return path.left(slash + 1) + QStringLiteral("zipmorn.pid");
}

bool CompressorMark::take()
{
    if (m_fd >= 0)
        return true;
    const int fd = openMark(m_path, O_RDWR | O_CREAT);
    if (fd < 0)
        return false;
    // The lock comes before the truncation, so a failed take never wipes a running holder's id.
    if (!lockNow(fd, LOCK_EX)) {
        ::close(fd);
        return false;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Truncates, then writes at offset 0, so pid 4242 is stored as 4242 followed by a newline; a
    // failed or short write releases the lock and fails.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool askCompressorToStop(const QString &markFile)
{
    const int fd = openMark(markFile, O_RDONLY);
    // No mark file means no compressor has run beside this lock.
    if (fd < 0)
        return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A mark that can be taken has no holder: no compressor runs.
    if (lockNow(fd, LOCK_SH)) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    char buf[32] = {};
    // Reads at most 31 bytes so buf stays NUL-terminated; an empty file, from a holder that has
    // not written yet, returns false.
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0)
        return false;
    bool ok = false;
    const qint64 pid = QByteArray(buf, int(n)).trimmed().toLongLong(&ok);
    // Rejects an unparsable number, 1 and anything below it (kill would reach a process group,
    // every process or init) and this process itself.
    if (!ok || pid <= 1 || pid == qint64(::getpid()))
        return false;
    // True only when the signal was sent; nothing waits for the compressor to stop.
    return ::kill(pid_t(pid), SIGTERM) == 0;
}

} // namespace platform
