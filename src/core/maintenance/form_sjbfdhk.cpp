/*
 * Shows the modal backup reminder. Each button ends the dialog through done, so the exit goes on
 * after either. The backup button first runs the stored command and stays disabled until a
 * non-empty command is set.
 */
#include "core/maintenance/form_sjbfdhk.h"
#include "ui_form_sjbfdhk.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

namespace core {

TForm_sjbfdhk::TForm_sjbfdhk(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TForm_sjbfdhk>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_sjbfdhk"));
    setFixedSize(sizeHint().expandedTo(QSize(380, 230)));
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(64, 64));
    ui->BitBtn1->setEnabled(false);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_sjbfdhk::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_sjbfdhk::BitBtn2Click);
}

TForm_sjbfdhk::~TForm_sjbfdhk() = default;

void TForm_sjbfdhk::setBackupCommand(std::function<void()> command)
{
    m_backup = std::move(command);
    // Passing an empty function disables the button again.
    ui->BitBtn1->setEnabled(static_cast<bool>(m_backup));
}

void TForm_sjbfdhk::BitBtn1Click()
{
    if (m_backup)
        m_backup();
    // Runs only after the backup command has returned.
    done(QDialog::Accepted);
}

void TForm_sjbfdhk::BitBtn2Click()
{
    done(QDialog::Rejected);
}

} // namespace core
