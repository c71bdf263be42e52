#include "cards/commands.h"
#include "consumption/commands.h"
#include "core/compaction_command.h"
#include "core/external_commands.h"
#include "core/form_main.h"
#include "core/startup.h"
#include "core/upgradecommand.h"
#include "queries/commands.h"
#include "platform/ui/guard.h"

#include <csignal>

int main(int argc, char *argv[])
{
    // Under a file-size limit a write fails with an error the program
    // reports, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::GuardedApplication app(argc, argv);
    return core::runKorvanta(app, [](core::Tform_main &mainWindow) {
        core::Services &services = mainWindow.services();
        cards::installCommands(services);
        consumption::installCommands(services);
        queries::installCommands(services);
        core::installUpgradeCommand(mainWindow);
        core::installCompactionCommand(mainWindow);
        core::installExternalCommands(mainWindow);
    });
}
