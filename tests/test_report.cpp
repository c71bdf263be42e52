/*
 * Tests the report engine from end to end. It covers templates saved and loaded as JSON and
 * refused when unsound, the layout of bands, nested groups and page numbers over bound data sets,
 * value formatting, and pictures kept inside the picture folder. It also covers PDF output read
 * back with pdftotext, the font faces chosen for mixed Han and Latin text, printing, and the
 * preview and designer dialogs. The helpers build a money journal with amounts in whole cents, a
 * template grouped by operator and then by card, and readers of laid-out items and rendered
 * pixels. The dialog slots drive modal dialogs through setModalHook, which cleanup clears after
 * each slot.
 */
#include "report/report.h"
#include "report/report_canvas.h"
#include "report/report_designer.h"
#include "report/report_preview.h"
#include "support/cups_pdf.h"
#include "support/noprinter.h"

#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QMessageBox>
#include <QPainterPath>
#include <QPrinterInfo>
#include <QProcess>
#include <QRawFont>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QThread>
#include <QtTest>

#include <ctime>

using namespace platform::report;

namespace {

// The name of the master data set; template fields refer to it as 会员消费记录.field.
const QString kJournal = QStringLiteral("会员消费记录");

// Amount of journal row i in cents: exact, so expected sums need no doubles.
int cents(int i) { return 110 * (i + 1) + (i % 3); }
// Formats whole cents as units and two digits: 555599 gives 5555.99 and 1102 gives 11.02.
QString money(qint64 c) { return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QChar('0')); }

// Rows of the money journal: operator changes every 50 rows, card every 10.
std::shared_ptr<MemoryDataSet> journal(int rows)
{
    // Row i has card K plus i/10 in three digits, operator i/50, and amount cents(i)/100, so row 0
    // is 1.10, row 1 is 2.21 and row 2 is 3.32. Only row 0 names a picture outside the picture
    // folder, which picturesStayInsidePic relies on.
    auto set = std::make_shared<MemoryDataSet>(QStringList{"kh", "ckr", "xfje", "czy", "xfrq", "pic"});
    for (int i = 0; i < rows; ++i)
        set->appendRow({QStringLiteral("K%1").arg(i / 10, 3, 10, QChar('0')), QStringLiteral("持卡人%1").arg(i),
                        cents(i) / 100.0, QStringLiteral("操作员%1").arg(i / 50), "2024-03-05 14:07:00",
                        i == 0 ? QStringLiteral("../secret.png") : QStringLiteral("p.png")});
    return set;
}

// Binds the journal as 会员消费记录 and two one-row sets, 查询日期 and 公司信息, which the header texts read
// from.
std::unique_ptr<ReportData> reportData(int rows)
{
    auto data = std::make_unique<ReportData>();
    data->bind(kJournal, journal(rows));
    data->bind("查询日期", std::make_shared<MemoryDataSet>(QStringList{"yhmc", "date1", "date2"},
                                                        QVector<QVector<QVariant>>{{"超级管理员", "2024-03-01", "2024-03-31"}}));
    data->bind("公司信息", std::make_shared<MemoryDataSet>(QStringList{"ksmc"},
                                                        QVector<QVector<QVariant>>{{"星光会所"}}));
    return data;
}

// Positions and sizes are in millimetres, as picturesStayInsidePic shows when it converts them
// with 96/25.4. Each text item is 5 tall.
Item text(double x, double y, double w, const QString &s, const QString &format = {})
{
    Item it;
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = 5;
    it.text = s;
    it.format = format;
    return it;
}

// A list report of the journal grouped by operator, then by card.
Template journalTemplate()
{
    Template t;
    t.title = "会员消费报表";
    t.master = kJournal;
    // COUNT and the data-set fields in the report header resolve on the first page, so the layout
    // knows the row count before it places the first row.
    t.reportHeader = Band{20, {text(0, 0, 190, "会员消费报表"),
                               text(0, 8, 190, "[公司信息.ksmc] [查询日期.date1] 至 [查询日期.date2]"),
                               text(0, 14, 190, "合计笔数：[COUNT]")}};
    // PAGES must resolve to the final page count on every page. The master field in the page
    // header reads K000 on the first page.
    t.pageHeader = Band{10, {text(0, 0, 60, "第[PAGE]页/共[PAGES]页"), text(100, 0, 90, "页首行：[会员消费记录.kh]")}};
    Group byOperator;
    byOperator.field = kJournal + ".czy";
    byOperator.header = Band{6, {text(0, 0, 100, "操作员：[会员消费记录.czy]")}};
    byOperator.footer = Band{6, {text(0, 0, 190, "操作员合计：[SUM(会员消费记录.xfje)]", "0.00")}};
    Group byCard;
    byCard.field = kJournal + ".KH"; // columns compare without regard to case
    byCard.header = Band{6, {text(0, 0, 100, "卡号：[会员消费记录.kh]")}};
    byCard.footer = Band{6, {text(0, 0, 190, "小计：[SUM(会员消费记录.xfje)] 笔数：[COUNT]", "0.00")}};
    // Groups nest in list order: byOperator outside and byCard inside. A SUM or COUNT in a group
    // footer covers that group's rows, in the page footer that page's rows, and in the report
    // footer all rows.
    t.groups = {byOperator, byCard};
    // XFJE in capitals resolves like xfje. The date format cuts the stored 2024-03-05 14:07:00
    // down to its day.
    t.detail = Band{5, {text(0, 0, 40, "明细 [会员消费记录.ckr]"), text(40, 0, 30, "[会员消费记录.XFJE]", "0.00"),
                        text(70, 0, 40, "[会员消费记录.xfrq]", "yyyy-MM-dd")}};
    t.pageFooter = Band{10, {text(0, 0, 190, "本页小计：[SUM(会员消费记录.xfje)]", "0.00")}};
    // #,##0.00 puts a comma after every three digits: 555599 cents print as 5,555.99.
    t.reportFooter = Band{10, {text(0, 0, 190, "总计：[SUM(会员消费记录.xfje)]", "#,##0.00")}};
    return t;
}

// Collects the texts of one band kind from every page in page order. A group of -1 takes every
// group; otherwise only the group at that index counts, 0 being the outermost.
QStringList textsOf(const Document &doc, BandKind kind, int group = -1)
{
    QStringList out;
    for (const Page &p : doc.pages)
        for (const DisplayItem &d : p.items)
            if (d.type == ItemType::Text && d.band == kind && (group < 0 || d.group == group))
                out << d.text;
    return out;
}

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// -layout keeps the lines of each page, and pdftotext ends every page with a form feed. The result
// is empty when pdftotext does not finish within a minute.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The bounding box of the dark pixels (text ink) inside an area of an image.
QRect inkBox(const QImage &image, const QRect &area)
{
    // A pixel with grey below 128 counts as ink. The box stays a null QRect when there is none,
    // because uniting a null rect with a pixel yields just that pixel.
    QRect box;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The bounding box of the white pixels: the paper in a preview.
QRect paperBox(const QImage &image)
{
    // Only pure white counts, ignoring alpha. Dark text inside the sheet does not shrink the box,
    // which spans the outermost white pixels.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == 0xffffff)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    // Clears any modal hook after each slot, so a hook cannot answer the dialogs of the next one.
    void cleanup() { setModalHook({}); }

    void saveThenLoadGivesAnEqualTemplate()
    {
        QTemporaryDir dir;
        Template t = journalTemplate();
        // Custom paper with height 0, fractional margins, positions, line width and font size, and
        // a removed group header must all come back exactly from the file.
        t.page.paper = Paper::Custom;
        t.page.width = 80;
        t.page.height = 0;
        t.page.marginLeft = 2.5;
        // Every kind of item, with every property away from its default.
        Item line;
        line.type = ItemType::Line;
        line.w = 76;
        line.h = 0;
        line.lineWidth = 0.35;
        Item rect;
        rect.type = ItemType::Rect;
        rect.x = 1.25;
        Item pic;
        pic.type = ItemType::Picture;
        pic.picture = "[会员消费记录.pic]";
        pic.keepAspect = false;
        // A text beginning with [[ and a date-time format must survive saving byte for byte.
        Item styled = text(3, 1, 20, "[[字面]", "yyyy-MM-dd HH:mm");
        styled.font = FontSpec{"Noto Serif CJK SC", 12.5, true, true};
        styled.align = HAlign::Right;
        styled.valign = VAlign::Bottom;
        styled.wrap = styled.frame = true;
        t.reportFooter->items << line << rect << pic << styled;
        t.groups[1].header.reset();

        const QString path = dir.filePath("a.apt");
        QString error;
        QVERIFY2(t.save(path, &error), qPrintable(error));
        auto back = Template::load(path, &error);
        QVERIFY2(back, qPrintable(error));
        // Both equality and identical JSON are required, so no property is lost or reordered in
        // saving.
        QVERIFY(*back == t);
        QCOMPARE(back->toJson(), t.toJson());
    }

    void refusesUnsoundTemplates_data()
    {
        // Each row spoils the journal template's JSON in one way and gives a piece of the message
        // the load must report.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        const QByteArray good = journalTemplate().toJson();
        // QByteArray::replace swaps every occurrence. Renaming 会员消费记录, for example, also renames
        // the master and every field that refers to it.
        auto replaced = [&](const char *from, const char *to) {
            QByteArray b = good;
            b.replace(QByteArray(from), QByteArray(to));
            return b;
        };
        auto withItem = [](const Item &it) {
            Template t = journalTemplate();
            t.detail->items << it;
            return t.toJson();
        };
        Item escaping;
        escaping.type = ItemType::Picture;
        QByteArray padded = good;
        // Trailing blanks keep the JSON valid but push the file past kMaxTemplateBytes, so only
        // the size check can refuse it.
        padded.append(QByteArray(int(kMaxTemplateBytes), ' '));

        QTest::newRow("bad json") << good.left(good.size() / 2) << "格式错误";
        QTest::newRow("not a template") << QByteArray("{\"a\":1}") << "格式错误";
        QTest::newRow("unknown data set") << replaced("[公司信息.ksmc]", "[公司资料.ksmc]") << "不存在的数据集【公司资料】";
        QTest::newRow("unknown master") << replaced("会员消费记录", "消费明细") << "不存在的数据集【消费明细】";
        QTest::newRow("unknown field") << replaced("[会员消费记录.ckr]", "[会员消费记录.nope]") << "没有字段【nope】";
        QTest::newRow("too large") << padded << "过大";
        // The JSON writes a blank after each colon. Every text item and the detail band have
        // height 5, so one replacement reaches all of them.
        QTest::newRow("unknown property") << replaced("\"height\": 5", "\"heigth\": 5") << "未知的属性";
        QTest::newRow("unclosed field") << replaced("[会员消费记录.ckr]", "[会员消费记录.ckr") << "缺少 ]";
        QTest::newRow("sum of another data set")
            << replaced("[SUM(会员消费记录.xfje)]", "[SUM(公司信息.ksmc)]") << "主数据集";
        // A height of 300 exceeds the printable height of the template's page.
        QTest::newRow("band taller than the page") << replaced("\"height\": 5", "\"height\": 300") << "可打印高度";
        // Picture paths must stay inside the pic folder. A parent step, an absolute path and a
        // backslash path are each refused with the same message.
        escaping.picture = "../dorvxt.dll";
        QTest::newRow("picture leaves pic/") << withItem(escaping) << "pic 文件夹";
        escaping.picture = "/etc/passwd";
        QTest::newRow("picture by absolute path") << withItem(escaping) << "pic 文件夹";
        escaping.picture = "..\\data\\x.bmp";
        QTest::newRow("picture by backslash path") << withItem(escaping) << "pic 文件夹";
    }

    void refusesUnsoundTemplates()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.apt");
        QVERIFY(writeFile(path, content));
        auto data = reportData(3);
        Report report;
        report.setData(data.get());
        // The data are bound before the load, since unknown data sets and fields are among the
        // reasons checked.
        QVERIFY(!report.loadFromFile(path));
        QVERIFY2(report.errorString().contains(why), qPrintable(report.errorString()));
        QVERIFY(!report.isLoaded());
        QVERIFY(!report.print()); // nothing to print after a refused load
    }

    void layoutOfAHundredRows()
    {
        auto data = reportData(100);
        QString error;
        auto doc = layout(journalTemplate(), *data, &error);
        QVERIFY2(doc, qPrintable(error));
        QCOMPARE(doc->pageCount(), 3);

        // Nothing unresolved, every page numbered against the final count.
        for (int p = 0; p < doc->pageCount(); ++p) {
            for (const QString &s : doc->texts(p))
                QVERIFY2(!s.contains('[') && !s.contains(']'), qPrintable(s));
            QVERIFY(doc->texts(p).contains(QStringLiteral("第%1页/共3页").arg(p + 1)));
        }

        // Headers where the value changes, footers with that group's sums.
        QStringList cards, cardFooters, operatorFooters;
        // Card groups hold ten rows each (K000 to K009) and operator groups fifty, so the expected
        // footers sum cents(i) over those index ranges.
        for (int g = 0; g < 10; ++g) {
            cards << QStringLiteral("卡号：K%1").arg(g, 3, 10, QChar('0'));
            qint64 sum = 0;
            for (int i = g * 10; i < g * 10 + 10; ++i)
                sum += cents(i);
            cardFooters << QStringLiteral("小计：%1 笔数：10").arg(money(sum));
        }
        for (int g = 0; g < 2; ++g) {
            qint64 sum = 0;
            for (int i = g * 50; i < g * 50 + 50; ++i)
                sum += cents(i);
            operatorFooters << QStringLiteral("操作员合计：%1").arg(money(sum));
        }
        QCOMPARE(textsOf(*doc, BandKind::GroupHeader, 1), cards);
        QCOMPARE(textsOf(*doc, BandKind::GroupFooter, 1), cardFooters);
        QCOMPARE(textsOf(*doc, BandKind::GroupHeader, 0), QStringList({"操作员：操作员0", "操作员：操作员1"}));
        QCOMPARE(textsOf(*doc, BandKind::GroupFooter, 0), operatorFooters);

        // The whole sequence on the pages: header of the outer group before
        // the inner one, footers innermost first, rows in order.
        QStringList flow;
        for (int p = 0; p < doc->pageCount(); ++p)
            for (const DisplayItem &d : doc->pages[p].items)
                if (d.band == BandKind::GroupHeader || d.band == BandKind::GroupFooter
                    || (d.band == BandKind::Detail && d.text.startsWith("明细")))
                    flow << d.text;
        QCOMPARE(flow.mid(0, 3), QStringList({"操作员：操作员0", "卡号：K000", "明细 持卡人0"}));
        // Row 49 ends card K004 and operator 0 together. The inner footer comes first, then the
        // outer footer, then the headers of operator 1 and card K005.
        const int lastRowOfFirstOperator = int(flow.indexOf("明细 持卡人49"));
        QCOMPARE(flow.mid(lastRowOfFirstOperator + 1, 4),
                 QStringList({cardFooters[4], operatorFooters[0], "操作员：操作员1", "卡号：K005"}));

        qint64 total = 0;
        for (int i = 0; i < 100; ++i)
            total += cents(i);
        const QStringList footer = textsOf(*doc, BandKind::ReportFooter);
        // 110 × (1 + … + 100) = 555500, plus the remainders 0, 1, 2 repeating: 33 full cycles give
        // 99 and row 99 adds 0, so 555599.
        QCOMPARE(total, 555599);
        QCOMPARE(footer, QStringList({"总计：5,555.99"}));
        // The report header's COUNT and the 公司信息 and 查询日期 fields resolve on page 0.
        QVERIFY(doc->texts(0).contains("合计笔数：100"));
        QVERIFY(doc->texts(0).contains("星光会所 2024-03-01 至 2024-03-31"));
        QVERIFY(doc->texts(0).contains("页首行：K000"));

        // Page sums add up to the total; each page's rows stay above its footer.
        qint64 pages = 0;
        for (int p = 0; p < doc->pageCount(); ++p) {
            qint64 rows = 0;
            double footerTop = 0, lowest = 0;
            for (const DisplayItem &d : doc->pages[p].items) {
                // Only the formatted amounts among the detail texts hold a dot, since name and
                // date texts have none. Rounding them to whole cents lets the page sums be added
                // exactly.
                if (d.band == BandKind::Detail && d.text.contains('.'))
                    rows += qRound64(d.text.toDouble() * 100);
                // The page footer's top is compared with the bottom of every other item, so no
                // band reaches into the footer. 1e-9 allows for floating error.
                if (d.band == BandKind::PageFooter)
                    footerTop = d.rect.top();
                else
                    lowest = std::max(lowest, d.rect.bottom());
            }
            QVERIFY(lowest <= footerTop + 1e-9);
            QVERIFY(doc->texts(p).contains("本页小计：" + money(rows)));
            pages += rows;
        }
        QCOMPARE(pages, total);
    }

    void layoutOfNoneAndOneRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("groupHeaders");
        QTest::addColumn<QString>("total");
        // With no rows no group opens and the total is 0.00. One row opens both groups and totals
        // cents(0), which is 1.10.
        QTest::newRow("none") << 0 << QStringList() << "总计：0.00";
        QTest::newRow("one") << 1 << QStringList({"操作员：操作员0", "卡号：K000"}) << "总计：1.10";
    }

    void layoutOfNoneAndOneRow()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, groupHeaders);
        QFETCH(QString, total);
        auto data = reportData(rows);
        QString error;
        auto doc = layout(journalTemplate(), *data, &error);
        QVERIFY2(doc, qPrintable(error));
        QCOMPARE(doc->pageCount(), 1);
        QCOMPARE(textsOf(*doc, BandKind::GroupHeader), groupHeaders);
        // Each detail row has three texts: the name, the amount and the date.
        QCOMPARE(textsOf(*doc, BandKind::Detail).size(), rows * 3);
        QCOMPARE(textsOf(*doc, BandKind::ReportFooter), QStringList{total});
        QVERIFY(doc->texts(0).contains("第1页/共1页"));
        QVERIFY(doc->texts(0).contains(QStringLiteral("合计笔数：%1").arg(rows)));
        for (const QString &s : doc->texts(0))
            QVERIFY2(!s.contains('['), qPrintable(s));
    }

    void sortingGroupsBringEqualValuesTogether()
    {
        // Operators interleaved row by row: without sorting every row would
        // open a group of its own.
        auto set = std::make_shared<MemoryDataSet>(QStringList{"czy", "kh", "xfje"});
        for (int i = 0; i < 12; ++i)
            set->appendRow({QStringLiteral("操作员%1").arg(i % 3), QStringLiteral("K%1").arg(i % 2), 1.0 + i});
        ReportData data;
        data.bind(kJournal, set);
        Template t;
        t.master = kJournal;
        Group byOperator;
        byOperator.field = kJournal + ".czy";
        // Only the outer group sorts. The inner group keeps the stored order within each
        // operator's run, so its cards alternate and reopen.
        byOperator.sort = true;
        byOperator.header = Band{6, {text(0, 0, 100, "[会员消费记录.czy]")}};
        byOperator.footer = Band{6, {text(0, 0, 100, "[COUNT] [SUM(会员消费记录.xfje)]", "0")}};
        Group byCard; // not sorting itself, but kept inside the operator's run
        byCard.field = kJournal + ".kh";
        byCard.header = Band{6, {text(0, 0, 100, "[会员消费记录.czy]/[会员消费记录.kh]")}};
        t.groups = {byOperator, byCard};
        t.detail = Band{5, {text(0, 0, 40, "[会员消费记录.xfje]")}};
        QString error;
        auto doc = layout(t, data, &error);
        QVERIFY2(doc, qPrintable(error));
        QCOMPARE(textsOf(*doc, BandKind::GroupHeader, 0), QStringList({"操作员0", "操作员1", "操作员2"}));
        // Rows 0,3,6,9 of operator 0: cards K0,K1,K0,K1 in their stored order.
        QCOMPARE(textsOf(*doc, BandKind::GroupFooter, 0), QStringList({"4 22", "4 26", "4 30"}));
        // Sorting keeps the stored order within equal values: operator 0's rows come as amounts 1,
        // 4, 7, 10, summing to 22. Operator 1 sums 2+5+8+11 = 26 and operator 2 sums 3+6+9+12 =
        // 30.
        QCOMPARE(textsOf(*doc, BandKind::Detail).mid(0, 4), QStringList({"1", "4", "7", "10"}));
        QCOMPARE(textsOf(*doc, BandKind::GroupHeader, 1).mid(0, 4),
                 QStringList({"操作员0/K0", "操作员0/K1", "操作员0/K0", "操作员0/K1"}));

        // The flag survives saving.
        auto back = Template::parse(t.toJson(), &error);
        QVERIFY2(back, qPrintable(error));
        QVERIFY(back->groups[0].sort && !back->groups[1].sort);
    }

    void formatsValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Rounding is half away from zero on the decimal value. 2.675, held in binary just below,
        // still gives 2.68, 9.995 carries to 10.00, and -0.001 prints as 0.00 without a minus
        // sign.
        QTest::newRow("half away from zero") << QVariant(2.675) << "0.00" << "2.68";
        QTest::newRow("negative half") << QVariant(-2.675) << "0.00" << "-2.68";
        QTest::newRow("no negative zero") << QVariant(-0.001) << "0.00" << "0.00";
        QTest::newRow("carry") << QVariant(9.995) << "0.00" << "10.00";
        QTest::newRow("thousands") << QVariant(1234567.5) << "#,##0.00" << "1,234,567.50";
        QTest::newRow("integer") << QVariant(0.5) << "0" << "1";
        QTest::newRow("optional decimals") << QVariant(3.10) << "0.##" << "3.1";
        // Text that reads as a number is formatted as one, other text passes unchanged, and null
        // prints as empty.
        QTest::newRow("numeric text") << QVariant("12.5") << "0.00" << "12.50";
        QTest::newRow("text stays") << QVariant("K001") << "0.00" << "K001";
        // With no format a double prints in its shortest form, so 0.1 + 0.2 shows 0.3.
        QTest::newRow("plain double") << QVariant(0.1 + 0.2) << "" << "0.3";
        QTest::newRow("plain integer") << QVariant(qlonglong(42)) << "" << "42";
        QTest::newRow("null") << QVariant() << "0.00" << "";
        // A date format reads stored date-time text, including the log form with two blanks
        // between date and time.
        QTest::newRow("stored date") << QVariant("2024-03-05 14:07:00") << "yyyy-MM-dd" << "2024-03-05";
        QTest::newRow("log time with two blanks") << QVariant("2024-03-05  14:07:09") << "HH:mm" << "14:07";
    }

    void formatsValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatValue(value, format), expected);
    }

    void aStoredTimeIsPrintedAsWritten()
    {
        // 02:30 on that day does not exist in New York's local time; the
        // report prints the clock time the row holds all the same.
        const QByteArray tz = qgetenv("TZ");
        // TZ is set and tzset called, so the C library's local time has a gap at 02:30 on that
        // day. Both values are formatted before the zone is restored.
        qputenv("TZ", "America/New_York");
        tzset();
        const QString printed = formatValue(QVariant("2024-03-10 02:30:00"), "yyyy-MM-dd HH:mm");
        const QString day = formatValue(QVariant("2024-03-10"), "yyyy-MM-dd HH:mm");
        // The previous TZ is put back, or removed if it was unset, before any QCOMPARE, which
        // could return early and leave the zone changed.
        if (tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", tz);
        tzset();
        QCOMPARE(printed, QString("2024-03-10 02:30"));
        QCOMPARE(day, QString("2024-03-10 00:00"));
        // Text that is not a valid date, such as 30 February, is printed unchanged.
        QCOMPARE(formatValue(QVariant("2024-02-30 10:00:00"), "yyyy-MM-dd"), QString("2024-02-30 10:00:00"));
    }

    void picturesStayInsidePic()
    {
        QTemporaryDir dir;
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(dir.filePath("p.png")));
        Template t;
        t.master = kJournal;
        Item fromData;
        fromData.type = ItemType::Picture;
        fromData.picture = "[会员消费记录.pic]";
        fromData.keepAspect = false;
        Item fixed = fromData;
        fixed.x = 40;
        fixed.picture = "p.png";
        // Each row gives two items, the picture from the pic column and the fixed p.png at x 40,
        // so two rows make four. The second row's data picture resolves to p.png.
        t.detail = Band{30, {fromData, fixed}};
        auto data = reportData(2);
        LayoutOptions options;
        options.pictureFolder = dir.path() + "/";
        QString error;
        auto doc = layout(t, *data, &error, options);
        QVERIFY2(doc, qPrintable(error));
        const auto &items = doc->pages[0].items;
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0].text, QString()); // "../secret.png" from the data is not used
        QCOMPARE(items[1].text, dir.filePath("p.png"));
        QCOMPARE(items[2].text, dir.filePath("p.png"));
        const QImage page = renderPage(*doc, 0, 96);
        const double px = 96 / 25.4;
        // At 96 dpi a millimetre is 96/25.4 pixels, and the offsets add 10 for the margin. Point
        // (15, 45) falls in the second row, whose picture is red, and (15, 15) in the first, whose
        // refused picture leaves the paper white.
        QCOMPARE(page.pixelColor(int((10 + 5) * px), int((10 + 35) * px)), QColor(Qt::red));
        QCOMPARE(page.pixelColor(int((10 + 5) * px), int((10 + 5) * px)), QColor(Qt::white));
    }

    void receiptRollIsOnePageAsLongAsItsContent()
    {
        Template t;
        // Custom paper with height 0 gives one page as tall as its content: 5 top margin + 12
        // header + 40 × 6 rows + 8 footer + 5 bottom margin = 270.
        t.page.paper = Paper::Custom;
        t.page.width = 80;
        t.page.height = 0;
        t.page.marginTop = t.page.marginBottom = 5;
        t.master = kJournal;
        t.reportHeader = Band{12, {text(0, 0, 60, "[公司信息.ksmc]")}};
        t.detail = Band{6, {text(0, 0, 60, "[会员消费记录.kh] [会员消费记录.xfje]", "0.00")}};
        t.reportFooter = Band{8, {text(0, 0, 60, "共[COUNT]笔")}};
        auto data = reportData(40);
        QString error;
        auto doc = layout(t, *data, &error);
        QVERIFY2(doc, qPrintable(error));
        QCOMPARE(doc->pageCount(), 1);
        QCOMPARE(doc->height, 5.0 + 12 + 40 * 6 + 8 + 5);
        QVERIFY(doc->texts(0).contains("共40笔"));
    }

    // However long a row takes, the layout tells its progress by the time
    // gone (every 50 ms or so): rows of 10 ms each are told a few rows
    // apart, over the read and the layout alike, not after hundreds.
    void progressIsToldByTime()
    {
        class SlowRows : public MemoryDataSet {
        public:
            using MemoryDataSet::MemoryDataSet;
            QVariant value(int row, int column) const override
            {
                // Each cell read sleeps 10 ms over a single column, so a progress call about every
                // 50 ms lands roughly five rows apart.
                QThread::msleep(10);
                return MemoryDataSet::value(row, column);
            }
        };
        const int rows = 30;
        QVector<QVector<QVariant>> values;
        for (int i = 0; i < rows; ++i)
            values << QVector<QVariant>{QStringLiteral("K%1").arg(i)};
        ReportData data;
        data.bind(kJournal, std::make_shared<SlowRows>(QStringList{"kh"}, values));
        Template t;
        t.master = kJournal;
        t.detail = Band{5, {text(0, 0, 40, "[会员消费记录.kh]")}};
        QList<qint64> told;
        qint64 total = 0;
        LayoutOptions options;
        options.progress = [&](qint64 done, qint64 of) {
            told << done;
            total = of;
            return true;
        };
        QString error;
        QVERIFY2(layout(t, data, &error, options), qPrintable(error));
        // The total counts each row twice, once while reading and once while laying out, so 30
        // rows report 60.
        QCOMPARE(total, 2 * rows);
        QVERIFY2(told.size() >= 4, qPrintable(QString::number(told.size())));
        // Each step is at most five rows and strictly increasing, and the first call comes within
        // the first five. At least four calls over 60 steps show that progress is told along the
        // way.
        QVERIFY(told.first() <= 5);
        for (qsizetype i = 1; i < told.size(); ++i)
            QVERIFY2(told[i] > told[i - 1] && told[i] - told[i - 1] <= 5,
                     qPrintable(QStringLiteral("%1 then %2").arg(told[i - 1]).arg(told[i])));
    }

    void modelDataSetFetchesEveryRow()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "report-model");
        db.setDatabaseName(":memory:");
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec("create table card_xf (kh text, xfje real)"));
            db.transaction();
            QVERIFY(q.prepare("insert into card_xf values (?, ?)"));
            for (int i = 0; i < 1000; ++i) {
                q.addBindValue(QStringLiteral("K%1").arg(i));
                q.addBindValue(1.5);
                QVERIFY(q.exec());
            }
            db.commit();
            QSqlQueryModel model;
            model.setQuery(QSqlQuery("select kh, xfje from card_xf order by kh", db));
            QVERIFY(model.canFetchMore()); // a model fetches lazily
            ReportData data;
            // ModelDataSet must make the model fetch all 1000 rows. Otherwise COUNT 1000 and SUM
            // 1500.0 (1000 × 1.5) would fall short.
            data.bind(kJournal, std::make_shared<ModelDataSet>(&model));
            QSqlQuery sys("select 'admin' as YHMC", db);
            // snapshot turns the one-row query into a data set. Its column YHMC answers to yhmc in
            // the footer, since field names ignore case.
            data.bind("查询日期", snapshot(sys));
            Template t;
            t.master = kJournal;
            t.detail = Band{0, {text(0, 0, 10, "[会员消费记录.KH]")}};
            t.reportFooter = Band{10, {text(0, 0, 100, "[COUNT] [SUM(会员消费记录.xfje)] [查询日期.yhmc]", "0.0")}};
            QString error;
            auto doc = layout(t, data, &error);
            QVERIFY2(doc, qPrintable(error));
            QCOMPARE(textsOf(*doc, BandKind::ReportFooter), QStringList{"1000 1500.0 admin"});
        }
        // The connection is closed and the last handle dropped before removeDatabase, and the
        // query model has already gone with its scope.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("report-model");
    }

    void pdfHoldsTheChineseText()
    {
        QTemporaryDir dir;
        auto data = reportData(100);
        QString error;
        auto doc = layout(journalTemplate(), *data, &error);
        QVERIFY2(doc, qPrintable(error));
        const QString pdf = dir.filePath("r.pdf");
        QVERIFY2(writePdf(*doc, pdf, &error), qPrintable(error));
        const QString out = pdfText(pdf);
        QVERIFY2(out.contains("会员消费报表"), qPrintable(out.left(400)));
        QVERIFY(out.contains("第3页/共3页"));
        QVERIFY(out.contains("操作员：操作员1"));
        QVERIFY(out.contains("总计：5,555.99"));
        QVERIFY(out.contains("卡号：K001")); // digits after a Latin letter
        // pdftotext ends every page with a form feed, so three pages give exactly three.
        QCOMPARE(out.count('\f'), 3);
    }

    // The pages and copies a print dialog chose: collated copies come as
    // whole runs of the chosen pages, others page by page; a choice that
    // holds no page of the report writes nothing.
    void pdfHoldsThePagesAndCopiesChosen_data()
    {
        QTest::addColumn<QString>("pages"); // empty: every page
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<QList<int>>("printed"); // page numbers in order; empty: refused
        QTest::newRow("every page") << "" << 1 << true << false << QList<int>{1, 2, 3};
        // Collated copies of 2-3 print 2, 3, 2, 3, and uncollated copies of 1,3 print each page
        // twice in a row. Pages 5-6 lie beyond three pages and are refused. On continuous paper
        // the report is one page, printed three times.
        QTest::newRow("range, collated") << "2-3" << 2 << true << false << QList<int>{2, 3, 2, 3};
        QTest::newRow("pages, copies in a row") << "1,3" << 2 << false << false << QList<int>{1, 1, 3, 3};
        QTest::newRow("first page alone") << "1" << 1 << true << false << QList<int>{1};
        QTest::newRow("beyond the report") << "5-6" << 1 << true << false << QList<int>{};
        QTest::newRow("continuous paper") << "1" << 3 << true << true << QList<int>{1, 1, 1};
    }

    void pdfHoldsThePagesAndCopiesChosen()
    {
        QFETCH(QString, pages);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(bool, continuous);
        QFETCH(QList<int>, printed);
        Template t = journalTemplate();
        if (continuous) {
            t.page.paper = Paper::Custom;
            t.page.height = 0;
        }
        PageChoice choice;
        choice.pages = QPageRanges::fromString(pages);
        choice.copies = copies;
        choice.collate = collate;
        auto data = reportData(100);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("r.pdf");
        QString error;
        const bool written = writeReportPdf(t, *data, pdf, &error, {}, choice);
        if (printed.isEmpty()) {
            QVERIFY(!written);
            QCOMPARE(error, QStringLiteral("报表中没有所选的页"));
            QVERIFY(!QFile::exists(pdf));
            return;
        }
        QVERIFY2(written, qPrintable(error));
        QStringList sheets = pdfText(pdf).split('\f');
        sheets.removeLast(); // after the last page's form feed
        const QRegularExpression number(QStringLiteral("第(\\d+)页/共(\\d+)页"));
        QList<int> numbers;
        for (const QString &sheet : sheets) {
            const auto m = number.match(sheet);
            QVERIFY2(m.hasMatch(), qPrintable(sheet.left(300)));
            // Each printed sheet keeps its page number and the total of the report's own pages: 3
            // on A4, 1 on continuous paper.
            QCOMPARE(m.captured(2), continuous ? QStringLiteral("1") : QStringLiteral("3"));
            numbers << m.captured(1).toInt();
        }
        QCOMPARE(numbers, printed);
    }

    // Latin letters and digits stand on the baseline of the Han around them.
    // The delivered family draws both in one design (the Latin from a face
    // of that family holding the same glyphs under a name of its own); a
    // Latin family takes its Han from the simplified-Chinese face. The glyphs
    // are the character map's own, so a PDF can name every one of them.
    void digitsAndHanShareTheBaseline_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QStringList>("faces");
        const QStringList noto{"Noto Sans CJK JP", "Noto Sans CJK SC"};
        QTest::newRow("digit between Han") << "Noto Sans CJK SC" << "示例路1号" << false << noto;
        QTest::newRow("letter after Han") << "Noto Sans CJK SC" << "消费小票X" << false << noto;
        QTest::newRow("digits after a letter") << "Noto Sans CJK SC" << "卡号：G02 37.50" << false << noto;
        QTest::newRow("bold") << "Noto Sans CJK SC" << "合计：3 条 75.00" << true << noto;
        QTest::newRow("Latin family") << "DejaVu Sans" << "示例路1号" << false
                                      << QStringList{"DejaVu Sans", "Noto Sans CJK SC"};
    }

    void digitsAndHanShareTheBaseline()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(QStringList, faces);
        FontSpec spec;
        spec.family = family;
        spec.size = 12;
        spec.bold = bold;
        QTextLayout layout(text);
        setTextFaces(layout, spec);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        QStringList seen;
        qsizetype glyphs = 0;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            seen << raw.familyName();
            const QList<quint32> mapped = raw.glyphIndexesForString(text);
            for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i) {
                // Every glyph sits at the line's ascent, so all runs share one baseline whatever
                // face they come from. Each glyph index must also be one the run's raw font maps
                // from the text itself.
                QCOMPARE(run.positions()[i].y(), line.ascent());
                QVERIFY(mapped.contains(run.glyphIndexes()[i]));
            }
            glyphs += run.glyphIndexes().size();
        }
        // One glyph per character shows nothing is dropped or split. The sorted face names must be
        // exactly the expected pair.
        QCOMPARE(glyphs, text.size());
        seen.sort();
        QCOMPARE(seen, faces);
        // The Latin face's digits are the Han face's own in shape and advance.
        const QRawFont latin = QRawFont::fromFont(latinFontOf(spec));
        const QRawFont han = QRawFont::fromFont(fontOf(spec));
        if (family.startsWith("Noto"))
            for (const QChar c : QStringLiteral("0123456789GX.")) {
                const quint32 a = latin.glyphIndexesForString(c).value(0), b = han.glyphIndexesForString(c).value(0);
                QCOMPARE(latin.pathForGlyph(a), han.pathForGlyph(b));
                QCOMPARE(latin.advancesForGlyphIndexes({a}), han.advancesForGlyphIndexes({b}));
            }
    }

    void printsEveryPageOnTheDefaultPrinter()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.apt");
        // The job title names the file that a PDF printer writes.
        const QString title = QStringLiteral("kvprint%1x%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QDateTime::currentMSecsSinceEpoch());
        Template t = journalTemplate();
        t.title = title;
        QVERIFY(t.save(path, nullptr));
        auto data = reportData(100);
        // The company name mixes Han, digits and Latin, so the report header carries that mix
        // through the printer.
        data->bind("公司信息", std::make_shared<MemoryDataSet>(QStringList{"ksmc"},
                                                            QVector<QVector<QVariant>>{{"示例路1号 消费小票X"}}));
        Report report;
        report.setData(data.get());
        QVERIFY(report.loadFromFile(path));
        if (QPrinterInfo::defaultPrinter().isNull())
            QSKIP("no default printer (the test services set up a PDF printer)");
        // A default printer that writes PDF files into the PDF folder (CUPS-PDF in the
        // test services): every page arrives once, and its text reads back
        // through the printer's PostScript rewrite.
        QVERIFY2(report.print(), qPrintable(report.errorString()));
        QDir out(testsupport::printedPdfFolder());
        QStringList mine;
        auto printed = [&] {
            // The file may appear before the printer has finished writing it.
            mine = out.entryList({title + "*.pdf"}, QDir::Files);
            if (mine.isEmpty())
                return QString();
            QProcess info;
            info.start("pdfinfo", {out.filePath(mine.first())});
            info.waitForFinished(60000);
            return QString::fromUtf8(info.readAllStandardOutput());
        };
        QString meta;
        // The loop waits up to two minutes, until pdfinfo can read a page count from a file
        // written for this title.
        QTRY_VERIFY_WITH_TIMEOUT((meta = printed()).contains("Pages:"), 120000);
        // Exactly three pages, on A4 paper.
        QVERIFY2(meta.contains(QRegularExpression("Pages:\\s+3\\n")), qPrintable(meta));
        QVERIFY(meta.contains("(A4)"));
        const QString printedText = pdfText(out.filePath(mine.first()));
        for (const char *s : {"会员消费报表", "示例路1号 消费小票X 2024-03-01 至 2024-03-31", "第3页/共3页",
                              "卡号：K001", "操作员：操作员1", "总计：5,555.99"})
            QVERIFY2(printedText.contains(QString::fromUtf8(s)),
                     qPrintable(QString::fromUtf8(s) + "\n" + printedText.left(600)));
        // Every file found for this job title is removed afterwards.
        for (const QString &f : mine)
            out.remove(f);
    }

    void refusesToPrintWithoutAPrinter()
    {
        // Runs again as a child whose print system has no printer at all.
        if (!testsupport::inProcessWithoutPrinter()) {
            QByteArray output;
            QVERIFY2(testsupport::rerunWithoutPrinter("refusesToPrintWithoutAPrinter", &output), output.constData());
            return;
        }
        QVERIFY(QPrinterInfo::defaultPrinter().isNull());
        QTemporaryDir dir;
        const QString path = dir.filePath("r.apt");
        QVERIFY(journalTemplate().save(path, nullptr));
        auto data = reportData(5);
        Report report;
        report.setData(data.get());
        // The load succeeds without a printer; only print fails, with the message below.
        QVERIFY(report.loadFromFile(path));
        QVERIFY(!report.print());
        QCOMPARE(report.errorString(), QStringLiteral("没有安装打印机，无法打印！"));
    }

    void previewShowsTheRenderedPages()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.apt");
        QVERIFY(journalTemplate().save(path, nullptr));
        auto data = reportData(100);
        Report report;
        report.setData(data.get());
        QVERIFY(report.loadFromFile(path));
        auto full = layout(journalTemplate(), *data, nullptr);
        QVERIFY(full);
        int pages = -1;
        QStringList lastPage;
        // The hook inspects the preview instead of showing it. It jumps to the last page, reads
        // its texts and rejects the dialog, and preview still returns true.
        setModalHook([&](QDialog &dialog) {
            auto *preview = qobject_cast<PreviewDialog *>(&dialog);
            if (!preview)
                return int(QDialog::Rejected);
            pages = preview->pageCount();
            preview->showPage(pages - 1);
            lastPage = preview->view()->pageTexts(pages - 1);
            return int(QDialog::Rejected);
        });
        QVERIFY(report.preview());
        setModalHook({});
        QCOMPARE(pages, 3);
        // The last page of the preview must match page 3 of a separate full layout of the same
        // template and data.
        QCOMPARE(lastPage, full->texts(2));
    }

    // Pages on demand: a page far into a long report, laid out and painted
    // alone, is the page a whole layout gives, with its own rows.
    void previewPaintsAPageFarIntoALongReport()
    {
        Template t;
        t.master = kJournal;
        t.pageHeader = Band{10, {text(0, 0, 60, "第[PAGE]页/共[PAGES]页"), text(100, 0, 90, "页首行：[会员消费记录.kh]")}};
        t.detail = Band{6, {text(0, 0, 60, "明细 [会员消费记录.ckr]"), text(60, 0, 30, "[会员消费记录.XFJE]", "0.00")}};
        t.pageFooter = Band{10, {text(0, 0, 190, "本页小计：[SUM(会员消费记录.xfje)] 笔数：[COUNT]", "0.00")}};
        t.reportFooter = Band{10, {text(0, 0, 190, "总计：[SUM(会员消费记录.xfje)]", "0.00")}};
        // 100000 rows give more than 2000 pages, so page 2000 lies far from the start.
        constexpr int kRows = 100000;
        auto data = reportData(kRows);
        QString error;
        auto full = layout(t, *data, &error);
        QVERIFY2(full, qPrintable(error));
        QVERIFY(full->pageCount() > 2000);
        const int page = 1999; // page 2,000
        const QStringList expected = full->texts(page);
        const QImage expectedImage = renderPage(*full, page, 48);
        // The full layout is freed before the preview runs, so the preview must lay page 2000 out
        // by itself.
        full.reset();

        // Rows per page from the template: page 2,000 shows rows
        // [1999 * perPage, 2000 * perPage).
        const int perPage = int((297 - t.page.marginTop - t.page.marginBottom - 10 - 10) / 6);
        QVERIFY(expected.contains(QStringLiteral("明细 持卡人%1").arg(page * perPage)));
        QVERIFY(expected.contains(QStringLiteral("明细 持卡人%1").arg((page + 1) * perPage - 1)));
        // The page count is the row count divided by rows per page, rounded up.
        QVERIFY(expected.contains(QStringLiteral("第2000页/共%1页").arg((kRows + perPage - 1) / perPage)));

        Report report;
        report.setData(data.get());
        QTemporaryDir dir;
        QVERIFY(t.save(dir.filePath("long.apt"), nullptr));
        QVERIFY(report.loadFromFile(dir.filePath("long.apt")));
        QStringList painted;
        QList<int> paintedPages, held;
        QImage image;
        setModalHook([&](QDialog &dialog) {
            auto *preview = qobject_cast<PreviewDialog *>(&dialog);
            if (!preview)
                return int(QDialog::Rejected);
            // The dialog gets a fixed size and is shown before the grab, so the viewport has a
            // real area to paint.
            dialog.resize(700, 900);
            dialog.show();
            preview->showPage(page);
            const QPixmap screen = preview->view()->viewport()->grab(); // painted as on screen
            paintedPages = preview->view()->paintedPages();
            held = preview->view()->heldPages();
            painted = preview->view()->pageTexts(page);
            // Zoom 48 / logicalDpiY makes pageImage come out at 48 dpi, the resolution of the
            // expected image.
            preview->view()->setZoom(48 / double(preview->view()->logicalDpiY()));
            image = preview->view()->pageImage(page);
            return int(QDialog::Rejected);
        });
        QVERIFY(report.preview());
        setModalHook({});
        QVERIFY(!paintedPages.isEmpty());
        QCOMPARE(paintedPages.first(), page);
        // Only the pages on screen and their neighbours are kept.
        QVERIFY(!held.isEmpty());
        // Held pages reach no further than two pages before the first painted page or after the
        // last.
        QVERIFY(held.first() >= paintedPages.first() - 2 && held.last() <= paintedPages.last() + 2);
        QCOMPARE(painted, expected);
        QCOMPARE(image.size(), expectedImage.size());
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), expectedImage.convertToFormat(QImage::Format_RGB32));
    }

    // Zoomed out far enough that more pages are on screen than a few, a
    // repaint lays none of them out again; scrolled on, the view keeps the
    // pages on screen and their neighbours only.
    void previewKeepsThePagesOnScreenAcrossRepaints()
    {
        Template t;
        t.master = kJournal;
        t.detail = Band{6, {text(0, 0, 60, "明细 [会员消费记录.ckr]")}};
        auto data = reportData(3000);
        QTemporaryDir dir;
        QVERIFY(t.save(dir.filePath("many.apt"), nullptr));
        Report report;
        report.setData(data.get());
        QVERIFY(report.loadFromFile(dir.filePath("many.apt")));
        QList<int> painted, held, heldFurther, paintedFurther;
        int pages = 0, afterFirst = -1, afterRepaints = -1;
        setModalHook([&](QDialog &dialog) {
            auto *preview = qobject_cast<PreviewDialog *>(&dialog);
            if (!preview)
                return int(QDialog::Rejected);
            PreviewPageView *view = preview->view();
            pages = preview->pageCount();
            dialog.resize(700, 1600);
            dialog.show();
            // At zoom 0.1 many pages are on screen at once. The first grab lays each visible page
            // out once, so layoutCount equals the painted count, and two more grabs must add none.
            view->setZoom(0.1);
            view->viewport()->grab();
            painted = view->paintedPages();
            held = view->heldPages();
            afterFirst = view->layoutCount();
            view->viewport()->grab();
            view->viewport()->grab();
            afterRepaints = view->layoutCount();
            // After jumping to page 30 the painting starts there. The held pages run from 28 to
            // two past the last painted page, and the earlier ones are dropped.
            preview->showPage(30);
            view->viewport()->grab();
            paintedFurther = view->paintedPages();
            heldFurther = view->heldPages();
            dialog.hide();
            return int(QDialog::Rejected);
        });
        QVERIFY(report.preview());
        // 3000 rows of 6 each fill more than 45 pages.
        QVERIFY(pages > 45);
        QVERIFY2(painted.size() > 8, qPrintable(QString::number(painted.size())));
        QCOMPARE(held, painted);
        QCOMPARE(afterFirst, painted.size());
        QCOMPARE(afterRepaints, afterFirst);
        QCOMPARE(paintedFurther.first(), 30);
        for (int page : heldFurther)
            QVERIFY2(page >= 28 && page <= paintedFurther.last() + 2, qPrintable(QString::number(page)));
        for (int page : paintedFurther)
            QVERIFY(heldFurther.contains(page));
    }

    // At 100 % the preview shows a text as large as the designer draws it,
    // whatever resolution the preview's printer has: the same ink, in the
    // screen's pixels.
    void previewShowsTextAsTheDesignerDrawsIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.apt");
        Template t;
        t.title = "字号";
        Item big = text(40, 20, 120, "国国国国");
        big.h = 20;
        // A 24-point font in a box 20 tall leaves room for the glyphs' full height.
        big.font.size = 24;
        t.reportHeader = Band{60, {big}};
        QVERIFY(t.save(path, nullptr));

        ReportDesigner designer(t, path, nullptr, dir.path(), nullptr);
        auto *canvas = designer.findChild<ReportCanvas *>();
        QVERIFY(canvas);
        canvas->resize(canvas->sizeHint());
        const QRect item = canvas->itemRect({BandKind::ReportHeader, -1}, 0).toAlignedRect().adjusted(2, 2, -2, -2);
        const QRect drawn = inkBox(canvas->grab().toImage(), item);
        // More than 20 pixels of ink shows that the large font really reached the canvas.
        QVERIFY2(drawn.height() > 20, qPrintable(QString::number(drawn.height())));

        Report report;
        QVERIFY(report.loadFromFile(path));
        QRect shown;
        setModalHook([&](QDialog &dialog) {
            auto *preview = qobject_cast<PreviewDialog *>(&dialog);
            if (!preview)
                return int(QDialog::Rejected);
            dialog.resize(1100, 1500);
            dialog.show();
            preview->view()->setZoom(1.0);
            // processEvents lets the zoom change take effect before the grab.
            QCoreApplication::processEvents();
            const QImage image = preview->view()->viewport()->grab().toImage();
            // Ink is measured only inside the white sheet, inset 3 pixels, so the sheet's edge
            // does not count. Sizes must agree within 2 pixels in height and 3 in width.
            shown = inkBox(image, paperBox(image).adjusted(3, 3, -3, -3));
            dialog.hide();
            return int(QDialog::Rejected);
        });
        QVERIFY(report.preview());
        QVERIFY2(std::abs(shown.height() - drawn.height()) <= 2 && std::abs(shown.width() - drawn.width()) <= 3,
                 qPrintable(QStringLiteral("preview %1x%2, designer %3x%4")
                                .arg(shown.width()).arg(shown.height()).arg(drawn.width()).arg(drawn.height())));
    }

    void designerEditIsSavedToTheSameFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("hyxfbbdyyb1.apt");
        QVERIFY(journalTemplate().save(path, nullptr));
        auto data = reportData(12);
        Report report;
        report.setData(data.get());
        QVERIFY(report.loadFromFile(path));
        const FontSpec big{"Noto Sans CJK SC", 14, true, false};
        QStringList failed;
        // Failures are collected instead of asserted, because QVERIFY returns from the enclosing
        // function, and here that function must return the dialog result.
        auto expect = [&](bool ok, const char *what) {
            if (!ok)
                failed << what;
        };
        setModalHook([&](QDialog &dialog) {
            auto *designer = qobject_cast<ReportDesigner *>(&dialog);
            if (!designer)
                return int(QDialog::Rejected);
            expect(designer->fieldList().contains(kJournal + ".czy"), "field list");
            expect(designer->selectBand({BandKind::Detail, -1}), "select detail");
            expect(designer->insertField(kJournal, "czy"), "insert field");
            expect(designer->setItemFont(big), "font");
            expect(designer->setItemGeometry(120, 0, 40, 5), "geometry");
            // A change that no page could hold is refused and changes nothing.
            const Template before = designer->templ();
            expect(!designer->setBandHeight(400), "too tall refused");
            expect(designer->templ() == before, "unchanged after refusal");
            expect(!designer->insertField(kJournal, "nope"), "unknown field refused");
            designer->refreshPreview();
            expect(designer->previewError().isEmpty(), "preview");
            expect(!designer->previewImage().isNull(), "preview image");
            expect(designer->save(), "save");
            // Accepted ends the designer. The file on disk then holds the added field with its
            // font and x, as checked below.
            return int(QDialog::Accepted);
        });
        QVERIFY(report.design());
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(", ")));

        auto saved = Template::load(path, nullptr);
        QVERIFY(saved);
        const Item &added = saved->detail->items.last();
        QCOMPARE(added.text, "[会员消费记录.czy]");
        QCOMPARE(added.font, big);
        QCOMPARE(added.x, 120.0);
        // The report holds the saved template, and rendering it shows the new czy field on the
        // detail rows.
        QVERIFY(report.templ() == *saved);
        auto doc = report.render();
        QVERIFY(doc);
        QVERIFY(textsOf(*doc, BandKind::Detail).contains("操作员0"));
    }

    void designerAsksBeforeDroppingChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.apt");
        QVERIFY(journalTemplate().save(path, nullptr));
        // The file's bytes before editing, kept to show below that declining to save leaves them
        // untouched.
        const QByteArray original = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        auto data = reportData(3);
        ReportDesigner designer(journalTemplate(), path, data.get(), dir.path());
        // Removing group 0, adding an operator group, adding a footer text and dropping the page
        // footer each succeed and leave the designer modified.
        QVERIFY(designer.removeGroup(0));
        QVERIFY(designer.addGroup(kJournal + ".czy"));
        QVERIFY(designer.selectBand({BandKind::GroupFooter, 1}));
        QVERIFY(designer.addItem(ItemType::Text));
        QVERIFY(designer.setItemText("[SUM(会员消费记录.xfje)]"));
        QVERIFY(designer.removeBand({BandKind::PageFooter, -1}));
        QVERIFY(!designer.addGroup("公司信息.ksmc")); // groups run over the master only
        QVERIFY(designer.isModified());

        QStringList asked;
        // The hook answers the save question with Cancel first, then No.
        QList<int> answers{QMessageBox::Cancel, QMessageBox::No};
        setModalHook([&](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog))
                asked << box->text();
            return answers.takeFirst();
        });
        QSignalSpy closed(&designer, &QDialog::finished);
        designer.reject(); // Cancel: stays open
        QCOMPARE(asked, QStringList{"报表已修改，是否保存？"});
        QCOMPARE(closed.count(), 0);
        designer.reject(); // No: closes without writing
        QCOMPARE(asked.size(), 2);
        QCOMPARE(closed.count(), 1);
        // wasSaved false and the unchanged bytes show that No closes the designer without writing.
        QVERIFY(!designer.wasSaved());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
