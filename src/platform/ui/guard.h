#pragma once
#include <QApplication>
#include <functional>

namespace platform {

// Runs a handler. An exception that escapes it (a database error, a failed
// conversion, anything else) is shown in the standard error box with its text
// (see currentExceptionText) and goes no further: the operation stops there
// and the program goes on. Returns true when the handler ran to its end.
bool guarded(const std::function<void()> &handler) noexcept;

// Runs a step that follows a write already committed: a receipt, its print
// buffer, a print. A failure is shown in the standard error box as the write
// saved and the receipt not printed, so that nobody saves the operation a
// second time; a database refusal is named by the database's own line only,
// without the advice that goes with a write that was refused. Returns true
// when the step ran to its end.
bool guardedAfterSaving(const std::function<void()> &step) noexcept;
// The same for another step after the write: `notDone` says what the step
// did not do and what to do about it ("相片没有保存下来，…！"); the box reads
// "本次操作已经保存成功，但" + notDone, then the cause.
bool guardedAfterSaving(const std::function<void()> &step, const QString &notDone) noexcept;

// The text that the standard error box shows for the exception being handled;
// call only inside a catch block. The program's own errors are shown as they
// say; an error without Chinese text (the standard library's, a library's)
// and an exception of another kind show unexpectedErrorText(), their own
// text going to the log (category korvanta.errors).
QString currentExceptionText();
QString unexpectedErrorText();

// The application object of the programs: every event is delivered inside the
// guard, so that no exception crosses the event loop.
class GuardedApplication : public QApplication {
    Q_OBJECT

public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform
