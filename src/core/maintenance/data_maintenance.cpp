/*
 * Holds maintenance statements on the main database. clearRecords deletes the ticked kinds of rows
 * in a date range. initializeDatabase empties the listed tables and every operator but the
 * built-in one. Each statement goes through run, and each public call wraps all of its statements
 * in one transaction on the caller's connection.
 */
#include "core/maintenance/data_maintenance.h"

#include "platform/db/db.h"
#include "platform/values/datetext.h"

#include <QDateTime>
#include <QTime>

namespace core {

namespace {

const QString kSuperOperator = QStringLiteral("超级管理员");

// Each statement gets a fresh Query, so binds from one statement never reach the next; the callers
// here ignore the returned count.
qint64 run(platform::db::Connection &connection, const QString &sql, const QVariantMap &binds = {})
{
    platform::db::Query q(connection);
    q.setSql(sql);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        q.bind(it.key(), it.value());
    return q.execSql();
}

} // namespace

void clearRecords(platform::db::Connection &connection, const QDate &from, const QDate &to,
                  const ClearChoice &choice)
{
    using namespace platform::datetext;
    // Both bounds are midnight: a row at noon on the `to` day lies after end and is kept.
    const QDateTime start(from, QTime(0, 0));
    const QDateTime end(to, QTime(0, 0));
    platform::db::transaction(connection, [&] {
        if (choice.journal)
            run(connection, QStringLiteral("delete from card_xf where xfrq >= :a and xfrq <= :b"),
                {{QStringLiteral(":a"), start}, {QStringLiteral(":b"), end}});
        // Rows whose twelfth character is a blank are tested only against the logTimeText bounds,
        // and the others only against the dateTimeText bounds. A row is therefore never compared
        // with bounds written in the other layout.
        if (choice.log) {
            // The log time is text: the date, one or two blanks, the time.
            // Each form is compared with bounds written the same way, so
            // that the index on xgsj serves both ranges.
            run(connection,
                QStringLiteral("delete from card_XGJR where "
                               "(xgsj >= :a2 and xgsj <= :b2 and substr(xgsj, 12, 1) = ' ') or "
                               "(xgsj >= :a1 and xgsj <= :b1 and substr(xgsj, 12, 1) <> ' ')"),
                {{QStringLiteral(":a2"), logTimeText(start)},
                 {QStringLiteral(":b2"), logTimeText(end)},
                 {QStringLiteral(":a1"), dateTimeText(start)},
                 {QStringLiteral(":b1"), dateTimeText(end)}});
        }
        // Uses the same midnight bounds as the journal, applied to yjssj.
        if (choice.timing)
            run(connection, QStringLiteral("delete from card_js where yjssj >= :a and yjssj <= :b"),
                {{QStringLiteral(":a"), start}, {QStringLiteral(":b"), end}});
    });
}

QStringList initializedTables()
{
    return {QStringLiteral("card"),       QStringLiteral("card_xf"),       QStringLiteral("card_XGJR"),
            QStringLiteral("jbzl"),       QStringLiteral("cwg"),           QStringLiteral("cssd"),
            QStringLiteral("房台号表"),   QStringLiteral("货品信息表"),    QStringLiteral("hplbb"),
            QStringLiteral("系统信息表"), QStringLiteral("日期表"),        QStringLiteral("积分出库信息详表"),
            QStringLiteral("积分出库信息表"), QStringLiteral("card_ssjs"), QStringLiteral("card_js"),
            QStringLiteral("kjcz"),       QStringLiteral("kjczmxb"),       QStringLiteral("kjcz_date")};
}

void initializeDatabase(platform::db::Connection &connection)
{
    platform::db::transaction(connection, [&] {
        // The tables are emptied in list order, and each name passes through quoteName because
        // several names are not plain ASCII identifiers.
        for (const QString &table : initializedTables())
            run(connection, QStringLiteral("delete from ") + platform::db::quoteName(table));
        // This one bind map serves all three statements that follow.
        const QVariantMap super{{QStringLiteral(":yhmc"), kSuperOperator}};
        // The name compares exactly: another operator whose name differs only
        // by case is not the built-in one.
        run(connection, QStringLiteral("delete from yhqxb where yhmc <> :yhmc COLLATE BINARY or yhmc is null"),
            super);
        // The "is null" test is needed because <> never matches a null name, so such rows would
        // otherwise survive.
        run(connection, QStringLiteral("delete from yhzl where yhmc <> :yhmc COLLATE BINARY or yhmc is null"), super);
        // The built-in operator's password becomes empty text, not null.
        run(connection, QStringLiteral("update yhzl set mm = '' where yhmc = :yhmc COLLATE BINARY"), super);
    });
}

} // namespace core
