#include "platform/ui/copyprogress.h"

#include "platform/files/files.h"

#include <QProgressBar>
#include <QWidget>

#include <climits>

namespace platform::ui {

void copy(QWidget *window, const QString &from, const QString &to)
{
    QProgressBar *bar = window ? window->findChild<QProgressBar *>(QStringLiteral("ProgressBar1")) : nullptr;
    if (bar) {
        bar->setVisible(true);
        bar->setRange(0, 0);
        bar->reset();
    }
    platform::files::copyFile(from, to, [bar](std::int64_t done, std::int64_t total) {
        if (!bar)
            return;
        // Bytes while they fit the bar, thousandths above that.
        const bool bytes = total <= INT_MAX;
        const int maximum = bytes ? int(total) : 1000;
        if (bar->maximum() != maximum || bar->minimum() != 0)
            bar->setRange(0, maximum);
        // setValue repaints the bar itself when the change shows.
        bar->setValue(bytes ? int(done) : int(done * 1000 / total));
    });
}

} // namespace platform::ui
