#pragma once
// A finished PDF file as a print job: its text layer made to read back the
// characters printed, then handed to a printer of the print system (CUPS)
// whole, so that a job is either complete or never sent.

#include <QString>

namespace platform {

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
