/*
 * Runs the data initialization dialog. BitBtn1 asks for confirmation, then runs initializeDatabase
 * on the data module's connection with a wait cursor on the button. On failure it reports and
 * stays open for another try; on success it reports, closes itself and closes the main window
 * through Services. BitBtn2 only closes.
 */
#include "core/maintenance/form_sjcsh.h"
#include "ui_form_sjcsh.h"

#include "core/maintenance/data_maintenance.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

#include <QLabel>
#include <QStyle>

namespace core {

TForm_sjcsh::TForm_sjcsh(Services &services)
    : QDialog(nullptr, platform::look::borderFlags(Qt::Dialog, platform::look::BorderIcon::SystemMenu))
    , ui(std::make_unique<Ui::TForm_sjcsh>())
    , m_services(services)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_sjcsh"));
    setFixedSize(QSize(505, 147).expandedTo(sizeHint()));
    platform::look::applyBackground(this);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    kit::connectButtons(this, {{ui->BitBtn1, &TForm_sjcsh::BitBtn1Click}, {ui->BitBtn2, &TForm_sjcsh::BitBtn2Click}});
}

TForm_sjcsh::~TForm_sjcsh() = default;

void TForm_sjcsh::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Puts focus on the start button each time the dialog appears; the confirmation still guards
    // it.
    ui->BitBtn1->setFocus();
}

void TForm_sjcsh::BitBtn1Click()
{
    if (!platform::dialogs().confirm(
            QStringLiteral("你确定要进行数据初始化吗，强烈建议：数据初始化前备份数据？")))
        return;
    bool ok = true;
    ui->BitBtn1->setCursor(Qt::WaitCursor);
    try {
        // dataModule throws while no data module exists, and that is reported as a failed
        // initialization too.
        initializeDatabase(dataModule().conn);
    } catch (...) {
        ok = false;
    }
    ui->BitBtn1->unsetCursor();
    if (!ok) {
        platform::dialogs().appMessage(QStringLiteral("数据初始化失败，请重新初始化！"));
        return;
    }
    platform::dialogs().appMessage(QStringLiteral("数据初始化完毕,系统将自动退出，请重新启动系统！"));
    close();
    // The program ends: the main window closes without the exit question and
    // the backup reminder; its close runs as at every close.
    if (Tform_main *mainWindow = m_services.mainWindow()) {
        mainWindow->Label_main()->setText(QStringLiteral("OK"));
        mainWindow->close();
    }
}

void TForm_sjcsh::BitBtn2Click()
{
    close();
}

} // namespace core
