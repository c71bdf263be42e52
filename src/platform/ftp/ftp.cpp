/*
 * Downloads files from an FTP server with libcurl. connectTo checks the site, creates the handles
 * and logs in with a request that transfers no body. download then fetches a remote file into a
 * new temporary file beside the target and puts it in place with replaceFile. perform sets the
 * easy handle up afresh for each request, and run drives it on the multi handle, calling the
 * progress callback and checking m_cancelled between waits. download needs a successful connectTo;
 * disconnect and a failed connect clear m_handle and m_connected.
 */
#include "platform/ftp/ftp.h"

#include "platform/files/files.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform::ftp {

namespace {

// curl_global_init runs once per process through a function-local static; each Client constructor
// calls this before creating any handle.
void globalInit()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

// fd is the temporary file; error keeps the errno of a failed write, so download can report the
// disk fault instead of curl's generic write error.
struct Sink {
    int fd = -1;
    int error = 0;
};

// write may take fewer bytes than asked, so it loops until the whole piece is written, retrying on
// EINTR. Returning anything other than total stops the transfer.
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

// The transfer runs on a multi handle, which also keeps the logged-in
// connection between transfers; the easy handle is added for one transfer.
struct Client::Handle {
    CURLM *multi = nullptr;
    CURL *curl = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
        if (multi)
            curl_multi_cleanup(multi);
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
    // Any earlier connection is dropped first, so a failed connectTo leaves the client
    // disconnected.
    disconnect();
    m_site = site;
    if (site.host.trimmed().isEmpty())
        throw FtpError("没有设置升级服务器的地址");
    if (site.port <= 0 || site.port > 65535)
        throw FtpError("升级服务器的端口不正确");
    // Cancellation is reset only here, so after a cancel every download throws FtpCancelled until
    // the next connectTo.
    m_cancelled = false;
    m_handle = std::make_unique<Handle>();
    m_handle->multi = curl_multi_init();
    m_handle->curl = curl_easy_init();
    if (!m_handle->multi || !m_handle->curl) {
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
    // The reset clears every option from the previous request, such as NOBODY from the login,
    // before this request's options are set.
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
    // Both limits are at least 1 ms. The reply and low-speed limits take whole seconds: stallMs
    // 2500 gives 2 s, and 500 gives 1 s.
    const long stallMs = std::max(1, m_timeouts.stallMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, stallMs / 1000));
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, stallMs);
    // With a limit of 1 byte per second, a transfer that receives nothing for the low-speed time
    // is aborted.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, stallMs / 1000));
    if (body) {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeData);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, sink);
    } else {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discardData);
    }
    const CURLcode rc = CURLcode(run());
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        throw FtpCancelled();
    if (rc != CURLE_OK) {
        // curl's detailed error buffer is preferred; curl_easy_strerror supplies generic text when
        // the buffer is empty.
        QByteArray text = m_handle->error[0] ? QByteArray(m_handle->error) : QByteArray(curl_easy_strerror(rc));
        throw FtpError(text.toStdString());
    }
}

// Each round advances the transfer, reads its completion message and otherwise waits up to 30 ms.
// m_cancelled is read after the progress callback, so a cancel set inside that callback takes
// effect in the same round. A failing multi step is reported as CURLE_FAILED_INIT.
int Client::run()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kProgressEvery = std::chrono::milliseconds(30);
    CURLM *multi = m_handle->multi;
    CURL *c = m_handle->curl;
    if (curl_multi_add_handle(multi, c) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode rc = CURLE_OK;
    bool done = false;
    auto lastProgress = Clock::now();
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == c) {
                rc = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        // The caller's events run between the steps of the transfer, at
        // least every few hundredths of a second while nothing arrives.
        if (m_progress && Clock::now() - lastProgress >= kProgressEvery) {
            m_progress();
            lastProgress = Clock::now();
        }
        if (m_cancelled) {
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 30, nullptr);
    }
    // A transfer removed before its end takes its connection with it.
    curl_multi_remove_handle(multi, c);
    return rc;
}

void Client::download(const QString &remotePath, const QString &localPath)
{
    if (m_cancelled)
        throw FtpCancelled();
    if (!m_connected || !m_handle)
        throw FtpError("没有连接到升级服务器");

    // A new temporary file beside the target.
    QString temp;
    int fd = -1;
    // O_EXCL makes each attempt a file that did not exist. Only a name clash (EEXIST) leads to
    // another of at most 100 random names; any other error stops at once.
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
    // On any failure the temporary file is closed and deleted. A recorded write errno replaces
    // curl's message; otherwise the original exception is rethrown.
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
    // close can report a write error only now, so its result is checked before the file is put in
    // place.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(temp).constData());
        throw FtpError(QStringLiteral("写入文件“%1”出错：%2")
                           .arg(localPath, QString::fromLocal8Bit(std::strerror(err))).toStdString());
    }
    try {
        // Per its header, replaceFile syncs the file, renames it over localPath and removes it on
        // failure; its FileError is rethrown as FtpError.
        platform::files::replaceFile(temp, localPath);
    } catch (const platform::FileError &e) {
        throw FtpError(e.message().toStdString());
    }
}

} // namespace platform::ftp
