#pragma once
#include "platform/system/shell.h"

#include <QFileInfo>
#include <QList>

namespace testsupport {

// While it lives, the shell records what would be started or opened instead
// of starting it, and reports success (or the result set).
class RecordingShell {
public:
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };

    RecordingShell()
    {
        m_previousLauncher = platform::Shell::setLauncher(
            [this](const QString &program, const QStringList &arguments, const QString &folder) {
                starts.append({program, arguments, folder});
                return result;
            });
        m_previousOpener = platform::Shell::setOpener([this](const QUrl &url) {
            opened.append(url);
            return result;
        });
    }
    ~RecordingShell()
    {
        platform::Shell::setLauncher(std::move(m_previousLauncher));
        platform::Shell::setOpener(std::move(m_previousOpener));
    }
    RecordingShell(const RecordingShell &) = delete;
    RecordingShell &operator=(const RecordingShell &) = delete;

    // Whether a program of that file name (e.g. "Zipmorn") was started.
    bool started(const QString &name) const
    {
        for (const Start &s : starts) {
            if (QFileInfo(s.program).fileName() == name)
                return true;
        }
        return false;
    }

    QList<Start> starts;
    QList<QUrl> opened;
    bool result = true;

private:
    platform::Shell::Launcher m_previousLauncher;
    platform::Shell::Opener m_previousOpener;
};

} // namespace testsupport
