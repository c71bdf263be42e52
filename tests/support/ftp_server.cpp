/*
 * Starts a Python helper script under /usr/bin/python3 in one of two modes, "serve" with root,
 * user and password or "silent", and takes the port the script prints as its first line of output.
 * A port of 0 means the script did not start or printed nothing within ten seconds of each wait.
 * The destructor closes the script's input and waits, and kills it when it has not ended after
 * three seconds. closedPort asks the system for a free loopback port by binding to port 0 and
 * closes the socket again.
 */
#include "support/ftp_server.h"

#include "support/fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

FtpServer::FtpServer(const QString &root, const QString &user, const QString &password)
{
    start({QStringLiteral("serve"), root, user, password});
}

FtpServer::FtpServer() { start({QStringLiteral("silent")}); }

void FtpServer::start(const QStringList &arguments)
{
    // Only the script's error output is forwarded to the test's stderr, so standard output stays
    // readable for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{sourceFolder() + QStringLiteral("tests/support/ftp_server.py")} + arguments);
    if (!m_process.waitForStarted(10000))
        return;
    // Each wait has its own ten seconds, so a slow start can take longer in total; a timeout
    // leaves m_port at 0.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            return;
    }
    // A line that is not a number also gives 0.
    m_port = m_process.readLine().trimmed().toInt();
}

FtpServer::~FtpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

int FtpServer::closedPort()
{
    // A port the system hands out, closed again at once.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address has port 0, which lets bind pick any free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // When bind or getsockname fails, the port stays 0.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace testsupport
