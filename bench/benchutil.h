#pragma once
// Small pieces every benchmark program uses.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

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

} // namespace bench
