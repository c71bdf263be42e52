/*
 * Writes one consumption to the database, with each call inside a single transaction. A card
 * consumption first reads the card row. It then appends the journal row and the log row, updates
 * the card, adds any timing rows, and returns the balance before and after. A consumption without
 * a card writes only the journal row, the log row and the prepaid row, each with an empty card
 * number. Local helpers turn the consumption values into table rows. prepaidEnd gives the expected
 * end, which the prepaid row stores in two forms.
 */
#include "consumption/counter/consumption_posting.h"

#include "cards/ledger.h"

#include "platform/values/datetext.h"

#include <QVariantMap>
#include <cmath>

namespace consumption {

using platform::Money;
using platform::db::Connection;
using platform::db::DbError;
using platform::db::Query;
using platform::db::insertRow;
namespace datetext = platform::datetext;

namespace {

// The texts written to the timing rows' tzjs and ssjs columns. A prepaid row gets kNo in both; a
// closed real-time row gets kYes in both.
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

// The journal row (ActPOST1Execute / ActPOSTExecute). `balanceAfter` is left
// out for a customer without a card.
void appendJournalRow(Connection &c, const QString &card, const QString &holder, const QString &bill,
                      const QString &description, Money received, std::optional<Money> balanceAfter,
                      const QString &op, const QDateTime &now)
{
    cards::JournalRow row;
    row.kh = card;
    row.ckr = holder;
    row.djh = bill;
    row.xfsm = description;
    row.xfje = received;
    // jcje is the only optional field here, and it is passed through as is. A temporary
    // consumption passes std::nullopt, and how that is stored is left to cards::appendJournalRow.
    row.jcje = balanceAfter;
    row.czy = op;
    row.time = now;
    cards::appendJournalRow(c, row);
}

// The prepaid timing row (ActjsxfExecute).
void appendPrepaidRow(Connection &c, const QString &card, const QString &holder, Money received,
                      const PrepaidTiming &t)
{
    // The end is computed once, so the yjssj text column and the yjssj_sz number column hold the
    // same instant.
    const QDateTime end = prepaidEnd(t.start, t.hours);
    insertRow(c, QStringLiteral("card_js"),
              {
                  {QStringLiteral("kh"), card},
                  {QStringLiteral("ckr"), holder},
                  {QStringLiteral("xfje"), received.toDatabase()},
                  {QStringLiteral("xfsj"), t.hours},
                  {QStringLiteral("fth"), t.room},
                  {QStringLiteral("ksxfsj"), datetext::toDatabase(t.start)},
                  {QStringLiteral("yjssj"), datetext::toDatabase(end)},
                  {QStringLiteral("yjssj_sz"), datetext::toNumber14(end)},
                  {QStringLiteral("tzjs"), kNo},
                  {QStringLiteral("ssjs"), kNo},
              });
}

} // namespace

QDateTime prepaidEnd(const QDateTime &start, double hours)
{
    // Hours become whole seconds, rounded half away from zero by llround. For example, 1.5 hours
    // gives 5400 s, and 0.0004 hours (1.44 s) gives 1 s. Negative hours give an end before the
    // start.
    return start.addSecs(qint64(std::llround(hours * 3600.0)));
}

CardPostingResult writeCardConsumption(Connection &connection, const CardConsumption &x)
{
    // The lambda's result becomes the call's result. Any exception thrown inside, including the
    // missing-card DbError, leaves the transaction uncommitted and reaches the caller.
    return platform::db::transaction(connection, [&] {
        Query card(connection);
        card.setSql(QStringLiteral("select * from card where kh = :kh"));
        card.bind(QStringLiteral(":kh"), x.cardNumber);
        card.open();
        // A card removed since the window looked it up is refused here, before any row is written.
        if (card.isEmpty())
            throw DbError(QStringLiteral("卡号为：【") + x.cardNumber + QStringLiteral("】的卡不存在，无法继续消费！"));

        CardPostingResult result;
        result.balanceBefore = card.asMoney(QStringLiteral("je"));
        const bool stored = x.payment == Payment::StoredValue;
        // Worked example: a balance of 100.00 with 30.00 received gives 70.00. With a cash payment
        // the balance stays 100.00, and that unchanged value is still written by the journal row
        // and the card update. A result below zero is not refused here.
        result.balanceAfter = stored ? (result.balanceBefore - x.received).round2() : result.balanceBefore;

        // 1. Journal row: the balance after a stored-value payment, the
        //    unchanged balance after a cash payment.
        appendJournalRow(connection, x.cardNumber, x.holder, x.billNumber, x.description, x.received,
                         result.balanceAfter, x.operatorName, x.now);

        // 2. Log row (ActPOS_skExecute): the card as it stood before this
        //    consumption; the password column stays empty.
        cards::appendLogRow(connection,
                            cards::snapshotValues(card, {QStringLiteral("sfjc_zkk"), QStringLiteral("xfcs")}),
                            stored ? QStringLiteral("持卡储值消费") : QStringLiteral("持卡现金消费"),
                            QStringLiteral("卡号为【") + x.cardNumber + QStringLiteral("】的客户消费金额为【")
                                + x.receivedText + QStringLiteral("】元"),
                            x.operatorName, x.now);

        // 3. Card update (ActCARD_JCExecute). A points rule whose amount per
        //    step is 0 earns nothing.
        double points = card.asDouble(QStringLiteral("zjf"));
        // Points grow in proportion, not in whole steps. For example, 45.00 received with 2 points
        // per 10.00 adds 9 points. The isZero check keeps a zero step amount from dividing. When
        // earnPoints is false, zjf is written back as it was read.
        if (x.earnPoints && !x.stepAmount.isZero())
            points += x.received.toDouble() * x.pointsPerStep / x.stepAmount.toDouble();
        // The counters are read, changed and written from the row read above. The total spent
        // grows by the received amount and yxfcs grows by one, whatever the payment.
        QVariantMap changes{
            {QStringLiteral("je"), result.balanceAfter.toDatabase()},
            {QStringLiteral("zjf"), points},
            {QStringLiteral("xfzje"), (card.asMoney(QStringLiteral("xfzje")) + x.received).toDatabase()},
            {QStringLiteral("zjxfrq"), x.now.date()},
            {QStringLiteral("pz4"), datetext::dateTimeText(x.now)},
            {QStringLiteral("yxfcs"), card.asInt(QStringLiteral("yxfcs")) + 1},
        };
        // addLock edits this same map, so the lock is written by the single updateCard call below.
        if (x.lockAfter)
            cards::addLock(changes);
        // The same missing-card message as above is passed for the update. The card's own field
        // names go along with the changes.
        cards::updateCard(connection, x.cardNumber, changes,
                          QStringLiteral("卡号为：【") + x.cardNumber + QStringLiteral("】的卡不存在，无法继续消费！"),
                          card.fieldNames());

        // 4. The timing rows.
        if (x.prepaid)
            appendPrepaidRow(connection, x.cardNumber, x.holder, x.received, *x.prepaid);
        // A closed real-time timing is written as a finished card_js row with its measured end.
        // After that, every card_ssjs row of this card is deleted. Both steps run inside the
        // transaction, so a failed delete also drops the finished row.
        if (x.realTime) {
            // ActssjsxfExecute: the finished timing, then the running one goes.
            insertRow(connection, QStringLiteral("card_js"),
                      {
                          {QStringLiteral("kh"), x.cardNumber},
                          {QStringLiteral("ckr"), x.holder},
                          {QStringLiteral("xfje"), x.received.toDatabase()},
                          {QStringLiteral("xfsj"), x.realTime->hours},
                          {QStringLiteral("fth"), x.realTime->room},
                          {QStringLiteral("ksxfsj"), datetext::toDatabase(x.realTime->start)},
                          {QStringLiteral("jsxfsj"), datetext::toDatabase(x.realTime->end)},
                          {QStringLiteral("tzjs"), kYes},
                          {QStringLiteral("ssjs"), kYes},
                      });
            Query del(connection);
            del.setSql(QStringLiteral("delete from card_ssjs where kh = :kh"));
            del.bind(QStringLiteral(":kh"), x.cardNumber);
            del.execSql();
        }
        return result;
    });
}

void writeTemporaryConsumption(Connection &connection, const TemporaryConsumption &x)
{
    // The same transaction rule as the card path applies here. Nothing is returned, since there is
    // no card balance.
    platform::db::transaction(connection, [&] {
        appendJournalRow(connection, QString(QLatin1String("")), x.holder, x.billNumber, x.description,
                         x.received, std::nullopt, x.operatorName, x.now);
        // With no card row to copy, the log row gets only je and zk, both 0.
        cards::appendLogRow(connection, {{QStringLiteral("je"), 0}, {QStringLiteral("zk"), 0}},
                            QStringLiteral("临时消费"),
                            QStringLiteral("临时客户消费金额为【") + x.receivedText + QStringLiteral("】元"),
                            x.operatorName, x.now);
        // The prepaid row is written only when a prepaid timing was collected.
        if (x.prepaid)
            appendPrepaidRow(connection, QString(QLatin1String("")), x.holder, x.received, *x.prepaid);
    });
}

} // namespace consumption
