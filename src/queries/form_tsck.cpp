#include "queries/form_tsck.h"

#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"
#include "platform/ui/look.h"
#include "platform/values/money.h"
#include "queries/cardhistory.h"
#include "queries/form_ckzl_cx.h"
#include "ui_form_tsck.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace queries {

namespace {

const QString kCaption = QStringLiteral("磁卡限期消费提醒");

// The cards the reminder lists: expiry cards whose expiry date is on or
// before the limit, whatever their state.
const QString kCondition = QStringLiteral("xqxf = '是' and dqrq <= :limit");

QString totalsLine(qint64 cards, const QString &sum)
{
    return QStringLiteral("合计：【%1】条记录,合计金额为：【%2】元。").arg(cards).arg(sum);
}

// Today moved by the look-ahead, kept within the dates the database holds.
QDate limitAfter(qint64 days)
{
    const QDate today = platform::Clock::today();
    const QDate last(9999, 12, 31), first(1, 1, 1);
    if (days > today.daysTo(last))
        return last;
    if (days < today.daysTo(first))
        return first;
    return today.addDays(days);
}

} // namespace

Tform_tsck::Tform_tsck(core::Services &services, QWidget *parent)
    : core::TabbedChildWindow(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_tsck>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_tsck"));
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->BitBtn11, 40);
    ui->Edit2->hide();

    m_totals = platform::look::addStatusPanel(ui->StatusBar1, 0, {}, 1);

    // The card query's columns and footer, in the normal colour; a title
    // click does not sort.
    setUpCardList(ui->DBGrid1);
    ui->DBGrid1->view()->horizontalHeader()->setSectionsClickable(false);

    core::kit::connectButtons<Tform_tsck>(this, {
        {ui->BitBtn1, &Tform_tsck::BitBtn1Click},   {ui->BitBtn13, &Tform_tsck::BitBtn13Click},
        {ui->BitBtn14, &Tform_tsck::BitBtn14Click}, {ui->BitBtn9, &Tform_tsck::BitBtn9Click},
        {ui->BitBtn11, &Tform_tsck::BitBtn11Click},
    });
    keepAsOpenWindow();
}

Tform_tsck::~Tform_tsck() = default;

platform::DataGrid *Tform_tsck::grid() const
{
    return ui->DBGrid1;
}

QString Tform_tsck::totalsText() const
{
    return m_totals->text();
}

void Tform_tsck::BitBtn1Click()
{
    // 1. The look-ahead in whole days; without a whole number in the
    // settings the last good value (at first 0) stands, so the listing runs.
    const platform::IniFile ini(platform::Paths::inProgram(QStringLiteral("card_cssz.ini")));
    const QString read = ini.readString(QStringLiteral("xqts"), QStringLiteral("消费天数")).trimmed();
    bool whole = false;
    const int days = read.toInt(&whole);
    if (whole)
        ui->Edit2->setText(QString::number(days));
    // 2. The limit.
    m_limit = limitAfter(ui->Edit2->text().toLongLong());
    const QVariantMap binds{{QStringLiteral(":limit"), m_limit}};

    core::TForm_data *data = core::Form_data();
    if (!data)
        return;
    try {
        // 3. The count and the balance total, summed exactly.
        const QVariantList totals = platform::db::aggregate(
            data->conn,
            QStringLiteral("select count(*), sum(cast(round(je * 10000) as integer)) from card where ") + kCondition,
            binds);
        const qint64 cards = totals.value(0).toLongLong();
        const QVariant sum = totals.value(1);
        m_totals->setText(totalsLine(
            cards, cards == 0 || sum.isNull() ? QString() : platform::Money::fromUnits(sum.toLongLong()).toPlainText()));
        // 4. The list.
        data->ADOdorv.setQuery(core::TForm_data::cardColumns(), QStringLiteral("card where ") + kCondition, binds,
                               QStringLiteral("rowid"), cards);
    } catch (const std::exception &) {
        // Silent; the list shows no cards of another selection under this
        // caption.
        data->ADOdorv.clear();
        m_totals->clear();
    }
}

void Tform_tsck::BitBtn13Click()
{
    grid()->first();
}

void Tform_tsck::BitBtn14Click()
{
    grid()->last();
}

void Tform_tsck::BitBtn9Click()
{
    if (grid()->currentRow() < 0)
        return; // no card, no history
    const QVariant je = grid()->value(QStringLiteral("je"));
    const QString balance = je.isNull() ? QString() : platform::db::moneyOf(je).toPlainText();
    // A failure inside the history is not reported here.
    try {
        ShowCardHistory(m_services, platform::db::textOf(grid()->value(QStringLiteral("kh"))),
                        platform::db::textOf(grid()->value(QStringLiteral("ckr"))), balance);
    } catch (...) {
    }
}

void Tform_tsck::BitBtn11Click()
{
    close();
}

Tform_tsck *openExpiryReminder(core::Services &services, QWidget *parent)
{
    if (auto *open = core::TabbedChildWindow::instance<Tform_tsck>()) {
        open->bringForward();
        return open;
    }
    auto *window = new Tform_tsck(services, parent);
    // The cards are selected before the page shows, so that its first
    // frame lists them and its totals are added up once, for them.
    window->FormShow();
    core::kit::showQueryWindow(services, window, kCaption, parent);
    return window;
}

} // namespace queries
