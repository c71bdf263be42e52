#include "core/maintenance/compaction_command.h"

#include "core/apptitle.h"
#include "core/mainwindow/form_main.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"

#include <QLabel>

namespace core {

void N69Click(Tform_main &mainWindow)
{
    const bool ok = platform::dialogs().question(
        QStringLiteral("压缩数据库需要退出系统才能进行，确定要退出【") + applicationTitle()
            + QStringLiteral("】吗？"),
        QStringLiteral("询问"));
    mainWindow.recordUse(QStringLiteral("N69"));
    if (!ok)
        return;
    mainWindow.Label_main()->setText(QStringLiteral("OK"));
    // The close releases the database; the compaction program then has it
    // plain, and compresses it itself when it is done.
    mainWindow.setProgramAtClose(platform::Paths::inProgram(QStringLiteral("Compavo")));
    mainWindow.close();
}

void installCompactionCommand(Tform_main &mainWindow)
{
    Tform_main *main = &mainWindow;
    mainWindow.registerCommand(QStringLiteral("N69"), [main] { N69Click(*main); });
}

} // namespace core
