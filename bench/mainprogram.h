#pragma once
// The program as the operator has it, for the benchmarks that time windows:
// an X display with a window manager, a program folder of the bench's own
// whose database is the venue, the main window shown maximized with all its
// commands and an operator logged in. Windows open through the main window's
// commands, as pages of its client area, the way the menu opens them.
#include "benchutil.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/operators/form_user.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keyline.h"
#include "program/install.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

inline pid_t g_xServer = 0;
inline pid_t g_windowManager = 0;

inline void endDesktop()
{
    for (pid_t pid : {g_windowManager, g_xServer})
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    g_windowManager = g_xServer = 0;
}

// The platform of a bench that times windows, chosen before the application
// is created: the one QT_QPA_PLATFORM names when it is set; otherwise xcb, on
// the display DISPLAY names or, without one, on an Xvfb of the bench's own
// (1366x768) with openbox, both ended when the bench ends. They run on any
// processor, as on the venue's desktop.
inline void desktopByDefault()
{
    platform::keyline::prepareInputMethod();
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int fds[2];
    if (::pipe(fds) != 0)
        die("no pipe for the display server");
    g_xServer = ::fork();
    if (g_xServer == 0) {
        ::close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1366x768x24", "-nolisten", "tcp",
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (g_xServer < 0 || number.isEmpty())
        die("Xvfb did not start (it is needed when no DISPLAY is set)");
    std::atexit(endDesktop);
    qputenv("DISPLAY", ":" + number);
    g_windowManager = ::fork();
    if (g_windowManager == 0) {
        ::execlp("openbox", "openbox", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // The window manager is up when it has taken its selection.
    QElapsedTimer wait;
    wait.start();
    while (!run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("wmctrl -m >/dev/null 2>&1")})) {
        if (wait.elapsed() > 10000)
            die("no window manager runs on the bench's display (openbox and wmctrl are needed)");
        ::usleep(50000);
    }
    std::printf("on display :%s (Xvfb 1366x768, openbox)\n", number.constData());
}

// Processes events until `done` holds; false after `ms` milliseconds.
inline bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

class MainProgram {
public:
    // Lays out `folder` as the build lays out the program folder (removed
    // again at the end), with the venue (linked, never copied or changed
    // other than by the program's own statements) as its database, creates the main window and
    // the data module on it, installs the commands, shows the main window
    // maximized and logs in as 超级管理员; what the login opens beside the
    // main window is closed. Then keeps this thread, and the reference
    // programs it starts, on one processor (pinToOneCpu): what the program
    // started before (the web window's engine, opened by the login as the
    // delivered settings say) runs on any, as on the venue's desktop.
    // `webWindow` false: the folder's settings do not open the web window at
    // login (the delivered ones do).
    MainProgram(const QString &venue, const QString &folder, bool webWindow = true) : m_folder(folder)
    {
        QDir(folder).removeRecursively();
        if (!bench::run(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral(KORVANTA_DIST_DIR), folder}))
            die("cannot lay out the program folder " + folder);
        const QString database = folder + QStringLiteral("/data/dorvxt.dll");
        QFile::remove(database);
        QFile::remove(database + QLatin1Char('l'));
        if (!QFile::link(QFileInfo(venue).absoluteFilePath(), database))
            die("cannot link the venue into the program folder");
        QDir().mkpath(folder + QStringLiteral("/config"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
        platform::Paths::setProgramFolder(folder);
        if (!webWindow)
            platform::IniFile(platform::Paths::inProgram(QStringLiteral("card_cssz.ini")))
                .writeString(QStringLiteral("jrxtdkwebxxc"), QStringLiteral("进入系统打开WEB信息窗"),
                             QStringLiteral("false"));

        m_main = std::make_unique<core::Tform_main>();
        core::setForm_main(m_main.get());
        m_data = std::make_unique<core::TForm_data>();
        core::setForm_data(m_data.get());
        m_data->FormCreate();
        if (!m_data->mainDatabaseOpen())
            die("the data module did not open the venue");
        program::installCommands(*m_main);
        m_main->showMaximized();

        if (!waitUntil([&] { return m_main->loginWindow() && m_main->loginWindow()->isVisible(); }))
            die("no login window");
        core::TForm_user *login = m_main->loginWindow();
        login->ComboBox1()->setEditText(QStringLiteral("超级管理员"));
        if (auto *password = login->findChild<QLineEdit *>(QStringLiteral("Edit1")))
            password->clear();
        login->BitBtn1Click();
        if (!waitUntil([&] { return m_main->isEnabled() && !login->isVisible(); }))
            die("the login did not end");
        closeOthers();
        if (!waitUntil([&] { return m_main->isActiveWindow(); }))
            die("the main window is not active");
        pinToOneCpu();
    }
    ~MainProgram()
    {
        // Never closed: a close would start the compressor on the venue.
        core::setForm_data(nullptr);
        m_data.reset();
        core::setForm_main(nullptr);
        m_main.reset();
        QDir(m_folder).removeRecursively(); // the link, never the venue
    }

    core::Tform_main &main() { return *m_main; }
    core::TForm_data &data() { return *m_data; }
    core::Services &services() { return m_main->services(); }
    // The main window's client area, where the windows open as pages: the
    // page whose frames a window bench times.
    QWidget *page() { return m_main->clientArea(); }
    // Runs a menu item as the menu does.
    void command(const QString &item) { m_main->runCommand(item); }

    // Closes the top-level windows other than the main window.
    void closeOthers()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != m_main.get() && w->isVisible() && w->isWindow() && !qobject_cast<QMenu *>(w))
                w->close();
        QCoreApplication::processEvents();
    }

private:
    QString m_folder;
    std::unique_ptr<core::Tform_main> m_main;
    std::unique_ptr<core::TForm_data> m_data;
};

} // namespace bench
