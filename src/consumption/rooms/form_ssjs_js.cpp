/*
 * Ends a real-time timing. A card number, taken on Enter or on 确定, is looked up in card_ssjs. Its
 * hours are measured from the recorded start to timingNow and priced at the row's hourly price,
 * and the results fill the read-only boxes. The measurement is kept together with the card it was
 * found for. 确定 hands card, room and charge to the consumption window, runs that window's
 * Button1Click and, only if the card was accepted there, passes the timing over. The consumption
 * window stays disabled from openFrom until this dialog closes.
 */
#include "consumption/rooms/form_ssjs_js.h"
#include "ui_form_ssjs_js.h"
#include "ui_form_ckywcl.h"

#include "consumption/counter/form_ckywcl.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/values/datetext.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

namespace consumption {

using platform::dialogs;
using platform::Money;
using platform::db::Query;

qint64 realTimeHundredths(const QDateTime &start, const QDateTime &end)
{
    // secsTo counts whole seconds, so fractions of a second never move the rounding.
    const qint64 seconds = start.secsTo(end);
    if (seconds <= 0)
        return 0;
    // Adding 1800 before dividing by 3600 rounds to the nearest hundredth: 5400 s gives (540000 +
    // 1800) / 3600 = 150, that is 1.50 h.
    return (seconds * 100 + 1800) / 3600;
}

Money realTimeCharge(qint64 hundredths, Money price)
{
    // price in ten-thousandths times hours in hundredths: millionths, to cents.
    const qint64 product = price.units() * hundredths;
    // Rounds half away from zero for either sign: a price of 30.00 (300000 units) for 150
    // hundredths gives 45000000, plus 5000, over 10000 is 4500 cents, returned as 450000 units,
    // 45.00.
    const qint64 cents = (product + (product < 0 ? -5000 : 5000)) / 10000;
    return Money::fromUnits(cents * 100);
}

QDateTime timingNow(const core::Services &services)
{
    if (core::Tform_main *m = services.mainWindow()) {
        // The panel text is preferred, so the end written matches the clock the operator sees.
        if (auto t = platform::datetext::parseDateTime(m->CurrentTimeText()))
            return *t;
    }
    const QDateTime now = platform::Clock::now();
    const QTime t = now.time();
    // Milliseconds are dropped, so the fallback is in whole seconds like the panel reading.
    return QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

TForm_ssjs_js::TForm_ssjs_js(core::Services &services, QWidget *parent)
    : QWidget(parent, platform::look::borderFlags(Qt::Window, {}))
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_ssjs_js>())
{
    ui->setupUi(this);
    // Fixed at no less than the designed size.
    setFixedSize(sizeHint().expandedTo(size()));
    core::kit::prepareOperationWindow(this, {{ui->Edit1}, {}, {}, true});
    ui->Edit1->installEventFilter(this);
    core::kit::connectButtons<TForm_ssjs_js>(this, {
        {ui->BitBtn1, &TForm_ssjs_js::BitBtn1Click},
        {ui->BitBtn2, &TForm_ssjs_js::BitBtn2Click},
    });
}

TForm_ssjs_js::~TForm_ssjs_js() = default;

bool TForm_ssjs_js::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is consumed here, so in the card box it triggers the lookup and nothing else.
            platform::guarded([this] { Edit1KeyPress(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm_ssjs_js::openFrom(TForm_ckywcl &window)
{
    m_window = &window;
    setWindowTitle(QStringLiteral("实时计时结束"));
    show();
    raise();
    activateWindow();
    ui->Edit1->setFocus();
    // Disabled last; closeEvent enables it again however the dialog is closed.
    window.setEnabled(false);
}

void TForm_ssjs_js::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows that the program asks for clear the boxes; a spontaneous show, such as a restore
    // by the window system, keeps what was entered.
    if (!event->spontaneous())
        FormShow();
}

void TForm_ssjs_js::FormShow()
{
    ActionclearExecute();
}

void TForm_ssjs_js::ActionclearExecute()
{
    for (QLineEdit *box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8})
        box->clear();
    // With no measurement left, 确定 must look the card up again before anything is handed over.
    m_measured.reset();
    m_measuredCard.clear();
    m_charge = Money();
}

bool TForm_ssjs_js::Edit1KeyPress()
{
    const QString card = ui->Edit1->text();
    // Cleared first, so a failed lookup leaves nothing to hand over.
    m_measured.reset();
    m_measuredCard.clear();
    if (card.isEmpty()) {
        dialogs().appMessage(QStringLiteral("卡号不可以为空,请读卡后继续！"));
        ui->Edit1->setFocus();
        return false;
    }
    Query q(core::dataModule().conn);
    q.setSql(QStringLiteral("select * from card_ssjs where kh = :kh order by id"));
    q.bind(QStringLiteral(":kh"), card);
    // If the card has several rows, ordering by id puts the lowest id first.
    q.open();
    if (q.isEmpty()) {
        dialogs().appMessage(QStringLiteral("卡号为：【") + card + QStringLiteral("】的卡没有计时记录,无法结束计时！"));
        ui->Edit1->clear();
        ui->Edit1->setFocus();
        return false;
    }
    const Money price = q.asMoney(QStringLiteral("dj"));
    const QDateTime start = q.asDateTime(QStringLiteral("ksxfsj"));
    const QDateTime end = timingNow(m_services);
    // A start that does not read as a date and time measures 0 hours, so the charge is 0.
    const qint64 hundredths = start.isValid() ? realTimeHundredths(start, end) : 0;
    m_charge = realTimeCharge(hundredths, price);

    ui->Edit2->setText(q.asString(QStringLiteral("ckr")));
    ui->Edit3->setText(q.asString(QStringLiteral("fth")));
    ui->Edit4->setText(price.toPlainText());
    ui->Edit5->setText(start.isValid() ? platform::datetext::dateTimeText(start) : QString());
    ui->Edit6->setText(platform::datetext::dateTimeText(end));
    // Money only formats the hundredths with two decimals: 150 hundredths become 15000 units,
    // shown as 1.50.
    ui->Edit7->setText(Money::fromUnits(hundredths * 100).toText2());
    ui->Edit8->setText(m_charge.toText2());

    m_measured = RealTimeEnd{q.asString(QStringLiteral("fth")), double(hundredths) / 100.0,
                             start.isValid() ? start : end, end};
    m_measuredCard = card;
    ui->BitBtn1->setFocus();
    return true;
}

void TForm_ssjs_js::BitBtn1Click()
{
    // Only a timing found for the number now in the box is handed over.
    if (!m_measured || m_measuredCard != ui->Edit1->text()) {
        // A card that was never measured, or was changed since, is looked up now; a refusal stops
        // the hand-over.
        if (!Edit1KeyPress())
            return;
    }
    // The consumption window may be gone, because only a guarded pointer to it is held.
    QPointer<TForm_ckywcl> window = m_window;
    if (!window)
        return;
    // Copied before the consumption window's own code runs, so the values passed on are the ones
    // measured here.
    const RealTimeEnd measured = *m_measured;
    const QString charge = m_charge.toText2();

    window->setEnabled(true);
    Ui::TForm_ckywcl *w = window->form();
    w->Edit1->setText(m_measuredCard);
    w->Edit35->setText(measured.room);
    // The real-time group is taken over until the consumption window resets.
    w->CheckBox6->setEnabled(false);
    w->GroupBox5->setEnabled(false);
    w->CheckBox1->setChecked(false);
    w->CheckBox6->setChecked(true);
    w->BitBtn5->setEnabled(false);
    w->BitBtn6->setEnabled(false);
    w->SpeedButton6->setEnabled(false); // the room shown is the room posted
    w->Edit1->setReadOnly(true);
    w->Edit1->setFocus();
    // Button1Click processes the card. The test below reads whether the takeover survived it;
    // offerRoomsAndTiming uses the same test to keep both timing buttons off.
    window->Button1Click();
    // A refused card resets the consumption window, which ends the takeover.
    if (window && w->CheckBox6->isChecked() && !w->CheckBox6->isEnabled()) {
        // The timing and its charge reach the consumption window only for an accepted card.
        window->setRealTimeEnd(measured);
        w->Edit4->setText(charge);
        w->Edit4->setFocus();
    }
    // Closing also runs closeEvent, which enables the window again.
    close();
}

void TForm_ssjs_js::BitBtn2Click()
{
    close();
}

void TForm_ssjs_js::closeEvent(QCloseEvent *event)
{
    // Covers 取消 and the title bar as well as the hand-over.
    if (m_window)
        m_window->setEnabled(true);
    QWidget::closeEvent(event);
}

} // namespace consumption
