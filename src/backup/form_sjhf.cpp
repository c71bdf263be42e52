/*
 * Runs the restore dialog. On construction it fills the name and file from the last backup
 * recorded in qvsjbf.ini. The file button lets the user pick an existing .BF file, starting in the
 * default backup folder. The restore button asks for confirmation, then calls stageRestore on the
 * chosen file. It then reports one of three outcomes: the copy failed, the file is not a valid
 * backup, or the restore succeeded and the system must be restarted.
 */
#include "backup/form_sjhf.h"
#include "ui_form_sjhf.h"

#include "backup/backupcopy.h"
#include "backup/form_sjbf.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"

#include <QApplication>
#include <QFileDialog>

namespace backup {

namespace {
const QString kCaption = QStringLiteral("恢复数据");
}

Tform_sjhf::Tform_sjhf(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tform_sjhf>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_sjhf"));
    setWindowTitle(QStringLiteral("数据恢复..."));
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] {
        platform::guarded([this] { BitBtn1Click(); });
        close();
    });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { platform::guarded([this] { SpeedButton1Click(); }); });
    FormCreate();
}

Tform_sjhf::~Tform_sjhf() = default;

QString Tform_sjhf::backupFile() const { return ui->Label_lj->text(); }

void Tform_sjhf::FormCreate()
{
    try {
        // Same file and keys as the backup dialog writes.
        const platform::IniFile ini(platform::Paths::inProgram(QStringLiteral("qvsjbf.ini")));
        const QString name = ini.readString(QStringLiteral("bfmc"), QStringLiteral("备份名称"));
        const QString file = ini.readString(QStringLiteral("bflj"), QStringLiteral("备份路径"));
        ui->Edit1->setText(name);
        ui->Label_lj->setText(file);
    } catch (...) {
    }
}

void Tform_sjhf::SpeedButton1Click()
{
    QFileDialog chooser(this, QStringLiteral("选择备份文件..."), defaultBackupFolder(), QStringLiteral("*.BF"));
    chooser.setObjectName(QStringLiteral("OpenDialog1"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    platform::look::showChineseFileTypes(chooser);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    if (platform::dialogs().execModal(chooser) != QDialog::Accepted)
        return;
    const QStringList files = chooser.selectedFiles();
    if (files.isEmpty())
        return;
    ui->Label_lj->setText(files.first());
    // After a pick, the name field shows the full path, not the recorded backup name.
    ui->Edit1->setText(files.first());
}

void Tform_sjhf::BitBtn1Click()
{
    auto &dialogs = platform::dialogs();
    const QString file = backupFile();
    if (file.isEmpty()) {
        dialogs.beep();
        dialogs.information(QStringLiteral("请选择备份集保存的路径！"), kCaption);
        return;
    }
    if (!dialogs.confirm(QStringLiteral("你确定要恢复备份集为【") + file + QStringLiteral("】的备份吗？")))
        return;

    QString problem;
    bool failed = false;
    // The cursor is set by hand; the catch-all below ensures restoreOverrideCursor is always
    // reached.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        problem = stageRestore(this, file, platform::Paths::programFolder());
    } catch (...) {
        // The exception text is dropped, and the user sees only the generic failure message.
        failed = true;
    }
    QApplication::restoreOverrideCursor();
    if (failed) {
        dialogs.beep();
        dialogs.information(QStringLiteral("恢复数据失败,请重新恢复！"), kCaption);
        return;
    }
    if (!problem.isEmpty()) {
        dialogs.beep();
        // The check's reason is not shown, only the file name.
        dialogs.information(QStringLiteral("备份集【") + file + QStringLiteral("】不是有效的备份数据,无法恢复！"), kCaption);
        return;
    }
    // The restore is only staged here, so it needs the program to be closed and started again to
    // take effect.
    dialogs.information(QStringLiteral("恢复数据成功，请退出系统后,重新启动本系统！"), kCaption);
    ui->Edit1->clear();
    ui->ProgressBar1->hide();
}

} // namespace backup
