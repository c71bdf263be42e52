#include "core/mainwindow/startup.h"

#include "core/apptitle.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/mainwindow/form_plash.h"
#include "platform/db/dblock.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>

namespace core {

bool waitForCompressorToStop(const QString &dataFolder, int timeoutMs, const std::function<void()> &waiting)
{
    const QString lockFile = dataFolder + QStringLiteral("/dorvxt.lock");
    platform::DatabaseLock probe(lockFile);
    if (probe.tryLock())
        return true;
    if (!platform::askCompressorToStop(platform::CompressorMark::besideLock(lockFile)))
        return false;
    if (waiting)
        waiting();
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
        if (probe.tryLock())
            return true;
    }
    return false;
}

int runKorvanta(QApplication &app, const std::function<void(Tform_main &)> &installCommands)
{
    // Until the main window shows, a message of the start (the database held
    // by another program, ...) is the only window of this program: it shows
    // above every other window, also another program's login kept above the
    // others, so that it is seen.
    platform::keepBoxesAboveOtherWindows(true);
    const auto boxesAsUsual = qScopeGuard([] { platform::keepBoxesAboveOtherWindows(false); });

    // The splash alone for about one second.
    auto *splash = new Tform_plash;
    splash->show();
    splash->repaint();
    // The compression that the last close started gives way to this start.
    waitForCompressorToStop(platform::Paths::inProgram(QStringLiteral("data")), 5000, [splash] {
        splash->setStatusText(QStringLiteral("正在结束数据压缩，请稍候........."));
        splash->repaint();
    });
    while (!splash->timerFired())
        app.processEvents(QEventLoop::WaitForMoreEvents);

    platform::setApplicationTitle(applicationTitle());

    // The windows, in their order, while the splash stays on screen.
    auto *mainWindow = new Tform_main;
    setForm_main(mainWindow);
    auto *data = new TForm_data(&app);
    setForm_data(data);
    data->FormCreate();
    // Without the main database (its refusal was reported) the program ends
    // here, before the windows that read it are created; so it does when
    // creating them fails (reported in the standard error box).
    bool started = data->mainDatabaseOpen();
    if (started && installCommands)
        started = platform::guarded([&] { installCommands(*mainWindow); });

    splash->hide();
    delete splash;

    if (!started) {
        // The program's own close: no question, no reminder.
        mainWindow->Label_main()->setText(QStringLiteral("OK"));
        mainWindow->close();
        delete mainWindow;
        setForm_main(nullptr);
        setForm_data(nullptr);
        delete data;
        return 1;
    }

    // Closing the main window ends the program, whatever other window is
    // still open.
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(mainWindow, &QObject::destroyed, &app, [] { QCoreApplication::exit(0); });
    platform::keepBoxesAboveOtherWindows(false);
    mainWindow->showMaximized();
    const int status = app.exec();

    setForm_main(nullptr);
    setForm_data(nullptr);
    delete data;
    return status;
}

} // namespace core
