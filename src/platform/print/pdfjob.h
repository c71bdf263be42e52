#pragma once
// A finished PDF file as a print job: its text layer made to read back the
// characters printed, then handed to a printer of the print system (CUPS)
// whole, so that a job is either complete or never sent.

#include <QPageLayout>
#include <QString>

#include <functional>

class QPainter;
class QPdfWriter;
class QPrinter;

namespace platform {

// Paints the pages of a PDF; false, with the reason, when the document
// cannot be finished.
using PdfPainter = std::function<bool(QPdfWriter &writer, QPainter &painter, QString *error)>;

// Writes a PDF file: pages of `layout` (painting starts inside its margins)
// at `resolution` dots per inch, under `title`, painted by `paint`, then its
// text layer repaired (below). False, with the reason, when it cannot be
// written; a file cut short is not removed here.
bool writePdfFile(const QString &path, const QPageLayout &layout, const QString &title, int resolution,
                  const PdfPainter &paint, QString *error);

// Prints on `printer` (its queue, document name, paper and orientation) what
// `write` puts into a PDF file: the whole job goes into a temporary file
// first and is sent only when complete, so a failure sends nothing. Text
// lines and designed reports both print this way, with the repaired text
// layer of writePdfFile. False, with the reason, when the file cannot be
// written or the job is refused.
bool printThroughPdf(const QPrinter &printer, const std::function<bool(const QString &path, QString *error)> &write,
                     QString *error);

// Qt's PDF writer names each glyph in a font's text map (ToUnicode) by the
// lowest code point that the font maps to that glyph. Fonts that draw a CJK
// radical and the ideograph it stands for with one glyph (Noto CJK: ⼩ and 小,
// ⽇ and 日, ⻚ and 页) so name the radical, and the space is named by the tab.
// Names those glyphs by the ideograph and the space again, in place: every
// name keeps its length, so the file's layout is unchanged. A file without
// such maps is left as it is. False, with the reason, when the file cannot be
// read or written.
bool repairPdfTextLayer(const QString &path, QString *error);

// Sends a PDF file to the named printer as one job under `title`, on the
// paper that `mediaKey` names (QPageSize::key() of the printer's size),
// turned when `landscape`. False, with the print system's reason, when the
// job is refused.
bool printPdfFile(const QString &path, const QString &printerName, const QString &title, const QString &mediaKey,
                  bool landscape, QString *error);

} // namespace platform
