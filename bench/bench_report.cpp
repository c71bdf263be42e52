// Times a long designed report: the consumption-records templates over
// 10,000 journal rows (the data module's dataset and named data sets, as the
// report manager prints them), laid out and written to PDF, with the peak
// memory of the process. Beside it, the sqlite3 shell reading the same rows.
//
//   bench_report [--rows N]
// Bars: under 2 s and under 200 MB for the plain list of 10,000 rows.
//
//   bench_report --scaling [--rounds N]
// What the operator waits for as the rows grow, each run a fresh process (so
// that its peak memory is its own): the list (hyxfbbdyyb1) and the
// date-grouped template (hyxfbbdyyb5), each written to PDF as the report
// manager prints it and opened in the preview (from the call to the first
// page on screen; the peak memory after paging on to the last page). Figures are medians of rounds whose order of runs turns
// from round to round, with the load average; then one run of each at
// 200,000 rows for the peak memory.
// Bars: the list's PDF at 100,000 rows within 10 x the time of 10,000; the
// preview at 100,000 rows within 1.2 x the time of the same template's PDF
// (the median of the rounds' ratios) and under 200 MB, at 200,000 rows still
// under 200 MB; the grouped PDF under 100 MB at 200,000 rows.
#include "benchutil.h"
#include "core/form_data.h"
#include "core/reports/reportdata.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "report/report.h"
#include "report/report_preview.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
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

// The preview as the report manager opens it, timed from the call until its
// first page is on screen; then paged to the end (the last page shown, as
// the operator's last-page button does), so that the process's peak memory
// includes it, and closed.
Figure timePreview(core::TForm_data &data, const QString &file)
{
    Figure f;
    f.what = file + " preview";
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    if (!data.AcReport1.loadFromFile(platform::Paths::inProgram("report/" + file)))
        die(data.AcReport1.errorString());
    bool shown = false;
    platform::report::setModalHook([&](QDialog &dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        dialog.grab(); // painted, the first page included
        f.seconds = double(t.nsecsElapsed()) / 1e9;
        shown = true;
        auto *preview = qobject_cast<platform::report::PreviewDialog *>(&dialog);
        if (!preview)
            die("the preview is not the report's preview window");
        preview->showPage(preview->pageCount() - 1);
        QCoreApplication::processEvents();
        preview->view()->viewport()->repaint();
        dialog.close();
        return 0;
    });
    if (!data.AcReport1.preview())
        die(data.AcReport1.errorString());
    platform::report::setModalHook({});
    if (!shown)
        die("the preview did not open");
    f.cpu = cpuSeconds() - cpu;
    return f;
}

struct Run {
    const char *label;
    int rows;
    QString templ;
    bool preview;
};

// One fresh process: "seconds peak-MB" on its last line.
QPair<double, double> child(const Run &run)
{
    QProcess p;
    QStringList args{"--rows", QString::number(run.rows), "--brief", "--template", run.templ};
    if (run.preview)
        args << "--preview";
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(1800000) || p.exitCode() != 0)
        die("a report run did not end: " + QString::fromLocal8Bit(p.readAllStandardError()));
    const QStringList last = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split('\n').last().split(' ');
    if (last.size() != 2)
        die("a report run printed no figures");
    return {last[0].toDouble(), last[1].toDouble()};
}

int scaling(int rounds)
{
    const QString list = "hyxfbbdyyb1.apt", grouped = "hyxfbbdyyb5.apt";
    const QList<Run> runs{
        {"list, 10,000 rows, PDF", 10000, list, false},
        {"list, 100,000 rows, PDF", 100000, list, false},
        {"list, 100,000 rows, preview", 100000, list, true},
        {"grouped, 100,000 rows, PDF", 100000, grouped, false},
        {"grouped, 100,000 rows, preview", 100000, grouped, true},
    };
    QList<QList<double>> seconds(runs.size()), peaks(runs.size()), loads(runs.size());
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d:", round + 1);
        for (int k = 0; k < runs.size(); ++k) {
            const int at = (round + k) % int(runs.size());
            const auto figures = child(runs[at]);
            seconds[at] << figures.first;
            peaks[at] << figures.second;
            loads[at] << bench::loadAverage();
        }
        for (int k = 0; k < runs.size(); ++k)
            std::printf(" %s %.3f s;", runs[k].label, seconds[k].last());
        std::printf(" load %.2f\n", bench::loadAverage());
        std::fflush(stdout);
    }
    std::printf("\nconsumption-records reports, medians of %d rounds (each run a fresh process)\n", rounds);
    std::printf("%-34s %10s %10s  %s\n", "run", "seconds", "peak MB", "load");
    for (int k = 0; k < runs.size(); ++k)
        std::printf("%-34s %10.3f %10.0f  %s\n", runs[k].label, bench::medianOf(seconds[k]), bench::medianOf(peaks[k]),
                    qPrintable(bench::loadText(loads[k])));
    bool allMet = true;
    const auto ratioLine = [&](const char *label, const QList<double> &ours, const QList<double> &base, double limit,
                               const char *bar) {
        // The bar holds in the median round, each round against its own base.
        const double perRound = bench::medianOfRatios(ours, base);
        const bool met = perRound <= limit;
        allMet = allMet && met;
        std::printf("%-46s %8.2f %11.2f %s %s\n", label, bench::medianOf(ours) / bench::medianOf(base), perRound, bar,
                    met ? "ok" : "MISSED");
    };
    std::printf("\n%-46s %8s %11s %s\n", "ratio", "medians", "ratio/round", "bar");
    ratioLine("list PDF, 100,000 / 10,000 rows", seconds[1], seconds[0], 10, "<= 10");
    ratioLine("list, 100,000 rows: preview / PDF", seconds[2], seconds[1], 1.2, "<= 1.2");
    ratioLine("grouped, 100,000 rows: preview / PDF", seconds[4], seconds[3], 1.2, "<= 1.2");

    std::printf("\n200,000 rows, one run each (peak memory)\n");
    const QList<Run> big{
        {"list, 200,000 rows, PDF", 200000, list, false},
        {"list, 200,000 rows, preview", 200000, list, true},
        {"grouped, 200,000 rows, PDF", 200000, grouped, false},
        {"grouped, 200,000 rows, preview", 200000, grouped, true},
    };
    const double limits[] = {200, 200, 100, 200};
    for (int k = 0; k < big.size(); ++k) {
        const auto figures = child(big[k]);
        const bool met = figures.second < limits[k];
        allMet = allMet && met;
        std::printf("%-34s %10.3f s, peak %5.0f MB (bar < %.0f MB) %s, load %.2f\n", big[k].label, figures.first,
                    figures.second, limits[k], met ? "ok" : "MISSED", bench::loadAverage());
        std::fflush(stdout);
    }
    std::printf("(seconds: PDF, from loading the template to the file written; preview, from the call to the first\n"
                " page on screen. ratio/round: the median of each round's ratio; a missed bar ends the bench\n"
                " with status 2)\n");
    return allMet ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    int rows = 10000;
    int rounds = 3;
    bool brief = false, scale = false, preview = false;
    QString templ = "hyxfbbdyyb1.apt";
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = qMax(1, args[++i].toInt());
        else if (args[i] == "--brief")
            brief = true;
        else if (args[i] == "--template" && i + 1 < args.size())
            templ = args[++i];
        else if (args[i] == "--preview")
            preview = true;
        else if (args[i] == "--scaling")
            scale = true;
        else
            die("usage: bench_report [--rows N] [--brief [--template FILE] [--preview]] | --scaling [--rounds N]");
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

    if (brief) {
        const Figure f = preview ? timePreview(data, templ) : timeReport(data, templ, dir.filePath("out.pdf"));
        std::printf("%.4f %.1f\n", f.seconds, peakMb());
        core::setForm_data(nullptr);
        return 0;
    }
    QList<Figure> figures;
    figures << timeReport(data, "hyxfbbdyyb1.apt", dir.filePath("list.pdf"));
    const double peakList = peakMb();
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
    std::printf("load average %.2f\n", bench::loadAverage());
    const bool ok = figures[0].seconds < 2.0 && peakList < 200.0;
    std::printf("bar (list of %d rows under 2 s and 200 MB): %s\n", rows, ok ? "met" : "NOT met");
    core::setForm_data(nullptr);
    return ok ? 0 : 2;
}
