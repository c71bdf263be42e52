/*
 * Checks whether a card may be charged through a series of lookups on one scratch query, returning
 * early with a refusal notice. It then opens the caller's query on the card row that passes the
 * state and expiry tests. A refused card leaves `admitted` untouched.
 */
#include "cards/admission.h"

#include "platform/system/clock.h"

namespace cards {

using platform::db::Connection;
using platform::db::Query;

namespace {

const QString kYes = QStringLiteral("是");
const QString kUnlimited = QStringLiteral("不限次");

} // namespace

Admission admitCard(Connection &conn, const QString &kh, Query &admitted)
{
    Admission result;
    Query q(conn);
    // Reuses q for every step and binds :kh again for each new statement.
    auto select = [&q, &kh](const QString &sql) {
        q.setSql(sql);
        q.bind(QStringLiteral(":kh"), kh);
        q.open();
    };

    // 1. Lock.
    select(QStringLiteral("select kh from card where kh = :kh and sfsdck = '是'"));
    if (!q.isEmpty()) {
        result.outcome = Admission::Outcome::Refused;
        result.refusal = QStringLiteral("卡号为：【") + kh + QStringLiteral("】的卡锁定中，无法继续消费！");
        return result;
    }
    // 2. Use limit of a count card.
    select(QStringLiteral("select xfcs, yxfcs from card where kh = :kh and sfjc_zkk = '计次卡'"));
    // A count card whose xfcs is "不限次" is never refused here. Otherwise, yxfcs 10 against xfcs 10
    // refuses, while 9 against 10 passes. A card with no row here, meaning it is not a count card,
    // also passes.
    if (!q.isEmpty() && q.asString(QStringLiteral("xfcs")) != kUnlimited
        && double(q.asInt(QStringLiteral("yxfcs"))) >= q.asDouble(QStringLiteral("xfcs"))) {
        result.outcome = Admission::Outcome::Refused;
        result.refusal = QStringLiteral("卡号为：【") + kh + QStringLiteral("】的卡已经超出消费次数，无法继续消费！");
        return result;
    }
    // 3. Lockers.
    select(QStringLiteral("select count(*) as n from cwg where kh = :kh"));
    // count(*) always returns a row, so n is read without an empty check.
    result.hasLockers = q.asInt(QStringLiteral("n")) > 0;
    // 4. Expiry flag.
    select(QStringLiteral("select xqxf from card where kh = :kh"));
    // A missing card reads as having no expiry limit and then fails step 5 as not found.
    const QString limited = q.isEmpty() ? QString() : q.asString(QStringLiteral("xqxf"));
    // 5. State and expiry: usable up to and including the expiry day.
    if (limited == kYes) {
        admitted.setSql(QStringLiteral("select * from card where kh = :kh and zt = '正常' and dqrq >= :today"));
        admitted.bind(QStringLiteral(":today"), platform::Clock::today());
    } else {
        admitted.setSql(QStringLiteral("select * from card where kh = :kh and zt = '正常'"));
    }
    admitted.bind(QStringLiteral(":kh"), kh);
    admitted.open();
    // NotFound covers a missing card, a state other than "正常" and a passed expiry alike.
    result.outcome = admitted.isEmpty() ? Admission::Outcome::NotFound : Admission::Outcome::Admitted;
    return result;
}

} // namespace cards
