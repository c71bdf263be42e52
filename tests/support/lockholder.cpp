/*
 * Starts flock(1) with an exclusive lock on the file, running a shell that prints "locked" and
 * then blocks on a read. The constructor waits up to ten seconds for that line, and release ends
 * the process by closing its input, or kills it.
 */
#include "support/lockholder.h"

#include <QDeadlineTimer>

namespace testsupport {

LockHolder::LockHolder(const QString &lockFile)
{
    // The shell reports once flock(1) has the lock and keeps it until its
    // input is closed.
    m_process.start(QStringLiteral("flock"),
                    {QStringLiteral("-x"), lockFile, QStringLiteral("-c"), QStringLiteral("echo locked; read line")});
    if (!m_process.waitForStarted(5000))
        return;
    QDeadlineTimer deadline(10000);
    // The loop also stops when flock has exited, so a failing flock does not wait the full
    // deadline.
    while (m_process.state() == QProcess::Running && !m_process.canReadLine() && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    // With no line read, readLine gives an empty result and m_holding stays false.
    m_holding = m_process.readLine().trimmed() == "locked";
}

LockHolder::~LockHolder() { release(); }

void LockHolder::release()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_holding = false;
}

} // namespace testsupport
