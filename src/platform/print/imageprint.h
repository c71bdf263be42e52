#pragma once
#include <QImage>
#include <QPageLayout>
#include <QString>

namespace platform {

// Prints an image on the default printer as one page, scaled to fit inside
// the layout's margins and keeping its proportions. Throws PrintError when
// there is no default printer or the printer refuses the job.
void printImage(const QImage &image, const QPageLayout &layout, const QString &documentName);

} // namespace platform
