/*
 * Stores, totals and deletes points-exchange bills. Each bill is kept as header rows in
 * kExchangeHeaders and line rows in kExchangeLines, linked by the bill number djbh. Storing
 * numbers each day's bills from the highest stored bh, then writes lines, header and the card's
 * points in one transaction. The totals helpers count and sum rows of either table under a
 * caller's where text. The delete helpers remove a whole bill or one line, keeping the header's
 * hjsl and hjje equal to the lines that remain. Neither delete writes to the card.
 */
#include "consumption/exchange/exchange.h"

#include "cards/ledger.h"

namespace consumption {

using platform::db::Connection;
using platform::db::Query;

const QString kExchangeHeaders = QStringLiteral("积分出库信息表");
const QString kExchangeLines = QStringLiteral("积分出库信息详表");

namespace {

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
    // written to hjje and moved on the card.
    return sum.round2();
}

BillNumber nextBillNumber(Connection &conn, const QDate &day)
{
    const QVariantList row = platform::db::aggregate(
        conn, QStringLiteral("select max(bh) from %1 where rdrq = :day").arg(kExchangeHeaders),
        {{QStringLiteral(":day"), day}});
    BillNumber number;
    // A null maximum means the day has no bill yet, giving 1. Highest bh 41 gives 42 and a djbh
    // ending "00042". The width 5 is only a minimum.
    number.bh = row.value(0).isNull() ? 1 : row.value(0).toLongLong() + 1;
    number.djbh = QStringLiteral("JFD-%1-%2")
                      .arg(day.toString(QStringLiteral("yyyy-MM-dd")))
                      .arg(number.bh, 5, 10, QChar(u'0'));
    return number;
}

void storeExchangeBill(Connection &conn, const ExchangeBill &bill, const QString &op)
{
    platform::db::transaction(conn, [&] {
        const QVariantList existing = platform::db::aggregate(
            conn, QStringLiteral("select count(*) from %1 where djbh = :djbh").arg(kExchangeHeaders),
            {{QStringLiteral(":djbh"), bill.djbh}});
        // The refusal is thrown inside the transaction, before any insert, so the existing bill is
        // untouched.
        if (existing.value(0).toLongLong() > 0)
            throw cards::CardRefused(
                QStringLiteral("单据编号为【%1】的积分兑换单已经存在，无法保存！").arg(bill.djbh));

        QVariantMap common{{QStringLiteral("djbh"), bill.djbh},
                           {QStringLiteral("dwjc"), bill.kh},
                           {QStringLiteral("czy"), op},
                           {QStringLiteral("ckmc"), bill.ckmc},
                           {QStringLiteral("shbz"), QStringLiteral("未审核")}};
        // Optional fields are left out of the row when invalid or empty, instead of being written
        // empty.
        if (bill.rdrq.isValid())
            common.insert(QStringLiteral("rdrq"), bill.rdrq);
        if (!bill.jsr.isEmpty())
            common.insert(QStringLiteral("jsr"), bill.jsr);
        if (!bill.zy.isEmpty())
            common.insert(QStringLiteral("zy"), bill.zy);

        // Each line row is the common fields plus its own. Lines are inserted in list order,
        // before the header.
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
            platform::db::insertRow(conn, kExchangeLines, row);
        }

        QVariantMap header = common;
        header.insert(QStringLiteral("bh"), bill.bh);
        // The totals come from the lines just inserted, so the header matches them exactly.
        header.insert(QStringLiteral("hjsl"), bill.totalQuantity().toDatabase());
        header.insert(QStringLiteral("hjje"), bill.totalPoints().toDatabase());
        platform::db::insertRow(conn, kExchangeHeaders, header);

        // This is the last step. Its refusal rolls back the lines and header inserted above.
        cards::writePointsRedeemed(
            conn, bill.kh, bill.totalPoints(),
            QStringLiteral("没有卡号为【%1】的会员卡记录或当前卡号已被禁用,无法兑换商品！").arg(bill.kh));
    });
}

// --- the stored bills ------------------------------------------------------------

namespace {

ExchangeTotals totalsOf(Connection &conn, const QString &table, const QString &column, const QString &where,
                        const QVariantMap &binds)
{
    // Each value is scaled by 10000, rounded and cast to integer before summing, so the database
    // adds whole numbers. Money::fromUnits must read the result at the same scale. Example: 12.5
    // and 0.25 become 125000 and 2500, which sum to 127500, that is 12.75.
    QString sql = QStringLiteral("select count(*), sum(cast(round(%1 * 10000) as integer)) from %2")
                      .arg(column, table);
    // The where text is raw SQL from the caller, appended as it stands, and its placeholders are
    // filled from binds. Empty where text covers the whole table.
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    const QVariantList row = platform::db::aggregate(conn, sql, binds);
    ExchangeTotals totals;
    // Over no rows the sum is null, and toLongLong of a null gives 0, so the result is 0 rows and
    // zero points.
    totals.rows = row.value(0).toLongLong();
    totals.points = Money::fromUnits(row.value(1).toLongLong());
    return totals;
}

const QString kNoHeader = QStringLiteral("无法找到与其相关连的表，无法删除！");

} // namespace

ExchangeTotals exchangeHeaderTotals(Connection &conn, const QString &where, const QVariantMap &binds)
{
    return totalsOf(conn, kExchangeHeaders, QStringLiteral("hjje"), where, binds);
}

ExchangeTotals exchangeLineTotals(Connection &conn, const QString &where, const QVariantMap &binds)
{
    return totalsOf(conn, kExchangeLines, QStringLiteral("je"), where, binds);
}

QString exchangeTotalsLine(const ExchangeTotals &totals)
{
    // Example: 3 rows and 12 points give the sample text shown in the header.
    return QStringLiteral("%1条记录,合计总积分%2分").arg(totals.rows).arg(totals.points.toPlainText());
}

bool deleteExchangeBill(Connection &conn, qint64 headerId)
{
    // The lambda's boolean is what this function returns.
    return platform::db::transaction(conn, [&] {
        Query header(conn);
        header.setSql(QStringLiteral("select djbh from %1 where id = :id").arg(kExchangeHeaders));
        header.bind(QStringLiteral(":id"), headerId);
        header.open();
        // With no header for this id, nothing is deleted and false is returned.
        if (header.isEmpty())
            return false;
        const QVariant djbh = header.value(QStringLiteral("djbh"));
        Query del(conn);
        // The lines go first, found by the header's number, then the header by its id, both inside
        // the same transaction.
        del.setSql(QStringLiteral("delete from %1 where djbh = :djbh").arg(kExchangeLines));
        del.bind(QStringLiteral(":djbh"), djbh);
        del.execSql();
        del.setSql(QStringLiteral("delete from %1 where id = :id").arg(kExchangeHeaders));
        del.bind(QStringLiteral(":id"), headerId);
        del.execSql();
        return true;
    });
}

qint64 exchangeBillLineCount(Connection &conn, qint64 lineId)
{
    // The subquery finds the line's bill number. For an unknown id it yields null, which equals no
    // row, so the count is 0.
    return platform::db::aggregate(
               conn,
               QStringLiteral("select count(*) from %1 where djbh = (select djbh from %1 where id = :id)")
                   .arg(kExchangeLines),
               {{QStringLiteral(":id"), lineId}})
        .value(0)
        .toLongLong();
}

bool deleteExchangeLine(Connection &conn, qint64 lineId, LastLine lastLine)
{
    return platform::db::transaction(conn, [&] {
        Query line(conn);
        line.setSql(QStringLiteral("select djbh, sl, je from %1 where id = :id").arg(kExchangeLines));
        line.bind(QStringLiteral(":id"), lineId);
        line.open();
        if (line.isEmpty())
            return false;
        const QVariant djbh = line.value(QStringLiteral("djbh"));
        // The lines are counted while this line still exists, so 1 means it is the bill's last
        // line.
        const qint64 lines = exchangeBillLineCount(conn, lineId);

        // The bill's header: the first stored under its number.
        Query header(conn);
        // If several headers share the number, order by id limit 1 picks the oldest. That header
        // is the one adjusted or deleted.
        header.setSql(QStringLiteral("select id, hjsl, hjje from %1 where djbh = :djbh order by id limit 1")
                          .arg(kExchangeHeaders));
        header.bind(QStringLiteral(":djbh"), djbh);
        header.open();

        Query write(conn);
        // Example: for a one-line bill, DeleteHeader removes the header, if found, together with
        // the line. KeepHeader, or any bill with more lines, reduces the header's totals instead.
        if (lines <= 1 && lastLine == LastLine::DeleteHeader) {
            if (!header.isEmpty()) {
                write.setSql(QStringLiteral("delete from %1 where id = :id").arg(kExchangeHeaders));
                write.bind(QStringLiteral(":id"), header.value(QStringLiteral("id")));
                write.execSql();
            }
        } else {
            // The throw leaves the line in place, since its delete comes later in this
            // transaction.
            if (header.isEmpty())
                throw cards::CardRefused(kNoHeader);
            // Example: header hjsl 5 and hjje 30, line sl 2 and je 12, leaves hjsl 3 and hjje 18.
            const Money hjsl = header.asMoney(QStringLiteral("hjsl")) - line.asMoney(QStringLiteral("sl"));
            const Money hjje = header.asMoney(QStringLiteral("hjje")) - line.asMoney(QStringLiteral("je"));
            write.setSql(
                QStringLiteral("update %1 set hjsl = :hjsl, hjje = :hjje where id = :id").arg(kExchangeHeaders));
            write.bind(QStringLiteral(":hjsl"), hjsl.toDatabase());
            write.bind(QStringLiteral(":hjje"), hjje.toDatabase());
            write.bind(QStringLiteral(":id"), header.value(QStringLiteral("id")));
            write.execSql();
        }
        // In both branches the line itself is deleted last.
        write.setSql(QStringLiteral("delete from %1 where id = :id").arg(kExchangeLines));
        write.bind(QStringLiteral(":id"), lineId);
        write.execSql();
        return true;
    });
}

} // namespace consumption
