#include "platform/db/dblock.h"

#include "platform/files/paths.h"

#include <QFile>

#include <cerrno>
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
    if (m_fd >= 0)
        return true;
    m_error.clear();
    int fd;
    do
        fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) // a lock file of another user: reading is enough for flock
        fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = errno == EWOULDBLOCK ? QStringLiteral("数据库正被其他程序使用")
                                       : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void DatabaseLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
