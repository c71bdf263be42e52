/*
 * Reads and writes the operator table yhzl and the rights table yhqxb through platform::db queries
 * bound by name, and add, changePassword, grant and remove each run their writes inside
 * platform::db::transaction. yhzl.mm only ever receives the output of platform::password::hash,
 * and passwordMatches checks typed text against that stored value with verify. A new operator gets
 * one yhqxb row per code from newOperatorCodes, all with pd 'false'. grant then flips pd on those
 * existing rows, and heldCodes reads them back. applyNumberRule is a separate widget helper that
 * keeps a password box to whole-number text.
 */
#include "core/operators/operators.h"

#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/values/password.h"

#include <QLineEdit>
#include <QPointer>

namespace core::operators {

using platform::db::Query;

QStringList newOperatorCodes()
{
    QStringList codes;
    codes.reserve(110);
    // Both loops together give 110 codes, for example i = 10 in the second loop gives "n0010", not
    // "n010".
    for (int i = 1; i <= 100; ++i)
        codes << QStringLiteral("n%1").arg(i);
    for (int i = 1; i <= 10; ++i)
        codes << QStringLiteral("n00%1").arg(i);
    return codes;
}

bool exists(platform::db::Connection &conn, const QString &name)
{
    Query q(conn);
    q.setSql(QStringLiteral("select yhmc from yhzl where yhmc = :yhmc"));
    q.bind(QStringLiteral("yhmc"), name);
    q.open();
    return !q.isEmpty();
}

void add(platform::db::Connection &conn, const QString &name, const QString &password)
{
    // The hash is computed before the transaction opens, so no database work is pending while it
    // runs.
    const QString stored = platform::password::hash(password);
    platform::db::transaction(conn, [&] {
        platform::db::insertRow(conn, QStringLiteral("yhzl"),
                                {{QStringLiteral("yhmc"), name}, {QStringLiteral("mm"), stored}});
        // One prepared insert is rebound and run 110 times; every row is written with pd 'false',
        // so a new operator starts with no rights.
        Query q(conn);
        q.setSql(QStringLiteral("insert into yhqxb (yhmc, yhqx, pd) values (:yhmc, :yhqx, 'false')"));
        for (const QString &code : newOperatorCodes()) {
            q.bind(QStringLiteral("yhmc"), name);
            q.bind(QStringLiteral("yhqx"), code);
            q.execSql();
        }
    });
}

bool passwordMatches(platform::db::Connection &conn, const QString &name, const QString &typed)
{
    Query q(conn);
    q.setSql(QStringLiteral("select mm from yhzl where yhmc = :yhmc"));
    q.bind(QStringLiteral("yhmc"), name);
    q.open();
    // No row for the name means no match, and verify is never reached.
    if (q.isEmpty())
        return false;
    q.first();
    return platform::password::verify(q.asString(QStringLiteral("mm")), typed);
}

bool changePassword(platform::db::Connection &conn, const QString &name, const QString &password)
{
    const QString stored = platform::password::hash(password);
    return platform::db::transaction(conn, [&] {
        Query q(conn);
        q.setSql(QStringLiteral("update yhzl set mm = :mm where yhmc = :yhmc"));
        q.bind(QStringLiteral("mm"), stored);
        q.bind(QStringLiteral("yhmc"), name);
        // execSql's affected-row count decides the result: 0 when no yhzl row has that name.
        return q.execSql() > 0;
    });
}

void grant(platform::db::Connection &conn, const QString &name, const QHash<QString, bool> &rights)
{
    platform::db::transaction(conn, [&] {
        Query q(conn);
        q.setSql(QStringLiteral("update yhqxb set pd = :pd where yhmc = :yhmc and yhqx = :yhqx"));
        // Sums the affected rows over all codes. A code the operator has no row for adds 0, so
        // only an all-zero total shows that the operator is missing.
        qint64 written = 0;
        for (auto it = rights.cbegin(); it != rights.cend(); ++it) {
            q.bind(QStringLiteral("pd"), it.value() ? QStringLiteral("true") : QStringLiteral("false"));
            q.bind(QStringLiteral("yhmc"), name);
            q.bind(QStringLiteral("yhqx"), it.key());
            written += q.execSql();
        }
        // An operator without rights rows (no such operator) is granted
        // nothing, and no grant is reported.
        if (written == 0 && !rights.isEmpty())
            throw platform::db::DbError(QStringLiteral("没有名称为【%1】的用户，无法授权！").arg(name));
    });
}

QStringList heldCodes(platform::db::Connection &conn, const QString &name, const QStringList &codes)
{
    Query q(conn);
    q.setSql(QStringLiteral("select yhqx, pd from yhqxb where yhmc = :yhmc order by id"));
    q.bind(QStringLiteral("yhmc"), name);
    q.open();
    QStringList held;
    // Rows come in id order and only pd exactly "true" counts. Matching ignores case, so "N001" in
    // codes matches a stored "n001", and each entry of codes is added at most once.
    for (q.first(); !q.eof(); q.next()) {
        if (q.asString(QStringLiteral("pd")) != QLatin1String("true"))
            continue;
        const QString code = q.asString(QStringLiteral("yhqx"));
        for (const QString &c : codes)
            if (c.compare(code, Qt::CaseInsensitive) == 0 && !held.contains(c))
                held << c;
    }
    return held;
}

void remove(platform::db::Connection &conn, const QString &name)
{
    platform::db::transaction(conn, [&] {
        Query q(conn);
        q.setSql(QStringLiteral("delete from yhzl where yhmc = :yhmc"));
        q.bind(QStringLiteral("yhmc"), name);
        // Both deletes run in the same transaction, one for the yhzl row and one for the yhqxb
        // rows; the name is bound again after each setSql.
        q.execSql();
        q.setSql(QStringLiteral("delete from yhqxb where yhmc = :yhmc"));
        q.bind(QStringLiteral("yhmc"), name);
        q.execSql();
    });
}

QStringList names(platform::db::Connection &conn)
{
    return platform::db::columnTexts(conn, QStringLiteral("select yhmc from yhzl order by id"));
}

void applyNumberRule(QLineEdit *box)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString &text) {
        if (text.isEmpty())
            return;
        bool ok = false;
        // "007" reads as 7 and is rewritten to "7". That setText fires textChanged again, this
        // time with text that already matches its plain form, so the rewriting stops there.
        const int value = text.toInt(&ok);
        if (ok) {
            const QString plain = QString::number(value);
            if (plain != text)
                box->setText(plain);
            return;
        }
        platform::dialogs().beep();
        platform::dialogs().information(QStringLiteral("口令必须录入3-9位的数字！"));
        // clear() fires textChanged with empty text, which the early return above ignores, so the
        // message is not shown twice.
        box->clear();
        box->setFocus();
    });
}

} // namespace core::operators
