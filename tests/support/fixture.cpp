#include "support/fixture.h"

#include "platform/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QString distFolder() { return QStringLiteral(KORVANTA_DIST_DIR "/"); }
QString sourceFolder() { return QStringLiteral(KORVANTA_SOURCE_DIR "/"); }

namespace {
bool copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = src.relativeFilePath(p);
        const QString target = to + "/" + rel;
        if (fi.isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else {
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(p, target))
                return false;
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        }
    }
    return true;
}
} // namespace

ProgramFolder::ProgramFolder()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    if (!m_dir->isValid())
        return;
    const QString root = m_dir->path();
    m_valid = copyTree(distFolder(), root + "/prog");
    QDir().mkpath(root + "/config");
    m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    platform::Paths::setProgramFolder(root + "/prog");
}

ProgramFolder::~ProgramFolder()
{
    platform::Paths::setProgramFolder(QString());
    if (m_hadConfig)
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString ProgramFolder::path() const { return m_dir->path() + "/prog/"; }
QString ProgramFolder::file(const QString &relative) const { return path() + relative; }
QString ProgramFolder::configFolder() const { return m_dir->path() + "/config/"; }
QString ProgramFolder::program(const QString &name) const { return path() + name; }

} // namespace testsupport
