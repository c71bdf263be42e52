#include "core/startup.h"

#include "core/apptitle.h"
#include "core/form_data.h"
#include "core/form_main.h"
#include "core/form_plash.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QEventLoop>

namespace core {

int runKorvanta(QApplication &app)
{
    // The splash alone for about one second.
    auto *splash = new Tform_plash;
    splash->show();
    splash->repaint();
    while (!splash->timerFired())
        app.processEvents(QEventLoop::WaitForMoreEvents);

    platform::setApplicationTitle(applicationTitle());

    // The windows, in their order, while the splash stays on screen.
    auto *mainWindow = new Tform_main;
    setForm_main(mainWindow);
    auto *data = new TForm_data(&app);
    setForm_data(data);
    data->FormCreate();

    splash->hide();
    delete splash;

    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    mainWindow->showMaximized();
    const int status = app.exec();

    setForm_main(nullptr);
    setForm_data(nullptr);
    delete data;
    return status;
}

} // namespace core
