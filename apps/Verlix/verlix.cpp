// The version box: the program's title and its last update, from
// _qvbqxx.ini of the program folder. No exception leaves the export.
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

// Both resultSlot and owner are ignored, so the box is shown with no parent widget. It takes the
// caller's caption only when the pointer is non-null and the text non-empty; otherwise it uses
// 关于....
extern "C" __attribute__((visibility("default"))) void showcalendar(void *resultSlot, void *owner,
                                                                     const char *caption)
{
    (void)resultSlot;
    (void)owner;
    try {
        const platform::IniFile ini(platform::Paths::inProgram(QStringLiteral("_qvbqxx.ini")));
        const QString title = ini.readString(QStringLiteral("bqxx"), QStringLiteral("版权信息"));
        const QString updated = ini.readString(QStringLiteral("zxgx"), QStringLiteral("最新更新"));
        // An empty update text is shown as 无, so the line after the title is never blank.
        const QString text = title + QStringLiteral("\n最新更新：") + (updated.isEmpty() ? QStringLiteral("无") : updated);
        platform::dialogs().information(text, caption && *caption ? QString::fromUtf8(caption) : QStringLiteral("关于..."));
    } catch (...) {
        // The report sits in a try of its own, so a failing error box still lets no exception
        // cross the C boundary.
        try {
            platform::dialogs().error(QStringLiteral("错误：") + platform::currentExceptionText(), QStringLiteral("错误"));
        } catch (...) {
        }
    }
}
