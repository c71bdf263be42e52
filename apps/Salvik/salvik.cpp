// The exports of Salvik. Each one creates its dialog over the caller's main
// window, shows it modally, frees it and returns; nothing of the library
// outlives the call, so the caller may unload it right after. No exception
// leaves an export.
#include "backup/form_sjbf.h"
#include "backup/form_sjhf.h"
#include "backup/form_ztsz.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

#include <QDateTime>
#include <QWidget>

#define SALVIK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QString captionOf(const char *caption, const QString &fallback)
{
    return caption && *caption ? QString::fromUtf8(caption) : fallback;
}

template <class F>
void withinCall(F &&work) noexcept
{
    try {
        work();
    } catch (...) {
        try {
            platform::dialogs().beep();
            platform::dialogs().error(QStringLiteral("系统无法预知的错误！！") + platform::currentExceptionText(),
                                      QStringLiteral("错误"));
        } catch (...) {
        }
    }
}

} // namespace

// Restore. resultSlot is neither read nor written.
SALVIK_EXPORT void showsjhf(void *resultSlot, void *owner, const char *caption)
{
    (void)resultSlot;
    withinCall([&] {
        backup::Tform_sjhf dialog(static_cast<QWidget *>(owner));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setWindowTitle(captionOf(caption, QStringLiteral("数据恢复...")));
        platform::dialogs().execModal(dialog);
    });
}

// Backup. resultSlot is neither read nor written.
SALVIK_EXPORT void showsjbf(void *resultSlot, void *owner, const char *caption)
{
    (void)resultSlot;
    withinCall([&] {
        backup::Tform_sjbf dialog(static_cast<QWidget *>(owner));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setWindowTitle(captionOf(caption, QStringLiteral("数据备份...")));
        dialog.FormShow();
        platform::dialogs().execModal(dialog);
    });
}

// Start-screen settings; returns the time of day at return as a fraction of
// a day.
SALVIK_EXPORT double showjmsz(void *owner, const char *caption)
{
    withinCall([&] {
        backup::Tform_ztsz dialog(static_cast<QWidget *>(owner));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setWindowTitle(captionOf(caption, QStringLiteral("设置界面主题")));
        dialog.FormShow();
        platform::dialogs().execModal(dialog);
    });
    const QTime now = platform::Clock::now().time();
    return now.msecsSinceStartOfDay() / 86400000.0;
}
