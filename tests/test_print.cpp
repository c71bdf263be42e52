// Plain text lines on the default printer: a real CUPS printer that writes
// PDF files, read back with pdftotext, text layer and all.
#include "platform/print/print.h"
#include "platform/ui/guard.h"
#include "support/cups_pdf.h"
#include "support/noprinter.h"
#include "support/scripted_dialogs.h"

#include <QDateTime>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QtTest>

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void printsLinesOnTheDefaultPrinter()
    {
        QVERIFY2(platform::hasDefaultPrinter(), "the tests need the cups-pdf default printer");
        const QString marker = QStringLiteral("T%1").arg(QDateTime::currentMSecsSinceEpoch());
        QStringList lines{QStringLiteral("           磁卡消费小票"),
                          QStringLiteral("卡    号：") + marker + QStringLiteral(" 持卡人:张三"),
                          QString(43, QLatin1Char('-')),
                          QStringLiteral("实收金额：12.50"),
                          QStringLiteral("备注：请保存好小票，以备查询。")};
        // Enough lines to need a second page.
        for (int i = 0; i < 120; ++i)
            lines << QStringLiteral("第%1行").arg(i + 1);
        platform::printTextLines(lines, QStringLiteral("小票"));

        const QString text = testsupport::waitForPrintedText(marker);
        QVERIFY2(!text.isEmpty(), "no PDF holding the printed lines appeared");
        // The text layer reads back the characters printed, never a radical
        // of the same shape (⼩ U+2F29 for 小, ⼈ U+2F08 for 人, ⾦ U+2FA6
        // for 金).
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("磁卡消费小票")));
        QVERIFY(text.contains(QStringLiteral("持卡人:张三")));
        QVERIFY(text.contains(QStringLiteral("实收金额：12.50")));
        QVERIFY(text.contains(QStringLiteral("备注：请保存好小票，以备查询。")));
        QVERIFY(text.contains(QStringLiteral("第120行")));
        QVERIFY(text.contains(QLatin1Char('\f'))); // more than one page
    }

    // A printer that turns jobs away: the box says so and what to do in
    // Chinese; the print system's own words go to the log.
    void aPrinterRefusingJobsIsNamedInChinese()
    {
        const QString refusing = QStringLiteral("KorvantaRefusing");
        QVERIFY2(!QPrinterInfo::printerInfo(refusing).isNull(),
                 "the tests need the printer KorvantaRefusing (scripts/start-test-services.sh)");
        // The print system takes PRINTER as this process's default printer.
        const QByteArray before = qgetenv("PRINTER");
        const bool had = qEnvironmentVariableIsSet("PRINTER");
        qputenv("PRINTER", refusing.toUtf8());
        const auto restore = qScopeGuard([&] {
            if (had)
                qputenv("PRINTER", before);
            else
                qunsetenv("PRINTER");
        });
        QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), refusing);

        testsupport::ScriptedDialogs dialogs;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not accepting jobs"));
        QVERIFY(!platform::guardedAfterSaving([] { platform::printTextLines({QStringLiteral("x")}, QStringLiteral("小票")); }));
        QCOMPARE(dialogs.texts(),
                 QStringList{QStringLiteral("本次操作已经保存成功，但小票没有打印出来，请不要重复操作！\n"
                                            "打印机“KorvantaRefusing”现在不接受打印作业，请在打印机设置中让它接受作业后再打印！")});
    }

    // Printing on a machine without a default printer: a clear error, no job.
    void refusesWithAClearMessageWithoutAPrinter()
    {
        if (!testsupport::inProcessWithoutPrinter()) {
            QByteArray output;
            QVERIFY2(testsupport::rerunWithoutPrinter("refusesWithAClearMessageWithoutAPrinter", &output),
                     output.constData());
            return;
        }
        QVERIFY(!platform::hasDefaultPrinter());
        try {
            platform::printTextLines({QStringLiteral("x")}, QStringLiteral("小票"));
            QFAIL("printing without a printer did not fail");
        } catch (const platform::PrintError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("没有找到默认打印机，请先安装打印机！"));
        }
    }
};

QTEST_MAIN(TestPrint)
#include "test_print.moc"
