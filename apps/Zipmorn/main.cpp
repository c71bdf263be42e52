// Zipmorn: compresses the main database when the main program closes.
// No window, no message; the exit status is always 0.
#include "dbtools/zipmorn.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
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
