/*
 * Maps the list's captions to goods columns, builds category filters over hplbb, checks field
 * lengths, and adds, modifies and removes goods rows. add and modify both use columnsOf, so both
 * derive py from the short name and skip empty texts and null numbers.
 */
#include "consumption/goods/goods.h"

#include "consumption/goods/pinyin.h"

#include <utility>

namespace consumption::goods {

using platform::db::Query;

// An unknown caption keeps the current column: 单价 gives dj, but 商品全名, which is absent here, leaves
// current as it is.
QString sortColumn(const QString &text, const QString &current)
{
    static const std::pair<const char *, const char *> kColumns[] = {
        {"商品简称", "jm"}, {"商品编码", "bm"}, {"型号", "xh"},       {"规格", "gg"},
        {"单价", "dj"},     {"警戒上限", "jjsx"}, {"警戒下限", "jjxx"},
    };
    for (const auto &[caption, column] : kColumns) {
        if (text == QString::fromUtf8(caption))
            return QString::fromLatin1(column);
    }
    return current;
}

QString categoryCondition(platform::db::Connection &conn, const QString &category, bool withChildren,
                          QVariantMap &binds)
{
    // :lb is bound before any branch; every condition except 1 = 1 uses it.
    binds.insert(QStringLiteral(":lb"), category);
    if (!withChildren)
        return QStringLiteral("sslb = :lb");
    const QVariantList level =
        platform::db::aggregate(conn, QStringLiteral("select bs from hplbb where hplb = :lb"), binds);
    // Any name with no row in hplbb gets this condition, not only the root.
    if (level.isEmpty())
        return QStringLiteral("1 = 1"); // the root: every item
    const QString bs = platform::db::textOf(level.first());
    const QString children = QStringLiteral("select hplb from hplbb where csy = :lb");
    // A bs of 2 adds the direct children; a bs of 1 also adds their children; any other bs keeps
    // the category alone.
    if (bs == QStringLiteral("2"))
        return QStringLiteral("(sslb = :lb or sslb in (%1))").arg(children);
    if (bs == QStringLiteral("1"))
        return QStringLiteral("(sslb = :lb or sslb in (%1) or sslb in (select hplb from hplbb where csy in (%1)))")
            .arg(children);
    return QStringLiteral("sslb = :lb");
}

// Captions must match exactly; an unknown one gives an empty column.
QString searchColumn(const QString &field)
{
    static const std::pair<const char *, const char *> kColumns[] = {
        {"商品简名", "jm"}, {"商品编码", "bm"}, {"简名首字拼音", "py"},
        {"型号", "xh"},     {"规格", "gg"},     {"单位", "dw"},
    };
    for (const auto &[caption, column] : kColumns) {
        if (field == QString::fromUtf8(caption))
            return QString::fromLatin1(column);
    }
    return {};
}

QString tooLong(const Record &r)
{
    const std::tuple<const QString &, const char *, int> boxes[] = {
        {r.bm, "商品编码", 10}, {r.jm, "商品简名", 30}, {r.qm, "商品全名", 50}, {r.xh, "型号", 50},
        {r.gg, "规格", 50},     {r.dw, "单位", 10},     {r.sslb, "所属类别", 30}, {r.bz, "备注", 255},
    };
    // Boxes are checked in order, and only the first one that is too long is reported: an
    // 11-character code gives 商品编码不可以超过10个字！. Lengths are QString sizes, counted in UTF-16 units.
    for (const auto &[text, caption, width] : boxes) {
        if (text.size() > width)
            return QString::fromUtf8(caption) + QStringLiteral("不可以超过") + QString::number(width)
                + QStringLiteral("个字！");
    }
    return {};
}

namespace {
// The columns a record sets: the code and short name always, the rest when
// given.
QVariantMap columnsOf(const Record &r)
{
    // py is always rewritten from jm, so a modify keeps the initials in step with the short name.
    QVariantMap values{{QStringLiteral("bm"), r.bm}, {QStringLiteral("jm"), r.jm},
                       {QStringLiteral("py"), GetPyInitials(r.jm)}};
    const std::pair<const char *, const QString &> texts[] = {
        {"qm", r.qm}, {"xh", r.xh}, {"gg", r.gg}, {"dw", r.dw}, {"bz", r.bz}, {"sslb", r.sslb},
    };
    // Empty texts and null numbers are left out, so neither add nor modify can set a column to
    // empty or null.
    for (const auto &[column, text] : texts) {
        if (!text.isEmpty())
            values.insert(QString::fromLatin1(column), text);
    }
    const std::pair<const char *, const QVariant &> numbers[] = {{"dj", r.dj}, {"rbdj", r.rbdj}, {"dhjf", r.dhjf}};
    for (const auto &[column, number] : numbers) {
        if (!number.isNull())
            values.insert(QString::fromLatin1(column), number);
    }
    return values;
}
} // namespace

bool add(platform::db::Connection &conn, const Record &record)
{
    return platform::db::transaction(conn, [&] {
        // The duplicate check and the insert share one transaction; a code or short name already
        // in use makes the callback return false without inserting.
        const QVariantList found = platform::db::aggregate(
            conn, QStringLiteral("select count(*) from 货品信息表 where bm = :bm or jm = :jm"),
            {{QStringLiteral(":bm"), record.bm}, {QStringLiteral(":jm"), record.jm}});
        if (!found.isEmpty() && platform::db::intOf(found.first()) > 0)
            return false;
        platform::db::insertRow(conn, kTable, columnsOf(record));
        return true;
    });
}

void modify(platform::db::Connection &conn, const Record &record)
{
    QVariantMap values = columnsOf(record);
    // The code is the key and never changes. For example, values jm, py and dj give update 货品信息表
    // set dj = :dj, jm = :jm, py = :py where bm = :key, in the map's key order.
    values.remove(QStringLiteral("bm"));
    QStringList assignments;
    QVariantMap binds{{QStringLiteral(":key"), record.bm}};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        assignments << it.key() + QStringLiteral(" = :") + it.key();
        binds.insert(QLatin1Char(':') + it.key(), it.value());
    }
    Query q(conn);
    q.setSql(QStringLiteral("update 货品信息表 set ") + assignments.join(QStringLiteral(", "))
             + QStringLiteral(" where bm = :key"));
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        q.bind(it.key(), it.value());
    q.execSql();
}

void remove(platform::db::Connection &conn, const QString &bm)
{
    Query q(conn);
    // A code that matches no row deletes nothing.
    q.setSql(QStringLiteral("delete from 货品信息表 where bm = :bm"));
    q.bind(QStringLiteral(":bm"), bm);
    q.execSql();
}

QStringList categoryNames(platform::db::Connection &conn)
{
    return platform::db::columnTexts(conn, QStringLiteral("select hplb from hplbb order by rowid"));
}

} // namespace consumption::goods
