/*
 * The compaction tool's window. Its single button asks a Yes/No question, then runs
 * compactDatabase on the program folder on this thread with the button disabled and a wait cursor
 * shown. It then reports the outcome in a dialog. Every path through the click handler ends in
 * close(), including a declined question.
 */
#include "dbtools/form_compavo.h"
#include "ui_form_compavo.h"

#include "dbtools/compaction.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

#include "platform/ui/desktop.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

#include <QApplication>

namespace dbtools {

TForm_compavo::TForm_compavo(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm_compavo>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_compavo"));
    // A fixed dialog frame, centred on the desktop.
    setWindowFlags(platform::look::borderFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                               platform::look::BorderIcon::SystemMenu));
    // Pins the window to the size laid out by the form file, so the frame cannot be resized.
    setFixedSize(size());
    platform::desktop::centreOver(this, nullptr);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
}

TForm_compavo::~TForm_compavo() = default;

void TForm_compavo::BitBtn1Click()
{
    using platform::DialogAnswer;
    const DialogAnswer answer = platform::dialogs().message(
        QStringLiteral("压缩数据库操作可能会需要很长时间，期间请不要关闭本程序！"), QStringLiteral("提示"),
        platform::DialogIcon::Question, platform::DialogButtons::YesNo);
    // Any answer other than Yes closes the window without touching the database.
    if (answer != DialogAnswer::Yes) {
        close();
        return;
    }

    QString error;
    CompactOutcome outcome;
    {
        ui->BitBtn1->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The call blocks until compaction returns, so nothing repaints meanwhile. The cursor and
        // the button are restored right after it, before any dialog appears.
        outcome = compactDatabase(platform::Paths::programFolder(), &error);
        QApplication::restoreOverrideCursor();
        ui->BitBtn1->setEnabled(true);
    }

    // Locked gets its own message. Only Failed appends the error text filled in by
    // compactDatabase.
    switch (outcome) {
    case CompactOutcome::Compacted:
        platform::dialogs().information(QStringLiteral("压缩数据库成功！"), QStringLiteral("提示"));
        break;
    case CompactOutcome::Locked:
        platform::dialogs().information(QStringLiteral("压缩数据库失败,可能数据库正被打开！"),
                                        QStringLiteral("提示"));
        break;
    case CompactOutcome::Failed:
        platform::dialogs().information(QStringLiteral("压缩数据库失败！\n错误:") + error,
                                        QStringLiteral("提示"));
        break;
    }
    close();
}

} // namespace dbtools
