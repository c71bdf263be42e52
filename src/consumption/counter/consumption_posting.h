#pragma once
#include "platform/db/db.h"
#include "platform/values/money.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The rows one consumption writes: the journal row, the log row, the card
// update and the timing rows, in this order and in one transaction, so that a
// failure anywhere leaves none of them behind. The journal row, the log row
// and the card update are written by the card ledger (cards/ledger.h). The
// windows collect the values and print after the commit.
namespace consumption {

enum class Payment { StoredValue, Cash };

// A prepaid timing bought with the consumption.
struct PrepaidTiming {
    double hours = 0;
    QString room;
    QDateTime start; // "now" as the main window's clock shows it
};

// A real-time timing closed by the consumption, as the end dialog measured it.
struct RealTimeEnd {
    QString room;
    double hours = 0;
    QDateTime start;
    QDateTime end;
};

// What every consumption writes, with a card or without one.
struct Consumption {
    QString holder;
    QString billNumber;
    QString description;
    QString operatorName;
    platform::Money received;      // the amount charged, two decimals
    QString receivedText;          // the received amount as the window shows it
    std::optional<PrepaidTiming> prepaid;
    QDateTime now;
};

struct CardConsumption : Consumption {
    QString cardNumber;
    Payment payment = Payment::StoredValue;
    bool earnPoints = false;       // the points group is ticked
    double pointsPerStep = 0;      // points earned per step ...
    platform::Money stepAmount;    // ... of this amount spent (two decimals)
    bool lockAfter = false;
    std::optional<RealTimeEnd> realTime;
};

struct CardPostingResult {
    platform::Money balanceBefore; // the card's balance as read inside the transaction
    platform::Money balanceAfter;  // balanceBefore - received for a stored-value payment
};

// Writes a card consumption. The card row is read again inside the
// transaction: the log row copies it as it stood before this consumption, and
// the new balance is computed from it. Throws (and writes nothing) when the
// card row is gone or any write fails.
CardPostingResult writeCardConsumption(platform::db::Connection &connection,
                                       const CardConsumption &consumption);

// A consumption without a card.
using TemporaryConsumption = Consumption;

// Writes the consumption of a customer without a card: journal row, log row
// and the prepaid timing row, each with an empty card number.
void writeTemporaryConsumption(platform::db::Connection &connection,
                               const TemporaryConsumption &consumption);

// The expected end of a prepaid timing: start + hours, to the second.
QDateTime prepaidEnd(const QDateTime &start, double hours);

} // namespace consumption
