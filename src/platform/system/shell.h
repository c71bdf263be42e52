#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace platform {

// Starting other programs and handing documents and addresses to the desktop.
// Nothing here waits for what it starts, and nothing goes through a shell.
class Shell {
public:
    // Starts the program at its full path with the arguments. The working
    // folder is the program's own folder unless one is given. A relative path
    // is refused. True when the program was started.
    static bool startProgram(const QString &fullPath, const QStringList &arguments = {},
                             const QString &workingFolder = QString());

    // Starts a command kept as a setting (the calculator): the text is split
    // at blanks into program and arguments (double quotes group, as in
    // QProcess::splitCommand), without a shell; a program without a folder
    // is looked up on the PATH.
    static bool startCommand(const QString &commandLine);

    // Opens a local file with the desktop's application for it; false when
    // the file does not exist.
    static bool openDocument(const QString &path);

    // Opens an address (a web page) with the desktop's browser.
    static bool openAddress(const QString &address);

    // Tests replace what actually starts and opens. An empty function puts
    // the real one back; each setter returns the one it replaces.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments,
                                        const QString &workingFolder)>;
    using Opener = std::function<bool(const QUrl &url)>;
    static Launcher setLauncher(Launcher launcher);
    static Opener setOpener(Opener opener);
};

} // namespace platform
