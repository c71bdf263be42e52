#pragma once
// What the query-window benchmarks share: a dialogs double that fails on any
// box, the statements a connection runs (traced through SQLite), the sqlite3
// shell's own time for the same statements, a warm page cache, and the steps
// and results of a run.
#include "benchutil.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"

#include <QDialog>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <numeric>

namespace bench {

// A bench has nobody to answer a box: any box is a failure.
class FailingDialogs : public platform::Dialogs {
public:
    platform::DialogAnswer show(const platform::MessageRequest &request) override
    {
        die("unexpected box: " + request.text);
    }
    void beep() override {}
    int execModal(QDialog &) override { die("unexpected modal window"); }
};

// Every statement the connection starts, with its bound values written in.
inline QStringList g_statements;
// Time spent inside the statements, as the library reports it.
inline qint64 g_statementNs = 0;

inline int traceStatement(unsigned type, void *, void *stmt, void *text)
{
    if (type == SQLITE_TRACE_PROFILE) {
        g_statementNs += *static_cast<const qint64 *>(text);
        return 0;
    }
    if (type != SQLITE_TRACE_STMT)
        return 0;
    const char *sql = static_cast<const char *>(text);
    if (sql && sql[0] == '-' && sql[1] == '-')
        return 0; // inside a trigger
    char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt));
    g_statements << QString::fromUtf8(expanded ? expanded : sql);
    sqlite3_free(expanded);
    return 0;
}

inline void traceConnection(platform::db::Connection &conn)
{
    const QVariant handle = conn.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        die("the connection gives no sqlite3 handle");
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, traceStatement, nullptr);
}

// The shell's own time for a set of statements: the sum of its timer's
// figures. A statement's figure is its "real" time, which the shell writes to
// the millisecond; below 5 ms it is its user plus system time, which the
// shell writes to the microsecond. The statements run once untimed first, so
// that the shell starts as warm as the program's connection, which has read
// the schema and ran the step in the earlier rounds.
inline double shellSeconds(const QString &db, const QStringList &statements)
{
    QString script = QStringLiteral(".output /dev/null\n");
    for (const QString &s : statements)
        script += s + QStringLiteral(";\n");
    script += QStringLiteral(".timer on\n");
    for (const QString &s : statements)
        script += s + QStringLiteral(";\n");
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db});
    if (!p.waitForStarted())
        die("cannot start sqlite3");
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        die("sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError()));
    static const QRegularExpression timer(QStringLiteral("Run Time: real ([0-9.]+) user ([0-9.]+) sys ([0-9.]+)"));
    QList<double> times;
    for (auto it = timer.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double real = m.captured(1).toDouble();
        times << (real >= 0.005 ? real : m.captured(2).toDouble() + m.captured(3).toDouble());
    }
    if (times.size() != statements.size())
        die(QString("the shell timed %1 statements, expected %2").arg(times.size()).arg(statements.size()));
    return std::accumulate(times.begin(), times.end(), 0.0);
}

// Reads the file once, so that both sides start from the page cache.
inline void warmPageCache(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        die("cannot read " + path);
    QByteArray block(16 << 20, Qt::Uninitialized);
    while (f.read(block.data(), block.size()) > 0) {
    }
}

struct Step {
    QString name;
    std::function<void()> action;      // timed; leaves the first screen to paint
    std::function<void()> prepare = {}; // untimed, before each round
};

struct Result {
    QString name;
    double program = 0;
    double inStatements = 0;
    double ready = 0;
    double shell = 0;
    int statements = 0;
    int rows = 0;
};

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
