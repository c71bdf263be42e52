#pragma once
class QWidget;

namespace core {

// A dialog opened from the main window keeps the main window disabled while
// it is open. The lock ends when the dialog hides or closes (not when the
// window system minimizes it), when it is destroyed, or - when the dialog
// never became visible because opening it failed - as soon as control is back
// in the event loop. The main window is enabled again once no lock is left,
// so a dialog that opens another dialog keeps it disabled until both are
// gone.
//
// A locking dialog must not be a child of the main window (a disabled window
// disables its children): give it no parent.
class OwnerWindowLock {
public:
    // Disables the main window until `dialog` is gone (see above). A dialog
    // already holding a lock keeps the one it has. Throws std::logic_error
    // for a dialog inside the main window.
    static void attach(QWidget *dialog);
    // Gives the lock of `dialog` up now (nothing when it holds none).
    static void release(QWidget *dialog);
    static bool holds(const QWidget *dialog);
};

} // namespace core
