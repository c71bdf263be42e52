/*
 * Runs a two-step cleanup dialog. The first press of BitBtn1 swaps GroupBox1 for GroupBox2 and
 * renames the button. The next press asks, then runs clearRecords on the ticked kinds between the
 * two pickers' dates. Which step is current is held only by the button's caption, which FormShow
 * resets from the constructor.
 */
#include "core/maintenance/form_sjkwh.h"
#include "ui_form_sjkwh.h"

#include "core/maintenance/data_maintenance.h"
#include "core/form_data.h"
#include "core/windowkit.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

#include <QGuiApplication>
#include <QStyle>

namespace core {

Tform_sjkwh::Tform_sjkwh(Services &services)
    : QDialog(nullptr, platform::look::borderFlags(Qt::Dialog, platform::look::BorderIcon::SystemMenu))
    , ui(std::make_unique<Ui::Tform_sjkwh>())
    , m_services(services)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_sjkwh"));
    setFixedSize(QSize(501, 350).expandedTo(sizeHint()));
    platform::look::applyBackground(this);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    kit::connectButtons(this, {{ui->BitBtn1, &Tform_sjkwh::BitBtn1Click}, {ui->BitBtn2, &Tform_sjkwh::BitBtn2Click}});
    FormShow();
}

Tform_sjkwh::~Tform_sjkwh() = default;

void Tform_sjkwh::FormShow()
{
    ui->BitBtn1->setText(NextCaption);
    ui->GroupBox1->show();
    ui->GroupBox2->hide();
    const QDate today = platform::Clock::today();
    // The default range runs from 365 to 90 days before today, so the most recent 90 days are kept
    // unless the pickers change.
    ui->DateTimePicker1->setDate(today.addDays(-365));
    ui->DateTimePicker2->setDate(today.addDays(-90));
}

void Tform_sjkwh::BitBtn1Click()
{
    // The caption alone decides the step; any caption other than NextCaption runs the cleanup.
    if (ui->BitBtn1->text() == NextCaption) {
        ui->GroupBox1->hide();
        ui->GroupBox2->show();
        ui->BitBtn1->setText(ClearCaption);
        return;
    }
    clear();
}

void Tform_sjkwh::clear()
{
    if (!platform::dialogs().question(QStringLiteral("你确定要整理数据库，数据库整理后不可恢复！"),
                                      QStringLiteral("询问")))
        return;
    ClearChoice choice;
    choice.journal = ui->CheckBox1->isChecked();
    choice.log = ui->CheckBox2->isChecked();
    choice.timing = ui->CheckBox3->isChecked();
    bool ok = true;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // The dates pass as they are. If the first is later than the second, no row matches
            // and the run still reports success; with nothing ticked, the transaction runs no
            // statement.
            clearRecords(dataModule().conn, ui->DateTimePicker1->date(), ui->DateTimePicker2->date(), choice);
        } catch (...) {
            ok = false;
        }
        QGuiApplication::restoreOverrideCursor();
    }
    if (!ok) {
        platform::dialogs().information(QStringLiteral("整理数据库出错，请选择后重新整理！"));
        return;
    }
    platform::dialogs().message(QStringLiteral("数据库整理完毕！"), QStringLiteral("提示"),
                                platform::DialogIcon::Information, platform::DialogButtons::OkCancel);
    // The ticks are cleared only after success, so a failed run keeps the choice for a retry; the
    // dialog stays on its second step.
    ui->CheckBox1->setChecked(false);
    ui->CheckBox2->setChecked(false);
    ui->CheckBox3->setChecked(false);
}

void Tform_sjkwh::BitBtn2Click()
{
    close();
}

} // namespace core
