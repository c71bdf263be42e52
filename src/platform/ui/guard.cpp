#include "platform/ui/guard.h"

#include "platform/ui/bordericons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/look.h"

#include <cstdio>
#include <exception>

namespace platform {

QString currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

bool guarded(const std::function<void()> &handler) noexcept
{
    try {
        handler();
        return true;
    } catch (...) {
        const QString text = currentExceptionText();
        try {
            dialogs().errorBox(text);
        } catch (...) {
            // The error box itself failed; the text is all that is left to show.
            std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        }
        return false;
    }
}

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    look::loadChineseTranslations();
    look::enterPressesFocusedButtons();
    look::keepBorderIcons();
    look::selectTextOnFocus();
    look::keepBoxesReadable();
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace platform
