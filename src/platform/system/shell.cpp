/*
 * Starts programs and opens files or addresses through two process-wide function slots that tests
 * can fill; while a slot is empty, QProcess::startDetached or QDesktopServices::openUrl does the
 * work. Each public method first refuses input it cannot use and returns false then.
 */
#include "platform/system/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace platform {

namespace {
// Empty until setLauncher stores one; an empty std::function tests false, so launch() falls back
// to the real start.
Shell::Launcher &launcher()
{
    static Shell::Launcher f;
    return f;
}

Shell::Opener &opener()
{
    static Shell::Opener f;
    return f;
}

bool launch(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (launcher())
        return launcher()(program, arguments, workingFolder);
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool open(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}
} // namespace

bool Shell::startProgram(const QString &fullPath, const QStringList &arguments,
                         const QString &workingFolder)
{
    if (fullPath.isEmpty() || QDir::isRelativePath(fullPath))
        return false;
    // With no folder given, /opt/tool/bin/tool runs in /opt/tool/bin.
    const QString folder = workingFolder.isEmpty() ? QFileInfo(fullPath).absolutePath() : workingFolder;
    return launch(fullPath, arguments, folder);
}

bool Shell::startCommand(const QString &commandLine)
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return false;
    // Splitting "calc -x 2" gives the program calc with the arguments -x and 2; text of blanks
    // alone yields no parts and is refused above.
    const QString program = parts.takeFirst();
    return launch(program, parts, QString());
}

bool Shell::openDocument(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    return open(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool Shell::openAddress(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid() || url.isEmpty())
        return false;
    return open(url);
}

Shell::Launcher Shell::setLauncher(Launcher f)
{
    // The old function is moved out first so a test can put it back by passing it to the setter
    // again.
    Launcher previous = std::move(launcher());
    launcher() = std::move(f);
    return previous;
}

Shell::Opener Shell::setOpener(Opener f)
{
    Opener previous = std::move(opener());
    opener() = std::move(f);
    return previous;
}

} // namespace platform
