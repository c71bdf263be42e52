#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace cards {

// The plain receipt of the card windows (sale, batch sale, deposit and
// correction, count recharge): the title with eleven leading blanks, the date
// and time, the card line and the amount lines between rules of 43 dashes,
// the operator, and the remark.
QStringList plainReceiptLines(const QString &title, const QDateTime &when, const QString &cardNumber,
                              const QString &holder, const QStringList &amountLines,
                              const QString &operatorName);

// Prints those lines on the default printer as one document with an empty
// job title. Throws platform::PrintError.
void printPlainReceipt(const QStringList &lines);

} // namespace cards
