/*
 * Numbers and stores points-exchange bills. nextBillNumber derives the day's next sequence and
 * bill number from the stored headers. storeExchangeBill writes the bill's lines, then its header,
 * then the card's points movement, all inside one transaction. The header copies the fields shared
 * with each line and adds totals summed from the same lines. A duplicate bill number throws before
 * anything is written.
 */
#include "consumption/exchange.h"

#include "cards/ledger.h"

namespace consumption {

using platform::db::Connection;
using platform::db::Query;

namespace {
const QString kHeader = QStringLiteral("积分出库信息表");
const QString kLines = QStringLiteral("积分出库信息详表");

// Empty text is written as a database null rather than an empty string.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}
} // namespace

Money ExchangeBill::totalQuantity() const
{
    Money sum;
    for (const ExchangeLine &line : lines)
        sum += line.sl;
    return sum;
}

Money ExchangeBill::totalPoints() const
{
    Money sum;
    for (const ExchangeLine &line : lines)
        sum += line.je();
    // The sum of the already rounded line points is rounded once more. This single value is both
    // written to hjje and taken from the card.
    return sum.round2();
}

BillNumber nextBillNumber(Connection &conn, const QDate &day)
{
    const QVariantList row = platform::db::aggregate(
        conn, QStringLiteral("select max(bh) from %1 where rdrq = :day").arg(kHeader), {{QStringLiteral(":day"), day}});
    BillNumber number;
    // A null maximum means no bill on that day yet, giving 1. With a highest bh of 41 the result
    // is 42, and djbh ends in "00042". The width 5 is a minimum, so bh 123456 stays "123456".
    number.bh = row.value(0).isNull() ? 1 : row.value(0).toLongLong() + 1;
    number.djbh = QStringLiteral("JFD-%1-%2").arg(day.toString(QStringLiteral("yyyy-MM-dd"))).arg(number.bh, 5, 10, QChar(u'0'));
    return number;
}

void storeExchangeBill(Connection &conn, const ExchangeBill &bill, const QString &op)
{
    platform::db::transaction(conn, [&] {
        const QVariantList existing = platform::db::aggregate(
            conn, QStringLiteral("select count(*) from %1 where djbh = :djbh").arg(kHeader),
            {{QStringLiteral(":djbh"), bill.djbh}});
        // The refusal is thrown inside the transaction, before any insert.
        if (existing.value(0).toLongLong() > 0)
            throw cards::CardRefused(
                QStringLiteral("单据编号为【%1】的积分兑换单已经存在，无法保存！").arg(bill.djbh));

        // dwjc holds the card number. shbz starts with the fixed not-audited text on every row.
        QVariantMap common{{QStringLiteral("djbh"), bill.djbh},
                           {QStringLiteral("dwjc"), bill.kh},
                           {QStringLiteral("czy"), op},
                           {QStringLiteral("ckmc"), bill.ckmc},
                           {QStringLiteral("shbz"), QStringLiteral("未审核")}};
        // Optional fields are left out of the row entirely when invalid or empty, instead of being
        // written empty.
        if (bill.rdrq.isValid())
            common.insert(QStringLiteral("rdrq"), bill.rdrq);
        if (!bill.jsr.isEmpty())
            common.insert(QStringLiteral("jsr"), bill.jsr);
        if (!bill.zy.isEmpty())
            common.insert(QStringLiteral("zy"), bill.zy);

        // Each line row is a copy of the common fields plus its own. Rows are inserted in list
        // order, before the header.
        for (const ExchangeLine &line : bill.lines) {
            QVariantMap row = common;
            row.insert(QStringLiteral("jm"), line.jm);
            row.insert(QStringLiteral("bm"), line.bm);
            row.insert(QStringLiteral("xh"), line.xh);
            row.insert(QStringLiteral("gg"), line.gg);
            row.insert(QStringLiteral("dw"), line.dw);
            row.insert(QStringLiteral("sl"), line.sl.toDatabase());
            row.insert(QStringLiteral("chdj"), line.chdj.toDatabase());
            row.insert(QStringLiteral("je"), line.je().toDatabase());
            row.insert(QStringLiteral("hw"), line.hw);
            row.insert(QStringLiteral("rkbz"), textOrNull(line.rkbz));
            platform::db::insertRow(conn, kLines, row);
        }

        QVariantMap header = common;
        header.insert(QStringLiteral("bh"), bill.bh);
        // The totals come from the lines just inserted, so hjsl equals the sum of sl and hjje
        // equals the rounded sum of je.
        header.insert(QStringLiteral("hjsl"), bill.totalQuantity().toDatabase());
        header.insert(QStringLiteral("hjje"), bill.totalPoints().toDatabase());
        platform::db::insertRow(conn, kHeader, header);

        // This is the last step. A throw here undoes the lines and header already inserted in this
        // transaction.
        cards::writePointsRedeemed(
            conn, bill.kh, bill.totalPoints(),
            QStringLiteral("没有卡号为【%1】的会员卡记录或当前卡号已被禁用,无法兑换商品！").arg(bill.kh));
    });
}

} // namespace consumption
