#include "support/cups_pdf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <cups/cups.h>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return QString();
    // The text exactly as the file's text layer gives it: a character that
    // reads back as a radical of the same shape (⼩ for 小) is a fault.
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString printedPdfFolder()
{
    const passwd *pw = getpwuid(getuid());
    const QString home = pw && pw->pw_dir ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath();
    return home + QStringLiteral("/PDF");
}

// The oldest job the print system still has to print, or 0 when it has none.
// Jobs print one after another, so a new one here means the queue moved.
static int oldestActiveJob()
{
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    int oldest = 0;
    for (int i = 0; i < count; ++i)
        if (oldest == 0 || jobs[i].id < oldest)
            oldest = jobs[i].id;
    cupsFreeJobs(count, jobs);
    return oldest;
}

QString waitForPrintedText(const QString &marker, int timeoutMs)
{
    const QDir folder(printedPdfFolder());
    const QDateTime since = QDateTime::currentDateTime().addSecs(-600);
    QHash<QString, qint64> seen; // files already read, by size
    // Tests running side by side print to one queue: while it moves, the
    // receipt may still be behind other tests' jobs. The time runs out when
    // the queue stands still that long, or after ten minutes all told.
    QElapsedTimer sinceMoved, all;
    sinceMoved.start();
    all.start();
    int head = oldestActiveJob();
    while (sinceMoved.elapsed() < timeoutMs && all.elapsed() < 600000) {
        const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        for (const QFileInfo &fi : files) {
            if (fi.lastModified() < since)
                break;
            if (seen.value(fi.absoluteFilePath(), -1) == fi.size())
                continue;
            const QString text = pdfText(fi.absoluteFilePath());
            if (text.contains(marker))
                return text;
            // A file still being written reads as nothing: it is read again.
            if (!text.isEmpty())
                seen.insert(fi.absoluteFilePath(), fi.size());
        }
        const int now = oldestActiveJob();
        if (now != head && now != 0)
            sinceMoved.restart();
        head = now;
        QCoreApplication::processEvents();
        QThread::msleep(200);
    }
    return QString();
}

} // namespace testsupport
