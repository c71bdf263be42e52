#pragma once
#include <QProcess>
#include <QString>

namespace testsupport {

// An FTP server on 127.0.0.1 for one test: pyftpdlib serving `root` to one
// user, or a server that accepts connections and never answers. It ends with
// the object (and by itself after two minutes).
class FtpServer {
public:
    // A pyftpdlib server; port() is 0 when it did not start.
    FtpServer(const QString &root, const QString &user, const QString &password);
    // A server that accepts and never answers.
    FtpServer();
    ~FtpServer();
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    int port() const { return m_port; }

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort();

private:
    void start(const QStringList &arguments);
    QProcess m_process;
    int m_port = 0;
};

} // namespace testsupport
