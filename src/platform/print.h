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

// Whether the system has a default printer.
bool hasDefaultPrinter();

} // namespace platform
