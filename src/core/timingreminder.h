#pragma once
// What the main window's timers call in the layers above the core, provided
// through core::Services by the subsystems that own it.
#include <QString>
#include <functional>

namespace core {

// The card ledger's unlock of one card (sfsdck "否"); false when no card has
// the number. Throws on database failures.
using UnlockCardFunction = bool(const QString &cardNumber);
inline const QString kUnlockCard = QStringLiteral("cards.unlockCard");

// The prepaid-timing window at a reminder: captions it "预计时提醒" and closes
// it, runs `beforeShowing` (the reminder music), then shows it over the rows
// the reminder left in ADOjsxf.
using PrepaidTimingReminderFunction = void(const std::function<void()> &beforeShowing);
inline const QString kPrepaidTimingReminder = QStringLiteral("consumption.prepaidTimingReminder");

} // namespace core
