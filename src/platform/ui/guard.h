#pragma once
#include <QApplication>
#include <functional>

namespace platform {

// Runs a handler. An exception that escapes it (a database error, a failed
// conversion, anything else) is shown in the standard error box with its text
// and goes no further: the operation stops there and the program goes on.
// Returns true when the handler ran to its end.
bool guarded(const std::function<void()> &handler) noexcept;

// The text that the standard error box shows for the exception being handled;
// call only inside a catch block.
QString currentExceptionText();

// The application object of the programs: every event is delivered inside the
// guard, so that no exception crosses the event loop.
class GuardedApplication : public QApplication {
    Q_OBJECT

public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform
