#include "core/mainwindow/form_main.h"
#include "ui_form_main.h"

#include "core/apptitle.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/reports/reportdata.h"
#include "core/maintenance/form_sjbfdhk.h"
#include "core/operators/form_user.h"
#include "core/ownerwindowlock.h"
#include "core/tabbedchildwindow.h"
#include "core/windowkit.h"
#include "core/reports/form_report.h"
#include "platform/system/clock.h"
#include "platform/values/datetext.h"
#include "platform/db/db.h"
#include "platform/db/dbfile.h"
#include "platform/ui/dialogs.h"
#include "platform/files/files.h"
#include "platform/ui/guard.h"
#include "platform/ui/bordericons.h"
#include "platform/ui/desktop.h"
#include "platform/ui/look.h"
#include "platform/ini/ini.h"
#include "platform/files/paths.h"
#include "platform/system/shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <stdexcept>

namespace core {

namespace {
Tform_main *g_main = nullptr;

const QColor kBackground(53, 94, 138);

// How each menu item is admitted; the items themselves (names, captions,
// shortcuts, visibility, order) are the menus of the form.
const QHash<QString, CommandGate> &gates()
{
    using G = CommandGate;
    static const QHash<QString, CommandGate> table = {
        // 综合管理
        {"N4", G::Checked}, {"N33", G::Checked}, {"N34", G::Checked}, {"N35", G::Checked},
        {"N53", G::Checked}, {"N47", G::Checked}, {"N36", G::Checked}, {"N37", G::Checked},
        {"N38", G::Checked}, {"N42", G::Checked}, {"N39", G::Checked}, {"N25", G::Checked},
        {"N54", G::Checked}, {"N50", G::Checked}, {"N3", G::QueryWindow},
        // 查询统计
        {"N5", G::QueryWindow}, {"N11", G::NoAction}, {"N52", G::QueryWindow}, {"N7", G::QueryWindow},
        {"N8", G::NoAction}, {"N9", G::QueryWindow}, {"N43", G::NoAction}, {"N13", G::QueryWindow},
        {"N49", G::Checked}, {"N55", G::QueryWindow}, {"N56", G::QueryWindow},
        // 系统设置
        {"N20", G::Checked}, {"N21", G::Checked}, {"N48", G::Checked}, {"N57", G::Checked},
        {"N58", G::Checked}, {"N60", G::Checked}, {"N46", G::Checked}, {"N23", G::Checked},
        {"N24", G::Checked}, {"N26", G::Checked}, {"N31", G::Checked},
        // 系统工具
        {"N15", G::Checked}, {"N16", G::Checked}, {"N17", G::Checked}, {"N44", G::Checked},
        {"N69", G::Open}, {"N66", G::Checked}, {"N67", G::NoAction}, {"n68", G::Open}, {"N18", G::Open},
        // 窗口
        {"N62", G::Open}, {"N65", G::Open}, {"N63", G::Open}, {"N8006001", G::Open},
        {"N10247681", G::Open}, {"N12008001", G::Open},
        // 帮助
        {"N29", G::Open}, {"N27", G::Open}, {"N28", G::Open}, {"N32", G::Open},
    };
    return table;
}

// The items whose captions the quick-operation box compares, in this order.
const QStringList &quickOperationItems()
{
    static const QStringList items = {
        "N4", "N33", "N34", "N35", "N53", "N47", "N36", "N37", "N38", "N42", "N39", "N25", "N54",
        "N50", "N3", "N5", "N52", "N7", "N9", "N13", "N49", "N55", "N56", "N20", "N21", "N48",
        "N57", "N58", "N60", "N46", "N23", "N24", "N26", "N31", "N15", "N16", "N17", "N44", "N66",
        "N18", "N62", "N65", "N63", "N8006001", "N10247681", "N12008001", "N69", "N29", "N27",
        "N28", "N32", "n68"};
    return items;
}

// The page texts whose windows the tab strip shows.
const QStringList &tabbedPageTexts()
{
    static const QStringList texts = {
        "导航图", "磁卡综合管理", "磁卡资料查询", "综合统计分析", "磁卡消费统计", "磁卡消费记录查询",
        "操作记录查询", "所有计时消费查询", "积分兑换查询", "积分兑换-出库单查询详细", "磁卡限期消费提醒",
        "WEB信息窗"};
    return texts;
}

QString captionOf(const QAction *action)
{
    return action->text().section(u'\t', 0, 0);
}

QKeyCombination shortcutOf(const QAction *action)
{
    const QString text = action->text().section(u'\t', 1);
    if (text.isEmpty())
        return QKeyCombination();
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    return sequence.isEmpty() ? QKeyCombination() : sequence[0];
}

void collectItems(const QList<QAction *> &actions, QList<QAction *> &out)
{
    for (QAction *a : actions) {
        if (a->menu())
            collectItems(a->menu()->actions(), out);
        else if (!a->isSeparator())
            out.append(a);
    }
}
} // namespace

void applyStagedRestore(const QString &programFolder)
{
    // A restore that fails to go in place stays staged for the next try.
    platform::dbfile::applyStagedRestore(programFolder);
}

Tform_main *form_main() { return g_main; }

QString currentOperatorName()
{
    return g_main ? g_main->CurrentOperator() : QString();
}
void setForm_main(Tform_main *window) { g_main = window; }

Tform_main::Tform_main(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::Tform_main>())
    , m_handlers(new QObject(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_main"));
    setWindowTitle(applicationTitle());

    platform::look::enterPressesFocusedButtons();
    platform::look::keepBorderIcons();
    platform::look::selectTextOnFocus();
    platform::look::keepBoxesReadable();
    platform::desktop::follow();
    m_services.setReportManager(
        [](const QString &category, const std::function<void()> &prepare) { OpenReportManager(category, prepare); });
    m_services.setRightCheck([this](const QString &code) { return hasOperatorRight(code); });

    // The background: the client area and the row of the tab strip.
    ui->ClientArea->setBackground(kBackground);
    // A page that closes hands the activation back to the page that was
    // active before it, not to the first page.
    ui->ClientArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    QPalette rowPal = ui->Panel_tabs->palette();
    rowPal.setColor(QPalette::Window, kBackground);
    ui->Panel_tabs->setPalette(rowPal);
    ui->Panel_tabs->setAutoFillBackground(true);

    // Status bar: operator, current operator, time label, current time, last
    // consumption.
    const struct { const char *text; int width; Qt::Alignment align; } panels[5] = {
        {"操作员", 50, Qt::AlignCenter},
        {"", 80, Qt::AlignCenter},
        {"系统时间", 60, Qt::AlignCenter},
        {"", 120, Qt::AlignCenter},
        {"", 50, Qt::AlignLeft | Qt::AlignVCenter},
    };
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(QString::fromUtf8(panels[i].text), ui->StatusBar1);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        label->setAlignment(panels[i].align);
        label->setMinimumWidth(panels[i].width);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        ui->StatusBar1->addWidget(label, i == 4 ? 1 : 0);
        m_panels[i] = label;
    }

    // Tab strip with its fixed first page, and the quick-operation box.
    ui->Tabbedform1->setDrawBase(false);
    ui->Tabbedform1->setExpanding(false);
    ui->Tabbedform1->addTab(QStringLiteral("导航图"));
    connect(ui->Tabbedform1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0)
            return;
        ui->Tabbedform1->setCurrentIndex(index);
        platform::guarded([this] { Tabbedform1Click(); });
    });
    ui->ComboBox1->setFixedSize(118, 21);
    ui->ComboBox1->setEditText(QStringLiteral("选择快捷操作..."));
    connect(ui->ComboBox1, &DropDownComboBox::dropDown, this, [this] { ComboBox1DropDown(); });
    connect(ui->ComboBox1, &QComboBox::textActivated, this,
            [this] { platform::guarded([this] { ComboBox1Change(); }); });
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::textEdited, this,
            [this] { platform::guarded([this] { ComboBox1Change(); }); });

    // Each page keeps the box that had the focus last, and gets it back when
    // it comes to the front again. A box counts as the page's when the focus
    // moved to it within the page or by the mouse; a box that the focus
    // passes through while another page closes, the page is brought forward
    // or the box before it is hidden or disabled does not.
    connect(qApp, &QApplication::focusChanged, m_handlers, [this](QWidget *old, QWidget *now) {
        for (QWidget *w = now; w && w != this; w = w->parentWidget()) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) {
                // Qt also moves the focus on when its box is hidden or
                // disabled: that box stays the page's.
                const bool movedOn = old && sub->isAncestorOf(old) && old->isVisible() && old->isEnabled();
                if (sub->mdiArea() == ui->ClientArea && (movedOn || QApplication::mouseButtons() != Qt::NoButton))
                    sub->setProperty("korvanta.focusBox", QVariant::fromValue(QPointer<QWidget>(now)));
                return;
            }
        }
    });
    connect(ui->ClientArea, &QMdiArea::subWindowActivated, m_handlers, [this](QMdiSubWindow *sub) {
        maximizePagesLater();
        if (!sub)
            return;
        givePageItsFocus(sub);
        QTimer::singleShot(0, sub, [this, sub] {
            if (ui->ClientArea->activeSubWindow() == sub)
                givePageItsFocus(sub);
        });
        if (auto *child = qobject_cast<TabbedChildWindow *>(sub->widget()))
            child->FormActivate();
    });

    setUpCommands();
    setUpToolBar();

    // The clock, from creation to the end of the program.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    m_timer1->start();

    qApp->installEventFilter(this);

    FormCreate();
    setUpTimers();
}

Tform_main::~Tform_main()
{
    if (g_main == this)
        g_main = nullptr;
    emit goingAway();
    // The locks of windows still open are given up while this window is
    // whole: nothing calls on it about them afterwards.
    const QList<QObject *> locks = m_windowLocks;
    for (QObject *holder : locks)
        delete holder;
    m_windowLocks.clear();
    // The handlers of the focus, the client area and its pages go first:
    // left to ~QObject, they would still answer the signals that the pages
    // send while ~QWidget destroys them, after this window's members (its ui
    // among them) are gone.
    delete m_handlers;
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_login.data();
    // The client area and its pages go next, while this window is whole.
    delete ui->ClientArea;
    ui->ClientArea = nullptr;
}

QLabel *Tform_main::Label_main() const { return ui->Label_main; }
QLabel *Tform_main::Label_name() const { return ui->Label_name; }
QLabel *Tform_main::Label_caption() const { return ui->Label_caption; }
QLabel *Tform_main::Label_xfsj() const { return ui->Label_xfsj; }
QString Tform_main::CurrentOperator() const { return m_panels[1]->text(); }
QString Tform_main::CurrentTimeText() const { return m_panels[3]->text(); }
QString Tform_main::LastConsumptionSummary() const { return m_panels[4]->text(); }
void Tform_main::setLastConsumptionSummary(const QString &text) { m_panels[4]->setText(text); }
void Tform_main::setCurrentOperator(const QString &name) { m_panels[1]->setText(name); }
QMdiArea *Tform_main::clientArea() const { return ui->ClientArea; }

void Tform_main::givePageItsFocus(QMdiSubWindow *sub)
{
    const auto box = sub->property("korvanta.focusBox").value<QPointer<QWidget>>();
    if (!box || !box->isVisible() || !box->isEnabled() || !sub->isAncestorOf(box))
        return;
    if (QWidget *keyboard = QApplication::focusWidget(); keyboard && keyboard->window() != this)
        return; // another window has the keyboard
    // Where this window's focus is, also while no window of the program has
    // the keyboard: the client area activates its page again whenever the
    // program comes back to the front (also after a moment in the back with
    // another of its windows in front), and a box the operator left outside
    // the pages keeps the focus then.
    QWidget *focus = focusWidget();
    if (focus == box.data())
        return;
    if (focus && !ui->ClientArea->isAncestorOf(focus))
        return; // the operator is outside the pages (the quick-operation box, the tab strip)
    box->setFocus(Qt::OtherFocusReason);
}
QTabBar *Tform_main::tabStrip() const { return ui->Tabbedform1; }

void Tform_main::Timer1Timer()
{
    m_panels[3]->setText(platform::datetext::dateTimeText(platform::Clock::now()));
}

// ---------------------------------------------------------------------------
// Creation, first showing and close

void Tform_main::FormCreate()
{
    using platform::IniFile;
    using platform::Paths;

    // 1. The database at rest: taken for this program, then restored to its
    //    plain file. Without the lock another program has the database, and
    //    nothing here touches it.
    try {
        if (m_lock.tryLock()) {
            applyStagedRestore(Paths::programFolder());
            m_restore.failed = platform::files::inflateDatabaseAtStart(Paths::programFolder(), &m_restore.error,
                                                                       &m_restore.systemError)
                               == platform::files::StartInflation::Failed;
        }
    } catch (...) {
    }

    // 2. The main caption.
    try {
        const QString caption = IniFile(Paths::inProgram(QStringLiteral("_qvbqxx.ini")))
                                    .readString(QStringLiteral("bqxx"), QStringLiteral("版权信息"));
        setWindowTitle(caption.isEmpty() ? applicationTitle() : caption);
    } catch (...) {
        setWindowTitle(applicationTitle());
    }

    // 3. Automatic unlocking.
    try {
        const IniFile ini(Paths::inProgram(QStringLiteral("card_cssz.ini")));
        const QString on = ini.readString(QStringLiteral("zdjs"), QStringLiteral("js"));
        const QString hours = ini.readString(QStringLiteral("sdsj"), QStringLiteral("sdsj"));
        if (!hours.isEmpty())
            ui->Label_xfsj->setText(hours);
        m_autoUnlock = (on == QLatin1String("T"));
    } catch (...) {
        m_autoUnlock = false;
    }

    // 4. The installation path, for other software of the venue.
    try {
        IniFile(QStringLiteral("path_dorvxtV6.ini"))
            .writeString(QStringLiteral("path"), QStringLiteral("安装路径"), Paths::programFolder());
    } catch (...) {
    }
}

void Tform_main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void Tform_main::FormShow()
{
    try {
        // The login, over the main window that it keeps disabled.
        TForm_user *login = newLoginWindow();
        login->openLogin(true);
        login->ComboBox1()->setFocus();
        login->setWindowTitle(QStringLiteral("用户登陆"));

        placeQuickOperationBox();
        bool hideBox = false;
        if (TForm_data *data = Form_data()) {
            data->ADOty.setSql(QStringLiteral("select * from cssd"));
            data->ADOty.open();
            hideBox = !data->ADOty.isEmpty()
                      && data->ADOty.asString(QStringLiteral("yckjcz")) == QLatin1String("true");
        }
        ui->ComboBox1->setVisible(!hideBox);
    } catch (...) {
        const QString text = platform::currentExceptionText();
        // A main database that could not be opened was already reported
        // ("数据库连接异常:..."): the program ends on that refusal, without a
        // second message and without the exit question.
        const TForm_data *data = Form_data();
        if (!data || data->mainDatabaseOpen())
            platform::dialogs().appMessage(QStringLiteral("错误：") + text);
        else
            Label_main()->setText(QStringLiteral("OK"));
        close();
    }
}

void Tform_main::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeQuickOperationBox();
}

void Tform_main::placeQuickOperationBox()
{
    const int left = width() - ui->ComboBox1->width() - 8;
    ui->ComboBox1->move(left, 0);
    ui->ComboBox1->raise();
    // The tab strip ends where the box begins; more tabs than fit scroll.
    ui->Tabbedform1->setUsesScrollButtons(true);
    ui->Tabbedform1->setGeometry(0, 0, qMax(0, left - 4), 21);
}

void Tform_main::Actiondelete_czjr_dateExecute()
{
    try {
        if (TForm_data *data = Form_data()) {
            data->ADOinsert.setSql(QStringLiteral("delete from kjcz_date"));
            data->ADOinsert.execSql();
        }
    } catch (...) {
    }
}

bool Tform_main::FormCloseQuery()
{
    if (ui->Label_main->text() == QLatin1String("OK")) {
        Actiondelete_czjr_dateExecute();
        return true;
    }

    platform::dialogs().beep();
    if (!platform::dialogs().question(QStringLiteral("你确定要退出【") + applicationTitle()
                                      + QStringLiteral("】吗？"),
                                      QStringLiteral("询问")))
        return false;

    Actiondelete_czjr_dateExecute();

    bool remind = true;
    try {
        TForm_data *data = Form_data();
        if (data && data->mainDatabaseOpen()) {
            data->ADOty.setSql(QStringLiteral("select * from cssd"));
            data->ADOty.open();
            if (!data->ADOty.isEmpty() && data->ADOty.asString(QStringLiteral("tcsxsbfdhk")) == QLatin1String("false"))
                remind = false;
        }
    } catch (...) {
        remind = true;
    }
    if (remind)
        showBackupReminder();
    return true;
}

void Tform_main::showBackupReminder()
{
    TForm_sjbfdhk reminder;
    if (isCommandEnabled(QStringLiteral("N15")))
        reminder.setBackupCommand([this] { N15Click(); });
    platform::dialogs().execModal(reminder);
}

void Tform_main::FormClose()
{
    // The compressor needs the database closed and the lock free.
    if (TForm_data *data = Form_data())
        data->closeAll();
    if (m_lock.isLocked())
        applyStagedRestore(platform::Paths::programFolder());
    m_lock.unlock();
    startProgramAtClose();
}

void Tform_main::startProgramAtClose()
{
    const QString folder = platform::Paths::programFolder();
    if (!m_programAtClose.isEmpty() && platform::Shell::startProgram(m_programAtClose, {}, folder))
        return;
    platform::Shell::startProgram(platform::Paths::inProgram(QStringLiteral("Zipmorn")), {}, folder);
}

void Tform_main::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // While disabled (login, lock, a dialog) the window takes no close from
    // the operator; the program's own closes go on.
    if (event->spontaneous() && !isEnabled()) {
        event->ignore();
        return;
    }
    bool goOn = false;
    platform::guarded([&] { goOn = FormCloseQuery(); });
    if (!goOn) {
        event->ignore();
        return;
    }
    platform::guarded([&] { FormClose(); });
    m_closed = true;
    event->accept();
}

// ---------------------------------------------------------------------------
// Rights and statistics

bool Tform_main::hasOperatorRight(const QString &item)
{
    return operatorHoldsRight(CurrentOperator(), item);
}

bool Tform_main::CheckOperatorRight(const QString &item)
{
    if (hasOperatorRight(item))
        return true;
    kit::refuseUnauthorized(kit::RefusalBox::Information);
    return false;
}

void Tform_main::ActionkjczExecute()
{
    try {
        TForm_data *data = Form_data();
        if (!data)
            return;
        const QString name = ui->Label_name->text();
        const QString caption = ui->Label_caption->text();
        const QString user = CurrentOperator();
        const QDateTime now = platform::Clock::now();
        platform::db::transaction(data->conn, [&] {
            const QVariantMap use = {{"cz_name", name}, {"cz_caption", caption}, {"cz_user", user},
                                     {"cz_date", platform::datetext::toDatabase(now)}};
            platform::db::insertRow(data->conn, QStringLiteral("kjczmxb"), use);

            data->ADOinsert.setSql(QStringLiteral("delete from kjcz_date where cz_name = :n and cz_user = :u"));
            data->ADOinsert.bind(QStringLiteral("n"), name);
            data->ADOinsert.bind(QStringLiteral("u"), user);
            data->ADOinsert.execSql();
            platform::db::insertRow(data->conn, QStringLiteral("kjcz_date"), use);

            platform::db::RowBuffer count(data->conn, QStringLiteral("kjcz"),
                                          QStringLiteral("cz_name = :n and cz_user = :u"),
                                          {{"n", name}, {"u", user}});
            if (count.isNew()) {
                count.setValue(QStringLiteral("cz_name"), name);
                count.setValue(QStringLiteral("cz_caption"), caption);
                count.setValue(QStringLiteral("cz_user"), user);
                count.setValue(QStringLiteral("cz_cs"), 1);
            } else {
                count.setValue(QStringLiteral("cz_cs"), count.asInt(QStringLiteral("cz_cs")) + 1);
            }
            count.post();
        });
    } catch (...) {
    }
}

void Tform_main::recordUse(const QString &item)
{
    ui->Label_name->setText(item);
    ui->Label_caption->setText(commandCaption(item));
    ActionkjczExecute();
}

void Tform_main::ActxtdyExecute()
{
    storePrintOperator();
}

// ---------------------------------------------------------------------------
// Commands

void Tform_main::setUpCommands()
{
    collectItems(ui->MainMenu1->actions(), m_menuOrder);
    for (QAction *action : std::as_const(m_menuOrder)) {
        const QString name = action->objectName();
        Command command;
        command.gate = gates().value(name, CommandGate::Checked);
        command.action = action;
        command.shortcut = shortcutOf(action);
        m_commands.insert(name, command);
        connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
        action->setEnabled(false);
    }

    // The hidden items without an action.
    for (const char *item : {"N11", "N8", "N43", "N67"})
        registerCommand(QString::fromLatin1(item), [] {});

    // 磁卡过户: after its own check, the whole 磁卡修改 command. It is usable
    // when that command is.
    m_commands[QStringLiteral("N37")].handler = [this] { runCommand(QStringLiteral("N34")); };

    registerCommand(QStringLiteral("N26"), [this] { openLogin(QStringLiteral("N26"), QStringLiteral("更换操作员")); });
    registerCommand(QStringLiteral("N31"), [this] { openLogin(QStringLiteral("N31"), QStringLiteral("锁定系统")); });
    registerCommand(QStringLiteral("N32"), [this] { close(); });
    registerCommand(QStringLiteral("N62"), [this] {
        recordUse(QStringLiteral("N62"));
        m_pagesArranged = true;
        ui->ClientArea->cascadeSubWindows();
    });
    registerCommand(QStringLiteral("N63"), [this] {
        recordUse(QStringLiteral("N63"));
        m_pagesArranged = true;
        tileHorizontally();
    });
    registerCommand(QStringLiteral("N65"), [this] {
        recordUse(QStringLiteral("N65"));
        maximizeNavigationChart();
    });
}

void Tform_main::setUpToolBar()
{
    const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_DialogApplyButton, QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogContentsView,
        QStyle::SP_FileDialogListView, QStyle::SP_FileDialogInfoView, QStyle::SP_FileIcon,
        QStyle::SP_DirIcon, QStyle::SP_ComputerIcon, QStyle::SP_DriveNetIcon,
        QStyle::SP_DialogHelpButton, QStyle::SP_DialogCloseButton};
    ui->ToolBar1->setFixedHeight(57);
    ui->ToolBar1->setIconSize(QSize(24, 24));
    ui->ToolBar1->setStyleSheet(QStringLiteral(
        "QToolBar { background: rgb(53, 94, 138); border: none; spacing: 2px; }"
        "QToolButton { color: white; }"));
    int index = 0;
    for (QAction *button : ui->ToolBar1->actions()) {
        if (button->isSeparator())
            continue;
        const QString item = button->property("command").toString();
        button->setIcon(style()->standardIcon(pictures[index++ % std::size(pictures)]));
        if (QWidget *widget = ui->ToolBar1->widgetForAction(button)) {
            widget->setFixedSize(59, 49);
            widget->setObjectName(button->objectName());
        }
        button->setObjectName(button->objectName() + QStringLiteral("Action"));
        const Command &command = m_commands[item];
        button->setEnabled(command.enabled);
        connect(command.action, &QAction::enabledChanged, button, [this, button, item] {
            button->setEnabled(isCommandEnabled(item));
        });
        connect(button, &QAction::triggered, this, [this, item] { runCommand(item); });
    }
}

QList<QAction *> Tform_main::commandActions() const
{
    return m_menuOrder;
}

QAction *Tform_main::commandAction(const QString &item) const
{
    const auto it = m_commands.constFind(item);
    return it == m_commands.cend() ? nullptr : it->action;
}

CommandGate Tform_main::commandGate(const QString &item) const
{
    return m_commands.value(item).gate;
}

QString Tform_main::commandCaption(const QString &item) const
{
    const QAction *action = commandAction(item);
    return action ? captionOf(action) : QString();
}

QKeyCombination Tform_main::commandShortcut(const QString &item) const
{
    return m_commands.value(item).shortcut;
}

bool Tform_main::isCommandEnabled(const QString &item) const
{
    const auto it = m_commands.constFind(item);
    return it != m_commands.cend() && it->enabled;
}

void Tform_main::setCommandEnabled(const QString &item, bool enabled)
{
    auto it = m_commands.find(item);
    if (it == m_commands.end())
        return;
    it->enabled = enabled;
    // A hidden action reports itself disabled; the table keeps the state.
    it->action->setEnabled(enabled);
    emit it->action->enabledChanged(enabled);
    if (item == QLatin1String("N34"))
        setCommandEnabled(QStringLiteral("N37"), enabled);
}

void Tform_main::registerCommand(const QString &item, std::function<void()> handler)
{
    auto it = m_commands.find(item);
    if (it == m_commands.end())
        throw std::logic_error("no menu item " + item.toStdString());
    if (it->gate == CommandGate::QueryWindow)
        throw std::logic_error("query window item " + item.toStdString() + " needs registerQueryWindow");
    it->handler = std::move(handler);
    setCommandEnabled(item, static_cast<bool>(it->handler));
}

void Tform_main::registerQueryWindow(const QString &item, const QString &key, const QString &caption,
                                     std::function<TabbedChildWindow *()> create)
{
    auto it = m_commands.find(item);
    if (it == m_commands.end())
        throw std::logic_error("no menu item " + item.toStdString());
    const bool gated = it->gate == CommandGate::QueryWindow;
    it->handler = [this, item, key, caption, create, gated] {
        try {
            if (TabbedChildWindow *open = TabbedChildWindow::instance(key)) {
                recordUse(item);
                open->bringForward();
                return;
            }
            if (gated && !CheckOperatorRight(item))
                return;
            TabbedChildWindow *window = create();
            showTabbedWindow(window, caption);
            recordUse(item);
            if (gated)
                bindRight(window, item);
        } catch (...) {
        }
    };
    setCommandEnabled(item, true);
}

void Tform_main::runCommand(const QString &item)
{
    const auto it = m_commands.constFind(item);
    if (it == m_commands.cend() || !it->enabled || !it->handler)
        return;
    const CommandGate gate = it->gate;
    const std::function<void()> handler = it->handler;
    platform::guarded([&] {
        if (gate == CommandGate::NoAction)
            return;
        if (gate == CommandGate::Checked && !CheckOperatorRight(item))
            return;
        handler();
    });
}

QAction *Tform_main::shortcutAction(QKeyCombination key) const
{
    if (key.key() == Qt::Key_unknown || key.key() == 0)
        return nullptr;
    const QKeyCombination wanted(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
    for (QAction *action : m_menuOrder) {
        if (m_commands.value(action->objectName()).shortcut == wanted)
            return action;
    }
    return nullptr;
}

bool Tform_main::dispatchShortcut(QKeyCombination key)
{
    QAction *action = shortcutAction(key);
    if (!action || !isCommandEnabled(action->objectName()))
        return false;
    runCommand(action->objectName());
    return true;
}

namespace {

// The button of `window` whose caption underlines the letter of Alt+letter:
// the first one, in the order the window holds them, that can be pressed.
QAbstractButton *mnemonicButton(QWidget *window, const QKeyEvent *key)
{
    if (key->modifiers() != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
        return nullptr;
    const QChar letter = QChar(u'a' + (key->key() - Qt::Key_A));
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || !button->isEnabled())
            continue;
        const QString text = button->text();
        const qsizetype amp = text.indexOf(u'&');
        if (amp >= 0 && amp + 1 < text.size() && text.at(amp + 1).toLower() == letter)
            return button;
    }
    return nullptr;
}

} // namespace

bool Tform_main::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Alt+letter in a window of the client area presses that window's button
    // before it opens a menu of the menu bar with the same letter.
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && isEnabled()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        QMdiSubWindow *sub = nullptr;
        for (QWidget *w = widget; w && w != this && !sub; w = w->parentWidget())
            sub = qobject_cast<QMdiSubWindow *>(w);
        // The focus outside every page (on the tab strip, the toolbar, or on
        // no box at all): the active page's buttons still come first.
        if (!sub && widget && widget->window() == this && !QApplication::activePopupWidget())
            sub = ui->ClientArea->activeSubWindow();
        if (sub && sub->mdiArea() == ui->ClientArea && sub->widget() && sub->widget()->isEnabled()) {
            if (QAbstractButton *button = mnemonicButton(sub->widget(), static_cast<QKeyEvent *>(event))) {
                event->accept();
                if (type == QEvent::KeyPress && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
                    platform::guarded([button] { button->click(); });
                return true;
            }
        }
    }
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && isEnabled() && !QApplication::activePopupWidget()) {
            auto *key = static_cast<QKeyEvent *>(event);
            QAction *action = shortcutAction(key->keyCombination());
            if (action && isCommandEnabled(action->objectName())) {
                if (type == QEvent::ShortcutOverride) {
                    // The key comes to us as a key press, never to a
                    // shortcut of another control.
                    event->accept();
                    return true;
                }
                event->accept();
                runCommand(action->objectName());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tform_main::bindRight(QWidget *window, const QString &item)
{
    m_boundRights.append({QPointer<QWidget>(window), item});
}

void Tform_main::closeWindowsWithoutRight()
{
    const auto bound = m_boundRights;
    m_boundRights.clear();
    for (const auto &[window, item] : bound) {
        if (!window)
            continue;
        bool granted = false;
        try {
            granted = hasOperatorRight(item);
        } catch (...) {
            granted = false; // a check that cannot be made grants nothing
        }
        if (granted) {
            m_boundRights.append({window, item});
            continue;
        }
        if (auto *child = qobject_cast<TabbedChildWindow *>(window.data()))
            child->closeWindow();
        else
            window->close();
    }
}

// ---------------------------------------------------------------------------
// Client area and tab strip

void Tform_main::showChild(QWidget *window)
{
    QMdiSubWindow *sub = ui->ClientArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(sub, &QObject::destroyed, m_handlers, [this] { maximizePagesLater(); });
    sub->show();
    ui->ClientArea->setActiveSubWindow(sub);
}

void Tform_main::showTabbedWindow(TabbedChildWindow *window, const QString &caption)
{
    CaptionMode::set(window, caption);
    window->keepAsOpenWindow();
    showChild(window);
    // Query windows fill the client area, and so do the pages behind them.
    m_pagesArranged = false;
    keepMaximized();
    if (QMdiSubWindow *sub = window->subWindow())
        sub->showMaximized();
    maximizePagesLater();
    addTabPage(caption, window);
}

void Tform_main::addTabPage(const QString &text, QWidget *window)
{
    const int index = ui->Tabbedform1->addTab(text);
    m_pageWindows.insert(text, window);
    ui->Tabbedform1->setCurrentIndex(index);
}

bool Tform_main::selectTabPage(const QString &text)
{
    for (int i = 0; i < ui->Tabbedform1->count(); ++i) {
        if (ui->Tabbedform1->tabText(i) == text) {
            ui->Tabbedform1->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void Tform_main::Actiontabbedform01Execute()
{
    try {
        const int index = ui->Tabbedform1->currentIndex();
        if (index > 0) {
            m_pageWindows.remove(ui->Tabbedform1->tabText(index));
            ui->Tabbedform1->removeTab(index);
        }
    } catch (...) {
    }
}

void Tform_main::Tabbedform1Click()
{
    const QString text = ui->Tabbedform1->tabText(ui->Tabbedform1->currentIndex());
    if (!tabbedPageTexts().contains(text))
        return;
    auto show = [this](QWidget *window) {
        if (!window)
            return false;
        if (auto *child = qobject_cast<TabbedChildWindow *>(window)) {
            child->bringForward();
            return true;
        }
        if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
            sub->show();
            ui->ClientArea->setActiveSubWindow(sub);
        } else {
            window->show();
            window->raise();
        }
        return true;
    };
    QWidget *window = text == QStringLiteral("导航图") ? m_navigationChart.data() : m_pageWindows.value(text).data();
    keepMaximized();
    if (!show(window))
        show(m_navigationChart.data());
    maximizePages();
}

void Tform_main::setNavigationChart(QWidget *chart)
{
    m_navigationChart = chart;
    // The chart is the maximized background of the client area: its restore
    // (the button beside the menu bar, its system menu) leaves it maximized,
    // and the pages behind it come forward maximized as before. Only the
    // arranging commands lay it out with the other pages.
    auto *sub = qobject_cast<QMdiSubWindow *>(chart ? chart->parentWidget() : nullptr);
    if (!sub)
        return;
    connect(sub, &QMdiSubWindow::windowStateChanged, m_handlers, [this, sub](Qt::WindowStates before, Qt::WindowStates now) {
        if (m_pagesArranged || !(before & Qt::WindowMaximized) || (now & (Qt::WindowMaximized | Qt::WindowMinimized))
            || ui->ClientArea->activeSubWindow() != sub)
            return;
        QTimer::singleShot(0, sub, [this, sub] {
            if (!m_pagesArranged && sub->isVisible() && !sub->isMaximized() && ui->ClientArea->activeSubWindow() == sub)
                sub->showMaximized();
        });
    });
}

// Maximizing a page can make the window system restore the main window
// (the page's native window asks for its state): a main window that was
// maximized before is maximized again.
void Tform_main::keepMaximized()
{
    if (!isMaximized())
        return;
    QTimer::singleShot(300, this, [this] {
        if (isVisible() && !isMaximized() && !isMinimized())
            showMaximized();
    });
}

void Tform_main::maximizePages()
{
    if (m_pagesArranged)
        return;
    keepMaximized();
    // The page in front; a page that comes forward later is maximized as it
    // comes (the client area maximizes the page it activates while the one
    // before is maximized).
    QMdiSubWindow *active = ui->ClientArea->activeSubWindow();
    if (active && active->isVisible() && !active->isMaximized())
        active->showMaximized();
}

// Once the current events are done (a closing page is gone by then).
void Tform_main::maximizePagesLater()
{
    QTimer::singleShot(0, this, [this] { maximizePages(); });
}

void Tform_main::maximizeNavigationChart()
{
    m_pagesArranged = false;
    maximizePages();
    if (!m_navigationChart)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_navigationChart->parentWidget()))
        sub->showMaximized();
    else
        m_navigationChart->showMaximized();
}

void Tform_main::tileHorizontally()
{
    // One above the other, each as wide as the client area.
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *sub : ui->ClientArea->subWindowList()) {
        if (sub->isVisible() && !sub->isMinimized())
            windows.append(sub);
    }
    if (windows.isEmpty())
        return;
    const QRect area = ui->ClientArea->viewport()->rect();
    const int height = qMax(1, area.height() / int(windows.size()));
    int top = 0;
    for (QMdiSubWindow *sub : windows) {
        sub->showNormal();
        sub->setGeometry(0, top, area.width(), height);
        top += height;
    }
}

// ---------------------------------------------------------------------------
// Quick-operation box

void Tform_main::ComboBox1DropDown()
{
    try {
        TForm_data *data = Form_data();
        if (!data)
            return;
        data->ADOty1.setSql(QStringLiteral("select * from cssd"));
        data->ADOty1.open();
        const bool byCount = !data->ADOty1.isEmpty()
                             && data->ADOty1.asString(QStringLiteral("aczcsxs")) == QLatin1String("true");
        data->ADOty1.setSql(byCount
                                ? QStringLiteral("select cz_caption from kjcz where cz_user = :u "
                                                 "order by cz_cs desc, ID desc")
                                : QStringLiteral("select cz_caption from kjcz_date where cz_user = :u "
                                                 "order by ID desc"));
        data->ADOty1.bind(QStringLiteral("u"), CurrentOperator());
        data->ADOty1.open();
        QStringList captions;
        for (data->ADOty1.first(); !data->ADOty1.eof(); data->ADOty1.next())
            captions.append(data->ADOty1.asString(QStringLiteral("cz_caption")));

        // Replacing the list leaves the box's text as it is and runs nothing.
        const QSignalBlocker blocker(ui->ComboBox1);
        const QSignalBlocker editBlocker(ui->ComboBox1->lineEdit());
        const QString text = ui->ComboBox1->currentText();
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(captions);
        ui->ComboBox1->setCurrentIndex(-1);
        ui->ComboBox1->setEditText(text);
    } catch (...) {
    }
}

void Tform_main::ComboBox1Change()
{
    const QString text = ui->ComboBox1->currentText();
    for (const QString &item : quickOperationItems()) {
        if (commandCaption(item) == text)
            runCommand(item);
    }
}

// ---------------------------------------------------------------------------
// Window locks

void Tform_main::addWindowLock(QObject *holder)
{
    if (m_windowLocks.isEmpty() && isEnabled()) {
        QWidget *focus = focusWidget();
        m_focusBeforeLock = focus && focus->window() == this ? focus : nullptr;
    }
    if (!m_windowLocks.contains(holder))
        m_windowLocks << holder;
    setEnabled(false);
}

void Tform_main::removeWindowLock(QObject *holder)
{
    m_windowLocks.removeAll(holder);
    if (m_windowLocks.isEmpty()) {
        setEnabled(true);
        // It gets the focus back when the main window is active again.
        if (m_focusBeforeLock && m_focusBeforeLock->isVisible() && m_focusBeforeLock->isEnabled())
            m_focusBeforeLock->setFocus(Qt::OtherFocusReason);
        m_focusBeforeLock = nullptr;
    }
}

void Tform_main::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Hidden for a moment (the window manager minimizes the main window
    // together with a window that belongs to it), the client area has let
    // go of its page: active again, the page of the current tab comes
    // forward.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_windowLocks.isEmpty()
        && !ui->ClientArea->activeSubWindow()) {
        QTimer::singleShot(0, this, [this] {
            if (!isActiveWindow() || !m_windowLocks.isEmpty() || ui->ClientArea->activeSubWindow())
                return;
            // The box outside the pages that has the focus keeps it.
            QPointer<QWidget> box = focusWidget();
            if (box && ui->ClientArea->isAncestorOf(box))
                box = nullptr;
            platform::guarded([this] { Tabbedform1Click(); });
            if (box && box->isVisible() && box->isEnabled())
                box->setFocus(Qt::OtherFocusReason);
        });
    }
    // A click on the main window while a window locks it makes the window
    // manager activate it; the keyboard belongs to the newest locking
    // window, which is activated instead.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_windowLocks.isEmpty())
        return;
    QTimer::singleShot(0, this, [this] {
        if (!isActiveWindow() || m_windowLocks.isEmpty())
            return;
        auto *holder = qobject_cast<QWidget *>(m_windowLocks.last()->parent());
        if (holder && holder->isVisible()) {
            holder->window()->raise();
            holder->window()->activateWindow();
        }
    });
}

// ---------------------------------------------------------------------------
// Login

TForm_user *Tform_main::loginWindow() const
{
    return m_login.data();
}

TForm_user *Tform_main::newLoginWindow()
{
    // The one that succeeded before is hidden and done with.
    if (m_login && !m_login->isVisible())
        delete m_login.data();
    m_login = new TForm_user;
    return m_login;
}

void Tform_main::openLogin(const QString &item, const QString &mode)
{
    TForm_user *login = newLoginWindow();
    login->openLogin(mode == QStringLiteral("锁定系统"));
    recordUse(item);
    login->setMode(mode);
}

} // namespace core
