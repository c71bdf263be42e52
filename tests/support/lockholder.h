#pragma once
#include <QProcess>
#include <QString>

namespace testsupport {

// Another process that holds an exclusive flock on a file, through flock(1),
// until release() or destruction.
class LockHolder {
public:
    explicit LockHolder(const QString &lockFile);
    ~LockHolder();
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // True once the other process has the lock.
    bool isHolding() const { return m_holding; }
    void release();

private:
    QProcess m_process;
    bool m_holding = false;
};

} // namespace testsupport
