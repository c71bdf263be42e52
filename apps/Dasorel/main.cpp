// Dasorel: registers the system ODBC data source over the main database and
// closes itself three seconds later.
#include "dbtools/form_dasorel.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/keyline.h"

int main(int argc, char *argv[])
{
    platform::keyline::prepareInputMethod();
    platform::GuardedApplication app(argc, argv);
    platform::desktop::follow();
    platform::keyline::install();
    QCoreApplication::setApplicationName(QStringLiteral("注册"));
    platform::setApplicationTitle(QStringLiteral("注册"));
    dbtools::TForm_dasorel window;
    window.show();
    return app.exec();
}
