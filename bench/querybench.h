#pragma once
// What the query-window benchmarks share: a dialogs double that fails on any
// box, the statements a connection runs (traced through SQLite), the sqlite3
// shell's own time for the same statements, a warm page cache, the steps and
// results of a run, the rounds of a step and the table of the results.
#include "benchutil.h"
#include "keyclock.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMap>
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
// disk and for the processor count as they do on the program's side. A warm
// shell runs the statements once untimed first, so that it starts as warm as
// the program's connection, which has read the schema and ran the step in
// the earlier rounds; a cold one (`cold`) is a new process that runs them
// timed at once, the file in the page cache, as the program's first opening
// finds it. Statements that write are given `reset`, the statements that
// bring the database back to the state the round started from: it runs
// before the timed run and after it, so that the timed statements change
// what the program's changed and the next round starts from the same state.
// `setup` runs first, untimed (a temporary table the statements read).
inline double shellSeconds(const QString &db, const QStringList &statements, const QStringList &reset = {},
                           const QStringList &setup = {}, bool cold = false)
{
    QString script = QStringLiteral(".output /dev/null\n");
    for (const QString &s : setup)
        script += s + QStringLiteral(";\n");
    if (!cold)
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
    // What the step does when no key of the program's does it: the bench's
    // own key (Pause, pressed on the X keyboard as the others are) runs it as
    // its handler.
    std::function<void()> action = {};
    // Untimed, before each round; a step that writes brings the database
    // back to the state the round starts from, so that every round (and the
    // shell's run after it) does the same work.
    std::function<void()> prepare = {};
    // Untimed, after the preparation: what the operator does before the key
    // (ticks and dates of the filter panel), and the focus on what the key
    // presses (a button: Enter presses it).
    std::function<void()> arm = {};
    // The program's key that does the step (a menu command's shortcut, Enter
    // on the focused button); none: the bench's key runs `action`.
    QKeyCombination key = {};
    // Or a click of the mouse at this point (global coordinates), where the
    // operator clicks (a column's title).
    std::function<QPoint()> click = {};
};

struct Result {
    QString name;
    double program = 0;      // key press to the last frame that changed the page
    double inStatements = 0;
    double ready = 0;        // key press until its handling returned
    double arrived = 0;      // key press until the program had the key
    double shell = 0;
    int statements = 0;
    int rows = 0;
    int frames = 0;          // frames that painted the page, last round
    int paints = 0;          // paint events of the page's widgets, last round
    double perRound = 0;     // the median of the rounds' painted / shell
    double load = 0;         // the median load average of the rounds
    double first = 0;        // the first round: a window's cold opening
    double firstShell = 0;   // the warm shell's time beside it
    double coldShell = 0;    // a cold shell (a new process) on the same statements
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

// The bench's X keyboard, made once the display is known.
inline XKeyboard &keyboard()
{
    static XKeyboard k;
    return k;
}

inline Application &benchApplication()
{
    auto *app = dynamic_cast<Application *>(QCoreApplication::instance());
    if (!app)
        die("a window bench runs on bench::Application");
    return *app;
}

// The bar of a step, on what an operator waits for: a step whose statements
// take the shell over 100 ms is painted within `factor` x the shell; a
// shorter one is reported without a bar (its ratio and its own cost).
constexpr double kBarFloor = 0.100;

// Runs a step `rounds` times: its preparation and its panel untimed, what
// they left to paint painted, then its key pressed on the X keyboard and the
// clock run to the last frame that changed the page (`page`: the main
// window's client area, where the windows open as pages), once no paint has
// come for a quiet interval (keyclock.h). Beside it the shell on the
// statements the step ran, from the same starting state (the preparation's
// statements, captured, set the database back after the shell's runs). The
// first round runs the program first (its statements are not known before)
// and is reported apart as well, beside a cold shell: a window's first
// opening in the process is a cold one. From then on the rounds alternate
// which side runs first, the shell running the statements of the program's
// previous round. The medians of the rounds, the median of the per-round
// ratios and the load; the rows `rows` counts after the last round. Prints
// the step's line and its statements.
inline Result measure(const QString &db, const Step &step, int rounds, const std::function<QWidget *()> &page,
                      const std::function<int()> &rows, int nameWidth = 52)
{
    Application &app = benchApplication();
    Result r;
    r.name = step.name;
    QList<double> times, inStatements, ready, arrived, shell, loads;
    QStringList statements;
    KeyRound last;
    // The cold round finds the file in the page cache, as the cold shell
    // after it does: the kernel may have reclaimed pages the earlier steps
    // left untouched since the bench read the file.
    warmPageCache(db);
    for (int round = 0; round < rounds; ++round) {
        QStringList reset;
        if (step.prepare) {
            g_statements.clear();
            step.prepare();
            reset = g_statements;
        }
        if (step.arm)
            step.arm();
        app.settle(page);
        if (step.key == QKeyCombination(Qt::Key_Return) && !qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
            die(QString("%1: Enter would not press a button (the focus is not on one)").arg(step.name));
        const bool shellFirst = round % 2 == 1;
        double shellTime = 0;
        if (shellFirst)
            shellTime = shellSeconds(db, statements, reset);
        g_statements.clear();
        g_statementNs = 0;
        const bool ownKey = step.key.key() != Qt::Key_unknown && step.key.key() != Qt::Key(0);
        if (step.click)
            last = app.clickAndWait(keyboard(), step.click(), page);
        else
            last = app.pressAndWait(keyboard(), ownKey ? step.key : QKeyCombination(Qt::Key_Pause), page,
                                    ownKey ? std::function<void()>{} : step.action);
        // A step that changes nothing on the page (a timer's pass over the
        // cards) is done when its handling returns.
        times << (last.paints > 0 ? last.last : last.handled);
        ready << last.handled;
        arrived << last.arrived;
        inStatements << double(g_statementNs) / 1e9;
        statements = g_statements;
        if (!shellFirst)
            shellTime = shellSeconds(db, statements, reset);
        if (round == 0) {
            // A cold shell's single run moves with what ran before it: the
            // median of three new processes.
            QList<double> cold;
            for (int i = 0; i < 3; ++i)
                cold << shellSeconds(db, statements, reset, {}, true);
            r.coldShell = median(cold);
        }
        shell << shellTime;
        loads << loadAverage();
    }
    r.program = median(times);
    r.inStatements = median(inStatements);
    r.ready = median(ready);
    r.arrived = median(arrived);
    r.statements = int(statements.size());
    r.rows = rows();
    r.frames = last.frames;
    r.paints = last.paints;
    r.shell = median(shell);
    r.perRound = medianOfRatios(times, shell);
    r.load = medianOf(loads);
    r.first = times.first();
    r.firstShell = shell.first();
    std::printf("  %s %9.4f s (ready %9.4f s, key in %6.4f s, statements %9.4f s)  shell %9.4f s  first %9.4f s /"
                " cold shell %9.4f s  (%d statements, %d rows, %d frames, %d paints, %s)\n",
                padded(r.name, nameWidth).constData(), r.program, r.ready, r.arrived, r.inStatements, r.shell,
                r.first, r.coldShell, r.statements, r.rows, r.frames, r.paints, qPrintable(loadText(loads)));
    QString byRound;
    for (qsizetype i = 0; i < times.size(); ++i)
        byRound += QStringLiteral(" %1/%2").arg(times.at(i), 0, 'f', 4).arg(shell.at(i), 0, 'f', 4);
    std::printf("    rounds (painted/shell, s):%s\n", qPrintable(byRound));
    for (const QString &s : statements)
        std::printf("      %s\n", qPrintable(s.left(200)));
    std::fflush(stdout);
    return r;
}

// Whether a step has a bar, warm (its rounds) and cold (its first round
// against the cold shell): the shell's floor is over 100 ms.
inline bool hasBar(const Result &r) { return r.shell > kBarFloor; }
inline bool hasColdBar(const Result &r) { return r.coldShell > kBarFloor; }

// Whether a step meets its bars: painted within `factor` x the shell's time,
// warm in the median round (each round against the shell of the same round:
// the medians of the two sides can come from rounds the machine ran at
// different speeds), cold in the first round.
inline bool meetsBar(const Result &r, double factor = 1.3) { return !hasBar(r) || r.perRound <= factor; }
inline bool meetsColdBar(const Result &r, double factor = 1.3)
{
    return !hasColdBar(r) || r.first <= factor * r.coldShell;
}

// The table of the results with the bars of each (painted within `factor` x
// the shell, warm and cold); true when every step meets them.
inline bool printResults(const QList<Result> &results, int nameWidth = 52, double factor = 1.3)
{
    std::printf("\n%-*s %9s %9s %9s %9s %7s %7s %7s %7s %9s %7s %6s %6s %6s\n", nameWidth,
                "step (median of rounds)", "painted s", "ready s", "in SQLite", "shell s", "own ms", "painted",
                "round", "frames", "first s", "first", "load", "bar", "cold");
    std::printf("%-*s %9s %9s %9s %9s %7s %7s %7s %7s %9s %7s\n", nameWidth, "", "", "", "", "", "", "/shell",
                "/shell", "", "", "/cold");
    bool allMet = true;
    for (const Result &r : results) {
        const bool met = meetsBar(r, factor), coldMet = meetsColdBar(r, factor);
        allMet = allMet && met && coldMet;
        // The shell's timer counts milliseconds: under one, no ratio.
        auto ratio = [](double ours, double shell) {
            return shell > 0 ? QByteArray::number(ours / shell, 'f', 2) : QByteArray("-");
        };
        std::printf("%s %9.4f %9.4f %9.4f %9.4f %7.1f %7s %7s %7d %9.4f %7s %6.2f %6s %6s\n",
                    padded(r.name, nameWidth).constData(), r.program, r.ready, r.inStatements, r.shell,
                    (r.program - r.inStatements) * 1000, ratio(r.program, r.shell).constData(),
                    r.perRound > 0 ? QByteArray::number(r.perRound, 'f', 2).constData() : "-", r.frames, r.first,
                    ratio(r.first, r.coldShell).constData(), r.load, !hasBar(r) ? "-" : met ? "ok" : "MISSED",
                    !hasColdBar(r) ? "-" : coldMet ? "ok" : "MISSED");
    }
    std::printf("(painted: from the key pressed on the X keyboard to the last frame that changed the page, after\n"
                " which no paint came for 300 ms; ready: until the key's handling returned; own: painted less the\n"
                " time inside the statements; painted/shell: of the medians; round/shell: the median of each\n"
                " round's painted / shell; frames: the page's frames in the last round; first: the first round,\n"
                " a window's cold opening, against a cold shell (a new sqlite3 process on the same statements,\n"
                " the file in the page cache, the median of three); load: the median one-minute load average of\n"
                " the rounds; bar and cold: where the shell takes over %.0f ms, painted within %.1f x the shell,\n"
                " warm (round/shell) and cold (first/cold), otherwise none)\n",
                kBarFloor * 1000, factor);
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

// The program's peak memory (resident set) so far, in MB: the high-water
// mark of its own memory (VmHWM). getrusage's figure would do for a process
// a shell starts, but it keeps, across the exec, what a process forked from a
// large one held at the fork.
inline double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return double(line.mid(6).trimmed().split(' ').value(0).toLongLong()) / 1024.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The resident memory, in MB, of the web engine's helper processes this one
// started (QtWebEngineProcess), now.
inline double webHelpersMemoryMb()
{
    QMap<qint64, qint64> parent, rssKb;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        for (const QByteArray &line : text.split('\n')) {
            if (line.startsWith("PPid:"))
                parent[pid] = line.mid(5).trimmed().toLongLong();
            else if (line.startsWith("VmRSS:"))
                rssKb[pid] = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    const qint64 self = QCoreApplication::applicationPid();
    qint64 total = 0;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(it.key()));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("QtWebEngine"))
            continue;
        for (qint64 p = it.value(), hops = 0; p > 1 && hops < 64; p = parent.value(p, 0), ++hops)
            if (p == self) {
                total += rssKb.value(it.key());
                break;
            }
    }
    return double(total) / 1024.0;
}

} // namespace bench
