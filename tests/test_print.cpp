// Plain text lines on the default printer: a real CUPS printer that writes
// PDF files, read back with pdftotext.
#include "platform/print/print.h"
#include "support/cups_pdf.h"

#include <QDateTime>
#include <QtTest>

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void printsLinesOnTheDefaultPrinter()
    {
        QVERIFY2(platform::hasDefaultPrinter(), "the tests need the cups-pdf default printer");
        const QString marker = QStringLiteral("T%1").arg(QDateTime::currentMSecsSinceEpoch());
        QStringList lines{QStringLiteral("           磁卡存款小票"),
                          QStringLiteral("卡    号：") + marker + QStringLiteral(" 持卡人:张三"),
                          QString(43, QLatin1Char('-')),
                          QStringLiteral("备注：请保存好小票，以备查询。")};
        // Enough lines to need a second page.
        for (int i = 0; i < 120; ++i)
            lines << QStringLiteral("第%1行").arg(i + 1);
        platform::printTextLines(lines, QStringLiteral("小票"));

        const QString text = testsupport::waitForPrintedText(marker);
        QVERIFY2(!text.isEmpty(), "no PDF holding the printed lines appeared");
        QVERIFY(text.contains(QStringLiteral("持卡人:张三")));
        QVERIFY(text.contains(QStringLiteral("备注：请保存好小票，以备查询。")));
        QVERIFY(text.contains(QStringLiteral("第120行")));
        QVERIFY(text.contains(QLatin1Char('\f'))); // more than one page
    }
};

QTEST_MAIN(TestPrint)
#include "test_print.moc"
