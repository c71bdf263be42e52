#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace platform {

// A print that could not be made; what() is UTF-8 text for the operator.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prints plain text lines on the system's default printer, without a dialog,
// in the small sans face of the receipts (8 point, with a Chinese face).
// Lines that do not fit on a page go on to the next page. Throws PrintError
// when there is no default printer or the printer refuses the job.
void printTextLines(const QStringList &lines, const QString &documentName);

// The face of printed text lines: the receipts' sans face at a point size,
// plain or bold.
struct TextFace {
    int pointSize = 8;
    bool bold = false;
};
void printTextLines(const QStringList &lines, const QString &documentName, const TextFace &face);

// Whether the system has a default printer.
bool hasDefaultPrinter();

} // namespace platform
