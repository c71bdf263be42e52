// Zipmorn: compresses the main database when the main program closes.
// No window, no message; the exit status is always 0.
#include "dbtools/zipmorn.h"

#include <QCoreApplication>

#include <csignal>

namespace {
// A stop request (the main program starting again, or the session ending):
// the compression ends at its next block and the plain database stays.
extern "C" void requestStop(int) { dbtools::stopRequest().store(true); }
} // namespace

int main(int argc, char *argv[])
{
    dbtools::stopRequest().store(false); // made before any handler can reach it
    struct sigaction stop {};
    stop.sa_handler = requestStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);

    // A file-size limit then fails the write (and is cleaned up) instead of
    // ending the program with the partial file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("压缩数据"));
    try {
        dbtools::compressDatabase(QCoreApplication::applicationDirPath());
    } catch (...) {
        // Whatever went wrong, the plain database is still there.
    }
    return 0;
}
