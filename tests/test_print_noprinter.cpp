// Printing on a machine without a default printer: a clear error, no job.
#include "platform/print/print.h"

#include <QApplication>
#include <QtTest>

class TestPrintWithoutPrinter : public QObject {
    Q_OBJECT
private slots:
    void refusesWithAClearMessage()
    {
        QVERIFY(!platform::hasDefaultPrinter());
        try {
            platform::printTextLines({QStringLiteral("x")}, QStringLiteral("小票"));
            QFAIL("printing without a printer did not fail");
        } catch (const platform::PrintError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("没有找到默认打印机，请先安装打印机！"));
        }
    }
};

int main(int argc, char *argv[])
{
    // This process talks to a print server that does not exist.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    QApplication app(argc, argv);
    TestPrintWithoutPrinter test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_print_noprinter.moc"
