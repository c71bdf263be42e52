#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace cards {

// The receipt choices of the windows that print after saving: the plain
// receipt, or the designed report of the window's category.
inline const QString kPlainReceipt = QStringLiteral("原始小票...");
inline const QString kDesignedReport = QStringLiteral("设置的报表...");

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
