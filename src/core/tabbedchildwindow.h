#pragma once
#include <QString>
#include <QWidget>

class QMdiSubWindow;
class QScrollArea;

namespace core {

// A query or list window: a child window of the main window's client area,
// one instance per class at a time, with a page in the main window's tab
// strip that carries its caption.
//
// - The main window opens it (Tform_main::showTabbedWindow, or a command
//   registered with Tform_main::registerQueryWindow) and from then on keeps it
//   as the open window of its class: instance<W>() is the global reference,
//   null while no such window is open.
// - Activation makes the page whose text equals the caption the active page
//   (FormActivate; a missing page is ignored).
// - In the client area its controls lie in a scroll area (pageScrollArea()):
//   a page smaller than the least size the window's layout allows shows
//   scroll bars instead of squeezing or cutting its controls, and a page at
//   least that large looks as the window alone would.
// - Closing runs FormClose, removes the window's own page
//   (Tform_main::Actiontabbedform01Execute), empties the global reference and
//   releases the window together with its frame in the client area.
class TabbedChildWindow : public QWidget {
    Q_OBJECT
public:
    explicit TabbedChildWindow(QWidget *parent = nullptr);
    ~TabbedChildWindow() override;

    // The open window kept under a key, null while none is open. The key of a
    // window is its class name.
    static TabbedChildWindow *instance(const QString &key);
    template <class W> static W *instance()
    {
        return qobject_cast<W *>(instance(QString::fromLatin1(W::staticMetaObject.className())));
    }
    QString referenceKey() const { return QString::fromLatin1(metaObject()->className()); }

    // Keeps this window as the open one of its class (the main window does
    // this when it shows the window).
    void keepAsOpenWindow();

    // The frame in the client area, null while the window is not in it.
    QMdiSubWindow *subWindow() const;
    // Shows the window and brings it to the front of the client area.
    void bringForward();
    // Closes the window as the operator's close box would; false when it
    // refused to close.
    bool closeWindow();

    // Activation handler: selects this window's page in the tab strip.
    virtual void FormActivate();

    // The scroll area that holds the window's controls while the window is a
    // page of the client area; null before it is put there (and for a window
    // whose layout is neither a box nor a grid).
    QScrollArea *pageScrollArea() const { return m_pageScroll; }

    // In the client area: the size its controls ask for, at most what leaves
    // room for every open page when the pages are cascaded.
    QSize sizeHint() const override;

protected:
    // The window's own steps at close, before its page goes and it is
    // released. A failure here is reported and the close goes on.
    virtual void FormClose() {}
    // Whether the window may close now (default: yes).
    virtual bool FormCloseQuery() { return true; }

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void forget();
    void scrollInPage();
    bool m_closed = false;
    QScrollArea *m_pageScroll = nullptr;
};

} // namespace core
