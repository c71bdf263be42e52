// Times a start of the main program up to its login window on a large venue,
// side by side in one run: a start from rest (the database compressed, as the
// last close left it) against a start while the Zipmorn of the last close is
// still compressing (the start asks it to stop and waits for the lock). Each
// figure is the median of alternating rounds; every round is a fresh process
// of the real start-up (splash, main window, data module, login window).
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
#include <unistd.h>

namespace {

using bench::die;
using bench::run;

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The child: the program's own start-up in a program folder, ended as soon
// as the login window is on screen; prints the seconds since it began.
int child(int argc, char *argv[], const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    platform::GuardedApplication app(argc, argv);
    platform::Paths::setProgramFolder(folder);
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<core::TForm_user *>(w) && w->isVisible()) {
                std::printf("%.4f\n", double(clock.nsecsElapsed()) / 1e9);
                std::fflush(stdout);
                ::_exit(0); // the lock goes with the process
            }
    });
    poll->start(2);
    return core::runKorvanta(app, program::installCommands);
}

double startOnce(const QString &self, const QString &folder)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(self, {"--child", folder});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        die("the start did not reach the login window: " + QString::fromLocal8Bit(p.readAllStandardError()));
    bool ok = false;
    const double s = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split('\n').last().toDouble(&ok);
    if (!ok)
        die("the start printed no time");
    return s;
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
    int rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = qMax(5, args[++i].toInt());
        else
            die("usage: bench_start --db FILE [--rounds N (at least 5)]");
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
    QList<double> fromRest, duringZipmorn;
    for (int round = 0; round < rounds; ++round) {
        // From rest: only the compressed file; the start inflates it.
        QFile::remove(plain);
        copyUntimed(rest, packed);
        ::sync();
        fromRest << startOnce(self, work);

        // During the compression of the last close: the plain file, Zipmorn
        // at work on it when the program starts.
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
        std::printf("round %d: from rest %.3f s, during Zipmorn %.3f s\n", round + 1, fromRest.last(),
                    duringZipmorn.last());
        std::fflush(stdout);
    }

    const double a = median(fromRest), b = median(duringZipmorn);
    std::printf("\nVenue %s: %.1f MB; start to the login window, median of %d alternating rounds\n",
                qPrintable(db), double(QFileInfo(db).size()) / 1e6, rounds);
    std::printf("%-44s %10.3f s\n", "from rest (inflating the database)", a);
    std::printf("%-44s %10.3f s\n", "during Zipmorn (asking it to stop)", b);
    std::printf("%-44s %10.3f   (bar <= 1.50)\n", "ratio during / from rest", b / a);
    QDir(work).removeRecursively();
    return 0;
}
