// The plain receipt of the card windows, line by line.
#include "cards/plainreceipt.h"

#include <QtTest>

class TestPlainReceipt : public QObject {
    Q_OBJECT
private slots:
    void depositReceipt()
    {
        // Seconds and minutes below ten show the zero padding: 9:05:07 prints as 09:05:07, with
        // two blanks between the date and the time.
        const QDateTime when(QDate(2026, 3, 1), QTime(9, 5, 7));
        const QStringList lines = cards::plainReceiptLines(
            QStringLiteral("磁卡存款记录"), when, QStringLiteral("A001"), QStringLiteral("张三"),
            {QStringLiteral("卡中金额：15"), QStringLiteral("存款金额：100"), QStringLiteral("合计金额：115")},
            QStringLiteral("营业员"));
        const QString rule(43, QLatin1Char('-'));
        // The title is indented by eleven blanks and each amount line passes through unchanged. A
        // rule of 43 dashes separates the heading, the card line, the amounts, the operator and
        // the closing note.
        const QStringList expected{
            QStringLiteral("           磁卡存款记录"),
            QStringLiteral("2026-03-01  09:05:07"),
            rule,
            QStringLiteral("卡    号：A001 持卡人:张三"),
            rule,
            QStringLiteral("卡中金额：15"),
            QStringLiteral("存款金额：100"),
            QStringLiteral("合计金额：115"),
            rule,
            QStringLiteral("操 作 员:营业员"),
            rule,
            QStringLiteral("备注：请保存好小票，以备查询。"),
        };
        QCOMPARE(lines, expected);
    }
};

QTEST_GUILESS_MAIN(TestPlainReceipt)
#include "test_plainreceipt.moc"
