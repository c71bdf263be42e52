/*
 * Resolves where the program finds its files. programFolder takes, in order, the folder set
 * through setProgramFolder, the value shared under "programFolder", the running application's
 * folder, or the working folder, each ending in '/'. setProgramFolder fills the first two at once.
 * Every database path is a fixed relative name appended to that folder.
 */
#include "platform/files/paths.h"

#include "platform/system/processwide.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {
// Function-local static holding the folder set through setProgramFolder; empty means none was set.
QString &overrideFolder()
{
    static QString folder;
    return folder;
}

// cleanPath drops a trailing slash, so one is added back: "/opt/app/" becomes "/opt/app" and then
// "/opt/app/", while "/" stays "/".
QString withSlash(QString path)
{
    path = QDir::cleanPath(path);
    if (!path.endsWith('/'))
        path += '/';
    return path;
}
} // namespace

QString Paths::programFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    const QString shared = processWide("programFolder").toString();
    if (!shared.isEmpty())
        return shared;
    // applicationDirPath needs an application object; without one the working folder is used.
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

void Paths::setProgramFolder(const QString &folder)
{
    // A relative folder is made absolute against the working folder at this call. An empty folder
    // clears both the local and the shared value, so programFolder falls back to the application's
    // folder.
    overrideFolder() = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
    setProcessWide("programFolder", overrideFolder());
}

QString Paths::configFolder()
{
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return withSlash(QString::fromLocal8Bit(xdg));
    return withSlash(QDir::homePath() + "/.config");
}

QString Paths::inProgram(const QString &relative)
{
    // No separator is inserted; this relies on programFolder always ending in '/'.
    return programFolder() + relative;
}

QString Paths::mainDatabase() { return inProgram("data/dorvxt.dll"); }
QString Paths::compressedDatabase() { return inProgram("data/dorvxt.dlll"); }
QString Paths::databaseLock() { return inProgram("data/dorvxt.lock"); }
QString Paths::reportDatabase() { return inProgram("data/report.mdb"); }
QString Paths::reportBufferDatabase() { return inProgram("data/report_one.mdb"); }

} // namespace platform
