/*
 * Registers the two goods commands on the main window: N57 opens the category settings and N58,
 * which also records its use, opens the goods manager, each time in a new window.
 */
#include "consumption/goods/goodswindows.h"

#include "consumption/goods/form_hplb_lb.h"
#include "consumption/goods/form_hpzl.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"

namespace consumption {

namespace {
// A window that goes when it closes, or with the services at the latest.
template <class W> W *newWindow(core::Services &services)
{
    auto *window = new W(services);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    // A window still open when the services are destroyed is deleted with them; one closed first
    // is deleted on close, which also drops this connection because the window is its context.
    QObject::connect(&services, &QObject::destroyed, window, [window] { delete window; });
    return window;
}
} // namespace

void installGoodsWindows(core::Services &services)
{
    core::Tform_main *m = services.mainWindow();
    if (!m)
        return;
    core::Services *s = &services;
    m->registerCommand(QStringLiteral("N57"), [s] {
        newWindow<Tform_hplb_lb>(*s)->openSettings();
    });
    m->registerCommand(QStringLiteral("N58"), [m, s] {
        m->recordUse(QStringLiteral("N58"));
        newWindow<Tform_hpzl>(*s)->openManager();
    });
}

} // namespace consumption
