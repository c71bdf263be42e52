#pragma once
#include <QString>

class QObject;
class QWidget;

namespace platform { class DatabaseLock; }

namespace core {

class Services;
class TabbedChildWindow;

// What the window kit (the query windows and their tab pages, the dialogs
// that lock the main window, the right checks) and the data module ask of
// the main window. The main window implements it; the kit reaches it through
// windowHost() and never includes the main window's own header.
class WindowHost {
public:
    // The main window itself: the owner windows are centred over and locked.
    virtual QWidget *hostWindow() = 0;
    // The operator now working (status-bar panel 1).
    virtual QString CurrentOperator() const = 0;

    // Shows a query window: caption, child of the client area, kept as the
    // open window of its class, and a tab page with the caption.
    virtual void showTabbedWindow(TabbedChildWindow *window, const QString &caption) = 0;
    // Makes the page with that text active; false when there is none.
    virtual bool selectTabPage(const QString &text) = 0;
    // Removes the active page unless it is the first; failures are ignored.
    virtual void Actiontabbedform01Execute() = 0;

    // The locks of the dialogs that keep it disabled (see OwnerWindowLock);
    // a lock's holder is a child of the window that holds it.
    virtual void addWindowLock(QObject *holder) = 0;
    virtual void removeWindowLock(QObject *holder) = 0;
    virtual bool holdsWindowLock(QObject *holder) const = 0;

    // Whether this program got the database for itself at start.
    virtual bool holdsDatabase() const = 0;
    // The database lock as creation left it (why it was not taken).
    virtual const platform::DatabaseLock &databaseLock() const = 0;
    // The restoring of the database at rest at creation: whether it failed,
    // its message and the system's error number (0 for a damaged stream).
    struct DatabaseRestore {
        bool failed = false;
        QString error;
        int systemError = 0;
    };
    virtual const DatabaseRestore &databaseRestore() const = 0;

protected:
    ~WindowHost() = default;
};

// The main window of the running program (null before it is created or
// after it is gone).
WindowHost *windowHost();
// The main window the services were made for, null in a program part tested
// without one.
WindowHost *windowHost(const Services &services);

// The operator now working; empty without a main window.
QString currentOperatorName();

} // namespace core
