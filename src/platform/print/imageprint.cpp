/*
 * Prints one image on the default printer. It first checks that a printer and a non-null image
 * exist, then applies the caller's page layout. It paints the image scaled into the margins on a
 * single page, and each refusal becomes a PrintError naming the printer.
 */
#include "platform/print/imageprint.h"

#include "platform/print/print.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

void printImage(const QImage &image, const QPageLayout &layout, const QString &documentName)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw PrintError("没有找到默认打印机，请先安装打印机！");
    if (image.isNull())
        throw PrintError("没有可以打印的图像。");

    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(false);
    if (!printer.setPageLayout(layout))
        throw PrintError(QStringLiteral("打印机“%1”不接受这个页面设置。").arg(info.printerName()).toStdString());

    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(QStringLiteral("打印机“%1”无法打印。").arg(info.printerName()).toStdString());
    // The paint area is the page inside the margins; the image keeps its
    // proportions and is centred at the top.
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
        -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    QSize size = image.size();
    // With KeepAspectRatio, the image grows or shrinks to fit inside the area: a 1000×500 image in
    // a 4000×6000 area becomes 4000×2000.
    size.scale(area.size(), Qt::KeepAspectRatio);
    // Only the horizontal position is centred; the top stays at area.top(), so a wide image leaves
    // the space below it blank.
    const QRect target(area.left() + (area.width() - size.width()) / 2, area.top(), size.width(), size.height());
    painter.drawImage(target, image);
    if (!painter.end())
        throw PrintError(QStringLiteral("打印机“%1”无法打印。").arg(info.printerName()).toStdString());
}

} // namespace platform
