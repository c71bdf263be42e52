/*
 * Reads each column's length limit from a table's CREATE statement in sqlite_schema and keeps the
 * limits in the connection's column cache as "column=width" texts, under a key of their own. The
 * schema is parsed only when the cache lacks the key; every call turns the cached texts into a
 * map.
 */
#include "platform/db/columnwidths.h"

#include "platform/db/db.h"

#include <QRegularExpression>

namespace platform::db {

namespace {

// The widths ride in the connection's cache of table columns, under a key no
// table name can take, as "column=width" entries.
QString cacheKey(const QString &table)
{
    return QStringLiteral("#widths ") + table.toLower();
}

} // namespace

QHash<QString, int> columnWidths(Connection &connection, const QString &table)
{
    const QString key = cacheKey(table);
    const QStringList *cached = connection.cachedColumns(key);
    QStringList entries;
    if (cached) {
        entries = *cached;
    } else {
        // A missing table gives an empty row, hence empty SQL, no matches and an empty list. That
        // empty list is cached too.
        const QVariantList row = aggregate(
            connection, QStringLiteral("select sql from sqlite_schema where type = 'table' and name = :t collate nocase"),
            {{QStringLiteral(":t"), table}});
        // Matches check(length(col) <= n) with optional quotes, backticks or brackets around col:
        // CHECK (length("Name") <= 20) gives "name=20".
        static const QRegularExpression limit(
            QStringLiteral("check\\s*\\(\\s*length\\s*\\(\\s*[\"`\\[]?([^\\s()\"`\\]]+)[\"`\\]]?\\s*\\)\\s*<=\\s*(\\d+)\\s*\\)"),
            QRegularExpression::CaseInsensitiveOption);
        const QString sql = row.value(0).toString();
        for (auto it = limit.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            entries << m.captured(1).toLower() + QLatin1Char('=') + m.captured(2);
        }
        connection.cacheColumns(key, entries);
    }
    QHash<QString, int> widths;
    for (const QString &entry : std::as_const(entries)) {
        // The last '=' is the separator, so a captured name that itself contains '=' stays whole.
        const qsizetype eq = entry.lastIndexOf(QLatin1Char('='));
        widths.insert(entry.left(eq), entry.mid(eq + 1).toInt());
    }
    return widths;
}

} // namespace platform::db
