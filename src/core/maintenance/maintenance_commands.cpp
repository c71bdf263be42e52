/*
 * Registers four maintenance commands on the main window, and each one opens its own window. Every
 * window is created through newWindow, shown centred, locked to its owner and titled, and its use
 * is recorded. N44 records its use before it creates the window and keeps the window's own title.
 * N17 sets its title after recording the use and attaches the lock last.
 */
#include "core/maintenance/maintenance_commands.h"

#include "core/settings/form_jbzl.h"
#include "core/mainwindow/form_main.h"
#include "core/maintenance/form_sjcsh.h"
#include "core/maintenance/form_sjkwh.h"
#include "core/settings/form_xtxx.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"

namespace core {

namespace {

// Each window gets the shared services and is freed by Qt when it closes, so no caller keeps or
// deletes the pointer.
template <class W> W *newWindow(Services &services)
{
    auto *window = new W(services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace

// The lambdas capture the main window and services by pointer, so both must outlive the registered
// commands.
void installMaintenanceCommands(Services &services)
{
    Tform_main *m = services.mainWindow();
    Services *s = &services;

    m->registerCommand(QStringLiteral("N21"), [m, s] {
        auto *window = newWindow<Tform_jbzl>(*s);
        kit::showCentred(window);
        OwnerWindowLock::attach(window);
        m->recordUse(QStringLiteral("N21"));
        window->setWindowTitle(QStringLiteral("资料设定"));
    });
    m->registerCommand(QStringLiteral("N60"), [m, s] {
        auto *window = newWindow<Tform_xtxx>(*s);
        window->FormShow();
        kit::showCentred(window);
        OwnerWindowLock::attach(window);
        m->recordUse(QStringLiteral("N60"));
        window->setWindowTitle(QStringLiteral("公司信息"));
    });
    m->registerCommand(QStringLiteral("N17"), [m, s] {
        auto *window = newWindow<Tform_sjkwh>(*s);
        kit::showCentred(window);
        m->recordUse(QStringLiteral("N17"));
        window->setWindowTitle(QStringLiteral("数据维护"));
        OwnerWindowLock::attach(window);
    });
    m->registerCommand(QStringLiteral("N44"), [m, s] {
        m->recordUse(QStringLiteral("N44"));
        auto *window = newWindow<TForm_sjcsh>(*s);
        kit::showCentred(window);
        OwnerWindowLock::attach(window);
    });
}

} // namespace core
