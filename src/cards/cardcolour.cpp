/*
 * Picks a card row's text colour by testing state, then balance, then expiry; the first match
 * wins. A card that is not "正常" shows red even when its balance is also negative.
 */
#include "cards/cardcolour.h"

#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"

#include <QDateTime>

namespace cards {

QColor cardRowColor(const platform::DataGrid *grid, int row)
{
    if (platform::db::textOf(grid->value(row, QStringLiteral("zt"))) != QStringLiteral("正常"))
        return QColor(255, 0, 0);
    try {
        if (platform::db::moneyOf(grid->value(row, QStringLiteral("je"))).isNegative())
            return QColor(255, 0, 255);
    } catch (const std::exception &) {
        // A balance that does not read as a number colours nothing.
    }
    if (platform::db::textOf(grid->value(row, QStringLiteral("xqxf"))) == QStringLiteral("是")) {
        const QDateTime expiry = platform::db::dateTimeOf(grid->value(row, QStringLiteral("dqrq")));
        // Compares against midnight today, so an expiry stamped today at 00:00 still counts as
        // current, while one dated yesterday turns the row green.
        if (expiry.isValid() && QDateTime(platform::Clock::today(), QTime(0, 0)) > expiry)
            return QColor(0, 128, 0);
    }
    return {};
}

} // namespace cards
