#pragma once
#include <QString>

namespace platform {

// The lock that stands for exclusive use of the main database. It is an
// exclusive flock on data/dorvxt.lock: the main program holds it from before
// it inflates the database until its connections are closed; the compression
// and compaction programs and a restore take it without waiting, and cannot
// use the database when they do not get it. The lock file itself stays.
// The descriptor is not inherited by programs started while the lock is held.
class DatabaseLock {
public:
    DatabaseLock();                           // the lock file of Paths::databaseLock()
    explicit DatabaseLock(const QString &lockFile);
    ~DatabaseLock();                          // releases the lock
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    // Takes the lock without waiting. True when it is held (also when this
    // object held it already); false when another holder has it or the lock
    // file cannot be opened (errorString() says which).
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

} // namespace platform
