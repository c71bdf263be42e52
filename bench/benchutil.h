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

// The Qt platform of a benchmark: offscreen unless QT_QPA_PLATFORM names
// one. Call it before the application is created.
inline void offscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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

} // namespace bench
