#pragma once
#include "platform/db/db.h"
#include "platform/values/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>

// The card ledger: the one place that writes the card rows. It appends the
// money-journal rows (`card_xf`) and the operation-log rows (`card_XGJR`),
// updates a card, locks and unlocks it, and holds the write paths of the
// card operations: each changes the `card` row and appends its journal row
// and its log row in one transaction, in a fixed order, reading the card
// again inside the transaction so that a window opened earlier never writes
// back a stale balance. A failure anywhere leaves nothing written. Every
// window that performs one of these operations, from the card register or
// from the card password gate, calls the function here; the consumption
// posting writes its rows through the row functions.
namespace cards {

using platform::Money;
using platform::db::Connection;

// An operation refused before anything was written; the text is the notice
// for the operator.
class CardRefused : public std::runtime_error {
public:
    explicit CardRefused(const QString &notice) : std::runtime_error(notice.toStdString()), m_notice(notice) {}
    QString notice() const { return m_notice; }

private:
    QString m_notice;
};

// Notice of a refund refused while a real-time timing of the card runs.
QString runningTimingNotice();

// --- rows -------------------------------------------------------------------

// The stored `card` row of a number, every column but the password; throws
// CardRefused when there is none.
QVariantMap readCard(Connection &conn, const QString &kh);
// Whether a real-time timing of the card is in progress (a `card_ssjs` row).
bool hasRunningTiming(Connection &conn, const QString &kh);

// The card values of a log row taken from a stored card row: the texts and
// dates as they stand (empty stays empty), `je` and `zk` as numbers.
// `extraColumns` are copied as they stand as well (the consumption's log row
// also carries `sfjc_zkk` and `xfcs`).
QVariantMap snapshotValues(const QVariantMap &card, const QStringList &extraColumns = {});
// The same taken from the current row of a query on the card table.
QVariantMap snapshotValues(const platform::db::Query &card, const QStringList &extraColumns = {});
// The card values of a log row taken from what a registration window saved:
// only the columns such a row carries (never the password).
QVariantMap windowValues(const QVariantMap &saved);

// Appends one operation-log row: the card values given, the operator `czy`,
// the time `xgsj` (as a log time text), the word `xgrr` and the sentence
// `ms`. The password column stays empty whatever is given.
void appendLogRow(Connection &conn, const QVariantMap &cardValues, const QString &word,
                  const QString &sentence, const QString &op, const QDateTime &time);

// One money-journal row. An account operation moves money in `ckje` with
// `xfje` 0 and `djh` empty (accountJournalRow); a consumption spends `xfje`
// under its bill number `djh` and leaves `ckje` out. `jcje`, the balance
// after, is left out when not given (a customer without a card). `xfrq` is
// the time, `xfrqrq` its day.
struct JournalRow {
    QVariant kh;
    QVariant ckr;
    QString djh;
    QString xfsm;
    Money xfje;
    std::optional<Money> ckje;
    std::optional<Money> jcje;
    QString czy;
    QDateTime time;
};
// The journal row of an account operation.
JournalRow accountJournalRow(const QVariant &kh, const QVariant &ckr, const QString &xfsm, Money ckje,
                             Money jcje, const QString &op, const QDateTime &time);
void appendJournalRow(Connection &conn, const JournalRow &row);

// Writes the changed columns of one card (column -> value; the names come
// from the code and are checked against the table's real columns) in one
// UPDATE by card number. When no card has the number, throws CardRefused
// with `missingNotice`, or with "卡号为：【kh】的卡记录不存在！" when none is
// given. `cardColumns`, when given, are the table's real columns as a
// "select * from card" of the same transaction named them (a posting checks
// against those instead of asking the table again).
void updateCard(Connection &conn, const QString &kh, const QVariantMap &changes,
                const QString &missingNotice = {}, const QStringList &cardColumns = {});
// Adds the lock (`sfsdck` "是") to the changes of a card update, so that it
// is written in the same statement.
void addLock(QVariantMap &changes);
// Locks a card (`sfsdck` "是"); a missing card throws as updateCard.
void lockCard(Connection &conn, const QString &kh);
// Unlocks a card (`sfsdck` "否"); false when no card has the number.
bool unlockCard(Connection &conn, const QString &kh);
// Unlocks the cards with these numbers in one statement; the number of card
// rows changed.
int unlockCards(Connection &conn, const QStringList &khs);

// A balance in a log sentence: the plain number, "120.5", "100".
QString balanceText(const QVariant &je);

// --- the operations ---------------------------------------------------------

// Sale: the new `card` row (the columns the registration window writes;
// `zt` "正常" and `skrq` today are set here), the log row "售卡" from those
// values, then the journal row "购卡消费" with the stored balance.
// `balanceTyped` is the balance box as typed, for the sentence. A number
// that exists already is refused by the database.
void writeSale(Connection &conn, const QVariantMap &card, const QString &balanceTyped, const QString &op);

// Batch sale: `count` cards, card `i` given by `cardAt(i)`, each sold as
// writeSale does, all in one transaction: a failure at any card sells none.
// The transaction runs no event loop: whatever is slow (the password hashes)
// and whatever the operator may cancel happens before, in `cardAt`'s
// caller.
void writeBatchSale(Connection &conn, qint64 count, const std::function<QVariantMap(qint64)> &cardAt,
                    const QString &balanceTyped, const QString &op);

// Modify from the card register: the changed columns of the card, then the
// log row "修改" from the stored row.
void writeModify(Connection &conn, const QString &kh, const QVariantMap &changes, const QString &op);

// Modify through the card password gate: the changed columns, then the log
// row "修改" from the values saved (`zt`, `skrq`, `zjxfrq`, `zjckrq` from the
// stored row, and so are `kh`, `je` and `skje` when the changes leave them
// out); the sentence names the balance as stored (two decimals), so a
// consumption made while the window was open is logged as it is.
void writeGateModify(Connection &conn, const QString &kh, const QVariantMap &changes, const QString &op);

// Deposit: the amount is rounded once to two decimals; `je` := balance +
// that amount (two decimals) and `zjckrq` := today, the journal row
// "磁卡存款" (the rounded amount, the new balance), the log row "存款".
// Returns the new balance; `balanceBefore`, when given, receives the balance
// read inside the transaction.
Money writeDeposit(Connection &conn, const QString &kh, Money amount, const QString &op,
                   Money *balanceBefore = nullptr);

// Correction: as a deposit (a negative amount lowers the balance), without
// touching `zjckrq`; the journal row "磁卡冲帐", the log row "冲帐".
Money writeCorrection(Connection &conn, const QString &kh, Money amount, const QString &op,
                      Money *balanceBefore = nullptr);

struct CountRecharge {
    Money balance;       // the new balance
    QString uses;        // the new allowed uses `xfcs`
    Money balanceBefore; // the balance read inside the transaction
    QString usesBefore;  // the allowed uses read inside the transaction
};
// Count recharge: `je` := balance + paid (two decimals), `xfcs` := allowed
// uses + added (a plain number text), `zjckrq` := today; the journal row
// "磁卡冲次" (the money paid), the log row "冲次". Allowed uses that are not
// a number stop it with ConversionError.
CountRecharge writeCountRecharge(Connection &conn, const QString &kh, Money paid, double addedUses,
                                 const QString &op);

// Card password: `mm` := the salted hash of the new password (trimmed),
// `pz2` := "是". No journal row and no log row.
void writeCardPassword(Connection &conn, const QString &kh, const QString &newPassword);

// Whether a stored card row is password-protected (`pz2`, trimmed, "是").
bool isPasswordProtected(const QVariantMap &card);
// Whether the typed password matches the card's stored one (trimmed, hash or
// legacy plain text, constant time); false when no card has the number.
bool cardPasswordMatches(Connection &conn, const QString &kh, const QString &typed);

// Disable: `zt` := the reason as given, the log row with the reason as its
// word. A reason longer than `zt` holds is refused by the database.
void writeDisable(Connection &conn, const QString &kh, const QString &reason, const QString &op);

// Re-enable: `zt` := "正常", the log row "解禁". A card whose state is
// "正常" already is left alone and nothing is written: returns false.
bool writeReenable(Connection &conn, const QString &kh, const QString &op);

// Refund: the log row "退卡" with the card as it stands, the journal row
// "退卡" (minus the balance found, balance after 0), then the card row is
// deleted. Refused (CardRefused, nothing written) while a real-time timing
// of the card runs. Returns the balance refunded.
Money writeRefund(Connection &conn, const QString &kh, const QString &op);

// --- points ------------------------------------------------------------------

// Points redeemed on an exchange bill: the card `kh`, read again here, must
// be in the state "正常" (and not past its expiry day when `xqxf` is "是"),
// else CardRefused with `missingNotice`; its points `zjf` must cover
// `points`, else CardRefused "卡号为【kh】的会员卡积分不够,无法兑换当前选取商品！".
// Then `zjf` := zjf - points and `ydhjf` := ydhjf + points (two decimals).
// No journal row and no log row. Joins the caller's transaction, which
// writes the bill.
void writePointsRedeemed(Connection &conn, const QString &kh, Money points, const QString &missingNotice);

// --- lockers ----------------------------------------------------------------

// The card's side of renting a locker: the card `kh` in the state "正常" gets
// the locker flag `cwg` "是" and its locker count `cwgsl` plus one (an empty
// count counts as 0). A card without such a row is refused (CardRefused,
// nothing written). Joins the caller's transaction, which writes the locker.
void writeLockerRented(Connection &conn, const QString &kh);

// The card's side of releasing a locker: a card (in any state) whose count is
// above 0 gets its count minus one, and an empty `cwg` when the count reaches
// 0. A card without a row, or with a count of 0 or empty, is left alone:
// returns false. Joins the caller's transaction.
bool writeLockerReleased(Connection &conn, const QString &kh);

// --- the operation log ----------------------------------------------------------

// Clearing of the operation log: every row of `card_XGJR` goes and one row
// is appended that records who cleared it (`xgsj` now as short date, one
// blank, long time; `xgrr` "清除记录"; `zt` "正常"; `czy` the operator; `ms`
// "操作员【op】清除所有操作记录"; every other column empty). Both in one
// transaction: a failure leaves the log as it was.
void writeClearLog(Connection &conn, const QString &op);

} // namespace cards
