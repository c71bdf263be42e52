/*
 * Cleans and vets names read from the server before they name local files.
 */
#include "upgrade/names.h"

#include "platform/files/files.h"

namespace upgrade {

QString serverName(const QString &line)
{
    QString name = line;
    // Every CR and LF is removed wherever it stands, not only at the end of the line.
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name;
}

bool isAcceptableFileName(const QString &name)
{
    return platform::files::isBareName(name) && !name.contains(QLatin1String(".."));
}

bool isAcceptableTemplateName(const QString &name)
{
    // The suffix test is case-sensitive, so "X.APT" is refused.
    return isAcceptableFileName(name) && name.endsWith(QLatin1String(".apt"));
}

QString refusedNameText(const QString &name)
{
    return QStringLiteral("文件名【") + name + QStringLiteral("】不合法,已拒绝！");
}

} // namespace upgrade
