#include "core/tabbedchildwindow.h"

#include "core/mainwindow/form_main.h"
#include "platform/ui/guard.h"

#include <QCloseEvent>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace core {

namespace {
QHash<QString, TabbedChildWindow *> &openWindows()
{
    static QHash<QString, TabbedChildWindow *> windows;
    return windows;
}
} // namespace

TabbedChildWindow::TabbedChildWindow(QWidget *parent)
    : QWidget(parent)
{
}

TabbedChildWindow::~TabbedChildWindow()
{
    forget();
}

TabbedChildWindow *TabbedChildWindow::instance(const QString &key)
{
    return openWindows().value(key, nullptr);
}

void TabbedChildWindow::keepAsOpenWindow()
{
    openWindows().insert(referenceKey(), this);
}

void TabbedChildWindow::forget()
{
    auto &windows = openWindows();
    for (auto it = windows.begin(); it != windows.end();) {
        if (it.value() == this)
            it = windows.erase(it);
        else
            ++it;
    }
}

QMdiSubWindow *TabbedChildWindow::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void TabbedChildWindow::bringForward()
{
    if (QMdiSubWindow *sub = subWindow()) {
        sub->show();
        sub->raise();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else {
        show();
        raise();
        activateWindow();
    }
}

bool TabbedChildWindow::closeWindow()
{
    if (QMdiSubWindow *sub = subWindow())
        return sub->close();
    return close();
}

void TabbedChildWindow::FormActivate()
{
    try {
        if (Tform_main *main = form_main())
            main->selectTabPage(windowTitle());
    } catch (...) {
    }
}

void TabbedChildWindow::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    bool mayClose = true;
    platform::guarded([&] { mayClose = FormCloseQuery(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    m_closed = true;
    platform::guarded([&] { FormClose(); });

    // The page that goes is this window's own: it is made the active page
    // first, so that a window closed while another one is active never takes
    // that window's page with it.
    if (Tform_main *main = form_main()) {
        if (main->selectTabPage(windowTitle()))
            main->Actiontabbedform01Execute();
    }
    forget();
    event->accept();
    if (QMdiSubWindow *sub = subWindow())
        sub->deleteLater();
    else
        deleteLater();
}

} // namespace core
