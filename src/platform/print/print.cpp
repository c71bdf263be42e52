#include "platform/print/print.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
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

    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(false);

    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(QStringLiteral("打印机“%1”无法打印。").arg(info.printerName()).toStdString());

    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(face.pointSize);
    font.setBold(face.bold);
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    const int lineHeight = metrics.lineSpacing();
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();

    int y = metrics.ascent();
    for (const QString &line : lines) {
        if (y > pageHeight) {
            if (!printer.newPage()) {
                painter.end();
                throw PrintError("打印机无法换页，打印已中止。");
            }
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += lineHeight;
    }
    if (!painter.end())
        throw PrintError("打印作业未能完成。");
}

} // namespace platform
