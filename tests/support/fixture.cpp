/*
 * Builds a throwaway program folder for a test inside a temporary directory: the built program
 * tree goes under prog, without the database files of its data folder, and the delivered data
 * folder then fills prog/data. XDG_CONFIG_HOME is pointed at a fresh config folder beside it, and
 * the platform path lookup is pointed at the copy. The destructor puts back the earlier
 * XDG_CONFIG_HOME and clears the program folder, while the temporary directory is removed along
 * with the object.
 */
#include "support/fixture.h"

#include "platform/files/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace testsupport {

QString distFolder() { return QStringLiteral(KORVANTA_DIST_DIR "/"); }
QString deliveredFolder() { return QStringLiteral(KORVANTA_DELIVERED_DIR "/"); }
QString sourceFolder() { return QStringLiteral(KORVANTA_SOURCE_DIR "/"); }

namespace {
// The databases of the build's program folder may be in use by a running
// program; tests always start from the pristine delivered ones.
bool isDatabaseFile(const QString &relative)
{
    // Only files directly in data/ count: "data/sub/x.mdb" has two slashes and is copied like any
    // other file.
    if (!relative.startsWith(QLatin1String("data/")) || relative.count('/') != 1)
        return false;
    // "data/" is five characters, so "data/shop.mdb" leaves "shop.mdb".
    const QString name = relative.mid(5);
    return name.startsWith(QLatin1String("dorvxt.")) || name.endsWith(QLatin1String(".mdb"))
           || name.endsWith(QLatin1String("-journal"));
}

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
        if (fi.isFile() && isDatabaseFile(rel))
            continue;
        if (fi.isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (fi.isExecutable() && !rel.contains('/')) {
            // Programs are hard-linked where the file system allows it (a
            // program finds its files from the path it was started by, which a
            // hard link keeps and a symbolic link would not), copied otherwise.
            if (::link(QFile::encodeName(p).constData(), QFile::encodeName(target).constData()) != 0
                && !QFile::copy(p, target))
                return false;
        } else {
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(p, target))
                return false;
            // Owner write permission is added so that tests can change the copied files.
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        }
    }
    return true;
}
} // namespace

ProgramFolder::ProgramFolder()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    // Without a temporary directory nothing is copied and the environment is left as it was.
    if (!m_dir->isValid())
        return;
    const QString root = m_dir->path();
    // The second copy runs only if the first succeeded; it supplies the delivered databases that
    // the first one skipped.
    m_valid = copyTree(distFolder(), root + "/prog")
              && copyTree(deliveredFolder() + "data", root + "/prog/data");
    QDir().mkpath(root + "/config");
    // Whether the variable was set is kept apart from its value, so the destructor can unset it
    // instead of leaving it set but empty.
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
