#include "cards/commands.h"
#include "consumption/commands.h"
#include "core/external_commands.h"
#include "core/form_main.h"
#include "core/startup.h"
#include "queries/commands.h"
#include "platform/ui/guard.h"

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    return core::runKorvanta(app, [](core::Tform_main &mainWindow) {
        cards::installCommands(mainWindow);
        consumption::installCommands(mainWindow);
        queries::installCommands(mainWindow);
        core::installExternalCommands(mainWindow);
    });
}
