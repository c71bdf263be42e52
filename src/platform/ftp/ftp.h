#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

// An FTP client on libcurl: one session (connection and login kept between
// transfers), active data connections and binary transfers, with time-outs
// so that a silent server ends in an error instead of a frozen window.
namespace platform::ftp {

// A failed connection or transfer; what() is UTF-8 text for the log.
class FtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A connection or transfer ended by cancel().
class FtpCancelled : public FtpError {
public:
    FtpCancelled() : FtpError("已取消") {}
};

struct Site {
    QString host;           // name or address
    int port = 21;
    QString user;
    QString password;       // never logged
};

struct Timeouts {
    int connectMs = 30000;  // the connection (and login) must succeed within this
    int stallMs = 60000;    // this long without progress (data or a server reply) aborts
};

class Client {
public:
    Client();
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }
    Timeouts timeouts() const { return m_timeouts; }

    // Called every few hundredths of a second while a connection or transfer
    // runs, also while the server is silent: the window's events run from here.
    void setProgress(std::function<void()> progress) { m_progress = std::move(progress); }

    // Ends the connection or transfer under way (it throws FtpCancelled) and
    // refuses every further one until the next connectTo(). Safe to call from
    // the progress function.
    void cancel() { m_cancelled = true; }

    // Connects and logs in. Throws FtpError (unreachable host, refused login,
    // time-out, cancel); the client then stays disconnected.
    void connectTo(const Site &site);
    bool connected() const { return m_connected; }
    void disconnect();

    // Downloads a remote file (a path relative to the login folder; a leading
    // "/" is dropped) to `localPath`: written to a temporary file beside it
    // and renamed over it when complete, so that `localPath` never holds a
    // part. Throws FtpError; a client that is not connected fails at once.
    void download(const QString &remotePath, const QString &localPath);

private:
    struct Handle;
    void perform(const QString &remotePath, bool body, void *sink);
    // Runs the prepared transfer to its end, calling the progress function
    // and watching for cancel(); returns the transfer's CURLcode.
    int run();

    std::unique_ptr<Handle> m_handle;
    Site m_site;
    Timeouts m_timeouts;
    std::function<void()> m_progress;
    bool m_connected = false;
    bool m_cancelled = false;
};

} // namespace platform::ftp
