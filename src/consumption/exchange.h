#pragma once
#include "platform/db/db.h"
#include "platform/values/money.h"

#include <QDate>
#include <QList>
#include <QString>

// The points-exchange bill: its numbering within the day and its store. A
// bill's lines, its header and the card's points are written in one
// transaction; a failure or a refusal leaves nothing written.
namespace consumption {

using platform::Money;

// One complete line of a bill (short name, code, quantity, points per unit).
struct ExchangeLine {
    QString jm, bm, xh, gg, dw, hw, rkbz;
    Money sl;   // quantity
    Money chdj; // points per unit
    // The line's points: quantity × points per unit, two decimals.
    Money je() const { return (sl * chdj.toDouble()).round2(); }
};

struct ExchangeBill {
    QString djbh;
    qint64 bh = 0;
    QDate rdrq;
    QString kh, jsr, zy, ckmc;
    QList<ExchangeLine> lines;
    // Totals over the lines.
    Money totalQuantity() const;
    Money totalPoints() const;
};

struct BillNumber {
    QString djbh; // "JFD-" + day + "-" + sequence, at least five digits
    qint64 bh = 0;
};
// The next number of the day: one more than the highest sequence `bh` of the
// day's bills, or 1 for the day's first bill.
BillNumber nextBillNumber(platform::db::Connection &conn, const QDate &day);

// Stores a new bill: refuses (cards::CardRefused, nothing written) a number
// that exists already, a card that is unknown or not usable, and a card
// whose points do not cover the total; otherwise appends the lines in their
// order, the header, and moves the total from the card's `zjf` to `ydhjf`.
void storeExchangeBill(platform::db::Connection &conn, const ExchangeBill &bill, const QString &op);

} // namespace consumption
