/*
 * Builds the splash window. It draws its picture in code, sets the label fonts and colours, and
 * centres the window on the primary screen. It then starts a one-second timer whose first firing
 * stops it and sets the flag that timerFired() reports. setStatusText moves the bottom label's
 * left edge to x=8 before setting the text.
 */
#include "core/mainwindow/form_plash.h"
#include "ui_form_plash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace core {

namespace {
QPixmap splashPicture()
{
    // The picture matches the fixed 458×301 window size set in the constructor.
    QPixmap pix(458, 301);
    QPainter p(&pix);
    QLinearGradient g(0, 0, 0, 301);
    g.setColorAt(0.0, QColor(53, 94, 138));
    g.setColorAt(1.0, QColor(188, 202, 228));
    p.fillRect(pix.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    // Six translucent white rings around (380, 250), with radii 40, 68, 96, 124, 152 and 180.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPoint(380, 250), 40 + i * 28, 40 + i * 28);
    return pix;
}

QFont scriptFace(int pixels, bool bold)
{
    QFont f;
    // Qt uses the first family in this list that is installed.
    f.setFamilies({QStringLiteral("AR PL UKai CN"), QStringLiteral("KaiTi"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
} // namespace

Tform_plash::Tform_plash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , ui(std::make_unique<Ui::Tform_plash>())
{
    ui->setupUi(this);
    setFixedSize(458, 301);
    ui->Image1->setPixmap(splashPicture());
    ui->Label1->setFont(scriptFace(29, true));
    ui->Label1->setStyleSheet(QStringLiteral("color: white;"));
    ui->Label2->setStyleSheet(QStringLiteral("color: white;"));
    ui->Label3->setFont(scriptFace(21, false));
    ui->Label3->setStyleSheet(QStringLiteral("color: red;"));
    ui->Label4->setStyleSheet(QStringLiteral("color: white;"));
    // With no primary screen the window stays where it was created.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &Tform_plash::Timer1Timer);
    Timer1.start();
}

Tform_plash::~Tform_plash() = default;

void Tform_plash::setStatusText(const QString &text)
{
    // The line grows leftwards over the bottom of the picture.
    const QRect r = ui->Label4->geometry();
    ui->Label4->setGeometry(8, r.y(), r.right() - 8, r.height());
    ui->Label4->setText(text);
}

QString Tform_plash::statusText() const { return ui->Label4->text(); }

void Tform_plash::Timer1Timer()
{
    // Stopping here makes the timer fire only once, so m_fired turns true about one second after
    // construction and stays true.
    Timer1.stop();
    m_fired = true;
}

} // namespace core
