/*
 * Runs the login window. Each showing reloads two start settings from card_cssz.ini into
 * process-wide statics and fills the name list from yhzl. OK looks up the typed or chosen name,
 * checks its stored password and, on success, runs the after-login steps in a fixed order and then
 * hides the window. Cancel, the close box and Alt+F4 all pass through the m_finished flag, so the
 * cancel of the mode runs at most once per window and never after a successful login. In the
 * switch mode that cancel only frees the main window; otherwise it closes the main window with
 * Label_main set to "OK".
 */
#include "core/operators/form_user.h"
#include "ui_form_user.h"

#include "core/apptitle.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/ownerwindowlock.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ini/ini.h"
#include "platform/values/password.h"
#include "platform/files/paths.h"

#include "platform/ui/desktop.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QFile>
#include <QStyle>
#include <QTextStream>
#include <QWindow>

namespace core {

namespace {
const QString kSwitch = QStringLiteral("更换操作员");
const QString kLock = QStringLiteral("锁定系统");

// The start settings as read at the previous showing of any login window.
QString &tsck()
{
    // Function-local statics are shared by every login window and kept between showings. FormShow
    // overwrites a value only when its key is present, so a key removed from the ini file leaves
    // the last value read in place.
    static QString value;
    return value;
}
QString &ywclck()
{
    static QString value;
    return value;
}

// Blanks and control characters removed at both ends.
QString trimmed(const QString &text)
{
    // Example: " ab\t" (size 4) gives b = 1 and e = 3, so the result is mid(1, 2) = "ab". A text
    // made only of blanks gives b == e and an empty result.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

// The file is read one line at a time from txt/http.txt beside the program. A missing or
// unreadable file gives an empty list, not an error.
QStringList addressLines()
{
    QStringList lines;
    QFile file(platform::Paths::inProgram(QStringLiteral("txt/http.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&file);
    while (!in.atEnd())
        lines.append(in.readLine());
    return lines;
}
} // namespace

// The window starts above all others, with only the system menu in its border. The on-top hint is
// dropped only after a refused password.
TForm_user::TForm_user(QWidget *parent)
    : QWidget(parent, platform::look::borderFlags(Qt::Window | Qt::WindowStaysOnTopHint,
                                                  platform::look::BorderIcon::SystemMenu))
    , ui(std::make_unique<Ui::TForm_user>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_user"));
    // Closing destroys the window, so cancel, the close box and the close from cancelOfMode all
    // end its life.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window is at least 360 by 230, even when the layout asks for less.
    setFixedSize(sizeHint().expandedTo(QSize(360, 230)));
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    connect(ui->ComboBox1, &QComboBox::editTextChanged, this, [this] { ComboBox1Change(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn2Click(); }); });
    // Enter in the password box confirms, as the OK button does.
    connect(ui->Edit1, &QLineEdit::returnPressed, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
}

TForm_user::~TForm_user() = default;

QComboBox *TForm_user::ComboBox1() const { return ui->ComboBox1; }
// These return copies of the statics for callers outside the window.
QString TForm_user::tsckSetting() { return tsck(); }
QString TForm_user::ywclckSetting() { return ywclck(); }

void TForm_user::openLogin(bool applicationModal)
{
    // Application-modal blocks every other window of the program. show() runs before
    // OwnerWindowLock::attach and FormShow, so the lock and the list filling act on a window that
    // is already visible.
    setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::NonModal);
    platform::desktop::centreOver(this, nullptr);
    show();
    OwnerWindowLock::attach(this);
    FormShow();
}

void TForm_user::setMode(const QString &mode)
{
    ui->Label3->setText(mode);
}

QString TForm_user::mode() const
{
    return ui->Label3->text();
}

bool TForm_user::staysOnTop() const
{
    // The native window is asked first, because BitBtn1Click drops the hint there as well as in
    // the widget flags. Before a native window exists, the widget flags answer.
    if (const QWindow *window = windowHandle())
        return window->flags().testFlag(Qt::WindowStaysOnTopHint);
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TForm_user::FormShow()
{
    // The heading is reset to the start mode here. A switch or lock mode must be written with
    // setMode after this call, or the window behaves as the login at start.
    ui->Label3->setText(applicationTitle());

    // Any exception while reading the ini file is dropped, and both settings keep their earlier
    // values.
    try {
        const platform::IniFile ini(platform::Paths::inProgram(QStringLiteral("card_cssz.ini")));
        if (ini.hasKey(QStringLiteral("tsck"), QStringLiteral("提醒窗口")))
            tsck() = ini.readString(QStringLiteral("tsck"), QStringLiteral("提醒窗口"));
        if (ini.hasKey(QStringLiteral("ywclck"), QStringLiteral("业务处理窗口")))
            ywclck() = ini.readString(QStringLiteral("ywclck"), QStringLiteral("业务处理窗口"));
    } catch (...) {
    }

    ui->ComboBox1->clear();
    ui->ComboBox1->clearEditText();
    ui->Edit1->clear();

    TForm_data *data = &dataModule();
    // ADOty is a shared query of the data module that is given new SQL at each use. Names arrive
    // in id order.
    data->ADOty.setSql(QStringLiteral("select yhmc from yhzl order by id"));
    data->ADOty.open();
    QStringList names;
    for (data->ADOty.first(); !data->ADOty.eof(); data->ADOty.next())
        names.append(data->ADOty.asString(QStringLiteral("yhmc")));
    {
        // Signals are blocked while the list is filled and left with nothing selected, so
        // ComboBox1Change does not move the focus during filling.
        const QSignalBlocker blocker(ui->ComboBox1);
        ui->ComboBox1->addItems(names);
        ui->ComboBox1->setCurrentIndex(-1);
        ui->ComboBox1->clearEditText();
    }
}

void TForm_user::ComboBox1Change()
{
    ui->Edit1->setFocus();
}

void TForm_user::BitBtn1Click()
{
    // currentText is the edit text, so a typed name that is not in the list is also looked up.
    const QString name = ui->ComboBox1->currentText();
    if (name.isEmpty()) {
        platform::dialogs().appMessage(QStringLiteral("用户名称不可为空，请选择！"));
        return;
    }

    TForm_data *data = &dataModule();
    data->ADOty.setSql(QStringLiteral("select yhmc, mm from yhzl where yhmc = :yhmc"));
    data->ADOty.bind(QStringLiteral("yhmc"), name);
    data->ADOty.open();
    QString storedName;
    bool accepted = false;
    // No row for the name counts as a refusal. The same message therefore shows for an unknown
    // name and for a wrong password.
    if (!data->ADOty.isEmpty()) {
        // The operator is made current under the name as stored in the row.
        storedName = data->ADOty.asString(QStringLiteral("yhmc"));
        accepted = platform::password::verify(data->ADOty.asString(QStringLiteral("mm")), ui->Edit1->text());
    }

    if (!accepted) {
        // From now on the window no longer stays on top of the others. The
        // window system is told directly: changing the widget's flags would
        // hide and show it again.
        overrideWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
        if (QWindow *window = windowHandle())
            window->setFlag(Qt::WindowStaysOnTopHint, false);
        platform::dialogs().appMessage(QStringLiteral("密码错误，请重新录入！"));
        ui->Edit1->clear();
        ui->Edit1->setFocus();
        return;
    }

    afterLogin(storedName);
}

void TForm_user::afterLogin(const QString &name)
{
    Tform_main *main = form_main();
    // The flag is set first, so a later close of this window does not run the cancel of the mode
    // and end the program.
    m_finished = true;

    // 1-2. The main window is usable, by this operator.
    OwnerWindowLock::release(this);
    if (main) {
        main->setCurrentOperator(name);
        // Windows opened under the previous operator stay only with the right.
        main->closeWindowsWithoutRight();
    }

    // 3. The expiry reminder, or the consumption window.
    if (tsck() == QLatin1String("true")) {
        try {
            // The reminder hook is optional. An exception from it is swallowed, so the later steps
            // still run.
            if (main && main->afterLogin().openExpiryReminder)
                main->afterLogin().openExpiryReminder();
        } catch (...) {
        }
    } else if (trimmed(ywclck()) == QLatin1String("true")) {
        if (main)
            main->N4Click();
    }

    // 4. The operator's timing reminder.
    if (main && main->afterLogin().loadTimingReminder)
        platform::guarded(main->afterLogin().loadTimingReminder);

    // 5. The web information window.
    try {
        // The ini file is read again at the moment of login rather than taken from the statics. A
        // read failure only skips the web information window.
        const platform::IniFile ini(platform::Paths::inProgram(QStringLiteral("card_cssz.ini")));
        if (main && ini.readString(QStringLiteral("jrxtdkwebxxc"), QStringLiteral("进入系统打开WEB信息窗"))
                        == QLatin1String("true")) {
            main->n68Click();
            if (main->afterLogin().showWebAddresses)
                main->afterLogin().showWebAddresses(addressLines());
        }
    } catch (...) {
    }

    // 6.
    hide();
}

void TForm_user::BitBtn2Click()
{
    // A click after the window has already finished, by login or by cancel, does nothing.
    if (m_finished)
        return;
    m_finished = true;
    cancelOfMode();
    close();
}

void TForm_user::cancelOfMode()
{
    // The mode is Label3's text, so the switch is recognised only if setMode(kSwitch) followed
    // openLogin. Any other heading is handled as start or lock.
    if (mode() == kSwitch) {
        // The previous operator goes on.
        OwnerWindowLock::release(this);
        return;
    }
    // At start and at the lock, Cancel ends the program without the exit
    // question and the backup reminder.
    if (Tform_main *main = form_main()) {
        main->Label_main()->setText(QStringLiteral("OK"));
        main->close();
    }
}

void TForm_user::closeEvent(QCloseEvent *event)
{
    // The close box and Alt+F4 are the Cancel of the mode.
    if (!m_finished) {
        // The flag is set before the cancel runs, so a re-entrant close cannot run it twice.
        m_finished = true;
        platform::guarded([this] { cancelOfMode(); });
    }
    // Closing is always accepted, which destroys the window.
    event->accept();
}

} // namespace core
