// Compavo: compacts the main database when the operator asks for it, and
// leaves it resting compressed whatever was answered.
#include "dbtools/compaction.h"
#include "dbtools/form_compavo.h"
#include "platform/files/paths.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/keyline.h"

#include <csignal>

int main(int argc, char *argv[])
{
    // A file-size limit then fails the write (and is cleaned up) instead of
    // ending the program with a partial file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::keyline::prepareInputMethod();
    platform::GuardedApplication app(argc, argv);
    platform::desktop::follow();
    platform::keyline::install();
    QCoreApplication::setApplicationName(QStringLiteral("压缩数据库"));
    platform::setApplicationTitle(QStringLiteral("压缩数据库"));

    int status = 0;
    {
        dbtools::TForm_compavo window;
        window.show();
        status = app.exec();
    }
    try {
        dbtools::restDatabase(platform::Paths::programFolder());
    } catch (...) {
        // The database stays plain; the next start of the main program opens it.
    }
    return status;
}
