#include "cards/commands.h"

#include "cards/form_ckck.h"
#include "cards/form_dorv_rl.h"
#include "cards/form_dorv_sk.h"
#include "core/form_main.h"

namespace cards {

void installCommands(core::Tform_main &mainWindow)
{
    mainWindow.registerQueryWindow<Tform_dorv_rl>(QStringLiteral("N3"), QStringLiteral("磁卡综合管理"));
    Tform_ckck::installRegisterCommands();
    registerCardSaleWindow();

    core::Tform_main *m = &mainWindow;
    mainWindow.registerCommand(QStringLiteral("N33"), [m] {
        Tform_dorv_sk *window = openCardSale();
        m->recordUse(QStringLiteral("N33"));
        if (window)
            window->activateWindow();
    });
}

} // namespace cards
