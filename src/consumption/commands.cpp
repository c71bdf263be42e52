#include "consumption/commands.h"

#include "consumption/form_ckywcl.h"
#include "core/form_main.h"
#include "core/form_report.h"
#include "core/ownerwindowlock.h"

namespace consumption {

void installCommands(core::Tform_main &mainWindow)
{
    // Created once at start and shown again at every opening: it keeps its
    // state (the last card, the settings read) between openings.
    if (!Form_ckywcl()) {
        auto *window = new TForm_ckywcl;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        setForm_ckywcl(window);
        QObject::connect(&mainWindow, &QObject::destroyed, window, [window] {
            if (Form_ckywcl() == window)
                setForm_ckywcl(nullptr);
            delete window;
        });
    }

    TForm_ckywcl::setReportManager([](const QString &category) { core::OpenReportManager(category); });

    core::Tform_main *m = &mainWindow;
    mainWindow.registerCommand(QStringLiteral("N4"), [m] {
        TForm_ckywcl *window = Form_ckywcl();
        if (!window)
            return;
        window->setWindowTitle(QStringLiteral("磁卡消费业务处理"));
        window->show();
        window->raise();
        window->activateWindow();
        m->recordUse(QStringLiteral("N4"));
        core::OwnerWindowLock::attach(window);
    });
}

} // namespace consumption
