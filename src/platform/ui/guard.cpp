#include "platform/ui/guard.h"

#include "platform/db/db.h"
#include "platform/ui/bordericons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/look.h"

#include <QLoggingCategory>

#include <cstdio>
#include <exception>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcErrors, "korvanta.errors", QtInfoMsg)

// Whether a text speaks the program's language: it holds a Han character.
bool holdsChinese(const QString &text)
{
    for (const QChar c : text) {
        const char32_t u = c.unicode();
        if ((u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF))
            return true;
    }
    return false;
}

// The text of an error as the operator reads it. The program's own errors
// say in Chinese what failed; the texts of the libraries beneath it (the
// standard library's, Qt's, the system's) go to the log.
QString shownText(const std::exception &e)
{
    const QString text = QString::fromUtf8(e.what());
    if (holdsChinese(text))
        return text;
    qCWarning(lcErrors, "unexpected error: %s", qUtf8Printable(text));
    return unexpectedErrorText();
}

} // namespace

QString unexpectedErrorText()
{
    return QStringLiteral("程序内部错误，详细情况已记入程序日志；如果一再出现，请与软件供应商联系！");
}

QString currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return shownText(e);
    } catch (...) {
        qCWarning(lcErrors, "unexpected error of an unknown kind");
        return unexpectedErrorText();
    }
}

namespace {

void showError(const QString &text) noexcept
{
    try {
        dialogs().errorBox(text);
    } catch (...) {
        // The error box itself failed; the text is all that is left to show.
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    }
}

} // namespace

bool guardedAfterSaving(const std::function<void()> &step) noexcept
{
    return guardedAfterSaving(step, QStringLiteral("小票没有打印出来，请不要重复操作！"));
}

bool guardedAfterSaving(const std::function<void()> &step, const QString &notDone) noexcept
{
    const QString saved = QStringLiteral("本次操作已经保存成功，但") + notDone;
    try {
        step();
        return true;
    } catch (const db::DbError &e) {
        // A refusal names its cause, then says that the operation was not
        // saved and what to do about it: after the saving only the cause
        // holds.
        QString reason = shownText(e);
        const qsizetype notSaved = reason.indexOf(QStringLiteral("，本次操作没有保存"));
        if (notSaved >= 0)
            reason.truncate(notSaved);
        showError(saved + QLatin1Char('\n') + reason);
    } catch (...) {
        showError(saved + QLatin1Char('\n') + currentExceptionText());
    }
    return false;
}

bool guarded(const std::function<void()> &handler) noexcept
{
    try {
        handler();
        return true;
    } catch (...) {
        showError(currentExceptionText());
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
