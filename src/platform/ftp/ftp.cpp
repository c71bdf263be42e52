#include "platform/ftp/ftp.h"

#include "platform/files/files.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform::ftp {

namespace {

void globalInit()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

struct Sink {
    int fd = -1;
    int error = 0;
};

size_t writeData(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t total = size * count;
    size_t done = 0;
    while (done < total) {
        const ssize_t n = ::write(sink->fd, data + done, total - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            sink->error = errno;
            return 0; // curl ends the transfer with a write error
        }
        done += size_t(n);
    }
    return total;
}

size_t discardData(char *, size_t size, size_t count, void *) { return size * count; }

int progressData(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *progress = static_cast<std::function<void()> *>(user);
    if (progress && *progress)
        (*progress)();
    return 0;
}

QByteArray urlFor(const QString &host, int port, const QString &remotePath)
{
    QString path = remotePath;
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    QByteArray hostPart = host.toUtf8();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        hostPart = '[' + hostPart + ']'; // an IPv6 address
    return "ftp://" + hostPart + ':' + QByteArray::number(port) + '/'
           + QUrl::toPercentEncoding(path, "/");
}

} // namespace

struct Client::Handle {
    CURL *curl = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

Client::Client() { globalInit(); }

Client::~Client() = default;

void Client::disconnect()
{
    m_handle.reset();
    m_connected = false;
}

void Client::connectTo(const Site &site)
{
    disconnect();
    m_site = site;
    if (site.host.trimmed().isEmpty())
        throw FtpError("没有设置升级服务器的地址");
    if (site.port <= 0 || site.port > 65535)
        throw FtpError("升级服务器的端口不正确");
    m_handle = std::make_unique<Handle>();
    m_handle->curl = curl_easy_init();
    if (!m_handle->curl) {
        m_handle.reset();
        throw FtpError("无法初始化网络连接");
    }
    try {
        // Only the login: the listing of the login folder is not transferred.
        perform(QString(), false, nullptr);
    } catch (...) {
        m_handle.reset();
        throw;
    }
    m_connected = true;
}

void Client::perform(const QString &remotePath, bool body, void *sink)
{
    CURL *c = m_handle->curl;
    curl_easy_reset(c);
    m_handle->error[0] = 0;
    const QByteArray url = urlFor(m_site.host, m_site.port, remotePath);
    const QByteArray user = m_site.user.toUtf8();
    const QByteArray password = m_site.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_handle->error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Active data connections from the address of the control connection;
    // binary transfers (TYPE I); the path as one RETR, without CWD.
    curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    // Time-outs: the connection with its greeting and login, every server
    // reply, the server's data connection, and a transfer without progress.
    const long connectMs = std::max(1, m_timeouts.connectMs);
    const long stallMs = std::max(1, m_timeouts.stallMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, stallMs / 1000));
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, stallMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, stallMs / 1000));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressData);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &m_progress);
    if (body) {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeData);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, sink);
    } else {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discardData);
    }
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        QByteArray text = m_handle->error[0] ? QByteArray(m_handle->error) : QByteArray(curl_easy_strerror(rc));
        throw FtpError(text.toStdString());
    }
}

void Client::download(const QString &remotePath, const QString &localPath)
{
    if (!m_connected || !m_handle)
        throw FtpError("没有连接到升级服务器");

    // A new temporary file beside the target.
    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = localPath + platform::files::temporarySuffix();
        for (int i = 0; i < 6; ++i)
            temp += QLatin1Char("abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)]);
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw FtpError(QStringLiteral("无法创建文件“%1”：%2")
                           .arg(temp, QString::fromLocal8Bit(std::strerror(errno))).toStdString());

    Sink sink;
    sink.fd = fd;
    try {
        perform(remotePath, true, &sink);
    } catch (...) {
        ::close(fd);
        ::unlink(QFile::encodeName(temp).constData());
        if (sink.error)
            throw FtpError(QStringLiteral("写入文件“%1”出错：%2")
                               .arg(localPath, QString::fromLocal8Bit(std::strerror(sink.error))).toStdString());
        throw;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(temp).constData());
        throw FtpError(QStringLiteral("写入文件“%1”出错：%2")
                           .arg(localPath, QString::fromLocal8Bit(std::strerror(err))).toStdString());
    }
    try {
        platform::files::replaceFile(temp, localPath);
    } catch (const platform::FileError &e) {
        throw FtpError(e.message().toStdString());
    }
}

} // namespace platform::ftp
