#pragma once
#include <QString>

namespace testsupport {

// The default printer of the tests is a cups-pdf printer that writes each job
// as a PDF file into the PDF folder of the job owner's home. Waits until a PDF there holds the marker text
// (jobs of tests running side by side are told apart by their content) and
// returns its text as pdftotext reads it, or an empty text once the print
// queue has not moved for the timeout.
QString waitForPrintedText(const QString &marker, int timeoutMs = 60000);

// That folder: the home the user database gives (which need not be $HOME) + "/PDF".
QString printedPdfFolder();

// The text of a PDF file, by pdftotext (layout kept).
QString pdfText(const QString &path);

} // namespace testsupport
