/*
 * Keeps process-wide values as dynamic properties of the application object, each named with the
 * prefix "korvanta."; with no application object, a set is dropped and a read returns an invalid
 * QVariant.
 */
#include "platform/system/processwide.h"

#include <QCoreApplication>

namespace platform {

namespace {
QByteArray propertyName(const char *name)
{
    return QByteArrayLiteral("korvanta.") + name;
}
} // namespace

void setProcessWide(const char *name, const QVariant &value)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(propertyName(name).constData(), value);
}

QVariant processWide(const char *name)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return app->property(propertyName(name).constData());
    return {};
}

} // namespace platform
