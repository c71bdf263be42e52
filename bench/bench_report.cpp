// Times a long designed report: the consumption-records templates over
// 10,000 journal rows (the data module's dataset and named data sets, as the
// report manager prints them), laid out and written to PDF, with the peak
// memory of the process. Beside it, the sqlite3 shell reading the same rows.
//
//   bench_report [--rows N]
// Bars: under 2 s and under 200 MB for the plain list of 10,000 rows.
//
//   bench_report --scaling [--rounds N]
// Growth with the rows, each figure the median of alternating rounds of fresh
// processes at 10,000 and 100,000 rows (wall time of the list as the report
// manager prints it), then the peak memory of one process at 200,000 rows.
// Bars: 100,000 rows within 10 x the time of 10,000; under 200 MB at 200,000.
#include "benchutil.h"
#include "core/form_data.h"
#include "core/reports/reportdata.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "report/report.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

using bench::die;
using bench::run;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void copyOrDie(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        die("cannot copy " + from);
    QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
}

void fillJournal(platform::db::Connection &c, int rows)
{
    const QStringList notes{"现金", "代金券", "储值卡", "其它"};
    platform::db::transaction(c, [&] {
        QSqlQuery q(c.database());
        q.prepare("insert into card_xf (kh, ckr, xfrq, djh, xfsm, xfje, ckje, jcje, czy, xfrqrq) "
                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < rows; ++i) {
            const QString day = QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0'));
            q.addBindValue(QStringLiteral("K%1").arg(i % 2000, 6, 10, QChar('0')));
            q.addBindValue(QStringLiteral("持卡人%1").arg(i % 2000));
            q.addBindValue(day + QStringLiteral(" 10:%1:00").arg(i % 60, 2, 10, QChar('0')));
            q.addBindValue(QStringLiteral("D%1").arg(i));
            q.addBindValue(notes[i % 4]);
            q.addBindValue(double(10 + i % 90) + 0.5);
            q.addBindValue(i % 7 == 0 ? 100.0 : 0.0);
            q.addBindValue(500.25);
            q.addBindValue(QStringLiteral("操作员%1").arg(i % 5));
            q.addBindValue(day + QStringLiteral(" 00:00:00"));
            if (!q.exec())
                die("cannot fill the journal");
        }
    });
}

struct Figure {
    QString what;
    double seconds = 0;
    double cpu = 0;
    qint64 bytes = 0;
};

Figure timeReport(core::TForm_data &data, const QString &file, const QString &pdf)
{
    Figure f;
    f.what = file;
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    if (!data.AcReport1.loadFromFile(platform::Paths::inProgram("report/" + file)))
        die(data.AcReport1.errorString());
    // As the report manager prints: laid out and painted page by page.
    if (!data.AcReport1.exportPdf(pdf))
        die(data.AcReport1.errorString());
    f.seconds = double(t.nsecsElapsed()) / 1e9;
    f.cpu = cpuSeconds() - cpu;
    f.bytes = QFileInfo(pdf).size();
    return f;
}

// One fresh process: "seconds-of-the-list peak-MB" on its last line.
QPair<double, double> child(int rows)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--rows", QString::number(rows), "--brief"});
    if (!p.waitForFinished(1800000))
        die("a report run did not end");
    const QStringList last = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split('\n').last().split(' ');
    if (last.size() != 2)
        die("a report run printed no figures");
    return {last[0].toDouble(), last[1].toDouble()};
}

double medianOf(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int scaling(int rounds)
{
    QList<double> small, large;
    for (int round = 0; round < rounds; ++round) {
        small << child(10000).first;
        large << child(100000).first;
        std::printf("round %d: 10,000 rows %.3f s, 100,000 rows %.3f s\n", round + 1, small.last(), large.last());
        std::fflush(stdout);
    }
    const auto big = child(200000);
    const double a = medianOf(small), b = medianOf(large);
    std::printf("\nconsumption-records list (hyxfbbdyyb1.apt) to PDF, median of %d alternating rounds\n", rounds);
    std::printf("%-36s %10.3f s\n", "10,000 rows", a);
    std::printf("%-36s %10.3f s\n", "100,000 rows", b);
    std::printf("%-36s %10.2f   (bar <= 10)\n", "ratio 100,000 / 10,000", b / a);
    std::printf("%-36s %10.3f s, peak %.0f MB (bar < 200 MB)\n", "200,000 rows", big.first, big.second);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    int rows = 10000;
    int rounds = 5;
    bool brief = false, scale = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = qMax(5, args[++i].toInt());
        else if (args[i] == "--brief")
            brief = true;
        else if (args[i] == "--scaling")
            scale = true;
        else
            die("usage: bench_report [--rows N] | --scaling [--rounds N]");
    }
    if (scale)
        return scaling(rounds);

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir().mkpath(dir.filePath("data")) || !QDir().mkpath(dir.filePath("report")))
        die("cannot make a program folder");
    const QString delivered = QStringLiteral(KORVANTA_DELIVERED_DIR "/data/");
    for (const char *db : {"dorvxt.dll", "report.mdb", "report_one.mdb"})
        copyOrDie(delivered + db, dir.filePath(QStringLiteral("data/") + db));
    const QDir templates(QStringLiteral(KORVANTA_DIST_DIR "/report"));
    for (const QString &t : templates.entryList({"*.apt"}, QDir::Files))
        copyOrDie(templates.filePath(t), dir.filePath("report/" + t));
    platform::Paths::setProgramFolder(dir.path());

    {
        platform::db::Connection c(dir.filePath("data/dorvxt.dll"));
        fillJournal(c, rows);
    }

    // The rows as the sqlite3 shell reads them: the floor for any report.
    QElapsedTimer shellTimer;
    shellTimer.start();
    QProcess shell;
    shell.start("sqlite3", {dir.filePath("data/dorvxt.dll"), "select * from card_xf"});
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
        die("sqlite3 failed");
    const double shellSeconds = double(shellTimer.nsecsElapsed()) / 1e9;

    core::TForm_data data;
    core::setForm_data(&data);
    data.FormCreate();
    if (!data.mainDatabaseOpen() || !data.reportDatabasesOpen())
        die("the data module could not open the databases");
    core::storePrintOperator();
    core::writeReportDateRanges({{true, QDate(2024, 1, 1), QDate(2024, 12, 31)}});
    data.ADOxfjr.setQuery("*", "card_xf"); // the records window's listing
    const double before = peakMb();

    QList<Figure> figures;
    figures << timeReport(data, "hyxfbbdyyb1.apt", dir.filePath("list.pdf"));
    const double peakList = peakMb();
    if (brief) {
        std::printf("%.4f %.1f\n", figures[0].seconds, peakList);
        core::setForm_data(nullptr);
        return 0;
    }
    figures << timeReport(data, "hyxfbbdyyb5.apt", dir.filePath("by-date.pdf"));
    const double peakAll = peakMb();

    std::printf("consumption-records report, %d journal rows\n", rows);
    std::printf("%-18s %8s %8s %9s %14s\n", "template", "seconds", "cpu s", "PDF MB", "x sqlite3 read");
    for (const Figure &f : figures)
        std::printf("%-18s %8.3f %8.3f %9.1f %14.1f\n", qPrintable(f.what), f.seconds, f.cpu,
                    double(f.bytes) / 1e6, f.seconds / shellSeconds);
    std::printf("sqlite3 shell reading the same rows: %.3f s\n", shellSeconds);
    std::printf("peak memory: %.0f MB before the reports, %.0f MB after the list, %.0f MB after both\n", before,
                peakList, peakAll);
    const bool ok = figures[0].seconds < 2.0 && peakList < 200.0;
    std::printf("bar (list of %d rows under 2 s and 200 MB): %s\n", rows, ok ? "met" : "NOT met");
    core::setForm_data(nullptr);
    return ok ? 0 : 2;
}
