#include "core/mainwindow/startup.h"
#include "platform/ui/desktop.h"
#include "platform/ui/guard.h"
#include "platform/ui/keyline.h"
#include "program/install.h"

#include <csignal>

int main(int argc, char *argv[])
{
    // Under a file-size limit a write fails with an error the program
    // reports, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::keyline::prepareInputMethod();
    platform::GuardedApplication app(argc, argv);
    platform::desktop::follow();
    platform::keyline::install();
    return core::runKorvanta(app, program::installCommands);
}
