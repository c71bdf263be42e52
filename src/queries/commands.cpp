/*
 * Registers the query subsystem on the main window: three query windows under their right codes
 * and captions, and the expiry reminder run after login. It then calls the card history, operation
 * log and statistics installers.
 */
#include "queries/commands.h"

#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "queries/cardhistory.h"
#include "queries/form_ckzl_cx.h"
#include "queries/form_czjr.h"
#include "queries/form_tsck.h"
#include "queries/form_xfjr.h"
#include "queries/form_xftj.h"
#include "queries/form_zhtjfx.h"

namespace queries {

void installCommands(core::Services &services)
{
    core::Services *s = &services;
    core::Tform_main *m = services.mainWindow();
    m->registerShownQueryWindow<TForm_XFJR>(QStringLiteral("N9"), QStringLiteral("磁卡消费记录查询"));
    m->registerShownQueryWindow<TForm_ckzl_cx>(QStringLiteral("N5"), QStringLiteral("磁卡资料查询"));
    m->registerShownQueryWindow<TForm_zhtjfx>(QStringLiteral("N52"), QStringLiteral("综合统计分析"));
    // The hook keeps only a pointer to the services, which must still exist when login runs it.
    services.mainWindow()->afterLogin().openExpiryReminder = [s] { openExpiryReminder(*s); };
    installCardHistory(services);
    installOperationLog(services);
    installConsumptionStatistics(services);
}

} // namespace queries
