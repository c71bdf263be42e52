#include "consumption/commands.h"

#include "cards/form_dorv_sk.h"
#include "consumption/form_ckywcl.h"
#include "consumption/roomwindows.h"
#include "consumption/form_cwg.h"
#include "consumption/form_hpck_jf.h"
#include "consumption/goodswindows.h"
#include "core/form_main.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/captionmode.h"
#include "core/windowkit.h"
#include "platform/ui/dialogs.h"

namespace consumption {

void installCommands(core::Services &services)
{
    core::Tform_main &mainWindow = *services.mainWindow();
    // Created once at start and shown again at every opening: it keeps its
    // state (the last card, the settings read) between openings.
    if (!keptConsumptionWindow(services)) {
        auto *window = new TForm_ckywcl(services);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        services.keepWindow(window);
        QObject::connect(&mainWindow, &QObject::destroyed, window, [window] { delete window; });
    }

    core::Tform_main *m = &mainWindow;
    core::Services *s = &services;
    mainWindow.registerCommand(QStringLiteral("N4"), [m, s] {
        TForm_ckywcl *window = keptConsumptionWindow(*s);
        if (!window)
            return;
        window->setWindowTitle(QStringLiteral("磁卡消费业务处理"));
        if (!window->isVisible())
            core::kit::showCentred(window);
        window->show();
        window->raise();
        window->activateWindow();
        m->recordUse(QStringLiteral("N4"));
        core::OwnerWindowLock::attach(window);
    });
    installRoomWindows(services);
    installGoodsWindows(services);
    // Points exchange: a new bill window at every opening.
    mainWindow.registerCommand(QStringLiteral("N54"), [s] { Tform_hpck_jf::openNewBill(*s); });

    // Lockers: the manager from the menu, modal without the window lock; the
    // view of one card's lockers for the card windows beneath this layer.
    mainWindow.registerCommand(QStringLiteral("N50"), [m, s] {
        TForm_cwg window(*s, m);
        m->recordUse(QStringLiteral("N50"));
        core::CaptionMode::set(&window, TForm_cwg::ManageMode);
        platform::dialogs().execModal(window);
    });
    services.provide<cards::LockerView>(
        cards::kLockerView,
        [s](QWidget &owner, const QString &cardNumber) { showCardLockers(*s, cardNumber, &owner); });
}

} // namespace consumption
