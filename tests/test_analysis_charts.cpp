// The analysis charts: the two grouped statistics with their filters and
// ranges, the series drawn per ticked box in their colours, the 3D switch,
// the print on the default printer and its failure.
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/chart/chart.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/values/datetext.h"
#include "queries/commands.h"
#include "queries/form_zhtjfx.h"
#include "platform/print/print.h"
#include "support/cups_pdf.h"
#include "support/noprinter.h"
#include "support/program.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QThread>
#include <QtTest>

using platform::Clock;
using platform::chart::Chart;
using platform::chart::ChartPoint;
using queries::TForm_zhtjfx;

namespace {

// Logs in the operator through status panel 1 and the current operator, and installs the query
// commands so that runCommand("N52") can open the analysis window.
struct Program : testsupport::Program {
    Program() : testsupport::Program(QStringLiteral("超级管理员"))
    {
        main->setCurrentOperator(QStringLiteral("超级管理员"));
        queries::installCommands(services());
    }
    // Deleting the single tabbed instance keeps a window left by one test out of the next test.
    ~Program() { delete core::TabbedChildWindow::instance<TForm_zhtjfx>(); }

    // Inserts `rows` identical rows into card_xf for card kh, with xfrqrq holding the day and xfrq
    // holding 10:00 on that day.
    void journal(const QString &kh, const QDate &day, int rows = 1)
    {
        for (int i = 0; i < rows; ++i)
            platform::db::insertRow(data->conn, "card_xf",
                                    {{"kh", kh}, {"czy", QStringLiteral("超级管理员")},
                                     {"xfrqrq", platform::datetext::toDatabase(day)},
                                     {"xfrq", platform::datetext::toDatabase(QDateTime(day, QTime(10, 0)))}});
    }
    // One card with status 正常, sold on `sold`, with the given kmc and jcklx.
    void card(const QString &kh, const QDate &sold, const QString &kmc, const QString &jcklx)
    {
        platform::db::insertRow(data->conn, "card",
                                {{"kh", kh}, {"zt", QStringLiteral("正常")}, {"skrq", platform::datetext::toDatabase(sold)},
                                 {"kmc", kmc}, {"jcklx", jcklx}});
    }
    // Returns the instance that the command left open, or null when none was opened.
    TForm_zhtjfx *open()
    {
        main->runCommand("N52");
        return core::TabbedChildWindow::instance<TForm_zhtjfx>();
    }
};

// "label=count" of a series.
QStringList drawn(const Chart *chart, int series)
{
    // For example, a point labelled day(2) with value 3 gives day(2) + "=3".
    QStringList out;
    for (const ChartPoint &p : chart->series(series).points)
        out << QStringLiteral("%1=%2").arg(p.label).arg(p.value);
    return out;
}

// Builds expected March 2026 labels with the same datetext formatting that the checks compare
// against.
QString day(int d) { return platform::datetext::dateText(QDate(2026, 3, d)); }

} // namespace

class TestAnalysisCharts : public QObject {
    Q_OBJECT
private slots:
    // With the clock fixed on 31 March 2026, both default ranges run from 1 to 31 March, as
    // openingValues checks.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 3, 31), QTime(9, 0))); }
    void cleanup() { Clock::reset(); }

    void openingValues()
    {
        Program p;
        p.exec("insert into jbzl (kmc) values ('金卡')");
        p.exec("insert into jbzl (kmc) values ('')");
        p.exec("insert into jbzl (kmc) values ('银卡')");
        TForm_zhtjfx *w = p.open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("综合统计分析"));
        QCOMPARE(p.main->tabStrip()->tabText(p.main->tabStrip()->currentIndex()), QString("综合统计分析"));
        QCOMPARE(w->DateTimePicker1->date(), QDate(2026, 3, 1));
        QCOMPARE(w->DateTimePicker2->date(), QDate(2026, 3, 31));
        QCOMPARE(w->DateTimePicker3->date(), QDate(2026, 3, 1));
        QCOMPARE(w->DateTimePicker4->date(), QDate(2026, 3, 31));
        QStringList names;
        for (int i = 0; i < w->ComboBox3->count(); ++i)
            names << w->ComboBox3->itemText(i);
        // The card kinds come from jbzl in query order, and the row with an empty kmc is left out.
        QCOMPARE(names, p.program.column("select kmc from jbzl where kmc<>''"));
        QVERIFY(names.contains("金卡") && names.contains("银卡") && !names.contains(""));
        QCOMPARE(w->ComboBox3->currentText(), QString());
        QCOMPARE(w->ComboBox2->currentText(), QString());
        QCOMPARE(w->ComboBox2->count(), 6);
        QVERIFY(w->CheckBox2->isChecked() && w->CheckBox6->isChecked());
        QVERIFY(!w->CheckBox1->isChecked() && !w->CheckBox3->isChecked() && !w->CheckBox4->isChecked());
        QCOMPARE(w->pageLayout().pageSize().id(), QPageSize::A4);
        QCOMPARE(w->pageLayout().margins(QPageLayout::Millimeter), QMarginsF(25, 25, 25, 25));
        // The card-number box keeps only number keys.
        QTest::keyClicks(w->Edit1, "12a-b.3");
        // The letters a and b are dropped, while the digits, '-' and '.' are kept.
        QCOMPARE(w->Edit1->text(), QString("12-.3"));
        // Open again: forward, no second window.
        QCOMPARE(p.open(), w);
    }

    void customerFlowPerDay()
    {
        Program p;
        p.journal("001", QDate(2026, 3, 2), 2);
        p.journal("002", QDate(2026, 3, 2));
        p.journal("", QDate(2026, 3, 5));          // a customer without a card
        p.journal("001", QDate(2026, 3, 9), 4);
        p.journal("001", QDate(2026, 2, 28));      // before the range
        p.journal("001", QDate(2026, 4, 1));       // after it
        TForm_zhtjfx *w = p.open();

        // Counts per day within 1–31 March: on the 2nd, two rows for 001 and one for 002 give 3;
        // the card-less row gives 1 on the 5th; 4 on the 9th. The rows on 28 February and 1 April
        // fall outside.
        w->BitBtn1Click();
        QCOMPARE(drawn(w->Chart1, TForm_zhtjfx::Line), QStringList({day(2) + "=3", day(5) + "=1", day(9) + "=4"}));
        QVERIFY(w->Chart1->series(TForm_zhtjfx::Bar).points.isEmpty());
        QVERIFY(w->Chart1->series(TForm_zhtjfx::Point).points.isEmpty());

        w->Edit1->setText("001");
        w->BitBtn1Click();
        // The filter on 001 drops 002 and the row without a card, which leaves 2 and 4.
        QCOMPARE(drawn(w->Chart1, TForm_zhtjfx::Line), QStringList({day(2) + "=2", day(9) + "=4"}));
        // A card without rows, and a typed value that could change the SQL.
        for (const char *kh : {"999", "' or ''='"}) {
            w->Edit1->setText(kh);
            w->BitBtn1Click();
            QVERIFY(w->Chart1->series(TForm_zhtjfx::Line).points.isEmpty());
        }
        // A range without rows.
        w->Edit1->clear();
        // From 10 to 31 March nothing is left, because the 9th is the last day in range with rows.
        w->DateTimePicker1->setDate(QDate(2026, 3, 10));
        w->BitBtn1Click();
        QVERIFY(w->Chart1->series(TForm_zhtjfx::Line).points.isEmpty());
        // Both ends included.
        w->DateTimePicker1->setDate(QDate(2026, 3, 5));
        w->DateTimePicker2->setDate(QDate(2026, 3, 9));
        w->BitBtn1Click();
        QCOMPARE(drawn(w->Chart1, TForm_zhtjfx::Line), QStringList({day(5) + "=1", day(9) + "=4"}));
    }

    void seriesPerTickedBox()
    {
        Program p;
        p.journal("001", QDate(2026, 3, 2));
        p.journal("001", QDate(2026, 3, 3), 3);
        TForm_zhtjfx *w = p.open();

        // CheckBox2 alone drives the Line series by default, so unticking it leaves all three
        // series empty.
        w->CheckBox2->setChecked(false);
        w->BitBtn1Click();
        for (int s : {0, 1, 2})
            QVERIFY(w->Chart1->series(s).points.isEmpty());

        for (QCheckBox *box : {w->CheckBox1, w->CheckBox2, w->CheckBox3})
            box->setChecked(true);
        w->BitBtn1Click();
        const QStringList expected{day(2) + "=1", day(3) + "=3"};
        // The colours are indexed by series number, so Line, Bar and Point are 0, 1 and 2 in that
        // order.
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int s : {TForm_zhtjfx::Line, TForm_zhtjfx::Bar, TForm_zhtjfx::Point}) {
            QCOMPARE(drawn(w->Chart1, s), expected);
            for (const ChartPoint &pt : w->Chart1->series(s).points)
                QCOMPARE(pt.color, colours[s]);
        }
        QVERIFY(w->Chart1->series(TForm_zhtjfx::Bar).showValues);
        QVERIFY(!w->Chart1->series(TForm_zhtjfx::Line).showValues);
        // The legend: value and share of each point.
        QCOMPARE(w->Chart1->legendLines(), QStringList({"1  25%  " + day(2), "3  75%  " + day(3)}));

        // The 3D switch takes effect at the next run and changes the picture.
        const QImage flat = w->Chart1->image(QSize(600, 400));
        w->CheckBox4->setChecked(true);
        // Ticking the box alone leaves the chart flat until the next run.
        QVERIFY(!w->Chart1->view3D());
        w->BitBtn1Click();
        QVERIFY(w->Chart1->view3D());
        QVERIFY(w->Chart1->image(QSize(600, 400)) != flat);
        // Red, green and blue are all painted.
        const QImage img = w->Chart1->image(QSize(600, 400));
        // Scans every pixel for exactly pure red, green and blue.
        bool red = false, green = false, blue = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                red |= c == QColor(Qt::red);
                green |= c == QColor(Qt::green);
                blue |= c == QColor(Qt::blue);
            }
        QVERIFY(red && green && blue);
    }

    void cardSales()
    {
        Program p;
        p.card("A1", QDate(2026, 3, 3), "金卡", "月卡");
        p.card("A2", QDate(2026, 3, 3), "金卡", "年卡");
        p.card("A3", QDate(2026, 3, 3), "银卡", "月卡");
        p.card("A4", QDate(2026, 3, 20), "金卡", "月卡");
        p.card("A5", QDate(2026, 2, 1), "金卡", "月卡");
        // A sale date with a time of day counts on its day, the last one too.
        p.exec("insert into card (kh, zt, skrq, kmc, jcklx) values ('A6', '正常', '2026-03-31 15:30:00', '银卡', '年卡')");
        p.exec("insert into card (kh, zt, skrq, kmc, jcklx) values ('A7', '正常', '2026-03-03 09:10:00', '银卡', '年卡')");
        TForm_zhtjfx *w = p.open();
        // The first page's range does not apply to the second.
        w->DateTimePicker1->setDate(QDate(2026, 3, 25));

        struct Case { const char *kmc, *jcklx; QStringList expected; };
        // With no filter, A1, A2, A3 and A7 give 4 on the 3rd, A4 gives 1 on the 20th, A6 gives 1
        // on the 31st, and A5 (1 February) is out. 金卡 leaves A1, A2 and A4; 月卡 leaves A1, A3 and
        // A4; both together leave A1 and A4; no card has 周卡.
        const Case cases[] = {
            {"", "", {day(3) + "=4", day(20) + "=1", day(31) + "=1"}},
            {"金卡", "", {day(3) + "=2", day(20) + "=1"}},
            {"", "月卡", {day(3) + "=2", day(20) + "=1"}},
            {"金卡", "月卡", {day(3) + "=1", day(20) + "=1"}},
            {"", "周卡", {}},
        };
        for (const Case &c : cases) {
            w->ComboBox3->setCurrentText(QString::fromUtf8(c.kmc));
            w->ComboBox2->setCurrentText(QString::fromUtf8(c.jcklx));
            w->BitBtn5Click();
            QCOMPARE(drawn(w->Chart2, TForm_zhtjfx::Line), c.expected);
        }
        // The card sales draw only in Chart2, and Chart1 stays empty.
        QVERIFY(w->Chart1->series(TForm_zhtjfx::Line).points.isEmpty());
        // Its own range.
        w->ComboBox3->setCurrentText("");
        w->ComboBox2->setCurrentText("");
        // From 1 February to 3 March: A5 gives 1 and the four sales on the 3rd give 4. CheckBox5
        // draws them as the Bar series.
        w->DateTimePicker3->setDate(QDate(2026, 2, 1));
        w->DateTimePicker4->setDate(QDate(2026, 3, 3));
        w->CheckBox5->setChecked(true);
        w->BitBtn5Click();
        QCOMPARE(drawn(w->Chart2, TForm_zhtjfx::Bar), QStringList({"2026-02-01=1", day(3) + "=4"}));
    }

    void printsTheWindowImage()
    {
        QProcess lp;
        lp.start("lpstat", {"-d"});
        lp.waitForFinished(5000);
        // lpstat -d names the default printer; the test only runs when that name contains PDF.
        if (!QString::fromLocal8Bit(lp.readAllStandardOutput()).contains("PDF"))
            QSKIP("no cups-pdf default printer (scripts/start-test-services.sh)");
        Program p;
        p.journal("001", QDate(2026, 3, 2), 2);
        TForm_zhtjfx *w = p.open();
        w->resize(900, 600);
        w->BitBtn1Click();
        // One second earlier, so that a file stamped within the same second as the print still
        // counts.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        w->BitBtn2Click();
        QVERIFY(p.dialogs.boxes().isEmpty());
        QVERIFY(!w->Panel1->isHidden());

        const QDir folder(testsupport::printedPdfFolder());
        QString pdf;
        // Polls up to 150 × 200 ms = 30 seconds for a non-empty PDF written after the print.
        for (int i = 0; i < 150 && pdf.isEmpty(); ++i) {
            for (const QFileInfo &fi : folder.entryInfoList({"*zhtjfx*.pdf"}, QDir::Files, QDir::Time))
                if (fi.lastModified() >= before && fi.size() > 0) {
                    pdf = fi.absoluteFilePath();
                    break;
                }
            if (pdf.isEmpty())
                QThread::msleep(200);
        }
        QVERIFY2(!pdf.isEmpty(), "no PDF printed");
        QThread::msleep(300);
        QProcess info;
        info.start("pdfinfo", {pdf});
        info.waitForFinished(10000);
        // The printed window is exactly one page.
        QVERIFY(QString::fromLocal8Bit(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));
        QProcess images;
        images.start("pdfimages", {"-list", pdf});
        images.waitForFinished(10000);
        const QStringList lines = QString::fromLocal8Bit(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // pdfimages -list prints two header lines and then one line per image, so three lines mean
        // at least one image.
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n'))); // two header lines and the image
    }

    void printFailure()
    {
        // In the parent, the test only runs the child and passes on its result and output.
        if (!testsupport::inProcessWithoutPrinter()) {
            QByteArray output;
            QVERIFY2(testsupport::rerunWithoutPrinter("printFailure", &output), output.constData());
            return;
        }
        QVERIFY(!platform::hasDefaultPrinter());
        Program p;
        TForm_zhtjfx *w = p.open();
        // The print button of the second page is BitBtn6, which is why the page is switched first.
        w->PageControl1->setCurrentIndex(1);
        w->BitBtn6Click();
        // Exactly one box, the print error, with caption 提示 and an error icon.
        QCOMPARE(p.dialogs.texts(), QStringList({"打印出错！"}));
        QCOMPARE(p.dialogs.lastBox().caption(), QString("提示"));
        QCOMPARE(p.dialogs.lastBox().request.icon, platform::DialogIcon::Error);
        QVERIFY(!w->Panel2->isHidden());
    }

    void pageSetupKeepsTheChoice()
    {
        Program p;
        TForm_zhtjfx *w = p.open();
        // The page-setup window is rejected, so the layout keeps A4 with 25 mm margins.
        p.dialogs.answerModal([](QDialog &) { return int(QDialog::Rejected); });
        w->BitBtn3Click();
        QCOMPARE(w->pageLayout().margins(QPageLayout::Millimeter), QMarginsF(25, 25, 25, 25));
        w->BitBtn4Click();
        // BitBtn4 closes the window, which leaves no instance behind.
        QVERIFY(!core::TabbedChildWindow::instance<TForm_zhtjfx>());
    }
};

QTEST_MAIN(TestAnalysisCharts)
#include "test_analysis_charts.moc"
