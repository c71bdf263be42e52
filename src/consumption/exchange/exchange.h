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

// --- the stored bills ------------------------------------------------------------

extern const QString kExchangeHeaders; // "积分出库信息表"
extern const QString kExchangeLines;   // "积分出库信息详表"

// A count of rows and the sum of their points.
struct ExchangeTotals {
    qint64 rows = 0;
    Money points;
};
// Over the headers (`hjje`) or the lines (`je`) that match `where` (all rows
// when empty), summed exactly.
ExchangeTotals exchangeHeaderTotals(platform::db::Connection &conn, const QString &where = {},
                                    const QVariantMap &binds = {});
ExchangeTotals exchangeLineTotals(platform::db::Connection &conn, const QString &where = {},
                                  const QVariantMap &binds = {});
// "3条记录,合计总积分12分"
QString exchangeTotalsLine(const ExchangeTotals &totals);

// Deletes the bill whose header row has this id, with the lines of its
// number, in one transaction. False (nothing deleted) when that header is
// gone. Points already exchanged stay taken from the card.
bool deleteExchangeBill(platform::db::Connection &conn, qint64 headerId);

// How many lines the bill of line `lineId` has; 0 when the line is gone.
qint64 exchangeBillLineCount(platform::db::Connection &conn, qint64 lineId);

enum class LastLine {
    KeepHeader,   // the header stays, its totals reduced by the line
    DeleteHeader, // the header goes with the bill's last line
};
// Deletes one line in one transaction. While the bill has other lines, or
// for its last line with KeepHeader, its header's `hjsl` and `hjje` are
// reduced by the line; a missing header refuses (cards::CardRefused,
// "无法找到与其相关连的表，无法删除！") and nothing is deleted. The bill's last
// line with DeleteHeader takes the header with it. False when the line is
// gone.
bool deleteExchangeLine(platform::db::Connection &conn, qint64 lineId, LastLine lastLine);

} // namespace consumption
