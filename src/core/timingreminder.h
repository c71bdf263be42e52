#pragma once
// What the main window's timers call in the layers above the core, provided
// through core::Services by the subsystems that own it.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace core {

// The card ledger's unlock of the cards with these numbers (sfsdck "否"), in
// one statement; the number of card rows it changed. Throws on database
// failures.
using UnlockCardsFunction = int(const QStringList &cardNumbers);
inline const QString kUnlockCards = QStringLiteral("cards.unlockCards");

// The prepaid-timing window at a reminder: captions it "预计时提醒" and closes
// it, runs `beforeShowing` (the reminder music), then shows it over the rows
// the reminder left in ADOjsxf.
using PrepaidTimingReminderFunction = void(const std::function<void()> &beforeShowing);
inline const QString kPrepaidTimingReminder = QStringLiteral("consumption.prepaidTimingReminder");

// The prepaid-timing reminder's interval `jgtx` (minutes) in the timer's
// milliseconds: 0 for none (0 or below); -1 for one that is no whole number
// of milliseconds (0.33333 minutes) or lies beyond the timer's range, which
// the settings window refuses and the reminder does not take.
inline long long reminderIntervalMs(double minutes)
{
    if (!(minutes > 0))
        return 0;
    const double ms = minutes * 60 * 1000;
    const double whole = std::round(ms);
    // The decimal the operator typed, times 60000, lands within a rounding
    // step of a whole number exactly when it is one.
    if (std::fabs(ms - whole) > 1e-3 || whole < 1 || whole > INT_MAX)
        return -1;
    return (long long)whole;
}

} // namespace core
