/*
 * Wires every command into the main window. First two system-parameter reactions are provided as
 * services that call back into the main window. Then each subsystem's installer registers its own
 * commands on the services or on the window.
 */
#include "program/install.h"

#include "cards/commands.h"
#include "consumption/commands.h"
#include "core/maintenance/compaction_command.h"
#include "core/maintenance/external_commands.h"
#include "core/mainwindow/form_dht.h"
#include "core/maintenance/maintenance_commands.h"
#include "core/operators/operator_commands.h"
#include "core/settings/form_cssd.h"
#include "core/mainwindow/form_main.h"
#include "core/maintenance/upgradecommand.h"
#include "queries/commands.h"
#include "web/form_ie.h"

namespace program {

void installCommands(core::Tform_main &mainWindow)
{
    core::Services &services = mainWindow.services();
    // What a save of the system parameters changes in the running timers.
    core::Tform_main *m = &mainWindow;
    // Both lambdas keep a raw pointer to the main window, so they work only while that window
    // lives.
    services.provide<void()>(core::TForm_cssd::ReloadReminder, [m] { m->ActjsxfExecute(); });
    services.provide<void(bool, const QString &)>(
        core::TForm_cssd::AutoUnlock, [m](bool on, const QString &hours) { m->setAutoUnlock(on, hours); });
    cards::installCommands(services);
    consumption::installCommands(services);
    queries::installCommands(services);
    core::installUpgradeCommand(mainWindow);
    core::installCompactionCommand(mainWindow);
    core::installExternalCommands(mainWindow);
    core::installMaintenanceCommands(services);
    core::installOperatorCommands(services);
    core::installNavigationChart(mainWindow);
    web::installWebWindow(mainWindow);
}

} // namespace program
