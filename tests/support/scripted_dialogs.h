#pragma once
#include "platform/ui/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport {

// One call that went through the dialogs layer.
struct DialogCall {
    enum Kind { Box, Beep, Modal };
    Kind kind = Box;
    platform::MessageRequest request; // Box: what was shown
    platform::DialogAnswer answer = platform::DialogAnswer::Ok;
    QString window;                   // Modal: the window's objectName
    int result = 0;                   // Modal: the result returned

    QString text() const { return request.text; }
    QString caption() const { return request.caption; }
};

// The test double of the dialogs layer. While it lives it is the current
// instance; it records every box, beep and modal window in order and answers
// them from queues:
// - a box with only OK (or only Yes) needs no answer;
// - a box with a choice takes the next queued answer, which must be one of
//   its buttons; with the queue empty the test fails and the answer is the
//   refusing one (Cancel or No), unless unscripted choices are allowed;
// - a modal window runs the next queued script (which may set the window's
//   widgets and call its handlers) and returns what the script returns; with
//   the queue empty the test fails and the result is QDialog::Rejected.
class ScriptedDialogs : public platform::Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void answer(platform::DialogAnswer next);
    void answer(std::initializer_list<platform::DialogAnswer> next);
    void answerModal(std::function<int(QDialog &)> script);
    // When true an unanswered choice gets the refusing answer (and an
    // unscripted modal window Rejected) without failing the test.
    void allowUnscripted(bool allow) { m_allowUnscripted = allow; }

    const QList<DialogCall> &calls() const { return m_calls; }
    QList<DialogCall> boxes() const;   // the boxes only
    QStringList texts() const;          // the texts of the boxes, in order
    int beeps() const;
    // The last box shown (a default call when there was none).
    DialogCall lastBox() const;
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

    platform::DialogAnswer show(const platform::MessageRequest &request) override;
    void beep() override;
    int execModal(QDialog &dialog) override;

private:
    platform::Dialogs *m_previous = nullptr;
    QList<DialogCall> m_calls;
    QList<platform::DialogAnswer> m_answers;
    QList<std::function<int(QDialog &)>> m_modal;
    bool m_allowUnscripted = false;
};

} // namespace testsupport
