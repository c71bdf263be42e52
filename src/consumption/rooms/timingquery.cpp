/*
 * Gives both timing query windows the same filter logic, column set, row colouring and clock. The
 * panel's widgets become core::kit filters over card_js's columns. On each showing they are reset
 * to a window around today, and for printing they write their ranges. Row colours are read from
 * the grid's source, row by row.
 */
#include "consumption/rooms/timingquery.h"

#include "core/mainwindow/form_main.h"
#include "core/reports/reportdata.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"
#include "platform/values/datetext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace consumption {

using platform::GridColumn;
using Kind = platform::GridColumn::Kind;
using Footer = platform::GridColumn::Footer;

QList<core::kit::Filter> TimingFilterPanel::filters() const
{
    using core::kit::dateRangeFilter;
    using core::kit::textFilter;
    // The lambdas capture the widget pointers, not the panel, so the filters stay valid if the
    // panel struct is copied or moved.
    QLineEdit *cardBox = card;
    QLineEdit *holderBox = holder;
    QComboBox *endedBox = ended;
    return {
        textFilter(cardTick, QStringLiteral("kh"), [cardBox] { return cardBox->text(); }),
        textFilter(holderTick, QStringLiteral("ckr"), [holderBox] { return holderBox->text(); }),
        dateRangeFilter(startTick, QStringLiteral("ksxfsj"), startFrom, startTo),
        dateRangeFilter(endTick, QStringLiteral("jsxfsj"), endFrom, endTo),
        dateRangeFilter(expectedTick, QStringLiteral("yjssj"), expectedFrom, expectedTo),
        textFilter(endedTick, QStringLiteral("tzjs"), [endedBox] { return endedBox->currentText(); }),
    };
}

void TimingFilterPanel::reset() const
{
    card->clear();
    holder->clear();
    // From day D-1 to day D+1, so every time on today's date lies inside each range.
    const QDate today = platform::Clock::today();
    for (QDateEdit *from : {startFrom, endFrom, expectedFrom})
        from->setDate(today.addDays(-1));
    for (QDateEdit *to : {startTo, endTo, expectedTo})
        to->setDate(today.addDays(1));
}

void TimingFilterPanel::writeReportDates() const
{
    // Each range is written with its tick, so an unticked range still carries its dates.
    core::writeReportDateRanges({
        {startTick->isChecked(), startFrom->date(), startTo->date()},
        {endTick->isChecked(), endFrom->date(), endTo->date()},
        {expectedTick->isChecked(), expectedFrom->date(), expectedTo->date()},
    });
}

QList<GridColumn> timingColumns(bool prepaid)
{
    auto col = [](const char *field, const char *title, Kind kind = Kind::Text, Footer footer = Footer::None,
                  int width = 90) {
        // Columns default to text, no footer and a width of 90.
        return GridColumn::of(field, title, width, kind, footer);
    };
    QList<GridColumn> columns{
        col("kh", "卡号", Kind::Text, Footer::Count),
        col("ckr", "持卡人"),
        col("xfje", "消费金额", Kind::Money, Footer::Sum),
        col("xfsj", "消费时长(小时)", Kind::Number, Footer::Sum),
        col("fth", "房台号"),
        col("ksxfsj", "开始消费时间", Kind::Text, Footer::None, 140),
        col("jsxfsj", "结束消费时间", Kind::Text, Footer::None, 140),
    };
    // Prepaid gives 7 + 应结束消费时间 + 计时结束 = 9 columns; all timings give 7 + 计时结束 + 实时计时消费 = 9.
    if (prepaid)
        columns << col("yjssj", "应结束消费时间", Kind::Text, Footer::None, 140);
    columns << col("tzjs", "计时结束", Kind::Text, Footer::None, 60);
    if (!prepaid)
        columns << col("ssjs", "实时计时消费", Kind::Text, Footer::None, 80);
    return columns;
}

QColor timingRowColor(const platform::DataGrid &grid, int row, const QDateTime &now)
{
    const auto *source = grid.source();
    // A grid without a source colours no row.
    if (!source)
        return {};
    try {
        if (platform::db::textOf(source->value(row, QStringLiteral("tzjs"))) == QStringLiteral("否")) {
            const QDateTime expected = platform::db::dateTimeOf(source->value(row, QStringLiteral("yjssj")));
            // A missing or invalid expected end, or an invalid clock, leaves the red rule
            // unapplied.
            if (expected.isValid() && now.isValid() && expected < now)
                return QColor(255, 0, 0);
        }
    } catch (const std::exception &) {
        // An expected end that does not read colours nothing.
    }
    // This read lies outside the try, so a failing read of kh is passed on.
    if (platform::db::textOf(source->value(row, QStringLiteral("kh"))).isEmpty())
        return QColor(0, 0, 255);
    return {};
}

QDateTime clockNow()
{
    if (core::Tform_main *main = core::form_main())
        if (const auto now = platform::datetext::parseDateTime(main->CurrentTimeText()))
            return *now;
    // Unlike timingNow, this fallback keeps the milliseconds.
    return platform::Clock::now();
}

} // namespace consumption
