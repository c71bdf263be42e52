#pragma once
// What the two timing query windows share: the filter panel over card_js,
// the list's columns and colours, and the dates of their prints.
#include "core/windowkit.h"

#include <QColor>
#include <QDateTime>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace platform { class DataGrid; struct GridColumn; }

namespace consumption {

// The filter panel: card number, holder, the three date ranges (start, end,
// expected end) and the ended flag.
struct TimingFilterPanel {
    QCheckBox *cardTick, *holderTick, *startTick, *endTick, *expectedTick, *endedTick;
    QLineEdit *card, *holder;
    QDateEdit *startFrom, *startTo, *endFrom, *endTo, *expectedFrom, *expectedTo;
    QComboBox *ended;

    QList<core::kit::Filter> filters() const;
    // Each showing: the card and holder boxes emptied, every first picker on
    // yesterday and every second on tomorrow; the ticks stay as they were.
    void reset() const;
    // The three ranges into the report_sys row, for the print.
    void writeReportDates() const;
};

// The list's columns: the prepaid list has 应结束消费时间, the list of all
// timings 实时计时消费 in its place (last).
QList<platform::GridColumn> timingColumns(bool prepaid);

// A row without a card number is blue; a running timing (tzjs "否") whose
// expected end lies before `now` is red, which wins.
QColor timingRowColor(const platform::DataGrid &grid, int row, const QDateTime &now);

// "now" as the main window's clock shows it (the clock itself before the
// first second).
QDateTime clockNow();

} // namespace consumption
