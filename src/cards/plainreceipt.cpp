/*
 * Builds the plain receipt of the card windows as a list of text lines, and prints a finished
 * list. The two functions share no state, so a caller builds the lines, may add to them, and then
 * prints them.
 */
#include "cards/plainreceipt.h"

#include "platform/values/datetext.h"
#include "platform/print/print.h"

namespace cards {

QStringList plainReceiptLines(const QString &title, const QDateTime &when, const QString &cardNumber,
                              const QString &holder, const QStringList &amountLines,
                              const QString &operatorName)
{
    const QString rule(43, QLatin1Char('-'));
    QStringList lines;
    lines << QString(11, QLatin1Char(' ')) + title
          << platform::datetext::dateText(when.date()) + QStringLiteral("  ")
                 + platform::datetext::timeText(when.time())
          << rule
          << QStringLiteral("卡    号：") + cardNumber + QStringLiteral(" 持卡人:") + holder
          << rule;
    // The caller's amount lines go in as given, between the rule after the card line and the rule
    // before the operator. An empty list leaves those two rules next to each other.
    lines << amountLines;
    lines << rule
          << QStringLiteral("操 作 员:") + operatorName
          << rule
          << QStringLiteral("备注：请保存好小票，以备查询。");
    return lines;
}

void printPlainReceipt(const QStringList &lines)
{
    platform::printTextLines(lines, QString());
}

} // namespace cards
