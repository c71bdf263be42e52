#pragma once
// What the query-window benchmarks share: a dialogs double that fails on any
// box, the statements a connection runs (traced through SQLite), the sqlite3
// shell's own time for the same statements, a warm page cache, the steps and
// results of a run, the rounds of a step and the table of the results.
#include "benchutil.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QStringList>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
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

// The shell's own time for a set of statements, on the wall clock as the
// program's side is: the shell's timer around all of them at once (they are
// given on one line, which the shell runs as one input, each statement in
// turn), so that its millisecond figure is rounded once, and waits for the
// disk and for the processor count as they do on the program's side. The
// statements run once untimed first, so
// that the shell starts as warm as the program's connection, which has read
// the schema and ran the step in the earlier rounds. Statements that write
// are given `reset`, the statements that bring the database back to the
// state the round started from: it runs after the untimed run and again
// after the timed one, so that the timed statements change what the
// program's changed and the next round starts from the same state.
// `setup` runs first, untimed (a temporary table the statements read).
inline double shellSeconds(const QString &db, const QStringList &statements, const QStringList &reset = {},
                           const QStringList &setup = {})
{
    QString script = QStringLiteral(".output /dev/null\n");
    for (const QString &s : setup)
        script += s + QStringLiteral(";\n");
    for (const QString &s : statements)
        script += s + QStringLiteral(";\n");
    for (const QString &s : reset)
        script += s + QStringLiteral(";\n");
    if (!statements.isEmpty()) {
        script += QStringLiteral(".timer on\n");
        for (const QString &s : statements)
            script += s + QStringLiteral("; ");
        script += QStringLiteral("\n.timer off\n");
    }
    for (const QString &s : reset)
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
    for (auto it = timer.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();)
        times << it.next().captured(1).toDouble();
    if (times.size() != (statements.isEmpty() ? 0 : 1))
        die(QString("the shell gave %1 timings for one run of %2 statements").arg(times.size()).arg(statements.size()));
    return times.isEmpty() ? 0.0 : times.first();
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
    // Untimed, before each round; a step that writes brings the database
    // back to the state the round starts from, so that every round (and the
    // shell's run after it) does the same work.
    std::function<void()> prepare = {};
};

// Notes which of the widgets it watches received a paint event.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QList<QWidget *> &widgets)
    {
        for (QWidget *w : widgets) {
            m_widgets << w;
            w->installEventFilter(this);
        }
    }
    ~PaintWatch() override
    {
        for (const QPointer<QWidget> &w : m_widgets)
            if (w)
                w->removeEventFilter(this);
    }
    bool painted(QWidget *w) const { return m_painted.contains(w); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.insert(watched);
        return false;
    }

private:
    QList<QPointer<QWidget>> m_widgets;
    QSet<QObject *> m_painted;
};

struct Result {
    QString name;
    double program = 0;
    double inStatements = 0;
    double ready = 0;
    double shell = 0;
    int statements = 0;
    int rows = 0;
    double perRound = 0; // the median of the rounds' painted / shell
    double load = 0;     // the median load average of the rounds
    double first = 0;      // the first round: a window's cold opening
    double firstShell = 0; // the shell's time beside it
};

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The name padded with blanks to `width` columns of a terminal, where a
// Chinese character takes two.
inline QByteArray padded(const QString &name, int width)
{
    int columns = 0;
    for (const char32_t c : name.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6);
        columns += wide ? 2 : 1;
    }
    return name.toUtf8() + QByteArray(qMax(0, width - columns), ' ');
}

// Runs a step `rounds` times: its preparation untimed, then its action timed
// until the widgets `shown` names (the list, its totals line) are painted: the
// events the action left are processed, as the program's event loop does
// next, which paints what the action changed in one frame; a widget that got
// no paint there is repainted. Beside it the shell on the
// statements the step ran, from the same starting state (the preparation's
// statements, captured, set the database back after the shell's runs). The
// first round runs the program first (its statements are not known before)
// and is reported apart as well: a window's first opening in the process is
// a cold one. From then on the rounds alternate which side runs first, the
// shell running the statements of the program's previous round. The medians
// of the rounds, the median of the per-round ratios and the load; the rows
// `rows` counts after the last round. Prints the step's line and its
// statements.
inline Result measure(const QString &db, const Step &step, int rounds,
                      const std::function<QList<QWidget *>()> &shown, const std::function<int()> &rows,
                      int nameWidth = 52)
{
    Result r;
    r.name = step.name;
    QList<double> times, inStatements, ready, shell, loads;
    QStringList statements;
    for (int round = 0; round < rounds; ++round) {
        QStringList reset;
        if (step.prepare) {
            g_statements.clear();
            step.prepare();
            reset = g_statements;
        }
        QCoreApplication::processEvents();
        const bool shellFirst = round % 2 == 1;
        double shellTime = 0;
        if (shellFirst)
            shellTime = shellSeconds(db, statements, reset);
        g_statements.clear();
        g_statementNs = 0;
        QElapsedTimer t;
        t.start();
        step.action();
        ready << double(t.nsecsElapsed()) / 1e9;
        {
            const QList<QWidget *> widgets = shown();
            PaintWatch watch(widgets);
            QCoreApplication::processEvents();
            for (QWidget *w : widgets)
                if (!watch.painted(w))
                    w->repaint();
        }
        times << double(t.nsecsElapsed()) / 1e9;
        inStatements << double(g_statementNs) / 1e9;
        statements = g_statements;
        if (!shellFirst)
            shellTime = shellSeconds(db, statements, reset);
        shell << shellTime;
        loads << loadAverage();
    }
    r.program = median(times);
    r.inStatements = median(inStatements);
    r.ready = median(ready);
    r.statements = int(statements.size());
    r.rows = rows();
    r.shell = median(shell);
    r.perRound = medianOfRatios(times, shell);
    r.load = medianOf(loads);
    r.first = times.first();
    r.firstShell = shell.first();
    std::printf("  %s %9.4f s (ready %9.4f s, statements %9.4f s)  shell %9.4f s  first %9.4f s / shell %9.4f s"
                "  (%d statements, %d rows, %s)\n",
                padded(r.name, nameWidth).constData(), r.program, r.ready, r.inStatements, r.shell, r.first,
                r.firstShell, r.statements, r.rows, qPrintable(loadText(loads)));
    for (const QString &s : statements)
        std::printf("      %s\n", qPrintable(s.left(200)));
    std::fflush(stdout);
    return r;
}

// Whether a step has a bar: its statements take the shell over 10 ms. A
// shorter step's figures are reported without one.
inline bool hasBar(const Result &r) { return r.shell > 0.010; }

// Whether a step meets its bar: painted within `factor` x the shell's time.
inline bool meetsBar(const Result &r, double factor = 1.3) { return !hasBar(r) || r.program <= factor * r.shell; }

// The table of the results with the bar of each (painted within `factor` x
// the shell); true when every step meets it.
inline bool printResults(const QList<Result> &results, int nameWidth = 52, double factor = 1.3)
{
    std::printf("\n%-*s %10s %10s %10s %10s %7s %7s %7s %7s %7s %6s %6s\n", nameWidth, "step (median of rounds)",
                "painted s", "ready s", "in SQLite", "shell s", "own ms", "painted", "ready", "round", "first",
                "load", "bar");
    std::printf("%-*s %10s %10s %10s %10s %7s %7s %7s %7s %7s\n", nameWidth, "", "", "", "", "", "", "/shell",
                "/shell", "/shell", "/shell");
    bool allMet = true;
    for (const Result &r : results) {
        const bool met = meetsBar(r, factor);
        allMet = allMet && met;
        std::printf("%s %10.4f %10.4f %10.4f %10.4f %7.1f %7.2f %7.2f %7.2f %7.2f %6.2f %6s\n",
                    padded(r.name, nameWidth).constData(), r.program, r.ready, r.inStatements, r.shell,
                    (r.program - r.inStatements) * 1000, r.program / r.shell, r.ready / r.shell, r.perRound,
                    r.first / r.firstShell, r.load, !hasBar(r) ? "-" : met ? "ok" : "MISSED");
    }
    std::printf("(own: painted less the time inside the statements; painted/shell and ready/shell: of the\n"
                " medians; round/shell: the median of each round's painted / shell; first/shell: the first\n"
                " round, a window's cold opening; load: the median one-minute load average of the rounds;\n"
                " bar: over 10 ms in the shell, painted within %.1f x the shell, otherwise none)\n", factor);
    return allMet;
}

// The options of a query benchmark: --db FILE (the venue), --rounds N and
// --only TEXT (run only the steps whose name contains TEXT, where the bench
// allows it).
struct QueryBenchOptions {
    QString db;
    int rounds = 7;
    QString only;
};
inline QueryBenchOptions queryBenchOptions(const QStringList &args, const QString &defaultDb)
{
    QueryBenchOptions options;
    options.db = defaultDb;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            options.db = args[++i];
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            options.rounds = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            options.only = args[++i];
        else
            die(QStringLiteral("usage: %1 [--db FILE] [--rounds N] [--only TEXT]")
                    .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    }
    return options;
}

// The program's peak memory (resident set) so far, in MB.
inline double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace bench
