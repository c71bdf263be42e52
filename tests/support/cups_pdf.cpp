#include "support/cups_pdf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>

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

QString waitForPrintedText(const QString &marker, int timeoutMs)
{
    const QDir folder(printedPdfFolder());
    const QDateTime since = QDateTime::currentDateTime().addSecs(-600);
    QHash<QString, qint64> seen; // files already read, by size
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        for (const QFileInfo &fi : files) {
            if (fi.lastModified() < since)
                break;
            if (seen.value(fi.absoluteFilePath(), -1) == fi.size())
                continue;
            seen.insert(fi.absoluteFilePath(), fi.size());
            const QString text = pdfText(fi.absoluteFilePath());
            if (text.contains(marker))
                return text;
        }
        QCoreApplication::processEvents();
        QThread::msleep(200);
    }
    return QString();
}

} // namespace testsupport
