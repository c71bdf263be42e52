// Updrell: brings the installation up to date from the upgrade server.
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "upgrade/form_updrell.h"
#include "upgrade/sitesettings.h"

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    platform::setApplicationTitle(QStringLiteral("智能升级..."));
    // A password that an installer wrote in plain form is sealed now (under
    // a new key where the old one cannot be read); what went wrong is said.
    const QStringList notices = upgrade::SiteSettings::sealPlainPasswords();
    upgrade::Tform_updrell window;
    window.show();
    window.showNotices(notices);
    return app.exec();
}
