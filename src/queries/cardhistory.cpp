#include "queries/cardhistory.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "core/windowkit.h"

#include "cards/ledger.h"
#include "cards/form_dorv_rl.h"
#include "core/form_data.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "queries/form_xfjr.h"
#include "ui_form_xfjr.h"

namespace queries {

namespace {

// What a history shows, read before any of it is written.
struct History {
    HistoryCounts counts;
    JournalTotals totals;
};

// One statement over the card's rows (found through the index on the card
// number): the row count, the deposit rows and both sums.
History readHistory(platform::db::Connection &conn, const CardScope &scope)
{
    QString sql = QStringLiteral(
        "select count(*), count(case when ckje <> 0 then 1 end), "
        "sum(cast(round(xfje * 10000) as integer)), sum(cast(round(ckje * 10000) as integer)) from card_xf");
    QVariantMap binds;
    if (!scope.isAllRows()) {
        sql += QStringLiteral(" where kh = :kh");
        binds.insert(QStringLiteral(":kh"), scope.cardNumber());
    }
    const QVariantList row = platform::db::aggregate(conn, sql, binds);
    History h;
    if (row.size() >= 4) {
        h.totals.rows = row[0].toLongLong();
        h.counts.deposits = row[1].toLongLong();
        h.counts.consumptions = h.totals.rows - h.counts.deposits;
        h.totals.xfje = platform::Money::fromUnits(row[2].toLongLong());
        h.totals.ckje = platform::Money::fromUnits(row[3].toLongLong());
    }
    return h;
}

void writeSummary(TForm_XFJR &window, const QString &kh, const QString &holder, const QString &consumptions,
                  const QString &deposits, const QString &balance)
{
    Ui::TForm_XFJR *ui = window.form();
    ui->Edit3->setText(kh);
    ui->Edit4->setText(holder);
    ui->Edit6->setText(deposits);
    ui->Edit5->setText(consumptions);
    ui->Edit7->setText(balance);
}

} // namespace

TForm_XFJR *runRecordsCommand(core::Services &services, QWidget *parent)
{
    // In the program the main window's command does it all: the right check,
    // the recording and the tab page.
    if (core::Tform_main *mainWindow = services.mainWindow(); mainWindow && !parent
        && mainWindow->isCommandEnabled(QStringLiteral("N9"))) {
        mainWindow->N9Click();
        return core::TabbedChildWindow::instance<TForm_XFJR>();
    }
    if (core::TabbedChildWindow::instance<TForm_XFJR>())
        return openXFJR(services, parent); // brought forward, no right check
    if (!services.hasRight(QStringLiteral("N9"))) {
        core::kit::refuseUnauthorized();
        return nullptr;
    }
    return openXFJR(services, parent);
}

TForm_XFJR *ShowCardHistory(core::Services &services, const CardScope &scope, const QString &holder,
                            const QString &balanceText, std::optional<HistoryCounts> counts)
{
    TForm_XFJR *window = runRecordsCommand(services);
    if (!window)
        return nullptr;

    bool listTouched = false;
    const bool shown = platform::guarded([&] {
        core::TForm_data *data = &core::dataModule();
        const History history = readHistory(data->conn, scope);
        const HistoryCounts shownCounts = counts.value_or(history.counts);

        QVariantMap binds;
        QString source = QStringLiteral("card_xf");
        if (!scope.isAllRows()) {
            source += QStringLiteral(" where kh = :kh");
            binds.insert(QStringLiteral(":kh"), scope.cardNumber());
        }
        listTouched = true;
        data->ADOxfjr.setQuery(QStringLiteral("*"), source, binds, QStringLiteral("xfrqrq, id"));

        writeSummary(*window, scope.isAllRows() ? QString() : scope.cardNumber(), holder,
                     QString::number(shownCounts.consumptions), QString::number(shownCounts.deposits), balanceText);
        window->setTotalsText(totalsLine(TotalsForm::Selection, history.totals));
        window->setWindowTitle(QStringLiteral("磁卡消费记录查询"));
    });
    // A list statement that failed leaves the list empty: no summary of an
    // earlier card stays beside it. A failure before it leaves the window as
    // it was.
    if (!shown && listTouched) {
        writeSummary(*window, {}, {}, {}, {}, {});
        window->setTotalsText({});
    }
    return window;
}

void installCardHistory(core::Services &services)
{
    core::Services *s = &services;
    services.setCardHistory([s](const QString &cardNumber, const QString &holder, const QString &balanceText) {
        return ShowCardHistory(*s, cardNumber, holder, balanceText) != nullptr;
    });
    cards::Tform_dorv_rl::setHandler(services, cards::Tform_dorv_rl::Command::History, [s](cards::Tform_dorv_rl &reg) {
        ShowCardHistory(*s, reg.currentCardNumber(), platform::db::textOf(reg.currentValue(QStringLiteral("ckr"))),
                        cards::balanceText(reg.currentValue(QStringLiteral("je"))));
    });
}

} // namespace queries
