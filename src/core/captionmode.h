#pragma once
#include <QString>
#include <QWidget>

namespace core {

// One window class serves several operations: the opener gives the window
// its mode before showing it, as the window's caption, and the window's
// handlers compare their caption with the mode texts to choose what to do.
class CaptionMode {
public:
    static void set(QWidget *window, const QString &mode) { window->setWindowTitle(mode); }
    static QString of(const QWidget *window) { return window->windowTitle(); }
    static bool is(const QWidget *window, const QString &mode) { return window->windowTitle() == mode; }
};

} // namespace core
