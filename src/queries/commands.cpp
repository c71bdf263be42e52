#include "queries/commands.h"

#include "consumption/form_ckywcl.h"
#include "core/form_main.h"
#include "queries/cardhistory.h"
#include "queries/form_xfjr.h"

namespace queries {

void installCommands(core::Tform_main &mainWindow)
{
    core::Tform_main *m = &mainWindow;
    mainWindow.registerQueryWindow(
        QStringLiteral("N9"), QString::fromLatin1(TForm_XFJR::staticMetaObject.className()),
        QStringLiteral("磁卡消费记录查询"), [] {
            auto *window = new TForm_XFJR;
            // A failure of the opening step is not reported; the window stays.
            try {
                window->FormShow();
            } catch (...) {
            }
            return window;
        });

    installCardHistory([m](const QString &right) { return m->hasOperatorRight(right); });
    consumption::TForm_ckywcl::setCardHistory(
        [](const QString &cardNumber, const QString &holder, const QString &balanceText) {
            return ShowCardHistory(cardNumber, holder, balanceText) != nullptr;
        });
}

} // namespace queries
