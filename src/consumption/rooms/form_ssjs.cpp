/*
 * Starts a real-time timing for a card in the room picked in the consumption window. openFrom
 * remembers that window, shows the picked room's price and disables it. BitBtn1Click runs
 * ActionssjsExecute, which checks the card and inserts a card_ssjs row inside one transaction, and
 * on success clears the consumption window's room pick. closeEvent enables the consumption window
 * again however this window is closed.
 */
#include "consumption/rooms/form_ssjs.h"
#include "ui_form_ssjs.h"
#include "ui_form_ckywcl.h"

#include "cards/admission.h"
#include "consumption/counter/form_ckywcl.h"
#include "consumption/rooms/form_ssjs_js.h"
#include "core/form_data.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/values/datetext.h"
#include "platform/values/money.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>

namespace consumption {

using platform::dialogs;
using platform::Money;
using platform::db::Query;

namespace {

const QString kYes = QStringLiteral("是");

QString cardText(const QString &card, const char *rest)
{
    // For card 123 the message begins 卡号为：【123】 followed by the given text.
    return QStringLiteral("卡号为：【") + card + QStringLiteral("】") + QString::fromUtf8(rest);
}

// The hourly price of a room, none for an unknown room or one without a
// price above 0.
std::optional<Money> roomPrice(platform::db::Connection &conn, const QString &room)
{
    if (room.isEmpty())
        return std::nullopt;
    Query q(conn);
    q.setSql(QStringLiteral("select dj from 房台号表 where hplb = :room"));
    q.bind(QStringLiteral(":room"), room);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    const Money price = q.asMoney(QStringLiteral("dj"));
    // A price of 0 or below counts as no price, the same as an unknown room.
    if (price <= Money())
        return std::nullopt;
    return price;
}

} // namespace

TForm_ssjs::TForm_ssjs(core::Services &services, QWidget *parent)
    : QWidget(parent, platform::look::borderFlags(Qt::Window | Qt::WindowStaysOnTopHint, {}))
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_ssjs>())
{
    ui->setupUi(this);
    setFixedSize(sizeHint().expandedTo(size()));
    // Edit3 is never shown; ActionssjsExecute fills it with the card's holder.
    ui->Edit3->hide();
    core::kit::prepareOperationWindow(this, {{ui->Edit1}, {}, {ui->Edit1, ui->BitBtn1}, true});
    // The card number read is stored in the running timing's row.
    core::kit::limitToColumns(core::dataModule().conn, QStringLiteral("card_ssjs"), {{ui->Edit1, QStringLiteral("kh")}});
    core::kit::connectButtons<TForm_ssjs>(this, {
        {ui->BitBtn1, &TForm_ssjs::BitBtn1Click},
        {ui->BitBtn2, &TForm_ssjs::BitBtn2Click},
    });
}

TForm_ssjs::~TForm_ssjs() = default;

void TForm_ssjs::showRoomPrice(const QString &room)
{
    const std::optional<Money> price = roomPrice(core::dataModule().conn, room);
    // An empty, unknown or unpriced room shows 0.00.
    ui->Edit2->setText(price ? price->toText2() : QStringLiteral("0.00"));
}

void TForm_ssjs::openFrom(TForm_ckywcl &window)
{
    m_window = &window;
    setWindowTitle(QStringLiteral("实时计时开始"));
    show();
    raise();
    activateWindow();
    ui->Edit1->clear();
    ui->Edit3->clear();
    // The price is the picked room's own (the price holder of the
    // consumption window may hold a prepaid pick's price).
    showRoomPrice(window.form()->Edit35->text());
    ui->Edit1->setFocus();
    window.setEnabled(false);
}

QString TForm_ssjs::ActionssjsExecute(const QString &card, const QString &room)
{
    platform::db::Connection &conn = core::dataModule().conn;
    const QDateTime now = timingNow(m_services);
    // The checks run in order and the first failure returns its message: card missing, card barred
    // by its ssjs, a timing already running, admission refused, then no priced room. An empty
    // string means the row was inserted.
    return platform::db::transaction(conn, [&]() -> QString {
        Query q(conn);
        q.setSql(QStringLiteral("select * from card where kh = :kh"));
        q.bind(QStringLiteral(":kh"), card);
        q.open();
        if (q.isEmpty())
            return cardText(card, "的卡不存在,请查证后再读卡！");
        if (q.asString(QStringLiteral("ssjs")) == kYes)
            return cardText(card, "的卡被禁止实时计时消费！");
        Query running(conn);
        running.setSql(QStringLiteral("select count(*) as n from card_ssjs where kh = :kh"));
        running.bind(QStringLiteral(":kh"), card);
        running.open();
        // A card may have only one card_ssjs row at a time, so a second start is refused.
        if (running.asInt(QStringLiteral("n")) > 0)
            return cardText(card, "的卡已经存在实时计时消费记录,无法再一次计时！");
        // The card's admission to a consumption: lock, uses, state and expiry.
        Query admitted(conn);
        const cards::Admission admission = cards::admitCard(conn, card, admitted);
        if (admission.outcome == cards::Admission::Outcome::Refused)
            return admission.refusal;
        if (admission.outcome == cards::Admission::Outcome::NotFound)
            return cardText(card, "的卡的状态不正常或已超出消费期限！");
        // The price is looked up again inside the transaction rather than taken from the box.
        const std::optional<Money> price = roomPrice(conn, room);
        if (!price)
            return QStringLiteral("请选择房台号！");

        // ckr, the card's holder, is copied from the card row into the timing row.
        const QString holder = q.asString(QStringLiteral("ckr"));
        ui->Edit3->setText(holder);
        ui->Edit2->setText(price->toText2());
        platform::db::insertRow(conn, QStringLiteral("card_ssjs"),
                                {
                                    {QStringLiteral("kh"), card},
                                    {QStringLiteral("ckr"), holder},
                                    {QStringLiteral("fth"), room},
                                    {QStringLiteral("dj"), price->toDatabase()},
                                    {QStringLiteral("ksxfsj"), platform::datetext::toDatabase(now)},
                                });
        return QString();
    });
}

void TForm_ssjs::BitBtn1Click()
{
    const QString card = ui->Edit1->text();
    const QString room = m_window ? m_window->form()->Edit35->text() : QString();
    const QString refusal =
        card.isEmpty() ? QStringLiteral("卡号不可以为空,请读卡后继续！") : ActionssjsExecute(card, room);
    if (!refusal.isEmpty()) {
        dialogs().appMessage(refusal);
        ui->Edit1->clear();
        ui->Edit1->setFocus();
        return;
    }
    if (TForm_ckywcl *window = m_window) {
        window->setEnabled(true);
        Ui::TForm_ckywcl *w = window->form();
        // After a start the consumption window's pick is cleared: the box is unticked, the price
        // is reset to 0.00 and the room is emptied.
        w->CheckBox6->setChecked(false);
        w->Label34->setText(QStringLiteral("0.00"));
        w->Edit35->clear();
    }
    close();
}

void TForm_ssjs::BitBtn2Click()
{
    close();
}

void TForm_ssjs::closeEvent(QCloseEvent *event)
{
    if (m_window)
        m_window->setEnabled(true);
    QWidget::closeEvent(event);
}

} // namespace consumption
