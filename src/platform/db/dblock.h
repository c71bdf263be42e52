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
    // file cannot be opened (errorString() says which). Taking it removes
    // the partial copies of the database (and their journals) that a holder
    // killed midway left beside it.
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // Why the last tryLock() failed: another holder has the lock, or the
    // system's error number of opening or locking the file (0 otherwise).
    bool heldElsewhere() const { return m_heldElsewhere; }
    int systemError() const { return m_systemError; }

private:
    void removeLeftovers() const;

    QString m_path;
    QString m_error;
    bool m_heldElsewhere = false;
    int m_systemError = 0;
    int m_fd = -1;
};

// The compression program's mark: while it runs it holds an exclusive flock
// on data/zipmorn.pid (taken before the database lock) and has written its
// process id into that file, so that a starting main program can ask it to
// stop. The mark says nothing once its holder has ended.
class CompressorMark {
public:
    explicit CompressorMark(const QString &markFile);
    ~CompressorMark();
    CompressorMark(const CompressorMark &) = delete;
    CompressorMark &operator=(const CompressorMark &) = delete;

    // Takes the mark without waiting and records this process in it.
    bool take();

    // The mark file that belongs to a database lock file (same folder).
    static QString besideLock(const QString &lockFile);

private:
    QString m_path;
    int m_fd = -1;
};

// When a compression program holds the mark, sends it the request to stop
// (SIGTERM; it then removes its partial output, leaves the plain database as
// it was and releases the lock) and returns true; false when none runs.
bool askCompressorToStop(const QString &markFile);

} // namespace platform
