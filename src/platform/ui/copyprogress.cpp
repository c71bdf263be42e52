#include "platform/ui/copyprogress.h"

#include "platform/files/files.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QWidget>

namespace platform::ui {

void copy(QWidget *window, const QString &from, const QString &to)
{
    QProgressBar *bar = window ? window->findChild<QProgressBar *>(QStringLiteral("ProgressBar1")) : nullptr;
    if (bar) {
        bar->setVisible(true);
        bar->setRange(0, 0);
        bar->setValue(0);
    }
    // A bar counts in int: large files are shown in KiB.
    int shift = 0;
    platform::files::copyFile(from, to, [bar, &shift](std::int64_t done, std::int64_t total) {
        if (!bar)
            return;
        if (done == 0) {
            shift = 0;
            while ((total >> shift) > 0x7fffffff)
                shift += 10;
            bar->setRange(0, int(total >> shift));
        }
        bar->setValue(int(done >> shift));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

} // namespace platform::ui
