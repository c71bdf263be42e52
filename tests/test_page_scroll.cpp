// The pages of the main window's client area on a small screen: a page
// smaller than the least size of its window's controls scrolls instead of
// squeezing or cutting them, in a maximized page as in a cascade or a
// horizontal tiling, and a page that is large enough looks as the window
// alone would.
#include "cards/form_dorv_rl.h"
#include "core/mainwindow/form_main.h"
#include "core/tabbedchildwindow.h"
#include "core/windowkit.h"
#include "platform/ui/look.h"
#include "support/program.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using core::TabbedChildWindow;

namespace {

// A query window in the usual shape: a row of filter boxes over a list, and
// a right-hand panel of buttons placed by position with 退出 pinned to the
// panel's bottom.
class WideWindow : public TabbedChildWindow {
    Q_OBJECT
public:
    explicit WideWindow(int boxes, int boxWidth = 120)
    {
        auto *main = new QHBoxLayout(this);
        auto *left = new QVBoxLayout;
        auto *row = new QHBoxLayout;
        for (int i = 0; i < boxes; ++i) {
            auto *box = new QLineEdit(this);
            box->setObjectName(QStringLiteral("box%1").arg(i));
            if (boxWidth > 0)
                box->setMinimumWidth(boxWidth);
            row->addWidget(box);
        }
        left->addLayout(row);
        left->addStretch(1);
        main->addLayout(left, 1);
        panel = new QWidget(this);
        panel->setFixedWidth(131);
        const char *captions[] = {"第一条&F", "最后条&Z", "刷新&K", "打印&P"};
        int top = 20;
        for (const char *caption : captions) {
            auto *button = new QPushButton(QString::fromUtf8(caption), panel);
            button->setGeometry(15, top, 100, 30);
            top += 40;
        }
        exit = new QPushButton(QStringLiteral("退出&X"), panel);
        exit->setGeometry(15, 400, 100, 30);
        platform::look::pinToPanelBottom(exit, 40);
        main->addWidget(panel);
    }
    QWidget *panel = nullptr;
    QPushButton *exit = nullptr;
};

class OtherWideWindow : public WideWindow {
    Q_OBJECT
public:
    using WideWindow::WideWindow;
};

class ThirdWideWindow : public WideWindow {
    Q_OBJECT
public:
    using WideWindow::WideWindow;
};

// Whether the whole of `widget` is drawn: no widget between it and the
// page's viewport cuts it, and the viewport shows all of it.
bool wholeInView(const QWidget *widget, const QWidget *viewport)
{
    QRect rect(QPoint(0, 0), widget->size());
    for (const QWidget *w = widget; w != viewport; w = w->parentWidget()) {
        if (!w->parentWidget())
            return false;
        rect.translate(w->pos());
        if (!QRect(QPoint(0, 0), w->parentWidget()->size()).contains(rect))
            return false;
    }
    return true;
}

// Every button the window shows can be scrolled into view whole.
void checkEveryButtonReachable(TabbedChildWindow *window)
{
    QScrollArea *scroll = window->pageScrollArea();
    QVERIFY(scroll);
    const auto buttons = window->findChildren<QAbstractButton *>();
    QVERIFY(!buttons.isEmpty());
    for (QAbstractButton *button : buttons) {
        if (!button->isVisibleTo(window) || qobject_cast<QScrollBar *>(button->parentWidget()))
            continue;
        scroll->ensureWidgetVisible(button, 0, 0);
        QVERIFY2(wholeInView(button, scroll->viewport()), qPrintable(button->text()));
    }
}

// Two buttons of a panel lie one over the other.
bool anyOverlap(const QWidget *panel)
{
    const auto buttons = panel->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size(); ++i)
        for (int j = i + 1; j < buttons.size(); ++j)
            if (buttons[i]->geometry().intersects(buttons[j]->geometry()))
                return true;
    return false;
}

// A page of `boxes` boxes opened on the main window, shown at `size`.
WideWindow *openWidePage(testsupport::Program &p, QSize size, int boxes, const QString &caption)
{
    p.main->resize(size);
    p.main->show();
    auto *window = new WideWindow(boxes);
    p.main->showTabbedWindow(window, caption);
    QApplication::processEvents();
    return window;
}

} // namespace

class TestPageScroll : public QObject {
    Q_OBJECT

private slots:
    void aNarrowPageScrollsAndEveryButtonStaysReachable()
    {
        testsupport::Program p(QStringLiteral("超级管理员"));
        WideWindow *window = openWidePage(p, QSize(800, 600), 8, QStringLiteral("宽窗口"));

        QScrollArea *scroll = window->pageScrollArea();
        QVERIFY(scroll);
        QVERIFY(window->subWindow()->isMaximized());
        QWidget *content = scroll->widget();
        QVERIFY(content->minimumSizeHint().width() > scroll->viewport()->width());
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        // The controls keep their least size: nothing is squeezed.
        QCOMPARE(content->width(), content->minimumSizeHint().width());
        for (QLineEdit *box : window->findChildren<QLineEdit *>())
            QVERIFY(box->width() >= 120);
        checkEveryButtonReachable(window);
        // The pinned 退出 lies below the other buttons.
        QVERIFY(!anyOverlap(window->panel));

        // A box the focus moves to is brought into view.
        p.main->setEnabled(true);
        QApplication::setActiveWindow(p.main.get());
        QVERIFY(QTest::qWaitForWindowActive(p.main.get()));
        auto *first = window->findChild<QLineEdit *>(QStringLiteral("box0"));
        auto *last = window->findChild<QLineEdit *>(QStringLiteral("box7"));
        scroll->horizontalScrollBar()->setValue(0);
        QVERIFY(!wholeInView(last, scroll->viewport()));
        last->setFocus();
        QTRY_VERIFY(wholeInView(last, scroll->viewport()));
        QVERIFY(!wholeInView(first, scroll->viewport()));
        first->setFocus();
        QTRY_VERIFY(wholeInView(first, scroll->viewport()));

        // The window is still the page's own: its frame, its caption, its close.
        QCOMPARE(window->subWindow()->widget(), window);
        QCOMPARE(window->subWindow()->windowTitle(), QStringLiteral("宽窗口"));
        QVERIFY(window->closeWindow());
        QApplication::processEvents();
        QVERIFY(!TabbedChildWindow::instance<WideWindow>());
    }

    void aPageLargeEnoughShowsTheWindowAsItIs()
    {
        testsupport::Program p(QStringLiteral("超级管理员"));
        WideWindow *window = openWidePage(p, QSize(1366, 740), 3, QStringLiteral("窄窗口"));

        QScrollArea *scroll = window->pageScrollArea();
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        // The controls fill the page exactly, as in the window alone.
        QCOMPARE(scroll->geometry(), window->rect());
        QCOMPARE(scroll->widget()->size(), window->size());
        // Every control where the same window, of that size, has it outside
        // the client area.
        QWidget holder;
        holder.resize(window->size());
        WideWindow alone(3);
        alone.setParent(&holder);
        alone.setGeometry(holder.rect());
        holder.show();
        QApplication::processEvents();
        for (QWidget *control : {static_cast<QWidget *>(window->panel), static_cast<QWidget *>(window->exit)}) {
            QWidget *twin = control == window->panel ? alone.panel : static_cast<QWidget *>(alone.exit);
            QCOMPARE(control->mapTo(window, QPoint(0, 0)), twin->mapTo(&alone, QPoint(0, 0)));
            QCOMPARE(control->size(), twin->size());
        }
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("box%1").arg(i);
            auto *box = window->findChild<QLineEdit *>(name);
            auto *twin = alone.findChild<QLineEdit *>(name);
            QCOMPARE(box->mapTo(window, QPoint(0, 0)), twin->mapTo(&alone, QPoint(0, 0)));
            QCOMPARE(box->size(), twin->size());
        }
        QCOMPARE(window->exit->y(), window->panel->height() - 40);
        window->closeWindow();
    }

    // The register on a 1024×768 screen: its button column is wider than the
    // room left beside the list.
    void theRegisterScrollsToItsButtonColumn()
    {
        testsupport::Program p(QStringLiteral("超级管理员"));
        p.main->resize(1024, 700);
        p.main->show();
        auto *reg = cards::openCardRegister(p.services());
        QApplication::processEvents();
        QScrollArea *scroll = reg->pageScrollArea();
        QVERIFY(scroll);
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        checkEveryButtonReachable(reg);
        reg->closeWindow();
    }

    void cascadedPagesLieInsideTheClientAreaAndTiledPagesScroll()
    {
        testsupport::Program p(QStringLiteral("超级管理员"));
        p.main->resize(1024, 700);
        p.main->show();
        QList<WideWindow *> windows{new WideWindow(10), new OtherWideWindow(10), new ThirdWideWindow(10)};
        for (int i = 0; i < windows.size(); ++i)
            p.main->showTabbedWindow(windows[i], QStringLiteral("页%1").arg(i));
        QApplication::processEvents();
        QMdiArea *area = p.main->clientArea();

        p.main->runCommand(QStringLiteral("N62"));
        QApplication::processEvents();
        for (WideWindow *window : windows) {
            QMdiSubWindow *sub = window->subWindow();
            QVERIFY(!sub->isMaximized());
            QVERIFY2(area->viewport()->rect().contains(sub->geometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                    .arg(window->windowTitle())
                                    .arg(sub->x())
                                    .arg(sub->y())
                                    .arg(sub->width())
                                    .arg(sub->height())));
            checkEveryButtonReachable(window);
        }

        p.main->runCommand(QStringLiteral("N63"));
        QApplication::processEvents();
        for (WideWindow *window : windows) {
            QMdiSubWindow *sub = window->subWindow();
            QVERIFY(area->viewport()->rect().contains(sub->geometry()));
            QScrollArea *scroll = window->pageScrollArea();
            QVERIFY(scroll->verticalScrollBar()->isVisible());
            QVERIFY(!anyOverlap(window->panel));
            checkEveryButtonReachable(window);
        }
        for (WideWindow *window : windows)
            window->closeWindow();
    }

    // Boxes without a width of their own on a page too narrow for them keep
    // room for a whole card number (the page scrolls instead); a box the
    // program moves the focus into selects its text, and keeps it as it is
    // when its window comes back to the front.
    void aSqueezedBoxStillShowsACardNumber()
    {
        testsupport::Program p(QStringLiteral("超级管理员"));
        p.main->resize(QSize(640, 480));
        p.main->show();
        auto *window = new WideWindow(8, 0);
        p.main->showTabbedWindow(window, QStringLiteral("窄框"));
        QApplication::processEvents();
        QVERIFY(window->pageScrollArea()->horizontalScrollBar()->isVisible());
        const QString number = QStringLiteral("80001234");
        for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
            box->setText(number);
            const QMargins margins = box->textMargins();
            const int room = box->contentsRect().width() - margins.left() - margins.right() - 2 * 2;
            QVERIFY2(box->fontMetrics().horizontalAdvance(number) <= room,
                     qPrintable(QStringLiteral("%1: %2 pixels for the number").arg(box->objectName()).arg(room)));
        }

        p.main->setEnabled(true);
        QApplication::setActiveWindow(p.main.get());
        QVERIFY(QTest::qWaitForWindowActive(p.main.get()));
        auto *box = window->findChild<QLineEdit *>(QStringLiteral("box3"));
        box->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(box->selectedText(), number);
        QTest::keyClicks(box, "99");
        QCOMPARE(box->text(), QStringLiteral("99"));

        // The window goes behind another one and comes back to the front: the
        // box keeps its text as the operator left it, and the next key
        // follows it instead of replacing it.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!box->hasFocus());
        p.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.main.get()));
        QTRY_VERIFY(box->hasFocus());
        QVERIFY(!box->hasSelectedText());
        QTest::keyClicks(box, "1");
        QCOMPARE(box->text(), QStringLiteral("991"));
    }
};

QTEST_MAIN(TestPageScroll)
#include "test_page_scroll.moc"
