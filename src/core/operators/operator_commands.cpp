/*
 * Registers four menu commands on the main window. Each command builds a fresh window of its type
 * over the shared Services, locks the main window to it and passes the item to recordUse.
 */
#include "core/operators/operator_commands.h"

#include "core/settings/form_cssd.h"
#include "core/mainwindow/form_main.h"
#include "core/operators/form_xzyh.h"
#include "core/operators/form_yhsq.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"

namespace core {

namespace {

// A new window at each opening, shown beside the disabled main window.
template <class W> void open(Tform_main *m, Services *s, const QString &item, const QString &caption)
{
    // Every command builds a new window, and closing frees it, so repeated commands never reuse a
    // window.
    auto *window = new W(*s);
    window->setAttribute(Qt::WA_DeleteOnClose);
    kit::showCentred(window);
    OwnerWindowLock::attach(window);
    m->recordUse(item);
    // The caption is set last, so it replaces any title the window set while being built, such as
    // the one set by Tform_yhsq's FormShow.
    window->setWindowTitle(caption);
}

} // namespace

void installOperatorCommands(Services &services)
{
    Tform_main *m = services.mainWindow();
    // The lambdas capture raw pointers, so services and the main window must outlive every
    // registered command.
    Services *s = &services;
    m->registerCommand(QStringLiteral("N46"),
                       [m, s] { open<Tform_xzyh>(m, s, QStringLiteral("N46"), QStringLiteral("新增用户")); });
    m->registerCommand(QStringLiteral("N24"),
                       [m, s] { open<Tform_yhkl>(m, s, QStringLiteral("N24"), QStringLiteral("修改用户口令")); });
    m->registerCommand(QStringLiteral("N23"),
                       [m, s] { open<Tform_yhsq>(m, s, QStringLiteral("N23"), QStringLiteral("用户授权")); });
    m->registerCommand(QStringLiteral("N20"),
                       [m, s] { open<TForm_cssd>(m, s, QStringLiteral("N20"), QStringLiteral("参数设定")); });
}

} // namespace core
