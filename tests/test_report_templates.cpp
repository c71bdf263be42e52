// The delivered report templates over the data module's named data sets: every
// catalogue row's file loads against the bound data, lays out with none, one
// and a hundred rows of the real tables, leaves no expression unresolved,
// prints every row once, and reads back equal after saving.
#include "core/form_data.h"
#include "core/reports/form_report.h"
#include "core/reports/reportdata.h"
#include "platform/db/db.h"
#include "report/report.h"
#include "report/report_preview.h"
#include "support/fixture.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace core;
using platform::db::Connection;
using platform::db::insertRow;
using namespace platform::report;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

namespace {

// Maps a day offset and an hour to a March 2024 timestamp string, wrapping the day into 1..28 and
// the hour into 0..23, so any int is valid: dt(5) gives "2024-03-06 10:15:00" and dt(30, 25) gives
// "2024-03-03 01:15:00".
QString dt(int day, int hour = 10) { return QStringLiteral("2024-03-%1 %2:15:00").arg(1 + day % 28, 2, 10, QChar('0')).arg(hour % 24, 2, 10, QChar('0')); }
// Zero-pads to four digits, so card(7) is "K0007"; the same i always yields the same card number,
// which lets other tables point back at card rows.
QString card(int i) { return QStringLiteral("K%1").arg(i, 4, 10, QChar('0')); }

// Rows of every table a template reads. Group fields take a few values in an
// interleaved order, so a grouped report must bring them together itself.
void fillMain(Connection &c, int n)
{
    // Each list is indexed by i modulo its own length (3 or 4), so consecutive rows cycle through
    // values and equal values are never adjacent in insertion order.
    const QStringList states{"正常", "挂失", "停用"};
    const QStringList names{"会员卡", "金卡", "银卡", "贵宾卡"};
    const QStringList notes{"现金", "代金券", "储值卡", "其它"};
    // Deletes and inserts run in one transaction, so each call replaces whatever an earlier call
    // left and n = 0 leaves every table empty.
    platform::db::transaction(c, [&] {
        // Clears each table before refilling, so rows from an earlier, larger fill never remain
        // when the test rebinds with fewer rows.
        for (const char *t : {"card", "card_xf", "card_xgjr", "card_js", "cwg", "货品信息表", "积分出库信息表",
                              "积分出库信息详表"}) {
            platform::db::Query q(c);
            q.setSql(QStringLiteral("delete from ") + QString::fromUtf8(t));
            q.execSql();
        }
        for (int i = 0; i < n; ++i) {
            const QString op = QStringLiteral("操作员%1").arg(i % 3);
            insertRow(c, "card", {{"kh", card(i)}, {"zt", states[i % 3]}, {"kmc", names[i % 4]},
                                  {"ckr", QStringLiteral("持卡人%1").arg(i)}, {"je", 100.5 + i}, {"skje", 200},
                                  {"skrq", dt(i)}, {"dqrq", dt(i + 5)}, {"gksr", dt(i)}, {"zjxfrq", dt(i + 1)},
                                  {"gkdh", "0571-000"}, {"sj", "139000"}, {"xb", "女"}, {"nl", 30}, {"zk", 0.85},
                                  {"jcklx", "年卡"}, {"xfcs", "不限次"}, {"yxfcs", i}, {"xfzje", 12.25},
                                  {"mxfje", 10}, {"jf", 1}, {"zjf", 5}, {"ydhjf", 2}, {"cwgsl", 1},
                                  {"gs", "示例公司"}, {"zz", "示例路"}, {"hjgw", "顾问甲"}});
            // Card numbers cycle over five values and dates over four days with varying hours, so
            // several consumption rows share a card and a day.
            insertRow(c, "card_xf", {{"kh", card(i % 5)}, {"ckr", "持卡人"}, {"xfrq", dt(i % 4, i)},
                                     {"djh", QStringLiteral("D%1").arg(i)}, {"xfsm", notes[i % 4]},
                                     {"xfje", 10.5}, {"ckje", i % 2 ? 0.0 : 50.0}, {"jcje", 88.0}, {"czy", op},
                                     {"xfrqrq", dt(i % 4, 0).left(10) + " 00:00:00"}});
            insertRow(c, "card_xgjr", {{"kh", card(i % 5)}, {"zt", "正常"}, {"ckr", "持卡人"}, {"je", 20.0},
                                       {"xgsj", dt(i).left(10) + "  10:15:00"}, {"xgrr", "存款"},
                                       {"ms", QStringLiteral("存款说明%1").arg(i)}, {"czy", op}});
            insertRow(c, "card_js", {{"kh", card(i)}, {"ckr", "持卡人"}, {"xfje", 30.0},
                                     {"fth", QStringLiteral("包间%1").arg(i % 3)}, {"ksxfsj", dt(i, 9)},
                                     {"yjssj", dt(i, 11)}, {"jsxfsj", dt(i, 11)}, {"tzjs", "是"}, {"xfsj", 2.0},
                                     {"yjssj_sz", 20240301110000.0}, {"ssjs", i % 2 ? "是" : "否"}});
            insertRow(c, "cwg", {{"bm", QStringLiteral("G%1").arg(i)}, {"mc", QStringLiteral("柜%1").arg(i)},
                                 {"sfzy", i % 2 ? "是" : "否"}, {"zjje", 5.0}, {"kh", card(i)}, {"zyrq", dt(i)}});
            insertRow(c, "货品信息表", {{"bm", QStringLiteral("H%1").arg(i)}, {"jm", "毛巾"}, {"qm", "白毛巾"},
                                        {"dw", "条"}, {"dj", 3.5}, {"dhjf", 20.0}, {"sslb", "日用"}});
            // Bill numbers repeat every four rows (i = 5 gives "JFD-20240301-00001"), so several
            // header and detail rows share a bill, and each detail row carries the bill of its
            // header row.
            const QString bill = QStringLiteral("JFD-20240301-%1").arg(i % 4, 5, 10, QChar('0'));
            insertRow(c, "积分出库信息表", {{"djbh", bill}, {"bh", i}, {"rdrq", dt(i)}, {"dwjc", card(i)},
                                            {"jsr", "经手人"}, {"ckmc", "总仓"}, {"czy", op}, {"hjsl", 2.0},
                                            {"hjje", 40.0}, {"shbz", "未审核"}});
            insertRow(c, "积分出库信息详表", {{"djbh", bill}, {"rdrq", dt(i)}, {"dwjc", card(i)}, {"bm", "H1"},
                                              {"jm", "毛巾"}, {"dw", "条"}, {"sl", 2.0}, {"chdj", 20.0},
                                              {"je", 40.0}, {"czy", op}});
        }
    });
}

// Fills the buffer tables on the report connection, with every value written as text; like
// fillMain, it clears them first inside one transaction.
void fillBuffers(Connection &c, int n)
{
    platform::db::transaction(c, [&] {
        for (const char *t : {"report_card_xf", "report_card_zl", "report_ckck", "report_xftj"}) {
            platform::db::Query q(c);
            q.setSql(QStringLiteral("delete from ") + QString::fromUtf8(t));
            q.execSql();
        }
        for (int i = 0; i < n; ++i) {
            insertRow(c, "report_card_xf", {{"卡号", card(i)}, {"持卡人", "持卡人"}, {"卡中金额", "100.00"},
                                             {"消费金额", "12.50"}, {"实收金额", "10.63"}, {"结存金额", "89.37"},
                                             {"折扣", "0.85"}, {"消费说明", "现金"}, {"消费方式", "储值消费"},
                                             {"消费日期", "2024-03-05"}});
            insertRow(c, "report_card_zl", {{"卡号", card(i)}, {"持卡人", "持卡人"}, {"售卡金额", "300"},
                                             {"消费金额", "300"}, {"卡名称", "金卡"}, {"限期消费", "否"},
                                             {"年龄", "30"}});
            insertRow(c, "report_ckck", {{"卡号", card(i)}, {"持卡人", "持卡人"}, {"卡中金额", "10"},
                                          {"存款金额", "50"}, {"总计金额", "60"}});
            insertRow(c, "report_xftj", {{"卡号", card(i)}, {"持卡人", "持卡人"}, {"顾客类型", "固定客户"},
                                          {"消费次数", "3"}, {"存款次数", "1"}, {"消费总额", "30.5"},
                                          {"存款总额", "100"}, {"余额", "69.5"}});
        }
    });
}

// The buffer table behind each buffer data set in the print flow.
QString bufferOf(const QString &dataSet)
{
    // Data sets missing from the map give an empty string, which bindRows reads as "not a buffer
    // data set".
    static const QHash<QString, QString> map{{"消费业务打印", "report_card_xf"},
                                             {"会员资料打印", "report_card_zl"},
                                             {"存款信息打印", "report_ckck"},
                                             {"消费统计报表", "report_xftj"}};
    return map.value(dataSet);
}

// The data module on the program folder, with a company name and a date range
// for the reports that print them.
void openData(TForm_data &data)
{
    // The data module is registered before FormCreate, and each test unregisters it with
    // setForm_data(nullptr) before the module goes out of scope.
    setForm_data(&data);
    data.FormCreate();
    QVERIFY(data.mainDatabaseOpen() && data.reportDatabasesOpen());
    // Stores the company name in the system table and refreshes ADOksmc, so templates that print
    // [公司信息.ksmc] show 星光会所, which the catalogue test looks for.
    platform::db::RowBuffer company(data.conn, "系统信息表");
    company.setValue("ksmc", "星光会所");
    company.post();
    data.ADOksmc.refresh();
    // Sets the first range to March 2024 and disables the second, which yields the "2024-03-01 至
    // 2024-03-31" text the catalogue test expects.
    writeReportDateRanges({{true, QDate(2024, 3, 1), QDate(2024, 3, 31)}, {false, {}, {}}});
}

// Fills every table a template reads with `rows` rows and lets the data sets
// read them as the windows select them.
void bindRows(TForm_data &data, const QString &master, int rows)
{
    // The tables are filled before the models refresh; refreshing first would leave the models
    // showing the previous call's rows.
    fillMain(data.conn, rows);
    fillBuffers(data.reportOneConn, rows);
    for (platform::db::LazyTableModel *m : {&data.ADOdorv, &data.ADOxfjr, &data.ADOczjr, &data.ADOcwg, &data.ADOhp,
                                            &data.ADOhpck_jf, &data.ADOckcx_jf})
        m->refresh();
    // fillMain writes tzjs = '是' on every card_js row, so this filtered set and the unfiltered one
    // below both see all rows.
    data.ADOjsxf.setQuery("*", "card_js where tzjs = '是'");
    data.ADOsyjsxf.setQuery("*", "card_js");
    // Only buffer data sets reopen ADOreport_one, on a select from their buffer table; other
    // masters leave it untouched.
    if (!bufferOf(master).isEmpty()) {
        data.ADOreport_one.setSql("select * from " + bufferOf(master));
        data.ADOreport_one.open();
    }
}

// Returns only standard output; a process that does not finish within 60 seconds gives an empty
// string, which callers treat as no words or no text.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Word {
    QString text;
    // yMax minus yMin of the word's box as pdftotext reports it.
    double height = 0; // points
};

// The words of a PDF page with their heights, as pdftotext -bbox reads them.
QList<Word> pdfWords(const QString &pdf, int page)
{
    // Captures yMin, yMax and the word text; the x coordinates are matched but not kept.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[-\\d.]+\" yMin=\"([-\\d.]+)\" xMax=\"[-\\d.]+\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    const QString n = QString::number(page);
    QList<Word> out;
    const QString html = run("pdftotext", {"-bbox", "-f", n, "-l", n, pdf, "-"});
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(3);
        // &amp; is unescaped last, so text that reads "&amp;lt;" becomes "&lt;" rather than "<".
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        out.append({text, m.captured(2).toDouble() - m.captured(1).toDouble()});
    }
    return out;
}

// The characters of the CJK blocks (radicals and ideographs) in a text.
QSet<QChar> hanOf(const QString &text)
{
    // Keeps code points 0x2E80 to 0x9FFF, which covers the radical blocks and the ideographs, but
    // drops the ideographic space and punctuation, so only characters are compared.
    QSet<QChar> out;
    for (QChar c : text)
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF && c.unicode() != 0x3000 && !c.isPunct())
            out.insert(c);
    return out;
}

// Page `page` of a PDF as pdftoppm draws it, in grey at `dpi`.
QImage pdfPage(const QString &pdf, int page, int dpi)
{
    const QString n = QString::number(page);
    const QString prefix = pdf + QStringLiteral("-page");
    // -singlefile writes exactly prefix.png with no page suffix; if pdftoppm fails, the load gives
    // a null image, and the test's null check catches it.
    run("pdftoppm", {"-f", n, "-l", n, "-r", QString::number(dpi), "-gray", "-png", "-singlefile", pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Where two images of one page differ, and whether the first has ink
// (dark pixels) inside `box`.
struct PageDifference {
    QRect differs;
    bool inkInBox = false;
};

// Scans only the area both images share; differs grows into the bounding box of every differing
// pixel, and ink counts only pixels of the first image darker than 128.
PageDifference compare(const QImage &a, const QImage &b, const QRect &box)
{
    PageDifference out;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y) {
        const uchar *pa = a.constScanLine(y), *pb = b.constScanLine(y);
        for (int x = 0; x < qMin(a.width(), b.width()); ++x) {
            if (pa[x] != pb[x])
                out.differs |= QRect(x, y, 1, 1);
            if (pa[x] < 128 && box.contains(x, y))
                out.inkInBox = true;
        }
    }
    return out;
}

} // namespace

class TestReportTemplates : public QObject {
    Q_OBJECT
private slots:
    // One test row per catalogue entry, named after its file; the two counts pin the catalogue as
    // delivered, so adding or removing an entry fails here first.
    void everyCatalogueTemplatePrintsItsData_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        // The catalogue as delivered, in its own order.
        ProgramFolder folder;
        Connection c(folder.file("data/report.mdb"));
        platform::db::Query q(c);
        q.setSql("select bclj, bclj01, bblb from report order by id");
        q.open();
        QSet<QString> categories;
        for (; !q.eof(); q.next()) {
            QTest::newRow(qPrintable(q.asString("bclj01"))) << q.asString("bclj01") << q.asString("bclj");
            categories << q.asString("bblb");
        }
        QCOMPARE(q.recordCount(), 28);
        QCOMPARE(categories.size(), 15);
    }

    void everyCatalogueTemplatePrintsItsData()
    {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        ProgramFolder program;
        ScriptedDialogs dialogs;
        TForm_data data;
        openData(data);

        QString error;
        // Resolves the catalogue's folder and file to a path, or returns empty and fills error,
        // which is then shown as the failure message.
        const QString path = Tform_report::templatePath(folder, file, &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        auto original = Template::load(path, &error);
        QVERIFY2(original, qPrintable(error));
        // The template's master must name one of the module's data sets; otherwise binding and the
        // row counts below would be meaningless.
        const QString master = original->master;
        QVERIFY2(data.reportData.contains(master), qPrintable(master));

        // Save, then load: the same template.
        QTemporaryDir tmp;
        // Saving and reloading must give a template equal to the loaded one under its operator==.
        QVERIFY(original->save(tmp.filePath("copy.apt"), &error));
        auto copy = Template::load(tmp.filePath("copy.apt"), &error);
        QVERIFY2(copy && *copy == *original, qPrintable(error));

        // Empty when the template does not reference the company field, and the company check
        // below is skipped for such templates.
        const QString usesCompany = QString::fromUtf8(original->toJson()).contains("[公司信息.ksmc]") ? "星光会所" : "";
        const bool usesRange = QString::fromUtf8(original->toJson()).contains("[查询日期.date1]");
        // Reuses one data module for all three row counts; bindRows replaces the rows each time,
        // so every layout sees exactly that many.
        for (int rows : {0, 1, 100}) {
            bindRows(data, master, rows);

            // Every field the template names exists in the bound data.
            QVERIFY2(data.AcReport1.loadFromFile(path), qPrintable(data.AcReport1.errorString()));
            const ReportDataSet *set = data.reportData.dataSet(master);
            QCOMPARE(set->rowCount(), rows);
            auto doc = data.AcReport1.render();
            QVERIFY2(doc, qPrintable(data.AcReport1.errorString()));
            QVERIFY(doc->pageCount() >= 1);

            QStringList all;
            int detailItems = 0, groupHeaders = 0;
            for (const auto &page : doc->pages)
                for (const DisplayItem &d : page.items) {
                    all << d.text;
                    // Any '[' left in printed text means an expression was not resolved.
                    QVERIFY2(!d.text.contains('['), qPrintable(file + ": " + d.text));
                    detailItems += d.band == BandKind::Detail ? 1 : 0;
                    groupHeaders += d.band == BandKind::GroupHeader ? 1 : 0;
                }
            // Every row printed once.
            QCOMPARE(detailItems, rows * int(original->detail->items.size()));
            // One group per distinct value of the group field, whatever order
            // the rows come in.
            if (!original->groups.isEmpty()) {
                // The group field has the form "set.column"; the part after the first dot names
                // the column, and its distinct values give the expected group count, e.g. the four
                // card names over 100 rows give four groups.
                const QString column = original->groups[0].field.section('.', 1);
                QSet<QString> distinct;
                for (int r = 0; r < rows; ++r)
                    distinct << set->value(r, set->columnIndex(column)).toString();
                const int perHeader = int(original->groups[0].header->items.size());
                QCOMPARE(groupHeaders, int(distinct.size()) * perHeader);
            }
            if (!usesCompany.isEmpty())
                QVERIFY2(all.join('\n').contains(usesCompany), qPrintable(file));
            if (usesRange)
                QVERIFY2(all.join('\n').contains("2024-03-01 至 2024-03-31"), qPrintable(file));
            // A hundred rows of a list need more than one A4 page; a receipt
            // roll stays one page.
            if (rows == 100)
                QVERIFY(original->page.continuous() ? doc->pageCount() == 1 : doc->pageCount() > 1);
        }
        // No dialog may have been raised while loading, laying out or printing.
        QVERIFY(dialogs.calls().isEmpty());
        setForm_data(nullptr);
    }

    // A holder name as long as the sale takes (30 characters) is cut at the
    // edges of its column in the card data list, in print and in the
    // preview: the page differs from one with no name only inside the
    // name's box, and 状态, 余额 and 售卡金额 beside it stay clear.
    void aLongNameIsCutAtItsColumnInPrintAndPreview()
    {
        ProgramFolder program;
        ScriptedDialogs dialogs;
        TForm_data data;
        openData(data);
        QString error;
        // The folder is given with a trailing backslash, as the catalogue stores it.
        const QString path = Tform_report::templatePath("report\\", "hyzlbbdyyb1.apt", &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        const auto original = Template::load(path, &error);
        QVERIFY2(original, qPrintable(error));
        bindRows(data, original->master, 3);
        QVERIFY2(data.AcReport1.loadFromFile(path), qPrintable(data.AcReport1.errorString()));

        // Thirty copies of one wide ideograph, far wider than the column that holds it.
        const QString name = QString(30, QChar(0x9f98)); // 龘, one of the widest
        QTemporaryDir tmp;
        struct Shown {
            QImage pdf, preview;
        };
        QRectF box; // the name's, in millimetres
        // Sets card K0001's holder, refreshes the card model, lays the report out, records the
        // laid-out box of the item showing that holder, then captures page one both as a 150 dpi
        // PDF render and as the preview's page image.
        auto show = [&](const QString &holder) {
            Shown out;
            platform::db::Query q(data.conn);
            q.setSql("update card set ckr = :ckr where kh = :kh");
            q.bind(":ckr", holder);
            q.bind(":kh", card(1));
            q.execSql();
            data.ADOdorv.refresh();
            const auto doc = data.AcReport1.render();
            if (!doc)
                return out;
            for (const DisplayItem &d : doc->pages[0].items)
                if (!holder.isEmpty() && d.text == holder)
                    box = d.rect;
            const QString pdf = tmp.filePath(holder.isEmpty() ? "none.pdf" : "long.pdf");
            // If the export fails, the image stays null and the size check below reports it.
            if (data.AcReport1.exportPdf(pdf))
                out.pdf = pdfPage(pdf, 1, 150);
            // The hook catches the preview when it opens modally, grabs its first page and rejects
            // the dialog so preview() returns without user input.
            setModalHook([&](QDialog &dialog) {
                if (auto *preview = qobject_cast<PreviewDialog *>(&dialog)) {
                    // Zooms so the preview draws at 150 dpi, matching the PDF render; the two
                    // images must then have the same pixel size as their blank-name counterparts.
                    preview->view()->setZoom(150 / double(preview->view()->logicalDpiY()));
                    out.preview = preview->view()->pageImage(0).convertToFormat(QImage::Format_Grayscale8);
                }
                return int(QDialog::Rejected);
            });
            data.AcReport1.preview();
            // Clears the hook so later dialogs are not caught by a lambda that refers to this
            // call's locals.
            setModalHook({});
            return out;
        };
        // The blank name is shown first; box is set only in the second call, since an empty holder
        // matches no item.
        const Shown none = show(QString()), long_ = show(name);
        QVERIFY(!box.isEmpty());
        // The holder column is 20 mm wide, so a box this wide shows that the item was kept to its
        // column.
        QCOMPARE(box.width(), 20.0);
        for (const auto &[label, without, with] : {std::tuple{"print", none.pdf, long_.pdf},
                                                    std::tuple{"preview", none.preview, long_.preview}}) {
            QVERIFY2(!with.isNull() && with.size() == without.size(), label);
            // An A4 page is 210 mm wide; at 150 dpi that is about 1240 pixels, or about 5.9 dots
            // per millimetre.
            const double dotsPerMm = with.width() / 210.0;
            const QRect inBox = QRectF(box.topLeft() * dotsPerMm, box.size() * dotsPerMm).toAlignedRect();
            const PageDifference d = compare(with, without, inBox);
            QVERIFY2(d.inkInBox, label);
            // One pixel of slack on each side allows for antialiasing at the box's rounded edges;
            // any difference beyond it means the name spilled into a neighbouring column.
            QVERIFY2(inBox.adjusted(-1, -1, 1, 1).contains(d.differs),
                     qPrintable(QStringLiteral("%1: the name's box %2,%3 %4x%5, drawn over %6,%7 %8x%9")
                                    .arg(label).arg(inBox.x()).arg(inBox.y()).arg(inBox.width()).arg(inBox.height())
                                    .arg(d.differs.x()).arg(d.differs.y()).arg(d.differs.width())
                                    .arg(d.differs.height())));
        }
        QVERIFY(dialogs.calls().isEmpty());
        setForm_data(nullptr);
    }

    // Laid out to PDF, a template's texts stand at the point sizes it gives
    // them (a word's box is the face's ascent and descent at that size) and
    // the text layer reads back the Chinese characters printed, not radicals
    // that share their glyphs.
    void aPdfShowsTheTemplatesSizesAndCharacters_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("list") << "hyxfbbdyyb1.apt";
        QTest::newRow("grouped") << "hyxfbbdyyb2.apt";
        QTest::newRow("card data") << "hyzlbbdyyb1.apt";
        QTest::newRow("receipt") << "xfywybpj.apt";
    }

    void aPdfShowsTheTemplatesSizesAndCharacters()
    {
        QFETCH(QString, file);
        ProgramFolder program;
        ScriptedDialogs dialogs;
        TForm_data data;
        openData(data);
        QString error;
        const QString path = Tform_report::templatePath("report\\", file, &error);
        const auto original = Template::load(path, &error);
        QVERIFY2(original, qPrintable(error));
        bindRows(data, original->master, 10);
        QVERIFY2(data.AcReport1.loadFromFile(path), qPrintable(data.AcReport1.errorString()));
        auto doc = data.AcReport1.render();
        QVERIFY2(doc, qPrintable(data.AcReport1.errorString()));
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath("r.pdf");
        QVERIFY2(data.AcReport1.exportPdf(pdf), qPrintable(data.AcReport1.errorString()));

        // Each word of the first page against the sizes of the items it
        // stands in.
        QHash<QString, QList<double>> heights;
        for (const DisplayItem &d : doc->pages[0].items) {
            // Only text items with a font contribute expected heights.
            if (d.type != ItemType::Text || d.font < 0)
                continue;
            const FontSpec &f = doc->fonts[d.font];
            const QRawFont face = QRawFont::fromFont(fontOf(f));
            // Ascent plus descent per pixel size gives the height ratio of the face; at a ratio of
            // 1.2 a 9 pt item expects words 10.8 pt tall.
            const double perPoint = (face.ascent() + face.descent()) / face.pixelSize();
            // Words are split on spaces as pdftotext splits them, and each word may carry several
            // expected heights if it appears at different sizes.
            for (const QString &w : d.text.split(' ', Qt::SkipEmptyParts))
                heights[w] << f.size * perPoint;
        }
        int checked = 0;
        for (const Word &w : pdfWords(pdf, 1)) {
            if (!heights.contains(w.text))
                continue;
            bool near = false;
            for (double expected : heights[w.text])
                near = near || std::abs(w.height / expected - 1) <= 0.15;
            QVERIFY2(near, qPrintable(QStringLiteral("%1: %2 pt tall").arg(w.text).arg(w.height)));
            ++checked;
        }
        // At least five words must have been matched, so a page whose text did not extract cannot
        // pass vacuously.
        QVERIFY2(checked >= 5, qPrintable(QString::number(checked)));

        QSet<QChar> printed;
        for (const QString &t : doc->texts(0))
            printed += hanOf(t);
        // Reads back the plain text layer of page one; a radical stored in place of an ideograph
        // would show up as a difference between the two sets.
        const QSet<QChar> read = hanOf(run("pdftotext", {"-f", "1", "-l", "1", pdf, "-"}));
        QVERIFY(!printed.isEmpty());
        auto sorted = [](const QSet<QChar> &set) {
            QString out;
            for (QChar c : set)
                out += c;
            std::sort(out.begin(), out.end());
            return out;
        };
        // Sorted strings make a mismatch readable in the failure output.
        QCOMPARE(sorted(read), sorted(printed));
        setForm_data(nullptr);
    }
};

QTEST_MAIN(TestReportTemplates)
#include "test_report_templates.moc"
