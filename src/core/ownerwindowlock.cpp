#include "core/ownerwindowlock.h"

#include "core/windowhost.h"
#include "platform/ui/bordericons.h"
#include "platform/ui/desktop.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

namespace core {

namespace {

// The window manager keeps a window above the one it belongs to, and
// minimizes both together: a window that can be minimized stays apart, so
// that minimizing it never hides the main window (a click on the locked main
// window brings it back, see the main window's changeEvent).
void keepAboveOwner(QWidget *dialog, QWidget *owner)
{
    if (!platform::look::canMinimize(dialog))
        platform::desktop::keepAbove(dialog, owner);
}

// Lives as a child of the dialog and holds one lock on the main window.
class LockHolder : public QObject {
public:
    LockHolder(QWidget *dialog, WindowHost *owner)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_host(owner)
        , m_owner(owner->hostWindow())
    {
        setObjectName(QStringLiteral("OwnerWindowLock"));
        m_host->addWindowLock(this);
        dialog->installEventFilter(this);
        if (dialog->isVisible())
            keepAboveOwner(dialog, m_owner);
        // A dialog that failed before it became visible never hides.
        QTimer::singleShot(0, this, [this] {
            if (m_dialog && !m_dialog->isVisible())
                end();
        });
    }
    ~LockHolder() override { giveUp(); }

    void end()
    {
        giveUp();
        setParent(nullptr);
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dialog || m_done || event->spontaneous())
            return false;
        // The dialog belongs to the main window it locks: the window manager
        // keeps it above the main window, which a click on the disabled
        // main window would otherwise raise over it.
        if (event->type() == QEvent::Show)
            keepAboveOwner(m_dialog, m_owner);
        // Closing hides the dialog; a close that is refused keeps it and
        // its lock.
        if (event->type() == QEvent::Hide)
            end();
        return false;
    }

private:
    void giveUp()
    {
        if (m_done)
            return;
        m_done = true;
        if (m_dialog)
            m_dialog->removeEventFilter(this);
        if (m_owner) // the host is gone with its window
            m_host->removeWindowLock(this);
    }

    QPointer<QWidget> m_dialog;
    WindowHost *m_host;
    QPointer<QWidget> m_owner;
    bool m_done = false;
};

LockHolder *holderOf(const QWidget *dialog)
{
    if (!dialog)
        return nullptr;
    for (QObject *child : dialog->children()) {
        if (child->objectName() == QLatin1String("OwnerWindowLock")) {
            if (auto *holder = dynamic_cast<LockHolder *>(child))
                return holder;
        }
    }
    return nullptr;
}

} // namespace

void OwnerWindowLock::attach(QWidget *dialog)
{
    WindowHost *owner = windowHost();
    if (!owner || !dialog)
        return;
    for (const QWidget *w = dialog; w; w = w->parentWidget()) {
        if (w == owner->hostWindow())
            throw std::logic_error("a dialog that locks the main window must not be its child");
    }
    if (holderOf(dialog))
        return;
    new LockHolder(dialog, owner);
}

void OwnerWindowLock::release(QWidget *dialog)
{
    if (LockHolder *holder = holderOf(dialog))
        holder->end();
}

bool OwnerWindowLock::holds(const QWidget *dialog)
{
    LockHolder *holder = holderOf(dialog);
    return holder && windowHost() && windowHost()->holdsWindowLock(holder);
}

} // namespace core
