/*
 * Replaces the dialogs layer for a test: the constructor installs this object and keeps the
 * previous one, and the destructor puts that one back. show, beep and execModal each append a
 * DialogCall to m_calls, so the record keeps the order of the calls. Box answers and modal scripts
 * are taken from the front of their queues, first in, first out. boxes, texts, beeps and lastBox
 * only filter m_calls.
 */
#include "support/scripted_dialogs.h"

#include <QDialog>
#include <QtTest>

namespace testsupport {

using platform::DialogAnswer;
using platform::DialogButtons;

namespace {
bool offers(DialogButtons buttons, DialogAnswer a)
{
    // Which answers each button set can give; a buttons value not listed here gives false.
    switch (buttons) {
    case DialogButtons::Ok: return a == DialogAnswer::Ok;
    case DialogButtons::OkCancel: return a == DialogAnswer::Ok || a == DialogAnswer::Cancel;
    case DialogButtons::YesNo: return a == DialogAnswer::Yes || a == DialogAnswer::No;
    case DialogButtons::Yes: return a == DialogAnswer::Yes;
    }
    return false;
}

void fail(const QString &message)
{
    // qFail marks the test failed but returns, so the caller goes on and still returns its default
    // answer.
    QTest::qFail(qUtf8Printable(message), __FILE__, __LINE__);
}
} // namespace

// Instances have to be destroyed in the reverse order of creation, or an older one is restored
// over a newer one.
ScriptedDialogs::ScriptedDialogs()
    : m_previous(platform::setDialogs(this))
{
}

ScriptedDialogs::~ScriptedDialogs()
{
    platform::setDialogs(m_previous);
}

void ScriptedDialogs::answer(DialogAnswer next)
{
    m_answers.append(next);
}

void ScriptedDialogs::answer(std::initializer_list<DialogAnswer> next)
{
    for (DialogAnswer a : next)
        m_answers.append(a);
}

void ScriptedDialogs::answerModal(std::function<int(QDialog &)> script)
{
    m_modal.append(std::move(script));
}

QList<DialogCall> ScriptedDialogs::boxes() const
{
    QList<DialogCall> out;
    for (const DialogCall &c : m_calls) {
        if (c.kind == DialogCall::Box)
            out.append(c);
    }
    return out;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const DialogCall &c : m_calls) {
        if (c.kind == DialogCall::Box)
            out.append(c.request.text);
    }
    return out;
}

int ScriptedDialogs::beeps() const
{
    int n = 0;
    for (const DialogCall &c : m_calls)
        n += c.kind == DialogCall::Beep;
    return n;
}

DialogCall ScriptedDialogs::lastBox() const
{
    for (auto it = m_calls.crbegin(); it != m_calls.crend(); ++it) {
        if (it->kind == DialogCall::Box)
            return *it;
    }
    // The default call is a Box with an empty request and the answer Ok.
    return {};
}

// Pending answers and scripts go as well, so answers queued for one step cannot be used up by a
// later one.
void ScriptedDialogs::clear()
{
    m_calls.clear();
    m_answers.clear();
    m_modal.clear();
}

DialogAnswer ScriptedDialogs::show(const platform::MessageRequest &request)
{
    DialogCall call;
    call.kind = DialogCall::Box;
    call.request = request;
    switch (request.buttons) {
    case DialogButtons::Ok:
        call.answer = DialogAnswer::Ok;
        break;
    case DialogButtons::Yes:
        call.answer = DialogAnswer::Yes;
        break;
    case DialogButtons::OkCancel:
    case DialogButtons::YesNo:
        // The refusing answer is set first and stays when the queue is empty or the queued answer
        // does not fit.
        call.answer = request.buttons == DialogButtons::OkCancel ? DialogAnswer::Cancel : DialogAnswer::No;
        if (!m_answers.isEmpty()) {
            // A queued answer that does not fit is still used up, so the answers after it stay in
            // their order.
            const DialogAnswer a = m_answers.takeFirst();
            if (offers(request.buttons, a))
                call.answer = a;
            else
                fail(QStringLiteral("scripted answer does not fit the buttons of \"%1\"").arg(request.text));
        } else if (!m_allowUnscripted) {
            fail(QStringLiteral("no scripted answer for \"%1\"").arg(request.text));
        }
        break;
    }
    m_calls.append(call);
    return call.answer;
}

void ScriptedDialogs::beep()
{
    DialogCall call;
    call.kind = DialogCall::Beep;
    m_calls.append(call);
}

int ScriptedDialogs::execModal(QDialog &dialog)
{
    // The call is updated later by index, not by reference, because the script can open further
    // dialogs that append to m_calls.
    const qsizetype index = m_calls.size();
    DialogCall call;
    call.kind = DialogCall::Modal;
    // Copies: the window may come from a library that is unloaded later.
    call.window = QString(dialog.objectName().constData(), dialog.objectName().size());
    call.request.caption = QString(dialog.windowTitle().constData(), dialog.windowTitle().size());
    // Recorded as Rejected until a script returns its own result.
    call.result = QDialog::Rejected;
    m_calls.append(call);
    if (!m_modal.isEmpty()) {
        const std::function<int(QDialog &)> script = m_modal.takeFirst();
        const int result = script(dialog);
        // The dialog's own result matches the returned one, so code that reads dialog.result()
        // sees the same value.
        dialog.setResult(result);
        m_calls[index].result = result;
        return result;
    }
    if (!m_allowUnscripted)
        fail(QStringLiteral("no script for the modal window \"%1\"").arg(dialog.objectName()));
    return QDialog::Rejected;
}

} // namespace testsupport
