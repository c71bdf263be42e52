// Times a start of the main program up to its login window on a large venue,
// side by side in one run, each start timed by this (parent) process from
// the moment it launches the program's process to the moment the login
// window is on screen:
//   - a start on the plain database (as after a close that left it plain):
//     the start-up's own cost, the reference;
//   - a start from rest (the database compressed, as the last close left it):
//     the start inflates it first;
//   - a start while the Zipmorn of the last close is still compressing (the
//     start asks it to stop and waits for the lock).
// Every round is a fresh process of the real start-up (splash, main window,
// data module, login window); the order of the three turns from round to
// round. Figures are medians, with the median of the per-round ratios and the
// load average.
//
//   bench_start --db FILE [--rounds N]
#include "benchutil.h"
#include "program/install.h"
#include "core/mainwindow/form_main.h"
#include "core/operators/form_user.h"
#include "core/mainwindow/startup.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/ui/guard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace {

using bench::die;
using bench::run;

double median(const QList<double> &v) { return bench::medianOf(v); }

// The monotonic clock, which parent and child share.
double monotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The child: the program's own start-up in a program folder, ended as soon
// as the login window is on screen; prints the monotonic clock at that
// moment.
int child(int argc, char *argv[], const QString &folder)
{
    platform::GuardedApplication app(argc, argv);
    platform::Paths::setProgramFolder(folder);
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<core::TForm_user *>(w) && w->isVisible()) {
                std::printf("%.6f\n", monotonicSeconds());
                std::fflush(stdout);
                ::_exit(0); // the lock goes with the process
            }
    });
    poll->start(2);
    return core::runKorvanta(app, program::installCommands);
}

// Seconds from the launch of the program's process to its login window.
double startOnce(const QString &self, const QString &folder)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const double launched = monotonicSeconds();
    p.start(self, {"--child", folder});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        die("the start did not reach the login window: " + QString::fromLocal8Bit(p.readAllStandardError()));
    bool ok = false;
    const double shown = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split('\n').last().toDouble(&ok);
    if (!ok)
        die("the start printed no time");
    return shown - launched;
}

void copyUntimed(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!run("cp", {from, to}))
        die("cannot copy " + from);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenByDefault();
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    QString db;
    int rounds = 6;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = qMax(3, args[++i].toInt());
        else
            die("usage: bench_start --db FILE [--rounds N (at least 3)]");
    }
    if (db.isEmpty() || !QFileInfo::exists(db))
        die("a generated venue is needed: --db FILE");

    // A program folder of its own, laid out as the build lays it out, with
    // its own configuration folder.
    const QString work = QStringLiteral(KORVANTA_BENCH_DIR "/start-run");
    QDir(work).removeRecursively();
    if (!run("cp", {"-a", QStringLiteral(KORVANTA_DIST_DIR), work}))
        die("cannot lay out the program folder");
    QDir().mkpath(work + "/config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work + "/config"));
    const QString plain = work + "/data/dorvxt.dll";
    const QString packed = work + "/data/dorvxt.dlll";
    const QString rest = work + "/rest.dlll";

    // The database at rest, once: what Zipmorn writes at a close.
    copyUntimed(db, plain);
    if (!run(work + "/Zipmorn", {}) || !QFileInfo::exists(packed))
        die("Zipmorn did not compress the venue");
    if (!QFile::rename(packed, rest))
        die("cannot keep the compressed venue");

    const QString self = QCoreApplication::applicationFilePath();
    QList<double> plainStart, fromRest, duringZipmorn, loads;
    // A start on the plain database: nothing to inflate, nobody to stop.
    auto startPlain = [&] {
        QFile::remove(packed);
        copyUntimed(db, plain);
        ::sync();
        plainStart << startOnce(self, work);
    };
    // From rest: only the compressed file; the start inflates it.
    auto startFromRest = [&] {
        QFile::remove(plain);
        copyUntimed(rest, packed);
        ::sync();
        fromRest << startOnce(self, work);
    };
    // During the compression of the last close: the plain file, Zipmorn at
    // work on it when the program starts.
    auto startDuringZipmorn = [&] {
        QFile::remove(packed);
        copyUntimed(db, plain);
        ::sync();
        QProcess zip;
        zip.start(work + "/Zipmorn", {});
        if (!zip.waitForStarted())
            die("Zipmorn did not start");
        QDir data(work + "/data");
        const QString partial = "dorvxt.dlll" + platform::files::temporarySuffix() + "*";
        QElapsedTimer wait;
        wait.start();
        bool ended = false;
        while (data.entryList({partial}, QDir::Files).isEmpty() && !(ended = zip.waitForFinished(0))
               && wait.elapsed() < 60000)
            ::usleep(2000);
        ::usleep(300000); // well into its work
        if (ended || zip.waitForFinished(0))
            die("Zipmorn ended before the start");
        duringZipmorn << startOnce(self, work);
        zip.waitForFinished(60000);
        if (QFileInfo::exists(packed) || !QFileInfo::exists(plain))
            die("the start did not stop Zipmorn");
    };
    const std::function<void()> kinds[] = {startPlain, startFromRest, startDuringZipmorn};
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 3; ++k)
            kinds[(round + k) % 3]();
        loads << bench::loadAverage();
        std::printf("round %d: plain %.3f s, from rest %.3f s, during Zipmorn %.3f s, load %.2f\n", round + 1,
                    plainStart.last(), fromRest.last(), duringZipmorn.last(), loads.last());
        std::fflush(stdout);
    }

    const double p = median(plainStart), a = median(fromRest), b = median(duringZipmorn);
    std::printf("\nVenue %s: %.1f MB; launch of the process to the login window, medians of %d rounds, %s\n",
                qPrintable(db), double(QFileInfo(db).size()) / 1e6, rounds, qPrintable(bench::loadText(loads)));
    std::printf("%-46s %10.3f s\n", "on the plain database (the reference)", p);
    std::printf("%-46s %10.3f s\n", "from rest (inflating the database first)", a);
    std::printf("%-46s %10.3f s\n", "during Zipmorn (asking it to stop)", b);
    const double stopShare = bench::medianOfRatios(duringZipmorn, plainStart);
    const bool met = stopShare <= 1.5;
    std::printf("%-46s %10s %11s\n", "", "ratio", "ratio/round");
    std::printf("%-46s %10.3f %11.3f\n", "from rest / plain (the inflation's share)", a / p,
                bench::medianOfRatios(fromRest, plainStart));
    std::printf("%-46s %10.3f %11.3f   (bar ratio/round <= 1.50) %s\n", "during Zipmorn / plain (the stop's share)",
                b / p, stopShare, met ? "ok" : "MISSED");
    std::printf("%-46s %10.3f %11.3f\n", "during Zipmorn / from rest", b / a,
                bench::medianOfRatios(duringZipmorn, fromRest));
    std::printf("(ratio: of the medians; ratio/round: the median of each round's ratio)\n");
    QDir(work).removeRecursively();
    return met ? 0 : 2;
}
