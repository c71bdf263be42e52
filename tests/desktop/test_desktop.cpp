// The program on a real desktop: an X server with the openbox window manager
// (started by run_desktop.sh), windows placed, framed and closed by the
// window manager, keys typed through the X server (xdotool).
//
// The command table: every enabled command of the main window's menus,
// toolbar and navigation chart, logged in as 超级管理员, runs; the window it
// opens lies wholly inside the screen's available area and above the window
// it was opened from in the window manager's stacking order, as do the
// windows it opens from its own buttons (`kWithin`, each opened three times);
// a window that offers no maximize keeps its size when the window manager is
// asked to maximize it; it is closed once by
// the window manager's close (the close box; for a page of the client area,
// its own close box) and once by its own 退出 button (Escape when it has
// none); afterwards the main window is enabled and active, the pages of the
// client area are maximized and the caption reads "… - [page]". While it is
// open: a window minimized by the window manager as its title-bar button
// does goes alone when it offers a minimize and comes back otherwise, the
// main window never left hidden; the focused box shows its text selected; every
// box is wide enough for its text; the navigation chart's restore leaves the
// chart and the pages maximized. A command
// that opens a window needs no row of its own: `kSpecial` lists only the
// commands that do something else.
//
// Message boxes and modal windows are the real ones (no scripted dialogs):
// the test closes them as the operator does. The desktop's programs (the
// calculator, the browser, the help viewer) are recorded instead of
// started.
#include "ui_form_ckywcl.h"

#include "cards/plainreceipt.h"
#include "consumption/commands.h"
#include "consumption/counter/form_ckywcl.h"
#include "core/operators/form_user.h"
#include "core/tabbedchildwindow.h"
#include "program/install.h"
#include "support/fixture.h"
#include "support/idle.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "desktop_start.h"
#include "desktop_support.h"
#include "ui_form_main.h"
#include "ui_form_user.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/keyline.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QTabBar>
#include <QTableView>
#include <QHeaderView>
#include <QWindow>
#include <QtTest>

#include <memory>

using testsupport::MainProgram;
using testsupport::ProgramFolder;

namespace {

enum class Kind {
    Window,   // opens a window or a page (the default of every command)
    Arrange,  // arranges the pages of the client area
    Missing,  // starts a program of the desktop, which is missing: a box says so
    Quiet,    // does nothing with the delivered settings
    Skip,     // ends the program or the session
};

struct Special {
    Kind kind;
    const char *why;
};

// Only the commands that do not simply open a window.
const QHash<QString, Special> kSpecial = {
    {"N62", {Kind::Arrange, "层叠"}},
    {"N63", {Kind::Arrange, "水平平铺"}},
    {"N65", {Kind::Arrange, "最大化"}},
    {"N18", {Kind::Missing, "the desktop's calculator, missing: a box says so"}},
    {"N27", {Kind::Quiet, "the venue's web site: no address in the delivered settings"}},
    {"N32", {Kind::Skip, "退出系统 ends the program"}},
    {"N31", {Kind::Skip, "锁定系统: its cancel ends the program"}},
    {"N66", {Kind::Skip, "智能升级 ends the program for the upgrade"}},
    {"N69", {Kind::Skip, "压缩数据库 ends the program for the compaction"}},
};

// Windows that a command's window opens from its own buttons, disabling it
// meanwhile: the command, and the buttons (by name) of its window.
const QHash<QString, QStringList> kWithin = {
    {"N4", {"SpeedButton1", "SpeedButton6"}}, // 消费: 预付款计时选择房台号, 实时计时选择房台号
};

using desktop::run;
using desktop::focusName;
using desktop::whereTheFocusIs;

QString hexId(const QWidget *w)
{
    return QStringLiteral("0x%1").arg(quintptr(w->window()->winId()), 0, 16);
}

void pressKey(const QString &key)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}
void clickAt(const QPoint &global)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()),
                                    QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

using support::idle;
using support::waitFor;

// Counts the mouse releases a widget has handled.
class ReleaseCounter : public QObject {
public:
    explicit ReleaseCounter(QWidget *w)
        : QObject(w)
    {
        w->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }
};

// A click through the X server on `w` at `local`, handled by the program
// before the next step (a click still queued would land in a later one).
void clickOn(QWidget *w, const QPoint &local)
{
    auto *counter = new ReleaseCounter(w);
    QPointer<ReleaseCounter> alive = counter;
    clickAt(w->mapToGlobal(local));
    waitFor([&] { return !alive || alive->count > 0; }, 3000);
    delete alive.data();
}


QString rectText(const QRect &r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() >= 0 ? "+" : "")
        .arg(r.x())
        .arg(r.y() >= 0 ? "+" : "")
        .arg(r.y());
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

    desktop::StartedProgram m_started;
    std::unique_ptr<MainProgram> &m_program = m_started.program;
    std::unique_ptr<testsupport::RecordingShell> &m_shell = m_started.shell;
    QStringList m_failures; // of the row now running

    core::Tform_main *main() const { return m_program->main.get(); }
    QMdiArea *area() const { return main()->clientArea(); }

    static QString screenshot(const QString &name) { return desktop::screenshot(name); }

    void fail(const QString &what) { m_failures << what; }

    // What is on the screen apart from the main window: visible top-level
    // windows, and the pages of the client area.
    QList<QWidget *> topWindows() const
    {
        QList<QWidget *> out;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != main() && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                out << w;
        }
        return out;
    }

    // The state the main window must come back to.
    QString mainStateProblem() const
    {
        if (!main()->isEnabled())
            return QStringLiteral("the main window is disabled");
        if (!main()->isMaximized())
            return QStringLiteral("the main window is not maximized (%1)").arg(rectText(main()->frameGeometry()));
        if (QApplication::activeWindow() != main())
            return QStringLiteral("the main window is not active (active: %1)")
                .arg(QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle() : QStringLiteral("none"));
        if (QMdiSubWindow *sub = area()->activeSubWindow(); !sub || !sub->isMaximized())
            return sub ? QStringLiteral("the page %1 is not maximized (%2)").arg(sub->windowTitle(), rectText(sub->geometry()))
                       : QStringLiteral("no page is active");
        static const QRegularExpression caption(QStringLiteral(".+ - \\[.+\\]$"));
        if (!caption.match(main()->windowTitle()).hasMatch())
            return QStringLiteral("the caption reads \"%1\"").arg(main()->windowTitle());
        return {};
    }

    // `focus`: the box that had the focus before the window opened, which
    // gets it back.
    void expectMainBack(const QString &row, QPointer<QWidget> focus = {})
    {
        QString problem;
        const bool back = waitFor([&] {
            problem = mainStateProblem();
            if (problem.isEmpty() && focus && focus->isVisible() && QApplication::focusWidget() != focus)
                problem = QStringLiteral("the focus is on %1, not back on %2")
                              .arg(focusName(), focus->objectName());
            return problem.isEmpty();
        }, 5000);
        if (!back)
            fail(QStringLiteral("%1: %2 (%3)").arg(row, problem, screenshot(row)));
    }

    // Every page of the client area comes forward maximized when its tab is
    // clicked; the page that was in front comes back last.
    void checkPagesByTheirTabs(const QString &row)
    {
        QTabBar *tabs = main()->tabStrip();
        const int current = tabs->currentIndex();
        QList<int> order;
        for (int i = 0; i < tabs->count(); ++i)
            if (i != current)
                order << i;
        order << current;
        for (int i : order) {
            const QString text = tabs->tabText(i);
            clickOn(tabs, tabs->tabRect(i).center());
            const bool shown = waitFor([&] {
                QMdiSubWindow *sub = area()->activeSubWindow();
                return sub && sub->isMaximized() && sub->windowTitle() == text;
            }, 3000);
            if (!shown) {
                QMdiSubWindow *sub = area()->activeSubWindow();
                fail(QStringLiteral("%1: the tab %2 shows %3 (%4)")
                         .arg(row, text,
                              sub ? sub->windowTitle() + " " + rectText(sub->geometry()) + (sub->isMaximized() ? " maximized" : " not maximized")
                                  : QStringLiteral("no page"),
                              screenshot(row + "-tab-" + QString::number(i))));
            }
        }
    }

    // The checks of a window that is on the screen.
    void checkOnScreen(QWidget *w, const QString &row)
    {
        const QRect areaRect = w->screen()->availableGeometry();
        // Framed by the window manager first.
        waitFor([&] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }, 3000);
        idle(150);
        const QRect frame = w->frameGeometry();
        if (!areaRect.contains(frame))
            fail(QStringLiteral("%1: %2 at %3 lies beyond the available area %4 (%5)")
                     .arg(row, w->windowTitle(), rectText(frame), rectText(areaRect), screenshot(row + "-place")));
        // Above the main window, with the keyboard.
        if (!waitFor([&] { return QApplication::activeWindow() == w; }, 3000))
            fail(QStringLiteral("%1: %2 is not the active window (active: %3) (%4)")
                     .arg(row, w->windowTitle(),
                          QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle() : QStringLiteral("none"),
                          screenshot(row + "-inactive")));
        checkTabStrips(w, row);
    }

    // The window manager's stacking order of the program's windows, bottom
    // first.
    static QList<quintptr> stacking()
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        xprop.waitForFinished(5000);
        QList<quintptr> ids;
        for (const QString &id : QString::fromLatin1(xprop.readAllStandardOutput()).section('#', 1).split(','))
            ids << id.trimmed().toULongLong(nullptr, 16);
        return ids;
    }

    // The window `w` belongs to (WM_TRANSIENT_FOR), 0 for none.
    static quintptr transientFor(const QWidget *w)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), hexId(w), QStringLiteral("WM_TRANSIENT_FOR")});
        xprop.waitForFinished(5000);
        const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
        return out.contains(QLatin1Char('#')) ? out.section('#', 1).trimmed().toULongLong(nullptr, 16) : 0;
    }

    // Whether the window manager stacks `w` above `owner`.
    static bool above(const QWidget *w, const QWidget *owner)
    {
        const QList<quintptr> order = stacking();
        const qsizetype ownerAt = order.indexOf(quintptr(owner->window()->winId()));
        const qsizetype windowAt = order.indexOf(quintptr(w->window()->winId()));
        return ownerAt >= 0 && windowAt > ownerAt;
    }

    // A window opened from `owner` lies above it once the window manager has
    // placed it.
    void checkAboveItsOwner(QWidget *w, QWidget *owner, const QString &row)
    {
        if (!waitFor([&] { return above(w, owner); }, 2000))
            fail(QStringLiteral("%1: %2 lies under %3, which opened it (%4)")
                     .arg(row, w->windowTitle(), owner->windowTitle(), screenshot(row + "-under-owner")));
    }

    // A window that offers no maximize keeps its size when the window
    // manager is asked to maximize it (as its window menu or a double click
    // on its title bar does).
    void checkMaximize(QWidget *w, const QString &row)
    {
        if (w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint))
            return;
        const QSize size = w->size();
        run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), hexId(w), QStringLiteral("-b"),
                                       QStringLiteral("add,maximized_vert,maximized_horz")});
        idle(300);
        if (!waitFor([&] { return !w->isMaximized() && w->size() == size; }, 3000))
            fail(QStringLiteral("%1: %2 offers no maximize but was maximized to %3 from %4x%5 (%6)")
                     .arg(row, w->windowTitle(), rectText(w->frameGeometry()))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(screenshot(row + "-maximize")));
    }

    // The windows `window` opens from its buttons `buttons` (kWithin), each
    // opened three times: above `window`, which they disable, with the
    // keyboard; closed by the close box, `window` is enabled and active again.
    void checkWindowsWithin(QWidget *window, const QStringList &buttons, const QString &row)
    {
        for (const QString &name : buttons) {
            auto *button = window->findChild<QAbstractButton *>(name);
            if (!button || !button->isVisible() || !button->isEnabled()) {
                fail(QStringLiteral("%1: no button %2 to press in %3").arg(row, name, window->windowTitle()));
                continue;
            }
            for (int round = 1; round <= 3; ++round) {
                const QString pass = QStringLiteral("%1 / %2 #%3").arg(row, name).arg(round);
                const QList<QWidget *> before = topWindows();
                clickOn(button, button->rect().center());
                QPointer<QWidget> opened;
                waitFor([&] {
                    for (QWidget *w : topWindows())
                        if (!before.contains(w) && w->windowHandle() && w->windowHandle()->isExposed())
                            opened = w;
                    return !opened.isNull();
                }, 5000);
                if (!opened) {
                    fail(QStringLiteral("%1: no window opened (%2)").arg(pass, screenshot(pass + "-none")));
                    break;
                }
                idle(150);
                checkAboveItsOwner(opened, window, pass);
                // Kept there by the window manager, whatever the order the
                // two are raised in later.
                if (transientFor(opened) != quintptr(window->winId()))
                    fail(QStringLiteral("%1: the window manager does not hold %2 above %3 (WM_TRANSIENT_FOR 0x%4)")
                             .arg(pass, opened->windowTitle(), window->windowTitle())
                             .arg(transientFor(opened), 0, 16));
                if (!waitFor([&] { return QApplication::activeWindow() == opened; }, 3000))
                    fail(QStringLiteral("%1: %2 is not the active window (%3)")
                             .arg(pass, opened->windowTitle(), screenshot(pass + "-inactive")));
                run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), hexId(opened)});
                if (!waitFor([&] { return !opened || !opened->isVisible(); }, 5000)) {
                    fail(QStringLiteral("%1: %2 did not close (%3)").arg(pass, opened->windowTitle(), screenshot(pass + "-open")));
                    break;
                }
                if (!waitFor([&] { return window->isEnabled() && QApplication::activeWindow() == window; }, 5000)) {
                    fail(QStringLiteral("%1: %2 is not enabled and active again (%3)")
                             .arg(pass, window->windowTitle(), screenshot(pass + "-owner")));
                    break;
                }
            }
        }
    }

    // A window that locks the main window stays above it when the operator
    // clicks the disabled main window: still the active window, and above
    // the main window in the window manager's stacking order.
    void checkStaysAboveTheLockedMain(QWidget *w, const QString &row)
    {
        if (main()->isEnabled())
            return;
        const QRect covered = w->frameGeometry();
        QPoint spot;
        for (const QPoint &p : {QPoint(5, main()->height() - 5), QPoint(main()->width() - 5, main()->height() - 5),
                                QPoint(5, 5), QPoint(main()->width() / 2, main()->height() - 5)}) {
            if (!covered.contains(main()->mapToGlobal(p))) {
                spot = main()->mapToGlobal(p);
                break;
            }
        }
        if (spot.isNull())
            return; // the window covers the main window
        clickAt(spot);
        idle(300);
        if (!above(w, main()))
            fail(QStringLiteral("%1: a click on the locked main window put it over %2 (%3)")
                     .arg(row, w->windowTitle(), screenshot(row + "-under")));
        if (!waitFor([&] { return QApplication::activeWindow() == w; }, 3000))
            fail(QStringLiteral("%1: after a click on the locked main window %2 is not the active window (%3)")
                     .arg(row, w->windowTitle(), screenshot(row + "-inactive-after-click")));
    }

    // Every page of a tab strip can be reached.
    void checkTabStrips(QWidget *w, const QString &row)
    {
        for (QTabBar *bar : w->findChildren<QTabBar *>()) {
            if (bar == main()->tabStrip() || bar->count() < 2)
                continue;
            if (!bar->isVisible() || bar->height() <= 0
                || bar->tabRect(bar->count() - 1).right() > bar->width()) {
                fail(QStringLiteral("%1: the tab strip of %2 does not show its %3 pages (%4)")
                         .arg(row, w->windowTitle())
                         .arg(bar->count())
                         .arg(screenshot(row + "-tabs")));
            }
        }
    }

    // The own close of a window: 退出 (or 关闭, 取消) clicked with the mouse,
    // otherwise Escape.
    void closeByItsOwn(QWidget *w)
    {
        for (const char *caption : {"退出", "关闭", "取消"}) {
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
                if (!b->isVisible() || !b->isEnabled() || !b->text().startsWith(QString::fromUtf8(caption)))
                    continue;
                // Scrolled into view first, as the operator does on a small
                // screen.
                for (QWidget *p = b->parentWidget(); p; p = p->parentWidget()) {
                    if (auto *scroll = qobject_cast<QScrollArea *>(p)) {
                        scroll->ensureWidgetVisible(b);
                        idle(50);
                    }
                }
                clickAt(b->mapToGlobal(b->rect().center()));
                return;
            }
        }
        w->activateWindow();
        pressKey(QStringLiteral("Escape"));
    }

    // Whether the window manager holds `w` (or the main window) iconified.
    bool iconic(const QWidget *w) const
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), hexId(w), QStringLiteral("WM_STATE")});
        xprop.waitForFinished(5000);
        return QString::fromLatin1(xprop.readAllStandardOutput()).contains(QLatin1String("Iconic"));
    }

    // The window's minimize, as its title-bar button asks the window manager
    // for it: a window that offers no minimize stays on the screen; one that
    // does goes alone, never taking the main window with it, and comes back
    // when activated.
    void checkMinimize(QWidget *w, const QString &row)
    {
        const bool offered = w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
        run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), hexId(w)});
        if (offered)
            waitFor([&] { return iconic(w); }, 3000);
        else
            idle(300);
        if (iconic(main()))
            fail(QStringLiteral("%1: minimizing %2 hid the main window").arg(row, w->windowTitle()));
        if (!offered && !waitFor([&] { return !iconic(w) && !w->isMinimized() && w->isVisible(); }, 3000))
            fail(QStringLiteral("%1: %2 offers no minimize but was minimized").arg(row, w->windowTitle()));
        if (offered)
            run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), hexId(w)});
        if (!waitFor([&] { return !iconic(w) && !iconic(main()) && QApplication::activeWindow() == w; }, 5000)) {
            fail(QStringLiteral("%1: after its minimize %2 is not back in front (%3)")
                     .arg(row, w->windowTitle(), screenshot(row + "-minimize")));
            if (iconic(main()))
                run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), hexId(main())});
        }
    }

    // The box that has the focus when a window opens shows its whole text
    // selected, so that what is typed replaces it.
    void checkFocusedBoxSelects(QWidget *w, const QString &row)
    {
        idle(100);
        auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!box || box->window() != w->window() || !w->isAncestorOf(box) || box->text().isEmpty()
            || qobject_cast<QComboBox *>(box->parentWidget()) || box->parentWidget()->inherits("QAbstractSpinBox"))
            return;
        if (box->selectedText() != box->text())
            fail(QStringLiteral("%1: the focused box %2 shows \"%3\" with \"%4\" selected")
                     .arg(row, box->objectName(), box->text(), box->selectedText()));
    }

    // Every box a layout places shows a card number whole ("80001234"; a box
    // of fewer characters, its longest text), however small the screen.
    void checkBoxesReadable(QWidget *w, const QString &row)
    {
        for (QLineEdit *box : w->findChildren<QLineEdit *>()) {
            QWidget *owner = box->parentWidget();
            if (!box->isVisible() || !owner || !owner->layout() || qobject_cast<QComboBox *>(owner)
                || owner->inherits("QAbstractSpinBox") || qobject_cast<QAbstractItemView *>(owner->parentWidget()))
                continue;
            const QString text = QStringLiteral("80001234").left(box->maxLength());
            const QMargins margins = box->textMargins();
            const int room = box->contentsRect().width() - margins.left() - margins.right() - 2 * 2;
            if (box->fontMetrics().horizontalAdvance(text) > room && box->maximumWidth() > box->width())
                fail(QStringLiteral("%1: the box %2 (%3 pixels wide) cannot show \"%4\" (%5)")
                         .arg(row, box->objectName())
                         .arg(box->width())
                         .arg(text, screenshot(row + "-narrow-" + box->objectName())));
        }
    }

    // The navigation chart's restore (the button beside the menu bar while
    // it is maximized) leaves it maximized, and the page `page` still comes
    // forward maximized by its tab.
    void checkChartRestore(QMdiSubWindow *page, const QString &row)
    {
        QWidget *chart = main()->navigationChart();
        auto *chartPage = chart ? qobject_cast<QMdiSubWindow *>(chart->parentWidget()) : nullptr;
        QTabBar *tabs = main()->tabStrip();
        const int pageTab = tabs->currentIndex();
        if (!chartPage || !page || page == chartPage || pageTab <= 0)
            return;
        clickOn(tabs, tabs->tabRect(0).center());
        if (!waitFor([&] { return area()->activeSubWindow() == chartPage && chartPage->isMaximized(); }, 3000))
            return fail(QStringLiteral("%1: the tab 导航图 does not show the chart maximized").arg(row));
        QWidget *controls = main()->menuBar()->cornerWidget(Qt::TopRightCorner);
        if (!controls || !controls->isVisible())
            return fail(QStringLiteral("%1: no buttons of the maximized chart beside the menu bar").arg(row));
        QStyleOptionComplex option;
        option.initFrom(controls);
        option.subControls = QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
        const QRect restore =
            controls->style()->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiNormalButton, controls);
        clickOn(controls, restore.center());
        idle(300);
        if (!waitFor([&] { return chartPage->isMaximized(); }, 3000))
            fail(QStringLiteral("%1: the chart's restore left it at %2 (%3)")
                     .arg(row, rectText(chartPage->geometry()), screenshot(row + "-chart-restore")));
        clickOn(tabs, tabs->tabRect(pageTab).center());
        if (!waitFor([&] { return area()->activeSubWindow() == page && page->isMaximized(); }, 3000))
            fail(QStringLiteral("%1: after the chart's restore the page %2 comes forward at %3 (%4)")
                     .arg(row, page->windowTitle(), rectText(page->geometry()), screenshot(row + "-page-restore")));
    }

    // Closes whatever a step left open (boxes that follow a close).
    void closeLeftovers(const QString &row)
    {
        for (int round = 0; round < 5; ++round) {
            const QList<QWidget *> left = topWindows();
            if (left.isEmpty())
                return;
            for (QWidget *w : left) {
                fail(QStringLiteral("%1: %2 is still open").arg(row, w->windowTitle()));
                run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), hexId(w)});
            }
            idle(300);
        }
    }

    // Runs a command; `withWindow` gets the window (or page) it opened,
    // while the command may still be inside a modal window's loop.
    void runCommand(const QString &item, const QString &row, const std::function<void(QWidget *, QMdiSubWindow *)> &withWindow)
    {
        const QList<QWidget *> before = topWindows();
        const QList<QMdiSubWindow *> pagesBefore = area()->subWindowList();
        QMdiSubWindow *activeBefore = area()->activeSubWindow();
        bool handled = false;
        bool returned = false;
        QTimer probe;
        probe.setInterval(50);
        QElapsedTimer clock;
        clock.start();
        connect(&probe, &QTimer::timeout, this, [&] {
            if (handled)
                return;
            QWidget *opened = nullptr;
            for (QWidget *w : topWindows()) {
                if (!before.contains(w))
                    opened = w;
            }
            QMdiSubWindow *page = nullptr;
            if (!opened) {
                // A new page, or (once the command is done) the page it
                // brought forward.
                for (QMdiSubWindow *sub : area()->subWindowList()) {
                    if (!pagesBefore.contains(sub) && sub->isVisible())
                        page = sub;
                }
                QMdiSubWindow *active = area()->activeSubWindow();
                if (!page && returned && clock.elapsed() > 500 && active && active != activeBefore
                    && active->widget() && active->widget()->isVisible())
                    page = active;
                else if (!page && returned && clock.elapsed() > 1500 && active)
                    page = active; // it was in front already
            }
            if (!opened && !page) {
                if (clock.elapsed() > 10000) {
                    handled = true;
                    fail(QStringLiteral("%1: no window opened (%2)").arg(row, screenshot(row + "-none")));
                }
                return;
            }
            handled = true;
            probe.stop();
            withWindow(opened, page);
        });
        probe.start();
        QTimer::singleShot(0, main(), [&] {
            main()->runCommand(item);
            returned = true;
        });
        DESKTOP_VERIFY(waitFor([&] { return handled && returned; }, 30000), row + ": the command did not end");
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(run(QStringLiteral("wmctrl"), {QStringLiteral("-m")}) == 0, "no window manager runs");
        const QString size = qEnvironmentVariable("KORVANTA_DESKTOP_SIZE");
        if (!size.isEmpty())
            QCOMPARE(rectText(QGuiApplication::primaryScreen()->geometry()).section('+', 0, 0), size);

        // The program as its start makes it, logged in as 超级管理员.
        const QString notStarted = desktop::startLoggedIn(m_started);
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        QCOMPARE(main()->CurrentOperator(), QStringLiteral("超级管理员"));
        // What the login opened beside the main window (the expiry list)
        // is closed as the operator would.
        for (QWidget *w : topWindows())
            run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), hexId(w)});
        QVERIFY(waitFor([&] { return topWindows().isEmpty(); }, 5000));
        DESKTOP_VERIFY(waitFor([&] { return QApplication::activeWindow() == main(); }, 5000),
                       "the main window is not active: " + whereTheFocusIs());
    }

    void cleanupTestCase()
    {
        // A box a failed step left open.
        for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
            else
                QApplication::activeModalWidget()->close();
            idle(50);
        }
        if (m_program)
            m_program->main->hide();
        m_program.reset();
        m_shell.reset();
        m_started.folder.reset();
    }

    void mainWindowFillsTheScreen()
    {
        const QRect areaRect = main()->screen()->availableGeometry();
        // The frame as the window manager has it (Qt's copy of its extents
        // can lag behind a maximize).
        const auto frame = [&] {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), hexId(main()), QStringLiteral("_NET_FRAME_EXTENTS")});
            xprop.waitForFinished(5000);
            const QStringList extents = QString::fromLatin1(xprop.readAllStandardOutput()).section('=', 1).split(',');
            if (extents.size() != 4)
                return main()->frameGeometry();
            return main()->geometry().adjusted(-extents.at(0).trimmed().toInt(), -extents.at(2).trimmed().toInt(),
                                               extents.at(1).trimmed().toInt(), extents.at(3).trimmed().toInt());
        };
        waitFor([&] { return main()->isMaximized() && areaRect.contains(frame()); }, 5000);
        DESKTOP_VERIFY(main()->isMaximized(), QStringLiteral("state %1, %2")
                                                       .arg(int(main()->windowState()))
                                                       .arg(rectText(frame())));
        DESKTOP_VERIFY(areaRect.contains(frame()), rectText(frame()) + " beyond " + rectText(areaRect));
    }

    void commandTable_data()
    {
        QTest::addColumn<QString>("item");
        for (QAction *action : main()->commandActions()) {
            const QString item = action->objectName();
            if (!main()->isCommandEnabled(item) || !action->isVisible())
                continue;
            if (kSpecial.value(item, {Kind::Window, ""}).kind == Kind::Skip)
                continue;
            QTest::newRow(qPrintable(item + " " + main()->commandCaption(item))) << item;
        }
    }

    void commandTable()
    {
        QFETCH(QString, item);
        const QString row = item + QLatin1Char(' ') + main()->commandCaption(item);
        m_failures.clear();
        const Kind kind = kSpecial.value(item, {Kind::Window, ""}).kind;

        if (kind == Kind::Arrange || kind == Kind::Quiet) {
            main()->runCommand(item);
            idle(300);
            closeLeftovers(row);
            if (kind == Kind::Arrange)
                main()->runCommand(QStringLiteral("N65"));
            expectMainBack(row);
            DESKTOP_VERIFY(m_failures.isEmpty(), m_failures.join('\n'));
            return;
        }

        m_shell->result = kind != Kind::Missing;
        const auto restore = qScopeGuard([&] { m_shell->result = true; });
        for (const bool byWindowManager : {true, false}) {
            const QString pass = row + (byWindowManager ? " (close box)" : " (its own 退出)");
            // A box of the main window has the focus: the quick-operation box.
            QWidget *quick = main()->form()->ComboBox1;
            QPointer<QWidget> focus;
            if (quick->isVisible()) {
                quick->setFocus(Qt::OtherFocusReason);
                focus = quick;
            }
            bool openedWindow = false;
            runCommand(item, pass, [&](QWidget *window, QMdiSubWindow *page) {
                openedWindow = window != nullptr;
                if (window) {
                    checkOnScreen(window, pass);
                    checkAboveItsOwner(window, main(), pass);
                    checkFocusedBoxSelects(window, pass);
                    checkBoxesReadable(window, pass);
                    if (byWindowManager)
                        checkMinimize(window, pass);
                    if (byWindowManager)
                        checkMaximize(window, pass);
                    if (byWindowManager && kWithin.contains(item))
                        checkWindowsWithin(window, kWithin.value(item), pass);
                    if (byWindowManager)
                        checkStaysAboveTheLockedMain(window, pass);
                    QPointer<QWidget> w = window;
                    if (byWindowManager)
                        run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), hexId(window)});
                    else
                        closeByItsOwn(window);
                    if (!waitFor([&] { return !w || !w->isVisible(); }, 5000))
                        fail(pass + ": did not close (" + screenshot(pass + "-open") + ")");
                } else if (page) {
                    checkTabStrips(page, pass);
                    checkFocusedBoxSelects(page, pass);
                    checkBoxesReadable(page, pass);
                    if (byWindowManager)
                        checkChartRestore(page, pass);
                    QPointer<QMdiSubWindow> p = page;
                    if (byWindowManager)
                        page->close();
                    else
                        closeByItsOwn(page->widget());
                    if (!waitFor([&] { return !p || !p->isVisible(); }, 5000))
                        fail(pass + ": the page did not close (" + screenshot(pass + "-open") + ")");
                }
            });
            idle(100);
            closeLeftovers(pass);
            // A window over the main window gives the focus back; a page
            // took it into itself.
            expectMainBack(pass, openedWindow ? focus : QPointer<QWidget>());
            if (byWindowManager)
                checkPagesByTheirTabs(pass);
        }
        DESKTOP_VERIFY(m_failures.isEmpty(), m_failures.join('\n'));
    }

    // A message box with a long list fits the screen; its 确定 is reached.
    void longMessageBoxFitsTheScreen()
    {
        m_failures.clear();
        QStringList names;
        for (int i = 0; i < 2000; ++i)
            names << QStringLiteral("tem/file%1.apt").arg(i);
        QPointer<QMessageBox> box;
        QRect frame;
        QTimer probe;
        probe.setInterval(50);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (box)
                return;
            for (QWidget *w : topWindows()) {
                if (auto *b = qobject_cast<QMessageBox *>(w)) {
                    box = b;
                    waitFor([&] { return b->windowHandle() && b->windowHandle()->isExposed(); }, 3000);
                    idle(150);
                    frame = b->frameGeometry();
                    QAbstractButton *ok = b->buttons().value(0);
                    clickAt(ok->mapToGlobal(ok->rect().center()));
                }
            }
        });
        probe.start();
        platform::MessageBoxDialogs boxes;
        boxes.information(QStringLiteral("以下文件升级失败：\n") + names.join('\n'));
        probe.stop();
        QVERIFY(!frame.isEmpty());
        const QRect areaRect = main()->screen()->availableGeometry();
        DESKTOP_VERIFY(areaRect.contains(frame), rectText(frame) + " beyond " + rectText(areaRect));
        expectMainBack(QStringLiteral("long box"));
        DESKTOP_VERIFY(m_failures.isEmpty(), m_failures.join('\n'));
    }

    // A page's Alt+letter reaches its own button after a window it opened
    // closes (not the menu bar's menu of the same letter): 积分兑换查询's
    // 查看明细&S twice, the lines page it opens closed by its 退出&X in
    // between.
    void pageKeysAfterItsWindowCloses()
    {
        m_failures.clear();
        m_program->exec("delete from 积分出库信息表");
        m_program->exec("delete from 积分出库信息详表");
        m_program->exec("insert into 积分出库信息表 (djbh, bh, dwjc, czy, ckmc, shbz, rdrq, hjsl, hjje) values "
                        "('JF20261215-0001', '0001', '1001', '超级管理员', '总仓', '未审核', '2026-12-15 10:00:00', 1, 10)");
        m_program->exec("insert into 积分出库信息详表 (djbh, dwjc, czy, ckmc, shbz, rdrq, jm, bm, sl, chdj, je) values "
                        "('JF20261215-0001', '1001', '超级管理员', '总仓', '未审核', '2026-12-15 10:00:00', "
                        "'茶', '001', 1, 10, 10)");
        const QString query = QStringLiteral("积分兑换查询");
        main()->runCommand(QStringLiteral("N56"));
        DESKTOP_VERIFY(waitFor([&] {
            QMdiSubWindow *sub = area()->activeSubWindow();
            return sub && sub->windowTitle() == query && QApplication::activeWindow() == main();
        }, 10000), query + " is not the active page: " + whereTheFocusIs());
        QPointer<QMdiSubWindow> queryPage = area()->activeSubWindow();
        // The box the operator works in gets the keys again when the page
        // comes back to the front, closed by 退出 (Alt+X) or by its close box.
        auto *edit = queryPage->findChild<QLineEdit *>(QStringLiteral("Edit1")); // 单据编号
        auto *editOn = queryPage->findChild<QAbstractButton *>(QStringLiteral("CheckBox1"));
        QVERIFY(edit && editOn);
        editOn->setChecked(true);
        clickOn(edit, edit->rect().center());
        idle(300);
        const QPointer<QWidget> box = QApplication::focusWidget();
        QVERIFY(box && queryPage->isAncestorOf(box));
        for (int round = 1; round <= 2; ++round) {
            pressKey(QStringLiteral("alt+s"));
            QPointer<QMdiSubWindow> lines;
            waitFor([&] {
                QMdiSubWindow *sub = area()->activeSubWindow();
                if (sub && sub != queryPage)
                    lines = sub;
                return lines || QApplication::activePopupWidget();
            }, 5000);
            if (!lines) {
                fail(QStringLiteral("round %1: Alt+S opened %2 (%3)")
                         .arg(round)
                         .arg(QApplication::activePopupWidget() ? QStringLiteral("a menu") : QStringLiteral("nothing"),
                              screenshot(QStringLiteral("alt-s-%1").arg(round))));
                if (QWidget *popup = QApplication::activePopupWidget())
                    popup->close();
                break;
            }
            if (round == 1)
                pressKey(QStringLiteral("alt+x"));
            else
                lines->close(); // as its close box does
            if (!waitFor([&] { return !lines || !lines->isVisible(); }, 5000)) {
                fail(QStringLiteral("round %1: Alt+X did not close %2 (%3)")
                         .arg(round)
                         .arg(lines->windowTitle(), screenshot("alt-x")));
                break;
            }
            expectMainBack(QStringLiteral("after the lines page"));
            if (area()->activeSubWindow() != queryPage)
                fail(QStringLiteral("round %1: the page in front is %2, not %3")
                         .arg(round)
                         .arg(area()->activeSubWindow() ? area()->activeSubWindow()->windowTitle() : QStringLiteral("none"),
                              query));
            if (!waitFor([&] { return QApplication::focusWidget() == box; }, 3000))
                fail(QStringLiteral("round %1: the focus is on %2, not back on the page's %3")
                         .arg(round)
                         .arg(focusName(), box ? box->objectName() : QString()));
        }
        if (queryPage)
            queryPage->close();
        waitFor([&] { return !queryPage; }, 5000);
        DESKTOP_VERIFY(m_failures.isEmpty(), m_failures.join('\n'));
    }

    // A list longer than the grid's window of rows: the bar over the whole
    // list stands where the view's own bar stands, its thumb dragged by the
    // mouse shows the middle of the list, and Ctrl+End reaches the last
    // record.
    void aLongListScrollsWithTheMouse()
    {
        m_failures.clear();
        m_program->exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 60000) "
                        "insert into card_XGJR (zt, kh, ms, czy, xgsj) select '修改', 'W' || printf('%05d', i), "
                        "'桌面测试', '超级管理员', '2026-12-15 09:00:00' from n");
        main()->runCommand(QStringLiteral("N13"));
        QPointer<QMdiSubWindow> page;
        QVERIFY(waitFor([&] {
            page = area()->activeSubWindow();
            return page && page->windowTitle() == QStringLiteral("操作记录查询") && page->isVisible();
        }, 10000));
        auto *grid = page->findChild<platform::DataGrid *>();
        QVERIFY(grid);
        QTableView *view = grid->view();
        auto *bar = grid->findChild<QScrollBar *>(QStringLiteral("listBar"));
        QVERIFY(bar);
        DESKTOP_VERIFY(waitFor([&] { return bar->isVisible() && grid->rowCount() >= 60000; }, 5000),
                 QStringLiteral("%1 rows, the bar %2").arg(grid->rowCount()).arg(bar->isVisible() ? "shown" : "hidden"));
        QVERIFY(!view->verticalScrollBar()->isVisible());
        // Inside the view's frame, on its right, from its top to the bottom
        // of the rows.
        const QRect inView(bar->mapTo(view, QPoint(0, 0)), bar->size());
        const int frame = view->frameWidth();
        QCOMPARE(inView.right(), view->width() - 1 - frame);
        QCOMPARE(inView.top(), frame);
        QVERIFY(inView.bottom() >= view->viewport()->mapTo(view, QPoint(0, view->viewport()->height() - 1)).y());

        // The thumb, at the top under the arrow, dragged to the middle.
        const QPoint thumb = bar->mapToGlobal(QPoint(bar->width() / 2, bar->width() + 4));
        const QPoint middle = bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() / 2));
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(thumb.x()), QString::number(thumb.y()),
                                        QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 4; ++step) {
            idle(50);
            run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(middle.x()),
                                            QString::number(thumb.y() + (middle.y() - thumb.y()) * step / 4)});
        }
        run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
        const auto topRow = [&] { return grid->gridModel()->firstRow() + view->rowAt(0); };
        const int rows = grid->rowCount();
        if (!waitFor([&] { return topRow() > rows * 35 / 100 && topRow() < rows * 65 / 100; }, 5000))
            fail(QStringLiteral("the thumb dragged to the middle shows row %1 of %2 (%3)")
                     .arg(topRow())
                     .arg(rows)
                     .arg(screenshot(QStringLiteral("long-list-drag"))));
        if (grid->currentRow() != 0)
            fail(QStringLiteral("the drag moved the current row to %1").arg(grid->currentRow()));

        clickOn(view->viewport(), QPoint(40, view->verticalHeader()->defaultSectionSize() / 2));
        pressKey(QStringLiteral("ctrl+End"));
        if (!waitFor([&] { return grid->currentRow() == rows - 1 && bar->value() == bar->maximum(); }, 5000))
            fail(QStringLiteral("Ctrl+End reached row %1 of %2, the bar at %3 of %4 (%5)")
                     .arg(grid->currentRow())
                     .arg(rows)
                     .arg(bar->value())
                     .arg(bar->maximum())
                     .arg(screenshot(QStringLiteral("long-list-end"))));
        else if (grid->value(QStringLiteral("kh")).toString() != QStringLiteral("W60000"))
            fail(QStringLiteral("the last record is %1").arg(grid->value(QStringLiteral("kh")).toString()));

        pressKey(QStringLiteral("alt+x"));
        waitFor([&] { return !page || !page->isVisible(); }, 5000);
        if (page && page->isVisible())
            fail(QStringLiteral("Alt+X did not close the log (%1)").arg(screenshot(QStringLiteral("long-list-close"))));
        expectMainBack(QStringLiteral("after the long list"));
        m_program->exec("delete from card_XGJR where ms = '桌面测试'");
        DESKTOP_VERIFY(m_failures.isEmpty(), m_failures.join('\n'));
    }

    // At the counter, keys typed at reader speed through the X server.
    // The counter at reader speed: each card number typed, digits then
    // Enter at 5 ms a key, followed by the Enters to the save; the Enter that
    // answers the success box and the next swipe come 0, 5, 20 or 50 ms apart,
    // typed while the program is busy or while it runs, with the receipt
    // printed for the first half; every fifth box is answered before it shows.
    // Every number a lost digit would make is a card too, so a lost digit
    // shows as a charge to the wrong card. Then Alt+X and F12 at once close
    // the window and open it again, and the next swipe reaches its card box.
    void counterPostsWhatIsTyped()
    {
        constexpr int kSwipes = 104;
        // The quick operator's stretch: every box answered before it shows.
        constexpr int kAhead = 100;
        constexpr int kAheadFirst = 200;
        const auto card = [](int i) { return QStringLiteral("8800%1").arg(1000 + i); };
        m_program->exec("delete from card where kh like '88%' or kh like '80%'");
        QSet<QString> numbers;
        QList<int> charged;
        for (int i = 0; i <= kSwipes; ++i)
            charged << i;
        for (int k = 0; k < kAhead; ++k)
            charged << kAheadFirst + k;
        for (const int i : std::as_const(charged)) {
            numbers.unite(desktop::withLostDigits(card(i)));
        }
        for (const QString &kh : std::as_const(numbers)) {
            platform::db::insertRow(m_program->data->conn, "card",
                                    {{"kh", kh}, {"zt", "正常"}, {"je", 1000.0}, {"zk", 0.0}, {"ckr", "顾客"},
                                     {"sfjc_zkk", "计次卡"}, {"cslx", "不限次"}, {"xfcs", "不限次"}, {"yxfcs", 0},
                                     {"xqxf", "否"}, {"sfsdck", "否"}, {"pz2", "否"}, {"pz3", "否"},
                                     {"ynjfxf", "否"}, {"skrq", "2026-01-05 00:00:00"}});
        }
        m_program->data->ADOdorv.refresh();
        const auto rows = [&](const QString &where) {
            return m_program->scalar("select count(*) from card_xf where " + where).toInt();
        };
        const int before = rows("kh like '8%'");
        const auto postedNow = [&] { return rows("kh like '8%'") - before; };

        // 保存后打印 ticked by the settings, as the venue keeps it.
        m_program->exec("update cssd set xfdy = 'true'");
        main()->runCommand(QStringLiteral("N4"));
        consumption::TForm_ckywcl *counter = consumption::keptConsumptionWindow(main()->services());
        QVERIFY(counter);
        DESKTOP_VERIFY(waitFor([&] { return counter->isVisible() && QApplication::activeWindow() == counter; }, 5000), whereTheFocusIs());
        DESKTOP_VERIFY(waitFor([&] { return counter->form()->Edit1->hasFocus(); }, 3000), whereTheFocusIs());
        counter->form()->CheckBox4->setChecked(true);
        counter->form()->ComboBox2->setCurrentIndex(counter->form()->ComboBox2->findText(cards::kPlainReceipt));
        counter->form()->Edit1->setFocus();

        using desktop::keysOf;
        // One swipe and the Enters to the save, at 5 ms a key.
        const auto swipeOf = [&](const QString &number, const QString &amount) {
            return QStringList{"key", "--delay", "5"} + keysOf(number) + QStringList{"Return"} + keysOf(amount)
                + QStringList{"Return", "Return", "Return", "Return", "Return", "Return"};
        };
        const auto swipe = [&](int i) { return swipeOf(card(i), QStringLiteral("1")); };
        const int pauses[] = {0, 5, 20, 50};
        int next = 1;
        // The card whose success box's Enter is typed already: that box may
        // flash by unseen, and the next box is not taken for it.
        QString answered;
        QStringList boxTexts;   // the success boxes, in order
        QStringList otherBoxes; // any other box (a receipt the printer refused)
        QList<QProcess *> typing;
        QPointer<QMessageBox> handled;
        QPointer<QMessageBox> aheadBox; // seen, its Enter typed before it showed
        QElapsedTimer aheadSince;
        // What the operator saw and typed, for a failure's report.
        QStringList operatorLog;
        QElapsedTimer clock;
        clock.start();
        const auto note = [&](const QString &what) {
            operatorLog << QStringLiteral("%1 ms: %2").arg(clock.elapsed()).arg(what);
        };
        const auto burstText = [](const QStringList &burst) {
            QString text;
            for (qsizetype i = 0; i < burst.size(); ++i) {
                const QString &k = burst.at(i);
                if (k == "--delay")
                    ++i;
                else if (k != "key")
                    text += k == "Return" ? QStringLiteral("⏎") : k == "period" ? QStringLiteral(".")
                        : k.size() == 1 ? k : QStringLiteral(" %1 ").arg(k);
            }
            return text;
        };
        const auto type = [&](const QStringList &burst, bool whileBusy) {
            if (whileBusy) {
                const int rc = run(QStringLiteral("xdotool"), burst);
                note(QStringLiteral("typed %1 (exit %2)").arg(burstText(burst)).arg(rc));
                return;
            }
            auto *p = new QProcess(this);
            const QString text = burstText(burst);
            connect(p, &QProcess::finished, this, [&note, text](int rc, QProcess::ExitStatus status) {
                note(QStringLiteral("typing %1 ended (exit %2%3)")
                         .arg(text)
                         .arg(rc)
                         .arg(status == QProcess::CrashExit ? QStringLiteral(", crashed") : QString()));
            });
            p->start(QStringLiteral("xdotool"), burst);
            typing << p;
            note(QStringLiteral("typing %1").arg(text));
        };
        // The operator's hands: one burst at a time, each box answered by its
        // Enter, a success box with the next swipe after it.
        QTimer operatorHands;
        operatorHands.setInterval(20);
        connect(&operatorHands, &QTimer::timeout, this, [&] {
            for (QProcess *p : std::as_const(typing))
                if (p->state() != QProcess::NotRunning)
                    return;
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (box == aheadBox) {
                // Its Enter went to a box that came before it.
                if (aheadSince.elapsed() > 2000) {
                    note(QStringLiteral("the box answered ahead is still open"));
                    aheadBox = nullptr;
                    type({"key", "Return"}, false);
                }
                return;
            }
            if (box == handled)
                return;
            handled = box;
            const bool success = box->text().startsWith(QStringLiteral("卡号为："));
            const bool ahead = success && !answered.isEmpty() && box->text().contains(answered);
            note(QStringLiteral("box \"%1\"%2").arg(box->text(), ahead ? QStringLiteral(", answered ahead") : QString()));
            if (!success) {
                otherBoxes << box->text();
                type({"key", "Return"}, false);
                return;
            }
            boxTexts << box->text();
            answered.clear();
            if (ahead) {
                aheadBox = box;
                aheadSince.start();
                return;
            }
            if (next >= kSwipes / 2 && counter->form()->CheckBox4->isChecked()) {
                // The window reads the setting again as it clears.
                m_program->exec("update cssd set xfdy = 'false'");
                counter->form()->CheckBox4->setChecked(false);
            }
            QStringList burst{"key", "Return"};
            if (next <= kSwipes) {
                const int pause = pauses[next % 4];
                if (pause > 0)
                    burst << "sleep" << QString::number(pause / 1000.0, 'f', 3);
                burst << swipe(next);
                // Every fifth box is answered before it shows, with the next
                // swipe straight after.
                if (next % 5 == 0 && next < kSwipes) {
                    burst << "key" << "Return" << swipe(next + 1);
                    answered = card(next);
                    ++next;
                }
                ++next;
            }
            // Typed while the program is busy, or while it runs.
            type(burst, next % 2 == 0);
        });
        operatorHands.start();
        run(QStringLiteral("xdotool"), swipeOf(card(0), QStringLiteral("12.5")));
        const bool done = waitFor([&] { return rows("kh like '8%'") == before + kSwipes + 1 && next > kSwipes
                                               && !QApplication::activeModalWidget(); }, 200000);
        operatorHands.stop();
        for (QProcess *p : std::as_const(typing))
            p->waitForFinished(10000);
        qDeleteAll(typing);
        if (!done) {
            // In full: the test's own message is cut short.
            const QString report =
                QStringLiteral("%1 of %2 consumptions posted; the keyboard line: %3; the focus on %4, the card box "
                               "reads \"%5\" (%6); the operator's last steps:\n%7")
                    .arg(rows("kh like '8%'") - before)
                    .arg(kSwipes + 1)
                    .arg(platform::keyline::describe(),
                         focusName(),
                         counter->form()->Edit1->text(), screenshot("counter"),
                         operatorLog.mid(operatorLog.size() - 12).join('\n'))
                + QStringLiteral("\nthe line's last steps:\n") + platform::keyline::recentSteps();
            qWarning("%s", qPrintable(report));
            QFAIL(qPrintable(report));
        }
        QCOMPARE(m_program->scalar("select xfje from card_xf where kh = '" + card(0) + "'").toDouble(), 12.5);

        // A stretch of bursts typed by the quick operator at 2 ms a key, 0.3 s
        // apart: the card, its Return, the amount, the Enters to the save and
        // the success box's Enter before the box shows. Amounts differ from card
        // to card so that a digit lost or moved shows.
        const auto aheadAmount = [](int k) { return QStringLiteral("%1.%2").arg(k % 9 + 1).arg(k % 89 + 10); };
        DESKTOP_VERIFY(waitFor([&] { return QApplication::activeWindow() == counter && !QApplication::activeModalWidget(); },
                               5000),
                       "the consumption window is not back in front: " + whereTheFocusIs());
        QStringList stretch;
        for (int k = 0; k < kAhead; ++k) {
            stretch << QStringList{"key", "--delay", "2"} + keysOf(card(kAheadFirst + k)) + QStringList{"Return"}
                    + keysOf(aheadAmount(k)) + QStringList{"Return", "Return", "Return", "Return", "Return", "Return"}
                    + QStringList{"Return"};
            stretch << "sleep" << "0.3";
        }
        auto *quick = new QProcess(this);
        quick->start(QStringLiteral("xdotool"), stretch);
        const int expectedAll = kSwipes + 1 + kAhead;
        const bool stretchDone = waitFor([&] { return quick->state() == QProcess::NotRunning && postedNow() == expectedAll
                                                      && !QApplication::activeModalWidget(); }, 240000);
        quick->waitForFinished(10000);
        delete quick;
        QStringList missing;
        for (int k = 0; k < kAhead && !stretchDone; ++k)
            if (rows("kh = '" + card(kAheadFirst + k) + "'") != 1)
                missing << card(kAheadFirst + k);
        DESKTOP_VERIFY(stretchDone, QStringLiteral("quick operator: %1 of %2 consumptions posted, not %3; "
                                                        "the keyboard line: %4 (%5)")
                                             .arg(postedNow() - kSwipes - 1)
                                             .arg(kAhead)
                                             .arg(missing.join(", "), platform::keyline::describe(),
                                                  screenshot("counter-ahead"))
                           + QStringLiteral("\nthe line's last steps:\n") + platform::keyline::recentSteps());
        QStringList amounts;
        for (int k = 0; k < kAhead; ++k) {
            const QString kh = card(kAheadFirst + k);
            const double xfje = m_program->scalar("select xfje from card_xf where kh = '" + kh + "'").toDouble();
            if (qAbs(xfje - aheadAmount(k).toDouble()) > 0.001)
                amounts << QStringLiteral("%1: %2 for %3").arg(kh).arg(xfje).arg(aheadAmount(k));
        }
        DESKTOP_VERIFY(amounts.isEmpty(), "amounts: " + amounts.join(", "));
        // The window still takes keys: the next swipe lands in its card box.
        DESKTOP_VERIFY(waitFor([&] { return QApplication::activeWindow() == counter && counter->form()->Edit1->hasFocus(); },
                               5000),
                       "after the stretch the card box has no keyboard: " + whereTheFocusIs());
        run(QStringLiteral("xdotool"), QStringList{"key", "--delay", "2"} + keysOf(card(kSwipes + 1)));
        DESKTOP_VERIFY(waitFor([&] { return counter->form()->Edit1->text() == card(kSwipes + 1); }, 5000),
                 QStringLiteral("after the stretch the card box reads \"%1\" (%2)")
                                .arg(counter->form()->Edit1->text(), screenshot("counter-after-ahead")));
        counter->form()->Edit1->clear();

        QStringList wrong;
        for (const QString &kh : std::as_const(numbers)) {
            const int expected = kh.size() == 8 && kh.startsWith("8800") ? 1 : 0;
            if (rows("kh = '" + kh + "'") != expected)
                wrong << QStringLiteral("%1: %2").arg(kh).arg(rows("kh = '" + kh + "'"));
        }
        DESKTOP_VERIFY(wrong.isEmpty(), "charged wrongly: " + wrong.join(", "));
        // The success boxes in the order of the swipes; one the operator did
        // not see was closed by the Enter typed before it showed.
        qsizetype seen = 0;
        for (int i = 0; i <= kSwipes; ++i) {
            if (boxTexts.value(seen) == QStringLiteral("卡号为：%1的客户消费成功！").arg(card(i)))
                ++seen;
            else
                DESKTOP_VERIFY(i % 5 == 0 && i > 0, QStringLiteral("no box for card %1; the box there said %2")
                                                             .arg(card(i), boxTexts.value(seen)));
        }
        DESKTOP_VERIFY(seen == boxTexts.size(), "boxes after the last swipe: " + boxTexts.mid(seen).join(" | "));

        // Alt+X closes the window, F12 at once opens it again, and a swipe
        // straight after reaches its card box.
        DESKTOP_VERIFY(waitFor([&] { return QApplication::activeWindow() == counter && !QApplication::activeModalWidget(); },
                               5000),
                       "the consumption window is not back in front: " + whereTheFocusIs());
        run(QStringLiteral("xdotool"), QStringList{"key", "--delay", "5", "alt+x", "F12"} + keysOf(card(kSwipes + 1)));
        DESKTOP_VERIFY(waitFor([&] { return counter->isVisible() && QApplication::activeWindow() == counter
                                      && counter->form()->Edit1->text() == card(kSwipes + 1); }, 5000),
                 QStringLiteral("after Alt+X and F12: window %1, card box \"%2\" (%3)")
                                .arg(counter->isVisible() ? "open" : "closed", counter->form()->Edit1->text(),
                                     screenshot("counter-reopen")));
        counter->form()->Edit1->clear();
        run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), hexId(counter)});
        QVERIFY(waitFor([&] { return !counter->isVisible(); }, 5000));
        m_failures.clear();
        expectMainBack(QStringLiteral("counter"));
        DESKTOP_VERIFY(m_failures.isEmpty(), m_failures.join('\n'));
    }
};

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
