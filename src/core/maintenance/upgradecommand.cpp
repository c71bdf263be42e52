/*
 * Registers N66, which records its use and asks a question. On yes it starts the upgrader from the
 * program folder and closes the main window.
 */
#include "core/maintenance/upgradecommand.h"

#include "core/mainwindow/form_main.h"
#include "platform/files/paths.h"
#include "platform/system/shell.h"
#include "platform/ui/dialogs.h"

#include <QLabel>

namespace core {

void installUpgradeCommand(Tform_main &mainWindow)
{
    Tform_main *m = &mainWindow;
    mainWindow.registerCommand(QStringLiteral("N66"), [m] {
        m->recordUse(QStringLiteral("N66"));
        if (!platform::dialogs().question(
                QStringLiteral("智能升级需要退出系统后才能进行,确定要退出系统进行智能升级吗？"),
                QStringLiteral("升级询问")))
            return;
        // Must come before close(): FormCloseQuery reads "OK" and then skips the exit question and
        // the backup reminder.
        m->Label_main()->setText(QStringLiteral("OK"));
        // A program that cannot be started is not reported; the close goes on.
        platform::Shell::startProgram(platform::Paths::inProgram(QStringLiteral("Updrell")));
        m->close();
    });
}

} // namespace core
