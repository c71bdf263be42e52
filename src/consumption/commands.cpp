#include "consumption/commands.h"

#include "cards/form_dorv_sk.h"
#include "consumption/counter/form_ckywcl.h"
#include "consumption/rooms/roomwindows.h"
#include "consumption/lockers/form_cwg.h"
#include "consumption/rooms/form_jsxfcx.h"
#include "consumption/rooms/form_syjsxfcx.h"
#include "core/timingreminder.h"
#include "consumption/exchange/form_ckcx_jf.h"
#include "consumption/exchange/form_hpck_jf.h"
#include "consumption/goods/goodswindows.h"
#include "core/mainwindow/form_main.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/captionmode.h"
#include "core/windowkit.h"
#include "platform/ui/dialogs.h"

namespace consumption {

namespace {

// The prepaid timings, created once at start, shown by their command and by
// the main window's reminder; all timings as a query window.
void installTimingWindows(core::Services &services)
{
    core::Tform_main *m = services.mainWindow();
    auto *window = services.keptWindow<TForm_jsxfcx>();
    if (!window) {
        window = new TForm_jsxfcx(services);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        services.keepWindow(window);
        QObject::connect(m, &QObject::destroyed, window, [window] { delete window; });
    }
    auto show = [](TForm_jsxfcx *w) {
        if (!w->isVisible())
            core::kit::showCentred(w);
        w->show();
        w->raise();
        w->activateWindow();
    };
    core::Services *s = &services;
    m->registerCommand(QStringLiteral("N49"), [m, s, show] {
        TForm_jsxfcx *w = s->keptWindow<TForm_jsxfcx>();
        if (!w)
            return;
        w->setWindowTitle(QStringLiteral("预计时消费查询"));
        m->recordUse(QStringLiteral("N49"));
        show(w);
    });
    m->registerQueryWindow<TForm_syjsxfcx>(QStringLiteral("N55"), QStringLiteral("所有计时消费查询"));
    services.provide<core::PrepaidTimingReminderFunction>(
        core::kPrepaidTimingReminder, [s, show](const std::function<void()> &beforeShowing) {
            TForm_jsxfcx *w = s->keptWindow<TForm_jsxfcx>();
            if (!w)
                return;
            w->setWindowTitle(QStringLiteral("预计时提醒"));
            w->close();
            if (beforeShowing)
                beforeShowing();
            show(w);
        });
}

} // namespace

void installCommands(core::Services &services)
{
    core::Tform_main &mainWindow = *services.mainWindow();
    // Created once at start and shown again at every opening: it keeps its
    // state (the last card, the settings read) between openings.
    if (!keptConsumptionWindow(services)) {
        auto *window = new TForm_ckywcl(services);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        services.keepWindow(window);
        QObject::connect(&mainWindow, &core::Tform_main::goingAway, window, [window] { delete window; });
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
    installTimingWindows(services);
    installGoodsWindows(services);
    // Points exchange: a new bill window at every opening.
    mainWindow.registerCommand(QStringLiteral("N54"), [s] { Tform_hpck_jf::openNewBill(*s); });
    mainWindow.registerQueryWindow<Tform_ckcx_jf>(QStringLiteral("N56"), Tform_ckcx_jf::kCaption);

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
