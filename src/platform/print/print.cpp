/*
 * Prints plain text lines on the default printer by painting them into a temporary PDF, which
 * printThroughPdf then sends as one job. The two-argument form uses a default TextFace. The
 * printer supplies paper, margins and resolution, and the face supplies size and weight. The
 * painting lambda lays lines from the top and starts a new page once the next baseline passes the
 * page height. Any failure becomes a PrintError with the reason, or with a message naming the
 * printer.
 */
#include "platform/print/print.h"
#include "platform/print/pdfjob.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

bool hasDefaultPrinter()
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

void printTextLines(const QStringList &lines, const QString &documentName)
{
    printTextLines(lines, documentName, TextFace{});
}

void printTextLines(const QStringList &lines, const QString &documentName, const TextFace &face)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw PrintError("没有找到默认打印机，请先安装打印机！");

    // The printer's own paper and margins; the lines start at the top left
    // of what it can print.
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(false);
    const QPageLayout layout = printer.pageLayout();

    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(face.pointSize);
    font.setBold(face.bold);

    const auto paint = [&](QPdfWriter &writer, QPainter &painter, QString *error) {
        painter.setFont(font);
        // The metrics are measured on the writer, so lineSpacing and ascent are in the same device
        // pixels as the paint rectangle's height.
        const QFontMetrics metrics(font, &writer);
        const int lineHeight = metrics.lineSpacing();
        const int pageHeight = writer.pageLayout().paintRectPixels(writer.resolution()).height();
        int y = metrics.ascent();
        for (const QString &line : lines) {
            // The variable y is the next baseline: with ascent 30, lineSpacing 40 and pageHeight
            // 100, lines go at 30 and 70, and the third line starts a new page at baseline 30
            // because 110 exceeds 100.
            if (y > pageHeight) {
                if (!writer.newPage()) {
                    *error = QStringLiteral("打印机无法换页，打印已中止。");
                    return false;
                }
                y = metrics.ascent();
            }
            painter.drawText(0, y, line);
            y += lineHeight;
        }
        return true;
    };
    QString error;
    const bool printed = printThroughPdf(
        printer,
        [&](const QString &path, QString *why) {
            return writePdfFile(path, layout, documentName, printer.resolution(), paint, why);
        },
        &error);
    if (!printed)
        throw PrintError((error.isEmpty() ? QStringLiteral("打印机“%1”无法打印。").arg(info.printerName()) : error)
                             .toStdString());
}

} // namespace platform
