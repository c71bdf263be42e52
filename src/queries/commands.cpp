#include "queries/commands.h"

#include "core/form_main.h"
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
    services.mainWindow()->registerQueryWindow(
        QStringLiteral("N9"), QString::fromLatin1(TForm_XFJR::staticMetaObject.className()),
        QStringLiteral("磁卡消费记录查询"), [s] {
            auto *window = new TForm_XFJR(*s);
            // A failure of the opening step is not reported; the window stays.
            try {
                window->FormShow();
            } catch (...) {
            }
            return window;
        });
    services.mainWindow()->registerQueryWindow(
        QStringLiteral("N5"), QString::fromLatin1(TForm_ckzl_cx::staticMetaObject.className()),
        QStringLiteral("磁卡资料查询"), [s] {
            auto *window = new TForm_ckzl_cx(*s);
            // A failure of the opening step is not reported; the window stays.
            try {
                window->FormShow();
            } catch (...) {
            }
            return window;
        });
    services.mainWindow()->registerQueryWindow(
        QStringLiteral("N52"), QString::fromLatin1(TForm_zhtjfx::staticMetaObject.className()),
        QStringLiteral("综合统计分析"), [s] {
            auto *window = new TForm_zhtjfx(*s);
            // A failure of the opening step is not reported; the window stays.
            try {
                window->FormShow();
            } catch (...) {
            }
            return window;
        });
    services.mainWindow()->afterLogin().openExpiryReminder = [s] { openExpiryReminder(*s); };
    installCardHistory(services);
    installOperationLog(services);
    installConsumptionStatistics(services);
}

} // namespace queries
