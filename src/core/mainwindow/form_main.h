#pragma once
#include "core/services.h"
#include "core/windowhost.h"
#include "platform/db/dblock.h"

#include <QHash>
#include <QKeyCombination>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <type_traits>

class QAction;
class QMdiArea;
class QTabBar;

namespace platform { class MusicPlayer; }

class QMdiSubWindow;

namespace Ui { class Tform_main; }

namespace core {

class TabbedChildWindow;
class TForm_user;

// How a menu command is admitted.
enum class CommandGate {
    Checked,     // CheckOperatorRight with the item's own name runs first
    QueryWindow, // an open window comes forward unchecked; otherwise checked
    Open,        // every operator may use it
    NoAction,    // a hidden item that does nothing
};

// The main window: the frame of the program. Its creation step restores the
// database at rest and holds the database lock until the connections are
// closed; its first showing opens the login; every operation command passes
// through it (right check, quick-operation statistics, window opening); its
// close asks the exit question, empties the quick-operation recency list,
// offers the backup reminder and starts the compressor.
//
// Commands. Every menu item is an action named like the item (N4, n68, ...).
// An item whose window is not part of the program yet is disabled; the
// subsystem that brings the window registers the item's handler, which enables it:
//     registerCommand("N33", [main] { ... });          // after the right check
//     registerQueryWindow<TForm_CZJR>("N13", "操作记录查询");
// runCommand() runs an item as the menu does (right check included); menu,
// toolbar, shortcut keys, the quick-operation box and other windows all go
// through it.
class Tform_main : public QMainWindow, public WindowHost {
    Q_OBJECT
public:
    explicit Tform_main(QWidget *parent = nullptr);
    ~Tform_main() override;

    // The creation steps, run by the constructor before the data module exists.
    void FormCreate();
    // The first showing: opens the login over the disabled main window and
    // places the quick-operation box. Runs once, from the first show event.
    void FormShow();

    // Close query: true lets the close go on.
    bool FormCloseQuery();
    // Close handler: releases the database and starts the compressor.
    void FormClose();
    // A program (full path) that the close starts in place of the compressor;
    // the compressor is started only when that program cannot be. Empty: the
    // compressor.
    void setProgramAtClose(const QString &fullPath) { m_programAtClose = fullPath; }
    // Empties the quick-operation recency list; failures are ignored.
    void Actiondelete_czjr_dateExecute();

    // Hidden state fields and status-bar panels read by other windows.
    QLabel *Label_main() const;
    QLabel *Label_name() const;
    QLabel *Label_caption() const;
    QLabel *Label_xfsj() const;
    QLabel *statusPanel(int index) const { return m_panels.at(index); }
    QString CurrentOperator() const override;
    QWidget *hostWindow() override { return this; }
    QString CurrentTimeText() const;
    QString LastConsumptionSummary() const;
    void setLastConsumptionSummary(const QString &text);
    // Only a successful login sets the operator.
    void setCurrentOperator(const QString &name);

    // The clock: panel 3 := now as "yyyy-MM-dd HH:mm:ss". Runs every second.
    void Timer1Timer();
    QTimer *Timer1() const { return m_timer1; }

    // Automatic unlocking as read from card_cssz.ini at creation.
    bool autoUnlockOn() const { return m_autoUnlock; }

    // --- Timers of the timings and the locked cards (form_main_timers.cpp) ---
    // Loads the current operator's timing-reminder settings into the hidden
    // fields and arms the reminder timer, or stops it. Failures throw.
    void ActjsxfExecute();
    // The reminder pass: ends due prepaid timings when so set, lists those
    // due within the offset in the prepaid-timing window and plays the music.
    void Timer3Timer();
    // The automatic unlock pass over the locked cards.
    void Timer4Timer();
    QTimer *Timer3() const { return m_timer3; }
    QTimer *Timer4() const { return m_timer4; }
    // The settings window's switch of the automatic unlock and its hours
    // (Label_xfsj); empty hours keep the ones set.
    void setAutoUnlock(bool on, const QString &hours = {});
    // The hidden reminder fields: Label_fs, Label_sj, Label_sjdw, Label_jgtx,
    // Label_zdjsjs, Label_czyyytx, Label_txyy.
    QLabel *reminderField(const QString &name) const;
    platform::MusicPlayer *MediaPlayer1() const { return m_mediaPlayer1; }

    // The database at start (see WindowHost).
    bool holdsDatabase() const override { return m_lock.isLocked(); }
    const platform::DatabaseLock &databaseLock() const override { return m_lock; }
    const DatabaseRestore &databaseRestore() const override { return m_restore; }

    // --- Rights and statistics -------------------------------------------
    // Whether the current operator holds the right `item` (a yhqxb row whose
    // right code equals the item's name without regard to case and whose pd
    // is exactly "true"). Database failures throw.
    bool hasOperatorRight(const QString &item);
    // The right check of a gated command: without the right it beeps, shows
    // "你未被授权使用此功能！" (caption 警告) and returns false. Database
    // failures throw.
    bool CheckOperatorRight(const QString &item);
    // Records one use of the command named in Label_name/Label_caption in
    // kjczmxb, kjcz_date and kjcz; failures are ignored.
    void ActionkjczExecute();
    // Sets Label_name/Label_caption to the item and its caption and records.
    void recordUse(const QString &item);
    // Stores the current operator in the report_sys row (first step of
    // printing a designed report). Failures throw.
    void ActxtdyExecute();

    // --- Commands ---------------------------------------------------------
    // The menu items with an action (no separators, no submenus), in menu
    // order, hidden ones included.
    QList<QAction *> commandActions() const;
    QAction *commandAction(const QString &item) const;
    CommandGate commandGate(const QString &item) const;
    // The item's caption without its shortcut text ("磁卡消费").
    QString commandCaption(const QString &item) const;
    // The shortcut shown beside the item (empty when none).
    QKeyCombination commandShortcut(const QString &item) const;
    bool isCommandEnabled(const QString &item) const;

    // Gives an item its handler and enables it. The handler of a Checked item
    // runs after the right check; of an Open item, directly. Query window
    // items are registered with registerQueryWindow. Throws std::logic_error
    // for an unknown item or a query-window item.
    void registerCommand(const QString &item, std::function<void()> handler);
    // A query window command: when the window of that class is open the
    // command records and brings it forward without the right check;
    // otherwise it checks the right, creates the window, shows it with its
    // caption and tab page and records. Failures inside are ignored.
    void registerQueryWindow(const QString &item, const QString &key, const QString &caption,
                             std::function<TabbedChildWindow *()> create);
    template <class W> void registerQueryWindow(const QString &item, const QString &caption)
    {
        registerQueryWindow(item, QString::fromLatin1(W::staticMetaObject.className()), caption, [this] {
            if constexpr (std::is_constructible_v<W, Services &>)
                return new W(services());
            else
                return new W;
        });
    }
    // The same for a window whose opening step, FormShow, runs once it is
    // created, with its caption set; a failure of that step is not reported
    // and the window opens.
    template <class W> void registerShownQueryWindow(const QString &item, const QString &caption)
    {
        registerQueryWindow(item, QString::fromLatin1(W::staticMetaObject.className()), caption, [this, caption] {
            auto *window = new W(services());
            window->setWindowTitle(caption);
            try {
                window->FormShow();
            } catch (...) {
            }
            return window;
        });
    }
    // Runs an item as the menu does: nothing when it is disabled; a failure
    // is shown in the standard error box.
    void runCommand(const QString &item);
    // Menu handlers that other windows call by name.
    void N4Click() { runCommand(QStringLiteral("N4")); }
    void N9Click() { runCommand(QStringLiteral("N9")); }
    void N15Click() { runCommand(QStringLiteral("N15")); }
    void n68Click() { runCommand(QStringLiteral("n68")); }

    // The shortcut keys: the first item in menu order (hidden ones included)
    // that carries the key runs when it is enabled. True when a command ran.
    bool dispatchShortcut(QKeyCombination key);

    // Remembers that `window` serves command `item`: a login of an operator
    // without that right closes it.
    void bindRight(QWidget *window, const QString &item);
    // Closes the remembered windows whose right the current operator lacks.
    void closeWindowsWithoutRight();

    // --- Client area and tab strip ------------------------------------------
    QMdiArea *clientArea() const;
    QTabBar *tabStrip() const;
    // Shows a window as a child of the client area and makes it active.
    void showChild(QWidget *window);
    // Shows a query window (see WindowHost).
    void showTabbedWindow(TabbedChildWindow *window, const QString &caption) override;
    // Adds a page to the tab strip for `window` and makes it the active page.
    void addTabPage(const QString &text, QWidget *window);
    bool selectTabPage(const QString &text) override;
    void Actiontabbedform01Execute() override;
    // The tab strip's click: shows the window of the active page.
    void Tabbedform1Click();
    // The navigation chart behind the fixed first page "导航图".
    void setNavigationChart(QWidget *chart);
    QWidget *navigationChart() const { return m_navigationChart; }

    // --- Quick-operation box --------------------------------------------------
    void ComboBox1DropDown();
    // Runs the command whose caption the box's text equals.
    void ComboBox1Change();
    // Left edge := main width - box width - 8.
    void placeQuickOperationBox();

    // --- Window locks (see OwnerWindowLock) -----------------------------------
    void addWindowLock(QObject *holder) override;
    void removeWindowLock(QObject *holder) override;
    bool holdsWindowLock(QObject *holder) const override { return m_windowLocks.contains(holder); }

    // --- Login ---------------------------------------------------------------
    // The login window opened last (the one that succeeded stays hidden).
    TForm_user *loginWindow() const;
    // A new login window, replacing the previous one.
    TForm_user *newLoginWindow();

    // What a successful login opens beyond this window; each step is set by
    // the subsystem that owns its window and skipped while unset.
    struct AfterLogin {
        std::function<void()> openExpiryReminder;  // tsck "true"
        std::function<void()> loadTimingReminder;  // ActjsxfExecute
        // jrxtdkwebxxc "true": the lines of txt/http.txt for the web window's
        // address box; the last one is opened.
        std::function<void(const QStringList &addresses)> showWebAddresses;
    };
    AfterLogin &afterLogin() { return m_afterLogin; }

    Ui::Tform_main *form() const { return ui.get(); }

    // The services handed to every subsystem's installCommands and to the
    // windows they create: the report manager and the rights check are the
    // main window's; the rest is filled in by the subsystems.
    Services &services() { return m_services; }

signals:
    // The main window is going: the windows whose life is its own go now,
    // while it is still whole (they call on it as they close).
    void goingAway();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Command {
        CommandGate gate = CommandGate::Checked;
        QAction *action = nullptr;
        QKeyCombination shortcut;
        std::function<void()> handler;
        bool enabled = false;
    };

    void setUpCommands();
    void setUpToolBar();
    void setCommandEnabled(const QString &item, bool enabled);
    void openLogin(const QString &item, const QString &mode);
    void tileHorizontally();
    void maximizeNavigationChart();
    void maximizePages();
    void maximizePagesLater();
    void keepMaximized();
    void showBackupReminder();
    void startProgramAtClose();
    QAction *shortcutAction(QKeyCombination key) const;

    std::unique_ptr<Ui::Tform_main> ui;
    std::array<QLabel *, 5> m_panels{};
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer3 = nullptr;
    QTimer *m_timer4 = nullptr;
    platform::MusicPlayer *m_mediaPlayer1 = nullptr;
    bool m_reminderPassRunning = false;
    bool m_unlockPassRunning = false;
    void setUpTimers();
    platform::DatabaseLock m_lock;
    DatabaseRestore m_restore;
    bool m_autoUnlock = false;
    bool m_closed = false;
    bool m_shown = false;
    QString m_programAtClose;

    QHash<QString, Command> m_commands;
    QList<QAction *> m_menuOrder;
    QHash<QString, QPointer<QWidget>> m_pageWindows;
    void givePageItsFocus(QMdiSubWindow *sub);
    QPointer<QWidget> m_navigationChart;
    QList<QPair<QPointer<QWidget>, QString>> m_boundRights;
    QList<QObject *> m_windowLocks; // the newest last
    // The box that had the focus when the first lock disabled the window
    // (disabling takes the focus from it).
    QPointer<QWidget> m_focusBeforeLock;
    // The pages of the client area fill it, whatever closes or comes
    // forward, until 层叠 or 水平平铺 arranges them otherwise (and 最大化, or
    // a newly opened page, fills it again).
    bool m_pagesArranged = false;
    QPointer<TForm_user> m_login;
    // The context of the handlers that signals of the focus, the client area
    // and its pages run; destroyed first when this window goes.
    QObject *m_handlers;
    AfterLogin m_afterLogin;
    Services m_services{this};
};

// Puts a restore staged by the backup library in place of the main database.
// The main window calls it holding the database lock with no connection
// open: at close, and at start before the database is inflated.
void applyStagedRestore(const QString &programFolder);

// The main window of the running program (null before it is created).
Tform_main *form_main();
void setForm_main(Tform_main *window);

} // namespace core
