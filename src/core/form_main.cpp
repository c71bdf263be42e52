/*
 * Runs the main window's life from start to close. The constructor builds five status-bar labels
 * and then runs FormCreate. FormCreate takes the database lock and restores the database file,
 * reads the caption and the automatic-unlocking settings from ini files, and writes the install
 * path; each step catches its own failure so that the later steps still run. A close passes
 * through closeEvent: FormCloseQuery decides whether to go on, then FormClose closes the data
 * module, frees the lock and starts the compressor. g_main holds the registered window for
 * form_main().
 */
#include "core/form_main.h"
#include "ui_form_main.h"

#include "core/apptitle.h"
#include "core/form_data.h"
#include "core/form_sjbfdhk.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/guard.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/shell.h"

#include <QCloseEvent>

namespace core {

namespace {
// Stays null until setForm_main; the destructor resets it only while it still points at the window
// being destroyed.
Tform_main *g_main = nullptr;
}

Tform_main *form_main() { return g_main; }
void setForm_main(Tform_main *window) { g_main = window; }

Tform_main::Tform_main(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::Tform_main>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_main"));
    setWindowTitle(applicationTitle());

    // Status bar: operator, current operator, time label, current time, last
    // consumption.
    const struct { const char *text; int width; Qt::Alignment align; } panels[5] = {
        {"操作员", 50, Qt::AlignCenter},
        {"", 80, Qt::AlignCenter},
        {"系统时间", 60, Qt::AlignCenter},
        {"", 120, Qt::AlignCenter},
        {"", 50, Qt::AlignLeft | Qt::AlignVCenter},
    };
    // Labels are added in array order, so indexes 1 and 3 are the texts that CurrentOperator and
    // CurrentTimeText read; only the last label gets stretch 1 and takes the remaining width.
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

    FormCreate();
}

Tform_main::~Tform_main()
{
    if (g_main == this)
        g_main = nullptr;
}

QLabel *Tform_main::Label_main() const { return ui->Label_main; }
QLabel *Tform_main::Label_name() const { return ui->Label_name; }
QLabel *Tform_main::Label_caption() const { return ui->Label_caption; }
QLabel *Tform_main::Label_xfsj() const { return ui->Label_xfsj; }
QString Tform_main::CurrentOperator() const { return m_panels[1]->text(); }
QString Tform_main::CurrentTimeText() const { return m_panels[3]->text(); }

void Tform_main::FormCreate()
{
    using platform::IniFile;
    using platform::Paths;

    // 1. The database at rest: taken for this program, then restored to its
    //    plain file. Without the lock another program has the database, and
    //    nothing here touches it.
    try {
        // holdsDatabase later reports whether tryLock succeeded; an exception from the lock or the
        // restore is dropped so that the caption and settings steps still run.
        if (m_lock.tryLock())
            platform::files::inflateDatabaseAtStart(Paths::programFolder());
    } catch (...) {
    }

    // 2. The main caption.
    try {
        const QString caption = IniFile(Paths::inProgram(QStringLiteral("_qvbqxx.ini")))
                                    .readString(QStringLiteral("bqxx"), QStringLiteral("版权信息"));
        // An empty setting falls back to the application title, and so does a read failure.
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
        // Only the exact text "T" turns automatic unlocking on; "t", "True" or an empty value
        // leave it off. When sdsj is empty, Label_xfsj keeps its designed text.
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

// Overwrites ADOinsert's statement. Without a data module nothing runs, and a database error is
// dropped so that the close can continue.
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
    // "OK" in the hidden Label_main marks a close the program asked for itself; the recency list
    // is still emptied, but the question and the reminder are skipped.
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

    // The reminder is shown by default. Only an open main database whose first cssd row has
    // tcsxsbfdhk exactly "false" suppresses it; an empty table, any other text or an error keep
    // it. ADOty's statement is replaced.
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
    // The modal result is ignored because the exit goes on after either button.
    TForm_sjbfdhk reminder(this);
    reminder.setBackupCommand(m_backupCommand);
    platform::dialogs().execModal(reminder);
}

void Tform_main::FormClose()
{
    // The compressor needs the database closed and the lock free.
    if (TForm_data *data = Form_data())
        data->closeAll();
    m_lock.unlock();
    // The compressor is started with no arguments and the program folder as its working folder.
    platform::Shell::startProgram(platform::Paths::inProgram(QStringLiteral("Zipmorn")), {},
                                  platform::Paths::programFolder());
}

void Tform_main::closeEvent(QCloseEvent *event)
{
    // m_closed lets later close events through at once, so the question, the reminder and the
    // compressor run at most once.
    if (m_closed) {
        event->accept();
        return;
    }
    bool goOn = false;
    // goOn starts false, so only a returned true lets the close go on.
    platform::guarded([&] { goOn = FormCloseQuery(); });
    if (!goOn) {
        event->ignore();
        return;
    }
    platform::guarded([&] { FormClose(); });
    m_closed = true;
    event->accept();
}

} // namespace core
