#include "core/tabbedchildwindow.h"

#include "core/windowhost.h"
#include "platform/ui/guard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace core {

namespace {
QHash<QString, TabbedChildWindow *> &openWindows()
{
    static QHash<QString, TabbedChildWindow *> windows;
    return windows;
}
// The scroll area of a page: it asks for the size of the controls it holds
// (a plain scroll area caps its wish at a few dozen lines of text).
class PageScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(frame, frame);
    }
};

// Moves the items of a window's own layout into a layout of the same kind on
// `content`, in their order, with their stretch factors, cells and
// alignment; the widgets and nested layouts go along. Null (and nothing
// moved) for a layout that is neither a box nor a grid.
QLayout *moveLayoutItems(QLayout *from, QWidget *content)
{
    if (auto *box = qobject_cast<QBoxLayout *>(from)) {
        auto *to = new QBoxLayout(box->direction(), content);
        to->setSpacing(box->spacing());
        QList<int> stretches;
        for (int i = 0; i < box->count(); ++i)
            stretches << box->stretch(i);
        for (const int stretch : stretches) {
            QLayoutItem *item = box->takeAt(0);
            if (QWidget *widget = item->widget()) {
                to->addWidget(widget, stretch, item->alignment());
                delete item;
            } else if (QLayout *nested = item->layout()) {
                to->addLayout(nested, stretch);
            } else {
                to->addItem(item);
                to->setStretch(to->count() - 1, stretch);
            }
        }
        to->setContentsMargins(from->contentsMargins());
        to->setSizeConstraint(from->sizeConstraint());
        return to;
    }
    if (auto *grid = qobject_cast<QGridLayout *>(from)) {
        auto *to = new QGridLayout(content);
        to->setHorizontalSpacing(grid->horizontalSpacing());
        to->setVerticalSpacing(grid->verticalSpacing());
        for (int r = 0; r < grid->rowCount(); ++r) {
            to->setRowStretch(r, grid->rowStretch(r));
            to->setRowMinimumHeight(r, grid->rowMinimumHeight(r));
        }
        for (int c = 0; c < grid->columnCount(); ++c) {
            to->setColumnStretch(c, grid->columnStretch(c));
            to->setColumnMinimumWidth(c, grid->columnMinimumWidth(c));
        }
        while (grid->count() > 0) {
            int row = 0, column = 0, rows = 1, columns = 1;
            grid->getItemPosition(0, &row, &column, &rows, &columns);
            QLayoutItem *item = grid->takeAt(0);
            if (QWidget *widget = item->widget()) {
                to->addWidget(widget, row, column, rows, columns, item->alignment());
                delete item;
            } else if (QLayout *nested = item->layout()) {
                to->addLayout(nested, row, column, rows, columns, nested->alignment());
            } else {
                to->addItem(item, row, column, rows, columns, item->alignment());
            }
        }
        to->setContentsMargins(from->contentsMargins());
        to->setSizeConstraint(from->sizeConstraint());
        return to;
    }
    return nullptr;
}

// The size a page's window may ask for so that, with `pages` open, the last
// one of a cascade still lies inside the client area: each further page is
// put one title bar lower and 10 pixels to the right of the one before.
QSize cascadeRoom(const QMdiSubWindow *sub, const QMdiArea *area)
{
    int pages = 0;
    for (const QMdiSubWindow *other : area->subWindowList())
        if (other == sub || (other->isVisible() && !other->isMinimized()))
            ++pages;
    QStyleOptionTitleBar options;
    options.initFrom(sub);
    QStyle *style = sub->style();
    const int titleBar = style->pixelMetric(QStyle::PM_TitleBarHeight, &options, sub);
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int down = titleBar + style->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, sub);
    const QSize frame(2 * border, titleBar + border);
    const QSize steps(10 * (pages - 1), down * (pages - 1));
    return area->viewport()->size() - frame - steps;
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

QSize TabbedChildWindow::sizeHint() const
{
    const QSize wanted = QWidget::sizeHint();
    QMdiSubWindow *sub = subWindow();
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (!m_pageScroll || !area)
        return wanted;
    return wanted.boundedTo(cascadeRoom(sub, area)).expandedTo(minimumSizeHint());
}

bool TabbedChildWindow::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && subWindow())
        scrollInPage();
    return QWidget::event(event);
}

void TabbedChildWindow::scrollInPage()
{
    QLayout *own = layout();
    if (m_pageScroll || !own)
        return;
    const bool shown = isVisible();
    QList<QWidget *> loose; // direct children the layout does not place
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && own->indexOf(child) < 0)
            loose << child;

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    if (!moveLayoutItems(own, content)) {
        delete content;
        return;
    }
    for (QWidget *child : loose) {
        const QRect place = child->geometry();
        // A control the window hid stays hidden; the others show with the
        // page, as they did in the window (setParent hides a widget).
        const bool showsWithPage = child->isVisibleTo(this);
        child->setParent(content);
        child->setGeometry(place);
        if (shown && showsWithPage)
            child->show();
    }

    auto *scroll = new PageScrollArea(this);
    scroll->setObjectName(QStringLiteral("pageScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // The window's own layout now holds the scroll area alone; a grid is
    // replaced, as its rows and columns would still claim their room.
    if (auto *box = qobject_cast<QBoxLayout *>(own)) {
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        box->addWidget(scroll);
    } else {
        delete own;
        auto *single = new QVBoxLayout(this);
        single->setContentsMargins(0, 0, 0, 0);
        single->addWidget(scroll);
    }
    if (shown)
        scroll->show();
    m_pageScroll = scroll;

    // A box the keyboard or the window's own steps give the focus to is
    // scrolled into view (a control larger than the page is left where it
    // is: it is in view already, in part).
    connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget *, QWidget *now) {
        if (!now || !scroll->widget() || !scroll->widget()->isAncestorOf(now))
            return;
        const QSize room = scroll->viewport()->size();
        if (now->width() > room.width() || now->height() > room.height())
            return;
        const QPoint centre = now->mapTo(scroll->widget(), now->rect().center());
        scroll->ensureVisible(centre.x(), centre.y(), now->width() / 2 + 8, now->height() / 2 + 8);
    });
}

void TabbedChildWindow::FormActivate()
{
    try {
        if (WindowHost *main = windowHost())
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
    if (WindowHost *main = windowHost()) {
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
