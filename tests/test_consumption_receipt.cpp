// The consumption receipt: the plain receipt's lines, printed on the default
// printer after a posting, and the designed receipt's buffer row with the
// report manager opened on it.
#include "ui_form_ckywcl.h"

#include "consumption_fixture.h"
#include "platform/ui/guard.h"
#include "platform/print/print.h"
#include "support/cups_pdf.h"
#include "support/noprinter.h"

#include <QStandardItemModel>
#include <QtTest>

using consumption::TForm_ckywcl;
using platform::DialogAnswer;
using platform::DialogKind;
using testsupport::Counter;

namespace {

// Clicks the save button inside platform::guarded. The tests treat a true result as a save that
// ran to its end, and they read the dialogs it raised from c.dialogs afterwards.
bool save(Counter &c)
{
    return platform::guarded([&] { c.window->BitBtn2Click(); });
}

// Sets the amount box and then presses Return in it, so whatever the window does on Return in that
// box runs as it would at the counter, not only the text change.
void typeAmount(Counter &c, const QString &amount)
{
    c.ui()->Edit4->setText(amount);
    QTest::keyClick(c.ui()->Edit4, Qt::Key_Return);
}

// The receipt's separator: 43 dashes, compared as a whole entry in the expected receipt lines
// below.
const QString kRule(43, QLatin1Char('-'));

// Takes the text by value and drops every space. Both the printed PDF text and the window's lines
// go through it, so spacing that differs between the layout and the extracted text does not count.
QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// The buffer row as the report templates read it (ADOreport_one).
QVariantMap reportDataSet(Counter &c)
{
    // Copies the row ADOreport_one stands on into a column-to-value map. An unopened or empty
    // query yields an empty map, so the report manager double can call it whether or not the
    // buffer was filled.
    platform::db::Query &q = c.data->ADOreport_one;
    QVariantMap row;
    if (q.isOpen() && !q.isEmpty()) {
        for (const QString &name : q.fieldNames())
            row.insert(name, q.value(name));
    }
    return row;
}

QVariantMap bufferRow(Counter &c)
{
    // Uses a query of its own on reportOneConn rather than ADOreport_one, so it shows what the
    // table stores, not what an open dataset holds. An empty table gives an empty map.
    platform::db::Query q(c.data->reportOneConn);
    q.setSql("select * from report_card_xf");
    q.open();
    QVariantMap row;
    if (!q.isEmpty()) {
        for (const QString &name : q.fieldNames())
            row.insert(name, q.value(name));
    }
    return row;
}

qint64 bufferRows(Counter &c)
{
    // value(0) rather than first(), so an empty result reads as 0 instead of touching a missing
    // element.
    return platform::db::aggregate(c.data->reportOneConn, "select count(*) from report_card_xf").value(0).toLongLong();
}

// A receipt that fails after the posting: the consumption is saved, the
// receipt is not, and why.
const QString kNoPrinterNotice =
    QStringLiteral("本次操作已经保存成功，但小票没有打印出来，请不要重复操作！\n没有找到默认打印机，请先安装打印机！");

} // namespace

// Every test builds its own Counter, so cards, cssd settings and the report manager set in one
// test do not carry into the next.
class TestConsumptionReceipt : public QObject {
    Q_OBJECT
private slots:

    // Checks receiptLines() for three windows without saving anything: a count card, a cardless
    // customer paying cash with the title and footer taken from cssd, and a discount card paying
    // from stored value.
    void plainReceiptLines()
    {
        Counter c;
        auto *ui = c.ui();

        // The fourth use of a count card: its counts and the balance before.
        c.addCard("5001", {{"cslx", "计次"}, {"xfcs", "10"}, {"yxfcs", 3}, {"je", 180.0}, {"ckr", "李四"}});
        c.swipe("5001");
        typeAmount(c, "20");
        ui->ComboBox1->setEditText("游泳");
        ui->Edit9->setText("D-88");
        // A count card lists its card type and counts instead of money lines, and the time line is
        // the fixture's clock. With no pz values set, the last two entries are a fixed sentence
        // and an empty line.
        QCOMPARE(c.window->receiptLines(),
                 (QStringList{"磁卡消费小票", "2026-12-13  22:15:30", "单号：D-88", kRule, "卡    号：5001 持卡人:李四",
                              kRule, "卡  类  型：计次卡", "次卡  金额：180.00", "可消费次数：10", "已消费次数：3",
                              "消费说明：游泳", kRule, "操 作 员:营业员", kRule, "保存好小票，以备查询。", ""}));

        // A customer without a card: the money lines and the payment.
        c.exec("update cssd set pz1 = '收银小票', pz2 = '欢迎再来', pz3 = '电话 12345'");
        // Resets the window before the next case. The receipt after it carries the title and the
        // two footer lines written to cssd just above.
        c.window->ActclearExecute();
        ui->Edit2->setText("散客");
        typeAmount(c, "50");
        ui->RadioButton4->setChecked(true);
        // With no card, the card amount is 0, so the balance is 0 minus the 50 received: -50.00.
        // The card number is empty, but the space before 持卡人 stays.
        QCOMPARE(c.window->receiptLines(),
                 (QStringList{"收银小票", "2026-12-13  22:15:30", "单号：", kRule, "卡    号： 持卡人:散客", kRule,
                              "卡中金额：0.00", "应收金额：50  折  扣:0", "实收金额：50", "结存金额：-50.00",
                              "消费说明：", "消费方式：现金消费", kRule, "操 作 员:营业员", kRule, "欢迎再来",
                              "电话 12345"}));

        // A card that is not a count card shows money lines, stored value here.
        c.addCard("5002", {{"sfjc_zkk", "折扣卡"}, {"zk", 0.9}, {"je", 100.0}});
        c.window->ActclearExecute();
        ui->RadioButton3->setChecked(true);
        c.swipe("5002");
        typeAmount(c, "30");
        const QStringList lines = c.window->receiptLines();
        // Worked numbers: 30 at discount 0.9 gives 27.00 received, and 100.00 - 27.00 leaves
        // 73.00. Entries 6 to 11 of the list are the money lines, the description and the payment.
        QCOMPARE(lines.mid(6, 6), (QStringList{"卡中金额：100.00", "应收金额：30  折  扣:0.9", "实收金额：27.00",
                                               "结存金额：73.00", "消费说明：", "消费方式：储值消费"}));
    }

    // Saves a count-card consumption with printing after save turned on through xfdy. It then
    // compares the text of the PDF from the cups-pdf printer with the receipt lines taken before
    // the save.
    void aPostingPrintsThePlainReceiptOnTheDefaultPrinter()
    {
        QVERIFY2(platform::hasDefaultPrinter(), "the tests need the cups-pdf default printer");
        Counter c;
        auto *ui = c.ui();
        // 保存后打印 follows `xfdy` at each reset.
        QVERIFY(ui->CheckBox4->isEnabled() && !ui->CheckBox4->isChecked());
        c.exec("update cssd set xfdy = 'true'");
        c.window->ActclearExecute();
        QVERIFY(ui->CheckBox4->isChecked());
        // The receipt kind starts on the plain receipt.
        QCOMPARE(ui->ComboBox2->currentText(), QString("原始小票..."));

        c.addCard("5101", {{"cslx", "计次"}, {"xfcs", "10"}, {"yxfcs", 3}, {"je", 180.0}, {"ckr", "李四"}});
        c.swipe("5101");
        typeAmount(c, "20");
        // A bill number made unique by the clock, so waitForPrintedText can find this receipt's
        // PDF among others in the output.
        const QString bill = QStringLiteral("R%1").arg(QDateTime::currentMSecsSinceEpoch());
        ui->Edit9->setText(bill);
        // Taken before the save, because the save resets the window.
        QStringList expected = c.window->receiptLines();
        QVERIFY(save(c));
        QCOMPARE(c.dialogs.texts(), QStringList{"卡号为：5101的客户消费成功！"});
        // This was the fourth use: yxfcs goes from 3 to 4.
        QCOMPARE(c.value("select yxfcs from card").toLongLong(), 4);

        // The printed document holds the window's values from before the reset:
        // the counts and the balance before this consumption.
        const QString text = testsupport::waitForPrintedText(bill);
        QVERIFY2(!text.isEmpty(), "no PDF holding the receipt appeared");
        QStringList printed;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // Each extracted line is trimmed and stripped of spaces and form feeds. Lines left
            // empty are dropped.
            const QString l = withoutBlanks(line.trimmed()).remove(QLatin1Char('\f'));
            if (!l.isEmpty())
                printed << l;
        }
        expected.removeAll(QString()); // the empty third line prints nothing
        for (QString &l : expected)
            l = withoutBlanks(l);
        QCOMPARE(printed, expected);
    }

    // A cash consumption takes nothing from the balance: the receipt shows
    // the balance the card holds (15.00), not 15 - 50; a customer without a
    // card has no balance on the receipt.
    void receiptsPrintTheStoredBalance()
    {
        QVERIFY2(platform::hasDefaultPrinter(), "the tests need the cups-pdf default printer");
        Counter c;
        auto *ui = c.ui();
        c.exec("update cssd set xfdy = 'true'");
        c.addCard("5201", {{"je", 15.0}, {"sfjc_zkk", "折扣卡"}, {"pz3", "否"}});
        c.window->ActclearExecute();
        c.swipe("5201");
        ui->RadioButton4->setChecked(true);
        typeAmount(c, "50");
        // The balance box shows the card's 15.00 even though 50 is received in cash.
        QCOMPARE(ui->Edit7->text(), QString("15.00"));
        const QString bill = QStringLiteral("C%1").arg(QDateTime::currentMSecsSinceEpoch());
        ui->Edit9->setText(bill);
        QVERIFY(save(c));
        // The card still holds 15.0, because cash leaves the stored balance alone.
        QCOMPARE(c.value("select je from card").toDouble(), 15.0);
        const QString text = withoutBlanks(testsupport::waitForPrintedText(bill));
        QVERIFY2(text.contains(QStringLiteral("结存金额：15.00")), qPrintable(text));

        c.dialogs.clear();
        // A cardless save asks for confirmation. Yes is queued before the save so that the save
        // goes ahead.
        c.dialogs.answer(platform::DialogAnswer::Yes);
        ui->Edit2->setText("散客");
        typeAmount(c, "25");
        const QString bill2 = QStringLiteral("T%1").arg(QDateTime::currentMSecsSinceEpoch());
        ui->Edit9->setText(bill2);
        QVERIFY(save(c));
        const QString text2 = withoutBlanks(testsupport::waitForPrintedText(bill2));
        // A customer without a card has no stored balance, so the line reads 0.00.
        QVERIFY2(text2.contains(QStringLiteral("结存金额：0.00")), qPrintable(text2));
    }

    // The designed-receipt entry of ComboBox2 and the settings button SpeedButton4 are enabled
    // only while a report manager is set. Removing the manager falls back to the plain receipt.
    void designedReceiptIsOfferedOnlyWithAReportManager()
    {
        Counter c;
        auto *ui = c.ui();
        // Looks the item up by its text rather than its index, and reads its enabled flag through
        // the combo box's QStandardItemModel.
        auto designedItemEnabled = [ui] {
            auto *items = qobject_cast<QStandardItemModel *>(ui->ComboBox2->model());
            return items->item(ui->ComboBox2->findText("设置的报表..."))->isEnabled();
        };
        QVERIFY(ui->ComboBox2->isEnabled());
        QVERIFY(!ui->SpeedButton4->isEnabled());
        QVERIFY(!designedItemEnabled());

        c.main->services().setReportManager(testsupport::reportManagerDouble([](const QString &) {}));
        QVERIFY(ui->SpeedButton4->isEnabled());
        QVERIFY(designedItemEnabled());
        // Selects the designed receipt, so the check after the manager is removed shows the
        // selection returning to the plain receipt.
        ui->ComboBox2->setCurrentIndex(1);

        c.main->services().setReportManager({});
        QVERIFY(!ui->SpeedButton4->isEnabled());
        QCOMPARE(ui->ComboBox2->currentText(), QString("原始小票..."));
    }

    // Clicking the settings button on an untouched window opens the manager on the 消费业务票据
    // category. The buffer then holds one row of empty and zero values, the operator name is in
    // report_sys on dateConn, and no box is shown.
    void settingsButtonBeforeAnyLookupFillsTheEmptyWindow()
    {
        Counter c;
        QStringList categories;
        QVariantMap seen;
        c.main->services().setReportManager(testsupport::reportManagerDouble([&](const QString &category) {
            categories << category;
            // Captured inside the callback, while the manager is open, so it shows what the report
            // would read.
            seen = reportDataSet(c);
        }));
        c.ui()->SpeedButton4->click();

        QCOMPARE(categories, QStringList{"消费业务票据"});
        QCOMPARE(platform::db::aggregate(c.data->dateConn, "select yhmc from report_sys").value(0).toString(),
                 QString("营业员"));
        QCOMPARE(bufferRows(c), 1);
        QCOMPARE(seen["卡号"].toString(), QString());
        for (const char *amount : {"卡中金额", "消费金额", "实收金额", "结存金额", "消费总金额", "折扣"})
            QCOMPARE(seen[amount].toDouble(), 0.0);
        // An empty window still names a payment, the stored-value word, and its prepaid flag reads
        // 否.
        QCOMPARE(seen["消费方式"].toString(), QString("储值消费"));
        QCOMPARE(seen["预付款计时"].toString(), QString("否"));
        // The date is the fixture's day even though nothing was entered.
        QCOMPARE(seen["消费日期"].toString(), QString("2026-12-13"));
        QVERIFY(c.dialogs.texts().isEmpty());
    }

    // Shows how Actprint1Execute maps each box to a column of report_card_xf. Text is trimmed,
    // numbers become doubles, radio buttons and check boxes become words, and a row already
    // present is edited in place.
    void bufferColumnsFollowTheirBoxes()
    {
        Counter c;
        auto *ui = c.ui();
        // A row left by an earlier receipt: edited, not added to; the photo
        // column is not the receipt's.
        platform::db::Query seed(c.data->reportOneConn);
        // A row as if left by an earlier receipt. Its 证件号 'X1' is later overwritten from the empty
        // Edit25, while 相片 'a.jpg' has no box and survives.
        seed.setSql("insert into report_card_xf (卡号, 相片, 证件号) values ('old', 'a.jpg', 'X1')");
        seed.execSql();

        // Box and text pairs. The spaces around ' 6001 ', '王五 ' and ' B-7 ' test the trimming.
        const struct { QLineEdit *box; const char *text; } boxes[] = {
            {ui->Edit1, " 6001 "}, {ui->Edit2, "王五 "}, {ui->Edit3, "300.00"}, {ui->Edit11, "计次卡"},
            {ui->Edit12, "10"}, {ui->Edit4, "120"}, {ui->Edit17, "金卡"}, {ui->Edit5, "0.85"},
            {ui->Edit18, "固定客户"}, {ui->Edit6, "102.00"}, {ui->Edit19, "小刘"}, {ui->Edit7, "198.00"},
            {ui->Edit9, " B-7 "}, {ui->Edit8, "A01"}, {ui->Edit10, "1.5"}, {ui->Edit33, "10.00"},
            {ui->Edit34, "2"}, {ui->Edit20, "男"}, {ui->Edit21, "31"}, {ui->Edit22, "中国"},
            {ui->Edit23, "经理"}, {ui->Edit24, "1995-03-04"}, {ui->Edit25, ""}, {ui->Edit26, "某公司"},
            {ui->Edit27, "某路1号"}, {ui->Edit28, "13800000000"}, {ui->Edit29, "020-1234"},
            {ui->Edit30, "020-5678"}, {ui->Edit31, "a@b.cn"}, {ui->Edit32, "常客"},
        };
        for (const auto &b : boxes)
            b.box->setText(QString::fromUtf8(b.text));
        ui->ComboBox1->setEditText(" 游泳 ");
        // Label30 feeds the 消费总金额 column: 1234.50 becomes 1234.5.
        ui->Label30->setText("1234.50");
        ui->RadioButton4->setChecked(true);
        // CheckBox1 gives 预付款计时 是 and CheckBox5 gives 积分消费 是. CheckBox6, left clear, gives 实时计时 否.
        ui->CheckBox1->setChecked(true);
        ui->CheckBox5->setChecked(true);
        // The 消费日期 column comes from this clock: 2027-01-02.
        c.setNow(QDateTime(QDate(2027, 1, 2), QTime(9, 0)));
        c.window->Actprint1Execute();

        const QVariantMap row = bufferRow(c);
        // Numeric boxes come back as doubles, so Edit21's 31 is 31.0 and Edit34's 2 is 2.0. 卡类型1
        // stays the text '10'.
        const struct { const char *column; QVariant value; } expected[] = {
            {"卡号", "6001"}, {"持卡人", "王五"}, {"卡中金额", 300.0}, {"卡类型", "计次卡"}, {"卡类型1", "10"},
            {"消费金额", 120.0}, {"卡名称", "金卡"}, {"折扣", 0.85}, {"客人类型", "固定客户"}, {"实收金额", 102.0},
            {"会籍顾问", "小刘"}, {"结存金额", 198.0}, {"消费方式", "现金消费"}, {"消费说明", "游泳"},
            {"单据号", "B-7"}, {"预付款计时", "是"}, {"预付房台号", "A01"}, {"预付消费时间", 1.5},
            {"实时计时", "否"}, {"积分消费", "是"}, {"每消费", 10.0}, {"积分", 2.0}, {"消费总金额", 1234.5},
            {"性别", "男"}, {"年龄", 31.0}, {"国籍", "中国"}, {"职务", "经理"}, {"生日", "1995-03-04"},
            {"证件号", ""}, {"公司", "某公司"}, {"住址", "某路1号"}, {"手机", "13800000000"},
            {"电话", "020-1234"}, {"传真", "020-5678"}, {"Email", "a@b.cn"}, {"备注", "常客"},
            {"消费日期", "2027-01-02"}, {"相片", "a.jpg"},
        };
        // Still one row: the seeded row was edited, not joined by a second one.
        QCOMPARE(bufferRows(c), 1);
        for (const auto &e : expected) {
            const QVariant actual = row.value(QString::fromUtf8(e.column));
            // Doubles are compared as numbers. Everything else is compared as text through
            // platform::db::textOf.
            if (e.value.typeId() == QMetaType::Double)
                QVERIFY2(actual.toDouble() == e.value.toDouble(), e.column);
            else
                QVERIFY2(platform::db::textOf(actual) == e.value.toString(), e.column);
        }

        // The cash / stored-value word and the flags follow their controls.
        ui->RadioButton3->setChecked(true);
        ui->CheckBox1->setChecked(false);
        ui->CheckBox6->setChecked(true);
        ui->Edit10->clear();
        c.window->Actprint1Execute();
        const QVariantMap again = bufferRow(c);
        QCOMPARE(again["消费方式"].toString(), QString("储值消费"));
        QCOMPARE(again["预付款计时"].toString(), QString("否"));
        QCOMPARE(again["实时计时"].toString(), QString("是"));
        QVERIFY(again["预付消费时间"].isNull()); // an empty box leaves its column empty

        // A box that is not a number stops before the row is touched.
        ui->Edit4->setText("12x");
        // The non-number 12x makes the print action stop, which guarded reports as false.
        QVERIFY(!platform::guarded([&] { c.window->Actprint1Execute(); }));
        // The row is exactly as before, so the number check comes before any write.
        QCOMPARE(bufferRow(c), again);

        // An emptied buffer receives a new row.
        platform::db::Query wipe(c.data->reportOneConn);
        wipe.setSql("delete from report_card_xf");
        wipe.execSql();
        ui->Edit4->setText("5");
        c.window->Actprint1Execute();
        QCOMPARE(bufferRows(c), 1);
        QCOMPARE(bufferRow(c)["消费金额"].toDouble(), 5.0);
        // A fresh row has no photo, because 'a.jpg' came only from the seeded row.
        QVERIFY(bufferRow(c)["相片"].isNull());
    }

    // With the designed receipt chosen, a save commits the posting first and then opens the
    // manager. The success box comes only after that.
    void designedReceiptOfAPostingOpensTheManagerAfterTheCommit()
    {
        Counter c;
        auto *ui = c.ui();
        c.addCard("6101", {{"je", 100.0}, {"ckr", "赵六"}});
        QList<qint64> rowsSeen;
        QVariantMap bufferSeen;
        QStringList boxesBefore;
        c.main->services().setReportManager(testsupport::reportManagerDouble([&](const QString &category) {
            QCOMPARE(category, QString("消费业务票据"));
            // Records writtenRows at the moment the manager opens. After the first save it is 1,
            // 1, 1, 0 and after the second 2, 2, 2, 0, so each save adds one to the first three
            // counts before the manager opens.
            rowsSeen = c.writtenRows();
            bufferSeen = reportDataSet(c);
            // The dialogs shown before the manager opened. Empty means the success notice came
            // after it.
            boxesBefore = c.dialogs.texts();
        }));
        // Fills the window for one consumption of 30 on card 6101 with a prepaid time of 1 and the
        // given bill number. It reselects the designed receipt each time, after the previous save
        // reset the window.
        auto prepare = [&](const QString &bill) {
            ui->CheckBox4->setChecked(true);
            ui->ComboBox2->setCurrentIndex(ui->ComboBox2->findText("设置的报表..."));
            c.swipe("6101");
            typeAmount(c, "30");
            ui->Edit9->setText(bill);
            ui->CheckBox1->setChecked(true);
            ui->Edit10->setText("1");
        };
        prepare("B-1");
        QVERIFY(save(c));
        // Every row, the timing row too, was committed before the manager
        // opened; the notice followed it.
        QCOMPARE(rowsSeen, (QList<qint64>{1, 1, 1, 0}));
        QVERIFY(boxesBefore.isEmpty());
        QCOMPARE(c.dialogs.texts(), QStringList{"卡号为：6101的客户消费成功！"});
        QCOMPARE(bufferSeen["卡号"].toString(), QString("6101"));
        QCOMPARE(bufferSeen["卡中金额"].toDouble(), 100.0);
        // 100 - 30 = 70: the buffer carries the balance after this consumption.
        QCOMPARE(bufferSeen["结存金额"].toDouble(), 70.0);
        QCOMPARE(bufferSeen["单据号"].toString(), QString("B-1"));
        // The window was reset after the save.
        QVERIFY(ui->Edit1->text().isEmpty());

        // The longest bill number the journal holds (50 characters) goes
        // on the designed receipt whole.
        c.dialogs.clear();
        rowsSeen.clear();
        const QString longBill(50, QLatin1Char('9'));
        prepare(longBill);
        QVERIFY(save(c));
        QCOMPARE(rowsSeen, (QList<qint64>{2, 2, 2, 0}));
        QCOMPARE(bufferSeen["单据号"].toString(), longBill);
        QCOMPARE(c.dialogs.texts(), QStringList{"卡号为：6101的客户消费成功！"});
        // The summary line names the last card consumed.
        QVERIFY(c.summary().startsWith("上一消费卡号为:【6101】"));
        QVERIFY(ui->Edit1->text().isEmpty());
    }

    // A prepaid timing on a room with the longest name a timing row holds,
    // saved with its designed receipt: the receipt buffer takes the room.
    // Where the buffer still refuses it (a print buffer file delivered
    // narrower), the box says that the consumption is saved and the
    // receipt is not, and the consumption is written once.
    void aPrepaidRoomOfThirtyCharactersGetsItsReceipt()
    {
        Counter c;
        auto *ui = c.ui();
        c.addCard("15", {{"je", 100.0}, {"ckr", "钱七"}});
        // 贵宾包厢 plus 26 eights makes 30 characters, more than the 20 the narrowed buffer below
        // allows.
        const QString room = QStringLiteral("贵宾包厢") + QString(26, QLatin1Char('8'));
        c.exec(QStringLiteral("insert into 房台号表 (hplb, bs, dj) values ('%1', '1', 30)").arg(room));
        QVariantMap seen;
        int opened = 0;
        c.main->services().setReportManager(testsupport::reportManagerDouble([&](const QString &) {
            ++opened;
            seen = reportDataSet(c);
        }));
        // One consumption of 30 from card 15 on that room, with a prepaid time of 2 and the
        // designed receipt. The dialogs are cleared first, so each check sees only this save's
        // boxes.
        auto consume = [&] {
            c.dialogs.clear();
            ui->CheckBox4->setChecked(true);
            ui->ComboBox2->setCurrentIndex(ui->ComboBox2->findText("设置的报表..."));
            c.swipe("15");
            typeAmount(c, "30");
            ui->CheckBox1->setChecked(true);
            ui->Edit8->setText(room);
            ui->Edit10->setText("2");
            QVERIFY(save(c));
        };

        consume();
        QCOMPARE(c.dialogs.texts(), QStringList{"卡号为：15的客户消费成功！"});
        QCOMPARE(opened, 1);
        QCOMPARE(seen["预付房台号"].toString(), room);
        QCOMPARE(seen["预付款计时"].toString(), QString("是"));
        // The timing row holds the whole 30-character room.
        QCOMPARE(c.value("select fth from card_js").toString(), room);

        // A buffer file whose room column holds 20 characters.
        platform::db::Query narrow(c.data->reportOneConn);
        // Recreates the buffer table with the same columns plus a check that limits 预付房台号 to 20
        // characters, so writing the 30-character room fails.
        for (const char *sql : {"drop table report_card_xf",
                                "create table report_card_xf (ID integer primary key autoincrement, 卡号 text, "
                                "持卡人 text, 卡中金额 real, 卡类型 text, 卡类型1 text, 消费金额 real, 卡名称 text, "
                                "折扣 real, 客人类型 text, 实收金额 real, 会籍顾问 text, 结存金额 real, 消费方式 text, "
                                "消费说明 text, 单据号 text, 预付款计时 text, "
                                "预付房台号 text check(length(预付房台号) <= 20), 预付消费时间 real, 实时计时 text, "
                                "积分消费 text, 每消费 real, 积分 real, 消费总金额 real, 性别 text, 年龄 real, "
                                "国籍 text, 职务 text, 生日 text, 证件号 text, 公司 text, 住址 text, 手机 text, "
                                "电话 text, 传真 text, Email text, 备注 text, 相片 text, 消费日期 text)"}) {
            narrow.setSql(QString::fromUtf8(sql));
            narrow.execSql();
        }
        c.data->reportOneConn.close(); // the schema read afresh
        consume();
        const QStringList texts = c.dialogs.texts();
        // Two boxes: the error box first, then the usual success notice.
        QCOMPARE(texts.size(), 2);
        QCOMPARE(c.dialogs.boxes()[0].request.kind, DialogKind::ErrorBox);
        QVERIFY2(texts[0].startsWith("本次操作已经保存成功，但小票没有打印出来，请不要重复操作！\n"), qPrintable(texts[0]));
        // The text is the saved-but-not-printed sentence followed by the database's reason for
        // refusing the row.
        QVERIFY2(texts[0].endsWith("\n输入的数据不符合数据库的要求（长度超出、重复或缺少）"), qPrintable(texts[0]));
        QVERIFY2(!texts[0].contains("没有保存"), qPrintable(texts[0]));
        QCOMPARE(texts[1], QString("卡号为：15的客户消费成功！"));
        QCOMPARE(opened, 1); // no manager over a buffer that was not filled
        // The counts went from 1, 1, 1, 0 to 2, 2, 2, 0, so the failed receipt neither undid nor
        // repeated the posting.
        QCOMPARE(c.writtenRows(), (QList<qint64>{2, 2, 2, 0}));
        // Two consumptions of 30 from 100 leave 40.
        QCOMPARE(c.value("select je from card").toDouble(), 40.0);
        QVERIFY(c.summary().startsWith("上一消费卡号为:【15】"));
    }

    // A consumption whose receipt cannot be printed: the box says the
    // consumption is saved and the printer's error, and the posting stays
    // whole, its timing row included.
    void aFailedReceiptKeepsThePostingWithoutAPrinter()
    {
        // The printerless case runs again in a process without a printer. This parent run only
        // checks that the rerun passed, then returns.
        if (!testsupport::inProcessWithoutPrinter()) {
            QByteArray output;
            QVERIFY2(testsupport::rerunWithoutPrinter("aFailedReceiptKeepsThePostingWithoutAPrinter", &output),
                     output.constData());
            return;
        }
        QVERIFY(!platform::hasDefaultPrinter());
        Counter c;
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
        // Here the printer notice comes first, as an error box, and the success notice follows it.
        QCOMPARE(c.dialogs.texts(), (QStringList{kNoPrinterNotice, "卡号为：8001的客户消费成功！"}));
        QCOMPARE(c.dialogs.boxes()[0].request.kind, DialogKind::ErrorBox);
        QCOMPARE(c.writtenRows(), (QList<qint64>{1, 1, 1, 0}));
        QCOMPARE(c.value("select kh from card_js").toString(), QString("8001"));
        // yjssj is the fixture's 2026-12-13 22:15:30 plus the 2 hours entered in Edit10, which
        // crosses midnight.
        QCOMPARE(c.value("select yjssj from card_js").toString(), QString("2026-12-14 00:15:30"));
        // 100 - 30 = 70 from stored value.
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
        // Yes answers the cardless confirmation, which is the first box of this save.
        c.dialogs.answer(DialogAnswer::Yes);
        QVERIFY(save(c));
        // The confirmation comes first, then the printer notice. A cardless save shows no success
        // box.
        QCOMPARE(c.dialogs.texts(), (QStringList{"系统没有指定卡号，将默认为临时客户消费，你确认吗？", kNoPrinterNotice}));
        QCOMPARE(c.writtenRows(), (QList<qint64>{2, 2, 2, 0}));
        // The summary names the temporary customer and the amount 20.
        QCOMPARE(c.summary(), QString("上一消费卡号为:【临时默认客户】消费金额为:【20】元。"));
        QVERIFY(ui->Edit2->text().isEmpty());
    }
};

// QTEST_MAIN creates the application object and runs the test slots of TestConsumptionReceipt.
QTEST_MAIN(TestConsumptionReceipt)
#include "test_consumption_receipt.moc"
