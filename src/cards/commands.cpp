#include "cards/commands.h"

#include "cards/form_ckck.h"
#include "cards/form_dorv_rl.h"
#include "core/form_main.h"

namespace cards {

void installCommands(core::Tform_main &mainWindow)
{
    mainWindow.registerQueryWindow<Tform_dorv_rl>(QStringLiteral("N3"), QStringLiteral("磁卡综合管理"));
    Tform_ckck::installRegisterCommands();
}

} // namespace cards
