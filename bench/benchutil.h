#pragma once
// Small pieces every benchmark program uses.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>

namespace bench {

// Ends the benchmark with a message naming the program.
[[noreturn]] inline void die(const QString &what)
{
    const QString name = QCoreApplication::instance()
                             ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                             : QStringLiteral("bench");
    std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(what));
    std::exit(1);
}

// Runs a program to its end with its output passed through; true when it
// ended normally with status 0. A negative timeout waits without limit.
inline bool run(const QString &program, const QStringList &args, int timeoutMs = -1)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The Qt platform of a benchmark: offscreen unless QT_QPA_PLATFORM names
// one. Call it before the application is created.
inline void offscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Keeps this process, and the reference programs it starts, on the processor
// it is running on. The processors of a virtual machine can differ in speed
// by half (the same scan takes 65 ms on one and 95 ms on another, in turns),
// so a comparison is fair only when both sides run on the same one.
inline void pinToOneCpu()
{
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (cpu >= 0)
        CPU_SET(cpu, &set);
    if (cpu < 0 || sched_setaffinity(0, sizeof set, &set) != 0) {
        std::printf("(not kept on one processor: %s)\n", std::strerror(errno));
        return;
    }
    std::printf("on processor %d, as are the reference programs it starts\n", cpu);
}

// Generates the venue `db` with the venue generator beside this program and
// the generator's further arguments, when the file is not there yet.
inline void ensureVenue(const QString &db, const QStringList &generatorArgs)
{
    if (QFileInfo::exists(db))
        return;
    std::printf("generating %s ...\n", qPrintable(db));
    std::fflush(stdout);
    if (!run(QCoreApplication::applicationDirPath() + QStringLiteral("/venue_generator"),
             QStringList{QStringLiteral("--out"), db} + generatorArgs))
        die(QStringLiteral("the venue generator failed"));
}

// The machine's one-minute load average, as /proc/loadavg gives it (-1 when
// it cannot be read). Benchmarks print it beside every figure: other work on
// the machine moves the figures.
inline double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double load = QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok ? load : -1;
}

// Runs both sides of a round, ours first in even rounds and the reference
// first in odd ones, so that neither side always finds the caches as the
// other left them.
inline void inTurn(int round, const std::function<void()> &ours, const std::function<void()> &reference)
{
    if (round % 2 == 0) {
        ours();
        reference();
    } else {
        reference();
        ours();
    }
}

// The median of the values (0 for none).
inline double medianOf(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median of the per-round ratios ours[i] / reference[i]: unlike the
// ratio of the medians, it pairs each of our rounds with the reference's
// round run beside it, under the same load.
inline double medianOfRatios(const QList<double> &ours, const QList<double> &reference)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < std::min(ours.size(), reference.size()); ++i)
        if (reference[i] > 0)
            ratios << ours[i] / reference[i];
    return medianOf(ratios);
}

// Load figures of the rounds: "load 3.1 (2.4-4.0)", the median and range.
inline QString loadText(const QList<double> &loads)
{
    if (loads.isEmpty())
        return QStringLiteral("load ?");
    const auto [lo, hi] = std::minmax_element(loads.begin(), loads.end());
    return QStringLiteral("load %1 (%2-%3)").arg(medianOf(loads), 0, 'f', 2).arg(*lo, 0, 'f', 2).arg(*hi, 0, 'f', 2);
}

} // namespace bench
