// Uptrin: puts a downloaded Updrell in place of the installed one.
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "upgrade/form_uptrin.h"

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    platform::setApplicationTitle(QStringLiteral("升级补丁"));
    upgrade::Tform_uptrin window;
    window.show();
    return app.exec();
}
