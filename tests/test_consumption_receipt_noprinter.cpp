// A consumption whose receipt cannot be printed: the printer's error is
// shown and the posting stays whole, its timing row included.
#include "ui_form_ckywcl.h"

#include "consumption_fixture.h"
#include "platform/ui/guard.h"
#include "platform/print/print.h"

#include <QApplication>
#include <QtTest>

using platform::DialogAnswer;
using platform::DialogKind;
using testsupport::Counter;

namespace {

// Returns what platform::guarded reports for the save button's click, so a test can put the whole
// save inside QVERIFY and fail on that result.
bool save(Counter &c)
{
    return platform::guarded([&] { c.window->BitBtn2Click(); });
}

// Sets the amount, then presses Return in Edit4 as the operator would, so whatever the form binds
// to Return on that field runs before the save.
void typeAmount(Counter &c, const QString &amount)
{
    c.ui()->Edit4->setText(amount);
    QTest::keyClick(c.ui()->Edit4, Qt::Key_Return);
}

const QString kNoPrinter = QStringLiteral("没有找到默认打印机，请先安装打印机！");

} // namespace

class TestConsumptionReceiptWithoutPrinter : public QObject {
    Q_OBJECT
private slots:
    void aFailedReceiptKeepsThePosting()
    {
        // The test depends on the process having no default printer; main points CUPS_SERVER at a
        // socket path that does not exist so that this holds.
        QVERIFY(!platform::hasDefaultPrinter());
        Counter c;
        // Switches the cssd setting xfdy on; the expected missing-printer error below shows that
        // saving then tries to print a receipt.
        c.exec("update cssd set xfdy = 'true'");
        c.addCard("8001", {{"je", 100.0}});
        auto *ui = c.ui();

        // A card consumption with a prepaid timing.
        c.window->ActclearExecute();
        c.swipe("8001");
        typeAmount(c, "30");
        ui->CheckBox1->setChecked(true);
        ui->Edit10->setText("2");
        QVERIFY(save(c));
        // The printer error comes first and the success message still follows it, so a failed
        // print does not stop the posting.
        QCOMPARE(c.dialogs.texts(), (QStringList{kNoPrinter, "卡号为：8001的客户消费成功！"}));
        QCOMPARE(c.dialogs.boxes()[0].request.kind, DialogKind::ErrorBox);
        QCOMPARE(c.writtenRows(), (QList<qint64>{1, 1, 1, 0}));
        QCOMPARE(c.value("select kh from card_js").toString(), QString("8001"));
        QCOMPARE(c.value("select yjssj from card_js").toString(), QString("2026-12-14 00:15:30"));
        // The card started with 100 and 30 was typed: 100 − 30 = 70.
        QCOMPARE(c.value("select je from card").toDouble(), 70.0);
        QVERIFY(c.summary().startsWith("上一消费卡号为:【8001】"));
        QVERIFY(ui->Edit1->text().isEmpty());
        QVERIFY(ui->CheckBox4->isChecked()); // the reset ran

        // A customer without a card, likewise.
        c.dialogs.clear();
        ui->Edit2->setText("散客");
        typeAmount(c, "20");
        ui->CheckBox1->setChecked(true);
        ui->Edit10->setText("1");
        // Pre-answers Yes for the question about the missing card number, which the dialogs below
        // expect as the first box.
        c.dialogs.answer(DialogAnswer::Yes);
        QVERIFY(save(c));
        QCOMPARE(c.dialogs.texts(), (QStringList{"系统没有指定卡号，将默认为临时客户消费，你确认吗？", kNoPrinter}));
        // Each of the first three counts rises by one over the first save, {1,1,1,0} to {2,2,2,0};
        // the fourth stays 0.
        QCOMPARE(c.writtenRows(), (QList<qint64>{2, 2, 2, 0}));
        QCOMPARE(c.summary(), QString("上一消费卡号为:【临时默认客户】消费金额为:【20】元。"));
        QVERIFY(ui->Edit2->text().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // This process talks to a print server that does not exist.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    QApplication app(argc, argv);
    TestConsumptionReceiptWithoutPrinter test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_consumption_receipt_noprinter.moc"
