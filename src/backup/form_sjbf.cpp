/*
 * Runs the backup dialog. The name field starts as today's date and the folder as the last folder
 * recorded in qvsjbf.ini, or the default folder. The folder button opens a chooser, and the label
 * follows whatever directory the chooser reports. The backup button validates the name and folder
 * and builds "<folder>/<name>.BF". It creates the folder, calls backupDatabase under a busy
 * cursor, then records the name, the full path, the date and the folder in qvsjbf.ini for the
 * restore dialog and for the next showing.
 */
#include "backup/form_sjbf.h"
#include "ui_form_sjbf.h"

#include "backup/backupcopy.h"
#include "backup/form_wjlj.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace backup {

namespace {
const QString kCaption = QStringLiteral("数据备份");

// The restore dialog reads this file by the same name and takes the bfmc and bflj entries written
// here.
QString bookkeeping() { return platform::Paths::inProgram(QStringLiteral("qvsjbf.ini")); }

// The hourglass while the backup runs.
struct BusyCursor {
    // The destructor restores the cursor on every exit from its scope, including the early return
    // after a failed backup.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

QString defaultBackupFolder()
{
    return QDir::homePath() + QStringLiteral("/资料备份");
}

Tform_sjbf::Tform_sjbf(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tform_sjbf>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_sjbf"));
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] {
        // The dialog closes after every click, even when validation only showed a message.
        platform::guarded([this] { BitBtn1Click(); });
        close();
    });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { platform::guarded([this] { SpeedButton1Click(); }); });
}

Tform_sjbf::~Tform_sjbf() = default;

QString Tform_sjbf::folder() const { return ui->Label_lj->text(); }

void Tform_sjbf::FormShow()
{
    try {
        QString folder;
        try {
            folder = platform::IniFile(bookkeeping()).readString(QStringLiteral("bflj01"), QStringLiteral("备份路径01"));
        } catch (...) {
            // An unreadable ini counts as no folder, so the default folder is used below.
            folder.clear();
        }
        ui->Label_lj->setText(folder);
        const QDate today = platform::Clock::today();
        ui->Edit1->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
        ui->DateTimePicker1->setDate(today);
        if (ui->Label_lj->text().isEmpty())
            ui->Label_lj->setText(defaultBackupFolder());
        ui->ProgressBar1->hide();
    } catch (...) {
        platform::dialogs().beep();
        platform::dialogs().error(QStringLiteral("系统无法预知的错误！！"), QStringLiteral("错误"));
    }
}

void Tform_sjbf::SpeedButton1Click()
{
    Tform_wjlj chooser(folder(), this);
    connect(&chooser, &Tform_wjlj::directoryChanged, this, [this](const QString &path) { ui->Label_lj->setText(path); });
    platform::dialogs().execModal(chooser);
}

void Tform_sjbf::BitBtn1Click()
{
    auto &dialogs = platform::dialogs();
    const QString name = ui->Edit1->text();
    const QString folder = this->folder();
    if (name.isEmpty()) {
        dialogs.beep();
        dialogs.information(QStringLiteral("备份名称不能为空！"), kCaption);
        ui->Edit1->setFocus();
        return;
    }
    if (folder.isEmpty()) {
        dialogs.beep();
        dialogs.information(QStringLiteral("请选择备份路径！"), kCaption);
        return;
    }
    // The name is a file name in the chosen folder, never a path of its own.
    if (!platform::files::isBareName(name)) {
        dialogs.beep();
        dialogs.information(QStringLiteral("备份名称不能含有“/”或“\\”！"), kCaption);
        ui->Edit1->setFocus();
        return;
    }
    // For example, folder "/data/bf" and name "x" give "/data/bf/x.BF". A relative folder is
    // resolved against the current directory.
    const QString target = QDir(folder).absoluteFilePath(name + QStringLiteral(".BF"));
    // This gives a friendlier message early; backupDatabase refuses an existing target again.
    if (QFileInfo::exists(target)) {
        dialogs.beep();
        dialogs.information(folder + QStringLiteral("路径下【") + name
                                + QStringLiteral("】备份数据已经存在，请更改保存路径或更改备份名称!"),
                            kCaption);
        return;
    }

    {
        BusyCursor busy;
        try {
            // mkpath also succeeds when the folder already exists.
            if (!QDir().mkpath(folder))
                throw platform::FileError(QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
            backupDatabase(this, platform::Paths::mainDatabase(), target);
        } catch (...) {
            const QString text = platform::currentExceptionText();
            dialogs.information(QStringLiteral("数据备份失败！") + text, kCaption);
            // A failed backup skips the ini bookkeeping and the success message.
            return;
        }
        // A failure to record the backup is only reported; the backup file stays in place.
        try {
            platform::IniFile ini(bookkeeping());
            ini.writeString(QStringLiteral("bfmc"), QStringLiteral("备份名称"), name);
            // The full file path goes here, and the restore dialog shows it as the file to
            // restore. bflj01 keeps only the folder for FormShow.
            ini.writeString(QStringLiteral("bflj"), QStringLiteral("备份路径"), target);
            ini.writeString(QStringLiteral("bfrq"), QStringLiteral("备份日期"),
                            platform::Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
            ini.writeString(QStringLiteral("bflj01"), QStringLiteral("备份路径01"), folder);
        } catch (...) {
            dialogs.appMessage(QStringLiteral("错误：") + platform::currentExceptionText());
        }
    }
    // The busy scope has ended, so the normal cursor is back before this message box appears.
    dialogs.information(QStringLiteral("数据备份成功！"), kCaption);
    ui->Edit1->clear();
    ui->ProgressBar1->hide();
}

} // namespace backup
