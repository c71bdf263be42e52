/*
 * The data-source registration window. The constructor builds a fixed frame and a single-shot
 * timer, then calls FormCreate. FormCreate registers the data source and starts the timer only on
 * success; the timer's handler then closes the window. On failure the label shows a message and
 * the timer never starts.
 */
#include "dbtools/form_dasorel.h"
#include "ui_form_dasorel.h"

#include "dbtools/datasource.h"
#include "platform/files/paths.h"

#include "platform/ui/desktop.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

#include <QStyle>
#include <QTimer>

namespace dbtools {

TForm_dasorel::TForm_dasorel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm_dasorel>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_dasorel"));
    // A fixed frame with minimize and close buttons, centred on the screen.
    using platform::look::BorderIcon;
    setWindowFlags(platform::look::borderFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint,
                                               BorderIcon::SystemMenu | BorderIcon::Minimize));
    setFixedSize(size());
    platform::desktop::centreOver(this, nullptr);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // 3000 ms, fired once: the success view stays three seconds.
    m_timer1->setInterval(3000);
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // Must come after the timer is created, since FormCreate starts m_timer1.
    FormCreate();
}

TForm_dasorel::~TForm_dasorel() = default;

void TForm_dasorel::FormCreate()
{
    if (!registerDataSource(platform::Paths::programFolder())) {
        ui->Label1->setText(QStringLiteral("创建数据源失败，请手动创建！"));
        return;
    }
    m_timer1->start();
}

void TForm_dasorel::Timer1Timer()
{
    // Stopping a single-shot timer that has already fired is harmless; close() follows.
    m_timer1->stop();
    close();
}

} // namespace dbtools
