// Updrell: brings the installation up to date from the upgrade server.
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "upgrade/form_updrell.h"

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    platform::setApplicationTitle(QStringLiteral("智能升级..."));
    // A password that an installer wrote in plain form is sealed now (under
    // a new key where the old one cannot be read); what went wrong is said.
    // A settings file that cannot be sealed ends the program here.
    upgrade::Tform_updrell window;
    if (!window.start())
        return 1;
    return app.exec();
}
