/*
 * The operations on the cwg lockers table. Each changing operation runs inside
 * platform::db::transaction and reads the locker again through requireLocker, so a gone locker or
 * a wrong rental state throws LockerRefused. exec binds a map of named parameters to one
 * statement. Renting and releasing also call the card ledger in the same transaction, so the
 * card's locker state moves with the locker's sfzy, kh and zyrq.
 */
#include "consumption/lockers/lockers.h"

#include "cards/ledger.h"

namespace consumption::lockers {

using platform::db::Query;

// The stored values of sfzy.
const QString kRented = QStringLiteral("是");
const QString kFree = QStringLiteral("否");

QString alreadyRentedNotice(const QString &code)
{
    return QStringLiteral("编码为：") + code + QStringLiteral("的储物柜已租出！");
}

QString notRentedNotice(const QString &code)
{
    return QStringLiteral("编码为：") + code + QStringLiteral("的储物柜还没出租，无需解租！");
}

namespace {

// The locker as stored now; one that is gone stops the operation.
Locker requireLocker(Connection &conn, qint64 id)
{
    Locker locker = readLocker(conn, id);
    // readLocker gives id 0 when no row matches, which here means the locker was deleted since it
    // was shown.
    if (locker.id == 0)
        throw LockerRefused(QStringLiteral("当前储物柜记录已不存在！"));
    return locker;
}

qint64 exec(Connection &conn, const QString &sql, const QVariantMap &binds)
{
    Query q(conn);
    q.setSql(sql);
    // Each map key, such as ":id", names a placeholder in the statement.
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        q.bind(it.key(), it.value());
    return q.execSql();
}

} // namespace

Locker readLocker(Connection &conn, qint64 id)
{
    Query q(conn);
    q.setSql(QStringLiteral("select id, bm, mc, bz, kh, zjje, sfzy from cwg where id = :id"));
    q.bind(QStringLiteral(":id"), id);
    q.open();
    Locker locker;
    if (q.isEmpty())
        return locker;
    locker.id = q.asInt(QStringLiteral("id"));
    locker.bm = q.asString(QStringLiteral("bm"));
    locker.mc = q.asString(QStringLiteral("mc"));
    locker.bz = q.asString(QStringLiteral("bz"));
    locker.kh = q.asString(QStringLiteral("kh"));
    locker.zjje = q.asMoney(QStringLiteral("zjje"));
    // Only the exact text kRented counts as rented; any other stored state reads as free.
    locker.rented = q.asString(QStringLiteral("sfzy")) == kRented;
    return locker;
}

void addLocker(Connection &conn, const QString &code, const QString &name, Money amount, const QString &remark)
{
    platform::db::transaction(conn, [&] {
        // `bm` compares without regard to case, as the column does.
        Query q(conn);
        // The duplicate check runs inside the same transaction as the insert.
        q.setSql(QStringLiteral("select count(*) as n from cwg where bm = :bm"));
        q.bind(QStringLiteral(":bm"), code);
        q.open();
        if (q.asInt(QStringLiteral("n")) > 0)
            throw LockerRefused(QStringLiteral("编号为：") + code + QStringLiteral("储物柜已经存在！"), true);
        platform::db::insertRow(conn, QStringLiteral("cwg"),
                                {{QStringLiteral("bm"), code},
                                 {QStringLiteral("mc"), name},
                                 {QStringLiteral("zjje"), amount.toDatabase()},
                                 {QStringLiteral("sfzy"), kFree},
                                 {QStringLiteral("bz"), remark}});
    });
}

void modifyLocker(Connection &conn, qint64 id, const QString &name, Money amount, const QString &remark)
{
    platform::db::transaction(conn, [&] {
        // The result is not needed; the call only refuses a locker that is gone.
        requireLocker(conn, id);
        exec(conn, QStringLiteral("update cwg set mc = :mc, zjje = :zjje, bz = :bz where id = :id"),
             {{QStringLiteral(":mc"), name},
              {QStringLiteral(":zjje"), amount.toDatabase()},
              {QStringLiteral(":bz"), remark},
              {QStringLiteral(":id"), id}});
    });
}

void rentLocker(Connection &conn, qint64 id, const QString &kh, const QDate &date)
{
    platform::db::transaction(conn, [&] {
        const Locker locker = requireLocker(conn, id);
        // This check is against the stored row, so two windows cannot rent the same locker.
        if (locker.rented)
            throw LockerRefused(alreadyRentedNotice(locker.bm));
        exec(conn, QStringLiteral("update cwg set kh = :kh, zyrq = :zyrq, sfzy = :sfzy where id = :id"),
             {{QStringLiteral(":kh"), kh},
              {QStringLiteral(":zyrq"), date},
              {QStringLiteral(":sfzy"), kRented},
              {QStringLiteral(":id"), id}});
        // The card ledger is written after the locker row. Its CardRefused becomes a LockerRefused
        // so that callers catch a single type.
        try {
            cards::writeLockerRented(conn, kh);
        } catch (const cards::CardRefused &refused) {
            throw LockerRefused(refused.notice());
        }
    });
}

void releaseLocker(Connection &conn, qint64 id)
{
    platform::db::transaction(conn, [&] {
        const Locker locker = requireLocker(conn, id);
        if (!locker.rented)
            throw LockerRefused(notRentedNotice(locker.bm));
        // A rented locker with no stored card number skips the ledger and is only freed.
        if (!locker.kh.isEmpty())
            cards::writeLockerReleased(conn, locker.kh);
        // The card and date are cleared together with the state, so a free locker keeps no stale
        // renter.
        exec(conn, QStringLiteral("update cwg set sfzy = :sfzy, kh = null, zyrq = null where id = :id"),
             {{QStringLiteral(":sfzy"), kFree}, {QStringLiteral(":id"), id}});
    });
}

void deleteLocker(Connection &conn, qint64 id)
{
    platform::db::transaction(conn, [&] {
        const Locker locker = requireLocker(conn, id);
        // Checked again inside the transaction, whatever the list showed.
        if (locker.rented)
            throw LockerRefused(locker.bm + QStringLiteral("储物柜正在租用中,请先解租后删除！"));
        exec(conn, QStringLiteral("delete from cwg where id = :id"), {{QStringLiteral(":id"), id}});
    });
}

} // namespace consumption::lockers
