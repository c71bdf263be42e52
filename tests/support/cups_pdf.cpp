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
    // Embedded fonts may map a Han character to a radical or compatibility
    // ideograph of the same shape (⼈ for 人); read those as the character.
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if ((c >= 0x2E80 && c <= 0x2FDF) || (c >= 0xF900 && c <= 0xFAFF)) {
            const QString normal = QString(text.at(i)).normalized(QString::NormalizationForm_KC);
            if (normal.size() == 1)
                text[i] = normal.at(0);
        }
    }
    return text;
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
