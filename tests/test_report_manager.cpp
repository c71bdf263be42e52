// The report print manager: buttons by report rights (and the same check in
// each handler), the print sequence OpenReportManager, the catalogue list,
// deleting reports and their files, template paths that must stay inside the
// report folder, printing on the default printer, and the print preparations.
#include "support/noprinter.h"
#include "support/program.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/form_report.h"
#include "core/reports/form_report_new.h"
#include "core/reports/reportdata.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "report/report_designer.h"
#include "report/report_preview.h"
#include "platform/db/columnwidths.h"
#include "support/cups_pdf.h"
#include "support/fixture.h"
#include "support/scripted_dialogs.h"
#include "ui_form_bbyj.h"
#include "ui_form_report.h"
#include "ui_form_report_new.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include "platform/system/clock.h"
#include "platform/ui/guard.h"
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cups/cups.h>

using namespace core;
using platform::DialogAnswer;
using platform::DialogIcon;
using platform::DialogKind;
using platform::db::Connection;
using platform::db::Query;
using testsupport::DialogCall;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

namespace {

// kSuper is the operator that sees every button even with no rows in yhqxb, as the last row of the
// rights table shows. kRefused is the text each guarded handler shows when it refuses.
const QString kSuper = QStringLiteral("超级管理员");
const QString kRefused = QStringLiteral("你未被授权使用此功能！");

// The main window, the data module and the manager as the program has them,
// with an operator logged in.
struct Program : testsupport::Program {
    // Owned here and registered with setForm_report, so OpenReportManager and the other free
    // functions under test reach this instance.
    std::unique_ptr<Tform_report> manager;

    // The base class logs in op. The manager is created after that and registered at once.
    explicit Program(const QString &op = kSuper) : testsupport::Program(op)
    {
        manager = std::make_unique<Tform_report>();
        setForm_report(manager.get());
    }
    // Unregisters before destroying, so the registration never points at a deleted manager.
    ~Program()
    {
        setForm_report(nullptr);
        manager.reset();
    }
    Ui::Tform_report *ui() const { return manager->form(); }

    // Returns the first column of the first row that aggregate gives, or a null QVariant when
    // there is no row.
    QVariant scalar(Connection &c, const QString &sql) const
    {
        const QVariantList row = platform::db::aggregate(c, sql);
        return row.isEmpty() ? QVariant() : row.first();
    }
    int catalogueRows() const { return scalar(data->reportConn, "select count(*) from report").toInt(); }
    // Inserts one catalogue row: bbmc is the name, bblb the category, bclj the folder and bclj01
    // the file. sfyb 1 marks a sample report, which delete refuses.
    qint64 addReport(const QString &name, const QString &category, const QString &folder, const QString &file,
                     bool sample = false)
    {
        return platform::db::insertRow(data->reportConn, "report",
                                       {{"bbmc", name}, {"bblb", category}, {"bclj", folder},
                                        {"bclj01", file}, {"sfyb", sample ? 1 : 0}});
    }
    // Shows a category in the manager as a print button would, without the
    // modal loop, and makes the row named `name` current.
    void showCategory(const QString &category, const QString &name = {})
    {
        // The operator is stored first, as the print sequence does. The category is then applied
        // through the same change handler the combo box uses, and the form is shown.
        storePrintOperator();
        ui()->ComboBox1->setEditText(category);
        manager->ComboBox1Change();
        manager->FormShow();
        // Every row whose bbmc equals name is made current in turn, so if names repeat, the last
        // one wins.
        if (!name.isEmpty())
            for (int r = 0; r < data->ADOreport_setup.rowCount(); ++r)
                if (data->ADOreport_setup.value(r, "bbmc").toString() == name)
                    manager->setCurrentRow(r);
    }
    QStringList listed(const QString &column) const
    {
        QStringList out;
        for (int r = 0; r < data->ADOreport_setup.rowCount(); ++r)
            out << data->ADOreport_setup.value(r, column).toString();
        return out;
    }
    QString reportSys(const QString &column) const
    {
        // column is spliced into the statement text, so callers pass only fixed column names.
        // Ordering by rowid picks the first row written.
        return scalar(data->dateConn, "select " + column + " from report_sys order by rowid limit 1").toString();
    }
};

// A locker list of `rows` lockers, five to a page, under a title of its own
// (the PDF printer names its file by the title), shown current in the
// manager.
QString lockerReport(Program &p, const char *prefix, int rows)
{
    // The pid and the milliseconds make the title unique per run. For example, prefix kvrange with
    // pid 1234 gives kvrange1234x followed by the time, so this report's file can be picked out in
    // the PDF printer's folder.
    const QString title = QStringLiteral("%1%2x%3")
                              .arg(QLatin1String(prefix))
                              .arg(QCoreApplication::applicationPid())
                              .arg(QDateTime::currentMSecsSinceEpoch());
    // All lockers go in within one transaction. Codes are G followed by the index padded to six
    // digits: G000000, G000001 and so on.
    platform::db::transaction(p.data->conn, [&] {
        Query q(p.data->conn);
        q.setSql("insert into cwg (bm, mc, sfzy, zjje) values (:bm, :mc, '否', 10)");
        for (int i = 0; i < rows; ++i) {
            q.bind(":bm", QStringLiteral("G%1").arg(i, 6, 10, QChar('0')));
            q.bind(":mc", QStringLiteral("更衣柜%1").arg(i));
            q.execSql();
        }
    });
    // The grid is refreshed so the data set the template reads sees the new lockers.
    p.data->ADOcwg.refresh();
    platform::report::Template t;
    t.title = title;
    t.master = QStringLiteral("储物柜明细表");
    platform::report::Item line;
    line.type = platform::report::ItemType::Text;
    line.w = 100;
    line.h = 5;
    line.text = QStringLiteral("[储物柜明细表.bm] [储物柜明细表.mc]");
    // A 50-unit detail band gives the five rows per page stated above, so 20 rows make the four
    // pages the preview test expects. The page footer prints the page number and the page count.
    t.detail = platform::report::Band{50, {line}};
    platform::report::Item number = line;
    number.text = QStringLiteral("第[PAGE]页 共[PAGES]页");
    t.pageFooter = platform::report::Band{10, {number}};
    const QString file = title + QStringLiteral(".apt");
    QString error;
    // A failed save only warns, and the catalogue row is filed either way.
    if (!t.save(p.folder.file("report/" + file), &error))
        qWarning() << error;
    p.addReport(title, "储物柜明细报表", "report\\", file);
    p.showCategory("储物柜明细报表", title);
    return title;
}

// Checks the eight action buttons in a fixed order and lists those not hidden. isHidden reflects
// hide() even while the manager is off screen, where isVisible would be false for all of them.
QStringList visibleButtons(Ui::Tform_report *ui)
{
    QStringList out;
    for (QWidget *b : {static_cast<QWidget *>(ui->ToolButton6), static_cast<QWidget *>(ui->ToolButton10),
                       static_cast<QWidget *>(ui->ToolButton1), static_cast<QWidget *>(ui->ToolButton3),
                       static_cast<QWidget *>(ui->ToolButton8), static_cast<QWidget *>(ui->ToolButton2),
                       static_cast<QWidget *>(ui->ToolButton5), static_cast<QWidget *>(ui->ToolButton11)})
        if (!b->isHidden())
            out << b->objectName();
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only if the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestReportManager : public QObject {
    Q_OBJECT
private slots:
    void buttonsFollowTheReportRights_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("rights"); // code=pd rows for the operator
        QTest::addColumn<bool>("clearSuper");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<bool>("firstSeparator");
        QTest::addColumn<bool>("secondSeparator");
        const QStringList all{"ToolButton6", "ToolButton10", "ToolButton1", "ToolButton3",
                              "ToolButton8", "ToolButton2", "ToolButton5", "ToolButton11"};
        // ToolButton11 shows even with no right at all. ToolButton4 and ToolButton9 are the two
        // separators, compared on their own.
        QTest::newRow("no right") << "收银员" << QStringList() << false << QStringList{"ToolButton11"} << false
                                  << false;
        // Lowercase n004 counts as N004, so right codes match without regard to case.
        QTest::newRow("only N004") << "收银员" << QStringList{"n004=true"} << false
                                   << QStringList{"ToolButton3", "ToolButton11"} << false << true;
        // Only N003=true shows a button. The pd values TRUE, ' true' and 是 are not the exact text
        // true, while the uppercase code N003 still matches.
        QTest::newRow("pd exactly true") << "收银员" << QStringList{"n001=TRUE", "n002= true", "N003=true", "n007=是"}
                                         << false << QStringList{"ToolButton1", "ToolButton11"} << true << false;
        // No rows are added for 营业员 here, so its six buttons come from the rights already stored
        // for that operator.
        QTest::newRow("delivered 营业员") << "营业员" << QStringList() << false
                                          << QStringList{"ToolButton6", "ToolButton10", "ToolButton3", "ToolButton8",
                                                         "ToolButton2", "ToolButton11"}
                                          << true << true;
        // Even with its own yhqxb rows deleted, 超级管理员 sees every button and both separators.
        QTest::newRow("超级管理员 without rows") << kSuper << QStringList() << true << all << true << true;
    }

    void buttonsFollowTheReportRights()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, rights);
        QFETCH(bool, clearSuper);
        QFETCH(QStringList, visible);
        QFETCH(bool, firstSeparator);
        QFETCH(bool, secondSeparator);
        Program p(op);
        if (clearSuper) {
            Query q(p.data->conn);
            q.setSql("delete from yhqxb where yhmc = '超级管理员'");
            q.execSql();
        }
        // Each right splits at the first '='. The part before it is yhqx and everything after is
        // pd, so 'n002= true' keeps its leading blank.
        for (const QString &r : rights)
            platform::db::insertRow(p.data->conn, "yhqxb",
                                    {{"yhmc", op}, {"yhqx", r.section('=', 0, 0)}, {"pd", r.section('=', 1)}});
        // A hidden button from an earlier showing comes back for the next operator.
        p.ui()->ToolButton6->hide();
        p.manager->FormShow();
        QCOMPARE(visibleButtons(p.ui()), visible);
        // Each separator's visibility is compared on its own, because the rows set the two
        // independently of the buttons listed.
        QCOMPARE(!p.ui()->ToolButton4->isHidden(), firstSeparator);
        QCOMPARE(!p.ui()->ToolButton9->isHidden(), secondSeparator);
        // Showing the buttons must not raise any dialog.
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    void handlersCheckTheRightThemselves()
    {
        Program p("收银员");
        // A non-sample row, added so every handler has a current row to act on.
        p.addReport("临时报表", "储物柜明细报表", "report\\", "cwgmxybbb1.apt");
        p.showCategory("储物柜明细报表", "临时报表");
        const int rows = p.catalogueRows();
        // The buttons are hidden, but a handler reached anyway refuses.
        for (auto handler : {&Tform_report::ToolButton6Click, &Tform_report::ToolButton10Click,
                             &Tform_report::ToolButton1Click, &Tform_report::ToolButton3Click,
                             &Tform_report::ToolButton8Click, &Tform_report::ToolButton2Click,
                             &Tform_report::ToolButton5Click})
            (p.manager.get()->*handler)();
        // Seven handlers give seven beeps and seven refusal boxes, each a warning. The catalogue
        // count is unchanged, so the delete handler refused before deleting anything.
        QCOMPARE(p.dialogs.beeps(), 7);
        QCOMPARE(p.dialogs.texts(), QStringList(7, kRefused));
        QCOMPARE(p.dialogs.lastBox().caption(), QString("警告"));
        QCOMPARE(p.dialogs.lastBox().request.icon, DialogIcon::Warning);
        QCOMPARE(p.catalogueRows(), rows);

        // With the right granted, the same handler deletes.
        platform::db::insertRow(p.data->conn, "yhqxb", {{"yhmc", "收银员"}, {"yhqx", "n007"}, {"pd", "true"}});
        p.dialogs.clear();
        p.dialogs.answer(DialogAnswer::Yes);
        p.manager->ToolButton5Click();
        QCOMPARE(p.catalogueRows(), rows - 1);
        QCOMPARE(p.dialogs.lastBox().text(), QString("此报表已被成功删除！"));
    }

    void printSequenceSetsLocksAndFiltersTheCategory()
    {
        Program p("营业员");
        // What the modal hook records each time the manager is shown.
        struct Seen {
            QString caption, category, operatorAtPrepare, yhmc, date1, printedDate1;
            bool boxEnabled = true;
            QStringList kinds;
            QString footer;
        };
        QList<Seen> seen;
        // Runs in place of the manager's modal loop. It records the caption, the category box, the
        // listed rows, the footer count and the report_sys row, then closes the manager through
        // its own close button and returns Rejected.
        auto look = [&](QDialog &d) {
            Seen s;
            s.caption = d.windowTitle();
            s.category = p.ui()->ComboBox1->currentText();
            s.boxEnabled = p.ui()->ComboBox1->isEnabled();
            s.kinds = p.listed("bblb");
            s.footer = p.ui()->DBGrid1Footer->text();
            s.yhmc = p.reportSys("yhmc");
            s.date1 = p.reportSys("date1");
            // The data set the templates read holds the row as it now stands.
            auto *parameters = p.data->reportData.dataSet("查询日期");
            s.printedDate1 = parameters->value(0, parameters->columnIndex("date1")).toString();
            seen << s;
            p.manager->ToolButton11Click(); // the operator closes the manager
            return int(QDialog::Rejected);
        };
        QString operatorAtPrepare;
        p.dialogs.answerModal(look);
        // The prepare callback runs after the operator is stored, as operatorAtPrepare captures.
        // Its one enabled range writes 2024-03-01 to date1.
        OpenReportManager("会员消费报表打印", [&] {
            operatorAtPrepare = p.reportSys("yhmc"); // step 1 ran first
            writeReportDateRanges({{true, QDate(2024, 3, 1), QDate(2024, 3, 31)}});
        });
        // The second sequence runs for another operator, with a callback that writes date3 through
        // its own row buffer instead of through writeReportDateRanges.
        p.setOperator("收银员");
        p.dialogs.answerModal(look);
        OpenReportManager("储物柜明细报表", [&] {
            // A window that writes the row by itself.
            platform::db::RowBuffer row(p.data->dateConn, "report_sys");
            row.setValue("date3", "2024-05-05");
            row.post();
        });

        QCOMPARE(operatorAtPrepare, QString("营业员"));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].caption, QString("报表打印管理器"));
        QCOMPARE(seen[0].category, QString("会员消费报表打印"));
        QVERIFY(!seen[0].boxEnabled);
        // The category holds five rows, all with that bblb, and the footer shows their count as
        // text.
        QCOMPARE(seen[0].kinds, QStringList(5, "会员消费报表打印"));
        QCOMPARE(seen[0].footer, QString("5"));
        QCOMPARE(seen[0].yhmc, QString("营业员"));
        QCOMPARE(seen[0].date1, QString("2024-03-01"));
        // When the manager opens, the data set the templates read already shows the date the
        // callback wrote.
        QCOMPARE(seen[0].printedDate1, QString("2024-03-01"));
        // The second showing: the caption the first close left, its own rows,
        // the new operator, the dates as the first print left them.
        QCOMPARE(seen[1].caption, platform::applicationTitle() + "【报表打印】");
        QCOMPARE(seen[1].kinds, QStringList(2, "储物柜明细报表"));
        QVERIFY(!seen[1].boxEnabled);
        QCOMPARE(seen[1].yhmc, QString("收银员"));
        // date1 still holds the first run's value, because the second callback wrote only date3.
        QCOMPARE(seen[1].date1, QString("2024-03-01"));
        auto *parameters = p.data->reportData.dataSet("查询日期");
        QCOMPARE(parameters->value(0, parameters->columnIndex("date3")).toString(), QString("2024-05-05"));
        // The close step.
        QVERIFY(p.ui()->ComboBox1->isEnabled());
        QCOMPARE(p.manager->windowTitle(), platform::applicationTitle() + "【报表打印】");
        // No message box appeared in either sequence.
        QCOMPARE(p.dialogs.boxes().size(), 0);
    }

    void categoryBoxOffersTheCatalogueCategories()
    {
        Program p;
        QStringList items;
        for (int i = 0; i < p.ui()->ComboBox1->count(); ++i)
            items << p.ui()->ComboBox1->itemText(i);
        // The box offers sixteen entries, the first being the all-reports entry, which lists all
        // 28 catalogue rows. The box starts with empty text until a category is applied.
        QCOMPARE(items.size(), 16);
        QCOMPARE(items.first(), QString("全部报表"));
        QVERIFY(items.contains("积分兑换单打印"));
        QCOMPARE(p.ui()->ComboBox1->currentText(), QString());
        p.showCategory("全部报表");
        QCOMPARE(p.data->ADOreport_setup.rowCount(), 28);
        p.showCategory("  储物柜明细报表 "); // blanks around the text do not matter
        QCOMPARE(p.listed("bbmc"), QStringList({"储物柜明细样本报表一", "储物柜明细样本报表二"}));
    }

    void anEmptyCategoryListsNothing()
    {
        Program p;
        int rows = -1;
        QString footer;
        // Runs while the manager shows a category that matches no row. It records the empty list,
        // calls print and delete with no current row, then closes.
        p.dialogs.answerModal([&](QDialog &) {
            rows = p.data->ADOreport_setup.rowCount();
            footer = p.ui()->DBGrid1Footer->text();
            p.manager->ToolButton6Click(); // nothing to print
            p.manager->ToolButton5Click(); // nothing to delete
            p.manager->ToolButton11Click();
            return int(QDialog::Rejected);
        });
        OpenReportManager("没有这种报表");
        QCOMPARE(rows, 0);
        QCOMPARE(footer, QString("0"));
        QCOMPARE(p.manager->currentRow(), -1);
        // Across both handlers exactly one message box appears, and it is an error box.
        QCOMPARE(p.dialogs.boxes().size(), 1);
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
    }

    void aSampleIsNotDeleted()
    {
        Program p;
        p.showCategory("储物柜明细报表", "储物柜明细样本报表一");
        p.manager->ToolButton5Click();
        // The sample flag stops the delete with an information box before any confirmation, and
        // the sample's template file stays.
        QCOMPARE(p.dialogs.texts(), QStringList{"此报表为样本报表，不可以删除！"});
        QCOMPARE(p.dialogs.lastBox().caption(), QString("提示"));
        QCOMPARE(p.dialogs.lastBox().request.icon, DialogIcon::Information);
        QCOMPARE(p.catalogueRows(), 28);
        QVERIFY(QFile::exists(p.folder.file("report/cwgmxybbb1.apt")));
    }

    void deletingAReportWhoseFileIsGone()
    {
        Program p;
        // The row names gone.apt, which is not in the report folder.
        p.addReport("临时报表", "储物柜明细报表", "report\\", "gone.apt");
        p.showCategory("储物柜明细报表", "临时报表");
        // Answering No to the confirmation keeps all 29 rows: the 28 the catalogue starts with,
        // plus the one just added.
        p.dialogs.answer(DialogAnswer::No);
        p.manager->ToolButton5Click();
        QCOMPARE(p.catalogueRows(), 29); // No changes nothing
        p.dialogs.answer(DialogAnswer::Yes);
        p.manager->ToolButton5Click();
        QCOMPARE(p.catalogueRows(), 28);
        const QList<DialogCall> boxes = p.dialogs.boxes();
        // Three boxes appear: the confirmation answered No, the one answered Yes, and the success
        // notice. The missing file does not stop the row from being deleted.
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[0].text(), QString("报表删除后不可恢复。你确定要删除报表名称为【临时报表】的报表吗？"));
        QCOMPARE(boxes[0].request.kind, DialogKind::Confirmation);
        QCOMPARE(boxes[2].text(), QString("此报表已被成功删除！"));
        QCOMPARE(boxes[2].caption(), QString("提示"));
        // The list keeps its category.
        QCOMPARE(p.listed("bblb"), QStringList(2, "储物柜明细报表"));
    }

    void aFileThatAnotherRowNamesIsKept()
    {
        Program p;
        const QString shared = p.folder.file("report/shared.apt");
        QVERIFY(QFile::copy(p.folder.file("report/cwgmxybbb1.apt"), shared));
        p.addReport("副本一", "储物柜明细报表", "report\\", "shared.apt");
        p.addReport("副本二", "储物柜明细报表", "Report\\", "shared.apt"); // the same file, written otherwise
        p.showCategory("储物柜明细报表", "副本一");
        p.dialogs.answer(DialogAnswer::Yes);
        // Deleting the first row removes only the row, since the other row still names the file.
        p.manager->ToolButton5Click();
        QCOMPARE(p.catalogueRows(), 29);
        QVERIFY(QFile::exists(shared));
        p.showCategory("储物柜明细报表", "副本二");
        p.dialogs.answer(DialogAnswer::Yes);
        // Deleting the last row that names the file removes the file too.
        p.manager->ToolButton5Click();
        QCOMPARE(p.catalogueRows(), 28);
        QVERIFY(!QFile::exists(shared));
    }

    void templatePathsStayInTheReportFolder_data()
    {
        QTest::addColumn<QString>("bclj");
        QTest::addColumn<QString>("bclj01");
        QTest::addColumn<QString>("inside"); // below the report folder; empty: refused
        QTest::newRow("delivered") << "report\\" << "a.apt" << "a.apt";
        QTest::newRow("any case") << "REPORT\\" << "a.apt" << "a.apt";
        QTest::newRow("slash") << "report/" << "a.apt" << "a.apt";
        QTest::newRow("sub folder") << "report\\2024\\" << "a.apt" << "2024/a.apt";
        QTest::newRow("no folder") << "" << "a.apt" << "";
        QTest::newRow("program folder") << "data\\" << "dorvxt.dll" << "";
        QTest::newRow("climbing out") << "report\\..\\data\\" << "dorvxt.dll" << "";
        QTest::newRow("absolute") << "/etc/" << "passwd" << "";
        QTest::newRow("drive") << "C:\\report\\" << "a.apt" << "";
        QTest::newRow("folder in the name") << "report\\" << "..\\data\\dorvxt.dll" << "";
        QTest::newRow("empty name") << "report\\" << "" << "";
    }

    void templatePathsStayInTheReportFolder()
    {
        QFETCH(QString, bclj);
        QFETCH(QString, bclj01);
        QFETCH(QString, inside);
        // ProgramFolder provides the program folder, and the accepted paths are compared against
        // files under it.
        ProgramFolder folder;
        QString error;
        const QString path = Tform_report::templatePath(bclj, bclj01, &error);
        if (inside.isEmpty()) {
            QCOMPARE(path, QString());
            // A refused path comes back empty, and the error shows the folder and the file joined
            // as stored.
            QCOMPARE(error, "报表文件不在报表文件夹中，不能使用：" + bclj + bclj01);
        } else {
            QCOMPARE(path, folder.file("report/" + inside));
        }
    }

    void aRowPointingElsewhereIsNeitherOpenedNorDeleted()
    {
        Program p;
        const QString target = p.folder.file("data/dorvxt.dll");
        // Up to the first 4096 bytes of the file outside the report folder, read before the
        // handlers run, so the test can show afterwards that nothing changed them.
        const QByteArray before = [&] {
            QFile f(target);
            f.open(QIODevice::ReadOnly);
            return f.readAll().left(4096);
        }();
        p.addReport("外部文件", "储物柜明细报表", "report\\..\\data\\", "dorvxt.dll");
        p.showCategory("储物柜明细报表", "外部文件");
        // Print, preview, design and delete each refuse with the same text. All four texts are
        // refusals, so the delete never asked for confirmation.
        p.manager->ToolButton6Click();
        p.manager->ToolButton10Click();
        p.manager->ToolButton1Click();
        p.manager->ToolButton5Click();
        const QString refused = "报表文件不在报表文件夹中，不能使用：report\\..\\data\\dorvxt.dll";
        QCOMPARE(p.dialogs.texts(), QStringList(4, refused));
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        QCOMPARE(p.catalogueRows(), 29);
        QVERIFY(QFile::exists(target));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().left(4096), before);
    }

    void aFileThatIsNotATemplateShowsWhy()
    {
        Program p;
        // The file holds text that is not in the template format, so the preview reports a format
        // error instead of loading it.
        QVERIFY(writeFile(p.folder.file("report/bad.apt"), "object Report1: TAcReport\n  Script = 'DeleteFile'\nend"));
        p.addReport("坏报表", "储物柜明细报表", "report\\", "bad.apt");
        p.addReport("缺少文件", "储物柜明细报表", "report\\", "missing.apt");
        p.showCategory("储物柜明细报表", "坏报表");
        // ToolButton10 previews the unreadable file and ToolButton1 designs the missing one. Each
        // gives one error box, and the missing file's box names it.
        p.manager->ToolButton10Click();
        p.showCategory("储物柜明细报表", "缺少文件");
        p.manager->ToolButton1Click();
        const QList<DialogCall> boxes = p.dialogs.boxes();
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes[0].text().startsWith("报表文件格式错误"), qPrintable(boxes[0].text()));
        QVERIFY2(boxes[1].text().contains("missing.apt"), qPrintable(boxes[1].text()));
        for (const DialogCall &b : boxes)
            QCOMPARE(b.request.kind, DialogKind::ErrorBox);
    }

    // A sorting group over a grid's data set: the grid's statement delivers
    // the rows in the group's order (ties in the grid's own order), as the
    // layout's sort of the same rows held in memory does; a page laid out
    // alone reads its rows again in that order.
    void aSortingGroupReadsTheGridInItsOrder()
    {
        using namespace platform::report;
        Program p;
        // Thirty rows get the day 1 + (i * 7) % 5, so i = 0 to 4 give days 1, 3, 5, 2, 4.
        // Insertion order thus interleaves the days, six rows per day, and only sorting can group
        // them.
        platform::db::transaction(p.data->conn, [&] {
            for (int i = 0; i < 30; ++i) {
                const QDate day(2024, 3, 1 + (i * 7) % 5);
                platform::db::insertRow(p.data->conn, "card_xf",
                                        {{"kh", QStringLiteral("K%1").arg(i, 2, 10, QChar('0'))}, {"ckr", "持卡人"},
                                         {"xfrq", QDateTime(day, QTime(10, 0))}, {"xfrqrq", day}, {"xfje", 1.0 + i},
                                         {"ckje", 0.0}, {"czy", "营业员"}});
            }
        });
        p.data->ADOxfjr.setQuery("*", "card_xf");
        const QString set = QStringLiteral("会员消费记录");
        Template t;
        t.master = set;
        Group byDay;
        byDay.field = set + ".xfrqrq";
        byDay.sort = true;
        byDay.header = Band{40, {Item{ItemType::Text, 0, 0, 100, 5, "[会员消费记录.xfrqrq]"}}};
        byDay.footer = Band{40, {Item{ItemType::Text, 0, 0, 100, 5, "[COUNT] [SUM(会员消费记录.xfje)]"}}};
        t.groups = {byDay};
        t.detail = Band{40, {Item{ItemType::Text, 0, 0, 100, 5, "[会员消费记录.kh]"}}};
        QString error;
        // Laid out from the database through the named data sets, where the grid's statement
        // delivers the rows sorted by the group field.
        auto fromDatabase = layout(t, p.data->reportData, &error);
        QVERIFY2(fromDatabase, qPrintable(error));

        // The same rows copied into memory in the grid's own order and laid out again, so here the
        // layout sorts them itself.
        auto rows = std::make_shared<MemoryDataSet>(p.data->ADOxfjr.fieldNames());
        p.data->ADOxfjr.forEachRow({}, [&](const QVector<QVariant> &v) {
            rows->appendRow(v);
            return true;
        });
        ReportData memory;
        memory.bind(set, rows);
        auto fromMemory = layout(t, memory, &error);
        QVERIFY2(fromMemory, qPrintable(error));
        QCOMPARE(fromDatabase->pageCount(), fromMemory->pageCount());
        // More than four pages ensures that several page breaks are compared.
        QVERIFY(fromDatabase->pageCount() > 4);
        QStringList headers;
        for (int page = 0; page < fromDatabase->pageCount(); ++page) {
            QCOMPARE(fromDatabase->texts(page), fromMemory->texts(page));
            for (const DisplayItem &d : fromDatabase->pages[page].items)
                if (d.band == BandKind::GroupHeader)
                    headers << d.text;
        }
        // One header per day in ascending order, each date printed with a zero time.
        QCOMPARE(headers, QStringList({"2024-03-01 00:00:00", "2024-03-02 00:00:00", "2024-03-03 00:00:00",
                                       "2024-03-04 00:00:00", "2024-03-05 00:00:00"}));

        // prepare gives the page count. pageDocument then lays out single pages, checked against
        // the full layout for the last, the first and a middle page, in that order.
        auto paged = PagedReport::prepare(t, p.data->reportData, &error);
        QVERIFY2(paged, qPrintable(error));
        QCOMPARE(paged->pageCount(), fromDatabase->pageCount());
        for (int page : {paged->pageCount() - 1, 0, paged->pageCount() / 2}) {
            const auto one = paged->pageDocument(page, &error);
            QVERIFY2(one, qPrintable(error));
            QCOMPARE(one->texts(0), fromDatabase->texts(page));
        }
    }

    void previewAndDesignAreModal()
    {
        Program p;
        QStringList shown;
        // Records the kind of dialog each modal showing was, then declines it.
        auto record = [&](QDialog &d) {
            if (qobject_cast<platform::report::PreviewDialog *>(&d))
                shown << "preview";
            else if (qobject_cast<platform::report::ReportDesigner *>(&d))
                shown << "designer";
            else
                shown << d.metaObject()->className();
            return int(QDialog::Rejected);
        };
        // Two answers are queued, one for each handler, and they are used in the order the modals
        // appear.
        p.dialogs.answerModal(record);
        p.dialogs.answerModal(record);
        p.showCategory("储物柜明细报表", "储物柜明细样本报表二");
        p.manager->ToolButton10Click();
        p.manager->ToolButton1Click();
        QCOMPARE(shown, QStringList({"preview", "designer"}));
        QVERIFY(p.dialogs.boxes().isEmpty());
        // The report component was loaded from the current row's file.
        QCOMPARE(p.data->AcReport1.fileName(), p.folder.file("report/cwgmxybbb2.apt"));
    }

    void printsOnTheDefaultPrinter()
    {
        if (QPrinterInfo::defaultPrinter().isNull())
            QSKIP("no default printer (the test services set up a PDF printer)");
        Program p("营业员");
        // The marker is KVREP followed by a base-26 number in letters, lowest digit first. For
        // example, n = 27 gives 27 % 26 = 1, a B, then n = 1 gives another B, so KVREPBB. The pid
        // and the time make it differ per run.
        QString marker = QStringLiteral("KVREP");
        for (quint64 n = quint64(QCoreApplication::applicationPid()) * 1000003u
                         + quint64(QDateTime::currentMSecsSinceEpoch());
             n; n /= 26)
            marker += QChar('A' + int(n % 26));
        // The company name holds the marker, so this job's printed text can be found among other
        // prints.
        platform::db::RowBuffer company(p.data->conn, "系统信息表");
        company.setValue("ksmc", marker);
        company.post();
        p.data->ADOksmc.refresh();
        // Three lockers with zjje 12.5, 25 and 37.5, so the printout must show 37.50, the count 3
        // and the total 75.00.
        for (int i = 1; i <= 3; ++i)
            platform::db::insertRow(p.data->conn, "cwg", {{"bm", QStringLiteral("G0%1").arg(i)},
                                                          {"mc", QStringLiteral("更衣柜%1").arg(i)},
                                                          {"sfzy", "是"}, {"zjje", 12.5 * i}});
        p.data->ADOcwg.refresh();
        p.dialogs.answerModal([&](QDialog &) {
            p.manager->setCurrentRow(0); // 储物柜明细样本报表一
            p.manager->ToolButton6Click();
            p.manager->ToolButton11Click();
            return int(QDialog::Rejected);
        });
        OpenReportManager("储物柜明细报表");
        QVERIFY2(p.dialogs.boxes().isEmpty(), qPrintable(p.dialogs.texts().join('\n')));
        // An empty result means no printed text containing the marker was found within 120000 ms.
        const QString printed = testsupport::waitForPrintedText(marker, 120000);
        QVERIFY2(!printed.isEmpty(), "the print did not arrive");
        for (const char *s : {"储物柜明细报表", "制表人：营业员", "记录数：3", "更衣柜1", "G02", "37.50", "合计：3 条",
                              "75.00"})
            QVERIFY2(printed.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + printed));
    }

    // Printing from the preview: its print dialog offers the report's pages,
    // and the pages and copies chosen there are what reaches the printer
    // (pages 2 and 3 of 4, two copies collated, read back from the job).
    void previewPrintsThePagesAndCopiesChosen()
    {
        if (QPrinterInfo::defaultPrinter().isNull())
            QSKIP("no default printer (the test services set up a PDF printer)");
        Program p;
        // Twenty lockers at five per page make four pages.
        const QString title = lockerReport(p, "kvrange", 20);
        int pages = 0, firstOffered = 0, lastOffered = 0;
        bool toFile = true, printed = false;
        // First modal, the preview: records its page count and prints from inside it, which shows
        // the print dialog answered next.
        p.dialogs.answerModal([&](QDialog &d) { // the preview
            auto *preview = qobject_cast<platform::report::PreviewDialog *>(&d);
            if (!preview)
                return int(QDialog::Rejected);
            pages = preview->pageCount();
            printed = preview->print();
            return int(QDialog::Rejected);
        });
        // Second modal, the print dialog: records the page span offered and whether printing to a
        // file is available, then picks pages 2 to 3 with two collated copies.
        p.dialogs.answerModal([&](QDialog &d) { // its print dialog
            auto *dialog = qobject_cast<QPrintDialog *>(&d);
            if (!dialog)
                return int(QDialog::Rejected);
            firstOffered = dialog->minPage();
            lastOffered = dialog->maxPage();
            toFile = dialog->testOption(QAbstractPrintDialog::PrintToFile);
            QPrinter *printer = dialog->printer();
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 3);
            printer->setCopyCount(2);
            printer->setCollateCopies(true);
            return int(QDialog::Accepted);
        });
        p.manager->ToolButton10Click();
        QVERIFY2(p.dialogs.boxes().isEmpty(), qPrintable(p.dialogs.texts().join('\n')));
        QVERIFY(printed);
        QCOMPARE(pages, 4);

        QDir out(testsupport::printedPdfFolder());
        QStringList mine;
        QString meta;
        // Retries until the job's PDF exists and pdfinfo reports a page count, or until 120
        // seconds pass. Each attempt waits up to 60 seconds for pdfinfo.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The file may appear before the printer has finished writing it.
                mine = out.entryList({title + "*.pdf"}, QDir::Files);
                if (mine.isEmpty())
                    return false;
                QProcess info;
                info.start("pdfinfo", {out.filePath(mine.first())});
                info.waitForFinished(60000);
                meta = QString::fromUtf8(info.readAllStandardOutput());
                return meta.contains("Pages:");
            }(),
            120000);
        // Pages 2 and 3, printed twice, make a four-page file.
        QVERIFY2(meta.contains(QRegularExpression("Pages:\\s+4\\n")), qPrintable(meta));
        const QString text = testsupport::pdfText(out.filePath(mine.first()));
        QList<int> numbers;
        const QRegularExpression number(QStringLiteral("第(\\d+)页 共4页"));
        for (auto it = number.globalMatch(text); it.hasNext();)
            numbers << it.next().captured(1).toInt();
        // Collated copies repeat the range as a whole, 2, 3, 2, 3, rather than 2, 2, 3, 3, and
        // each footer still reports four pages.
        QCOMPARE(numbers, QList<int>({2, 3, 2, 3}));
        // This job's files are removed, so later runs do not match them.
        for (const QString &f : mine)
            out.remove(f);
        // The dialog offers the report's pages, and no print to a file.
        QCOMPARE(firstOffered, 1);
        QCOMPARE(lastOffered, 4);
        QVERIFY(!toFile);
    }

    // The preview's print shows the progress of every designed print; a
    // cancel there is told as information and sends nothing.
    void aPrintFromThePreviewCanBeCancelled()
    {
        if (QPrinterInfo::defaultPrinter().isNull())
            QSKIP("no default printer (the test services set up a PDF printer)");
        Program p;
        // A hundred thousand rows keep the layout busy long enough for the progress dialog to be
        // seen and cancelled.
        const QString title = lockerReport(p, "kvpcancel", 100000);
        QString label;
        QTimer cancel;
        cancel.setInterval(10);
        // Every 10 ms: once the progress dialog is shown, exposed on screen and not yet cancelled,
        // this records its label and cancels it.
        connect(&cancel, &QTimer::timeout, this, [&] {
            auto *progress = testsupport::shownWindow<QProgressDialog>();
            if (!progress || progress->wasCanceled() || !progress->windowHandle()
                || !progress->windowHandle()->isExposed())
                return;
            label = progress->labelText();
            progress->cancel();
        });
        bool printed = true;
        p.dialogs.answerModal([&](QDialog &d) { // the preview, its pages found
            auto *preview = qobject_cast<platform::report::PreviewDialog *>(&d);
            if (!preview)
                return int(QDialog::Rejected);
            cancel.start();
            printed = preview->print();
            cancel.stop();
            return int(QDialog::Rejected);
        });
        // The second answer accepts the print dialog as offered.
        p.dialogs.answerModal([&](QDialog &) { return int(QDialog::Accepted); }); // every page
        p.manager->ToolButton10Click();
        cancel.stop();
        QVERIFY(!printed);
        QCOMPARE(label, QStringLiteral("正在生成报表，请稍候……"));
        QCOMPARE(p.dialogs.texts(), QStringList{"报表已取消"});
        QCOMPARE(p.dialogs.lastBox().request.icon, DialogIcon::Information);
        // Two seconds give the PDF printer time to write a file if any job had been sent, and none
        // may appear.
        QTest::qWait(2000);
        QVERIFY(QDir(testsupport::printedPdfFolder()).entryList({title + "*"}, QDir::Files).isEmpty());
    }

    void withoutAPrinterNothingIsPrinted()
    {
        // Runs again as a child whose print system has no printer at all.
        if (!testsupport::inProcessWithoutPrinter()) {
            QByteArray output;
            QVERIFY2(testsupport::rerunWithoutPrinter("withoutAPrinterNothingIsPrinted", &output), output.constData());
            return;
        }
        // In the child there is no default printer, so print warns instead of printing.
        QVERIFY(QPrinterInfo::defaultPrinter().isNull());
        Program p;
        p.showCategory("储物柜明细报表", "储物柜明细样本报表一");
        p.manager->ToolButton6Click();
        QCOMPARE(p.dialogs.texts(), QStringList{"没有安装打印机，无法打印！"});
        QCOMPARE(p.dialogs.lastBox().request.icon, DialogIcon::Warning);
    }

    // A long print cancelled in its progress dialog: the dialog is on the
    // screen when the operator reaches it, the cancel is told as information,
    // and no job reaches the printer, not even the pages already laid out.
    void aCancelledPrintSendsNothing()
    {
        if (QPrinterInfo::defaultPrinter().isNull())
            QSKIP("no default printer (the test services set up a PDF printer)");
        Program p;
        const int rows = 100000; // long enough to outlast the half second before the dialog shows
        // card_xf is emptied first, so the report holds exactly these rows.
        platform::db::transaction(p.data->conn, [&] {
            Query q(p.data->conn);
            q.setSql("delete from card_xf");
            q.execSql();
            q.setSql("insert into card_xf (kh, xfje, xfrq) values (:kh, 1.25, '2024-01-01 10:00:00')");
            for (int i = 0; i < rows; ++i) {
                q.bind(":kh", QStringLiteral("C%1").arg(i, 5, 10, QChar('0')));
                q.execSql();
            }
        });
        p.data->ADOxfjr.setQuery("*", "card_xf");
        // A unique title, so the print system's job list and the PDF folder can be searched for
        // this report alone.
        const QString title = QStringLiteral("kvcancel%1x%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QDateTime::currentMSecsSinceEpoch());
        platform::report::Template t;
        t.title = title;
        t.master = QStringLiteral("会员消费记录");
        platform::report::Item line;
        line.type = platform::report::ItemType::Text;
        line.w = 60;
        line.h = 5;
        line.text = QStringLiteral("[会员消费记录.kh] [会员消费记录.xfje]");
        t.detail = platform::report::Band{5, {line}};
        QString error;
        QVERIFY2(t.save(p.folder.file("report/cancel.apt"), &error), qPrintable(error));
        p.addReport("取消测试", "会员消费报表打印", "report\\", "cancel.apt");
        p.showCategory("会员消费报表打印", "取消测试");

        // The layout goes on only once the dialog is on the screen; the
        // operator cancels it there.
        bool progressedUnseen = false;
        QString label;
        QTimer cancel;
        cancel.setInterval(10);
        // While the dialog is not yet exposed, any progress value above 0 marks layout that went
        // on unseen. Once the dialog is exposed, its label is recorded and it is cancelled.
        connect(&cancel, &QTimer::timeout, this, [&] {
            auto *progress = testsupport::shownWindow<QProgressDialog>();
            if (!progress || progress->wasCanceled())
                return;
            if (!progress->windowHandle() || !progress->windowHandle()->isExposed()) {
                progressedUnseen = progressedUnseen || progress->value() > 0;
                return;
            }
            label = progress->labelText();
            progress->cancel();
        });
        cancel.start();
        p.manager->ToolButton6Click();
        cancel.stop();
        QCOMPARE(label, QStringLiteral("正在生成报表，请稍候……"));
        QVERIFY(!progressedUnseen);
        QCOMPARE(p.dialogs.texts(), QStringList{"报表已取消"});
        QCOMPARE(p.dialogs.lastBox().request.icon, DialogIcon::Information);

        // The print system never saw the job, nor does the printer's folder.
        cups_job_t *jobs = nullptr;
        // Lists every job the default print server knows, finished or not, and checks the titles
        // for this report's. The list is freed with the count that was returned.
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        QStringList titles;
        for (int i = 0; i < count; ++i)
            titles << QString::fromUtf8(jobs[i].title);
        cupsFreeJobs(count, jobs);
        QVERIFY2(!titles.contains(title), qPrintable(titles.join(", ")));
        QTest::qWait(2000);
        QVERIFY(QDir(testsupport::printedPdfFolder()).entryList({title + "*"}, QDir::Files).isEmpty());
    }

    // The report windows stay above what they were opened from: the manager
    // above the main window, its entry and import dialogs above it.
    void reportWindowsStayAboveTheirOwners()
    {
        Program p;
        QWindow *managerOwner = nullptr, *entryOwner = nullptr;
        p.dialogs.answerModal([&](QDialog &manager) {
            // The transient parent is the window this dialog is kept above. It is null if the
            // dialog has no native window yet.
            managerOwner = manager.windowHandle() ? manager.windowHandle()->transientParent() : nullptr;
            // Inside the manager's modal, save-as opens the entry dialog, whose owner the next
            // answer checks.
            p.manager->ToolButton3Click(); // 另存为
            return int(QDialog::Rejected);
        });
        p.dialogs.answerModal([&](QDialog &entry) {
            entryOwner = entry.windowHandle() ? entry.windowHandle()->transientParent() : nullptr;
            return int(QDialog::Rejected);
        });
        OpenReportManager("储物柜明细报表");
        QVERIFY(managerOwner);
        QCOMPARE(managerOwner, p.main->windowHandle());
        QVERIFY(entryOwner);
        QCOMPARE(entryOwner, p.manager->windowHandle());
    }

    void saveAsFilesACopyUnderTheNextCode()
    {
        Program p;
        p.data->reportConn.open();
        // A row with id 149 in another category makes the next code 150, one above the highest id.
        platform::db::insertRow(p.data->reportConn, "report",
                                {{"id", 149}, {"bbmc", "其它"}, {"bblb", "其它"}, {"bclj", "report\\"}, {"bclj01", "x.apt"}});
        QString code, category, title;
        bool boxEnabled = false, managerEnabled = true;
        // Manager hook: picks the first row, opens save-as, then closes the manager.
        p.dialogs.answerModal([&](QDialog &) { // the manager
            p.manager->setCurrentRow(0);           // 储物柜明细样本报表一
            p.manager->ToolButton3Click();
            p.manager->ToolButton11Click();
            return int(QDialog::Rejected);
        });
        // Entry hook: records the dialog's state, types a name with a trailing blank and confirms
        // inside platform::guarded, then returns the dialog's own result.
        p.dialogs.answerModal([&](QDialog &d) { // the entry dialog
            auto &entry = static_cast<Tform_report_new &>(d);
            title = entry.windowTitle();
            code = entry.form()->Label_bm->text();
            category = entry.form()->ComboBox1->currentText();
            boxEnabled = entry.form()->ComboBox1->isEnabled();
            managerEnabled = p.manager->isEnabled();
            entry.form()->Edit1->setText("我的柜子 "); // a trailing blank
            platform::guarded([&] { entry.BitBtn1Click(); });
            return entry.result();
        });
        OpenReportManager("储物柜明细报表");
        QCOMPARE(title, QString("另存报表"));
        QCOMPARE(code, QString("150"));
        QCOMPARE(category, QString("储物柜明细报表"));
        QVERIFY(boxEnabled);
        // The manager is disabled while the entry dialog is open and enabled again once it closes.
        QVERIFY(!managerEnabled);
        QVERIFY(p.manager->isEnabled());
        QCOMPARE(p.dialogs.texts(), QStringList{"另存报表成功！"});

        // The file name keeps the trailing blank after the code, while the catalogue name is
        // trimmed. The copy is byte-identical to the sample's file.
        const QString copy = p.folder.file("report/150我的柜子 .apt");
        QFile a(copy), b(p.folder.file("report/cwgmxybbb1.apt"));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), b.readAll());
        Query q(p.data->reportConn);
        q.setSql("select * from report where id = 150");
        q.open();
        QCOMPARE(q.asString("bbmc"), QString("我的柜子"));
        QCOMPARE(q.asString("bblb"), QString("储物柜明细报表"));
        QCOMPARE(q.asString("bclj"), QString("report\\"));
        QCOMPARE(q.asString("bclj01"), QString("150我的柜子 .apt"));
        QCOMPARE(q.asInt("sfyb"), 0);
        // jlrq holds the start of today by the program's clock.
        QCOMPARE(q.asDateTime("jlrq"), platform::Clock::today().startOfDay());
        // The category now holds three rows: the two samples and the copy. The row with id 149
        // belongs to another category.
        QCOMPARE(p.listed("bbmc").size(), 3);
    }

    void saveAsNeverReplacesAnotherTemplate()
    {
        Program p;
        p.showCategory("储物柜明细报表", "储物柜明细样本报表一");
        // Creates a file with the name save-as would give the copy: the next code, 29, followed by
        // the name 副本.
        QVERIFY(writeFile(p.folder.file("report/29副本.apt"), "another report"));
        bool stayedOpen = false;
        p.dialogs.answerModal([&](QDialog &d) {
            auto &entry = static_cast<Tform_report_new &>(d);
            entry.form()->Edit1->setText("副本");
            platform::guarded([&] { entry.BitBtn1Click(); });
            // After the refusal, the entry dialog stays open and the manager stays disabled.
            // BitBtn2Click then closes the dialog.
            stayedOpen = !p.manager->isEnabled() && !entry.form()->ProgressBar1->isHidden();
            entry.BitBtn2Click();
            return entry.result();
        });
        p.manager->ToolButton3Click();
        QVERIFY(stayedOpen);
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        QCOMPARE(p.dialogs.lastBox().text(), QString("报表文件【29副本.apt】已经存在，请换一个报表名称。"));
        QCOMPARE(p.catalogueRows(), 28);
        QFile f(p.folder.file("report/29副本.apt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The existing file keeps its own contents.
        QCOMPARE(f.readAll(), QByteArray("another report"));
        QVERIFY(p.manager->isEnabled());

        // A file name longer than the catalogue takes: no row, and no file.
        const QString longName(48, QChar(u'长'));
        p.dialogs.answerModal([&](QDialog &d) {
            auto &entry = static_cast<Tform_report_new &>(d);
            entry.form()->Edit1->setText(longName);
            platform::guarded([&] { entry.BitBtn1Click(); });
            entry.BitBtn2Click();
            return entry.result();
        });
        p.manager->ToolButton3Click();
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        QCOMPARE(p.catalogueRows(), 28);
        // No file was left under the long name either.
        QVERIFY(!QFile::exists(p.folder.file("report/29" + longName + ".apt")));
    }

    void entryDialogAsksForCategoryAndName()
    {
        Program p;
        p.showCategory("储物柜明细报表", "储物柜明细样本报表一");
        // Shows the entry dialog directly, outside the save-as flow, so its checks can be driven
        // one at a time.
        Tform_report_new &entry = p.manager->entryDialog();
        entry.FormShow();
        entry.setWindowTitle("另存报表");
        QCOMPARE(entry.form()->Label_bm->text(), QString("001"));
        QCOMPARE(entry.form()->ComboBox1->count(), 16);
        // Confirming with no category asks for one. After a category is set, confirming with no
        // name asks for a name. Neither adds a row.
        entry.BitBtn1Click();
        entry.setCategory("储物柜明细报表");
        // The category comes from the list only: keys change nothing.
        QTest::keyClick(entry.form()->ComboBox1, Qt::Key_Down);
        QTest::keyClick(entry.form()->ComboBox1, Qt::Key_A);
        QCOMPARE(entry.form()->ComboBox1->currentText(), QString("储物柜明细报表"));
        entry.BitBtn1Click();
        QCOMPARE(p.dialogs.texts(), QStringList({"请选择报表类型！", "请录入报表名称！"}));
        QCOMPARE(p.dialogs.lastBox().caption(), QString("提示"));
        QCOMPARE(p.catalogueRows(), 28);
    }

    void modifyingASampleKeepsItsCategory()
    {
        Program p;
        p.showCategory("储物柜明细报表", "储物柜明细样本报表二");
        bool boxEnabled = true;
        QString code, name;
        // Modify opens the entry dialog filled from the current row: code 24, the row's name, and
        // the category box disabled.
        p.dialogs.answerModal([&](QDialog &d) {
            auto &entry = static_cast<Tform_report_new &>(d);
            boxEnabled = entry.form()->ComboBox1->isEnabled();
            code = entry.form()->Label_bm->text();
            name = entry.form()->Edit1->text();
            entry.form()->Edit1->setText("柜子清单");
            platform::guarded([&] { entry.BitBtn1Click(); });
            return entry.result();
        });
        p.manager->ToolButton8Click();
        QVERIFY(!boxEnabled);
        QCOMPARE(code, QString("24"));
        QCOMPARE(name, QString("储物柜明细样本报表二"));
        QCOMPARE(p.dialogs.texts(), QStringList{"报表修改成功！"});
        QCOMPARE(p.listed("bbmc"), QStringList({"储物柜明细样本报表一", "柜子清单"}));
        QCOMPARE(p.listed("bclj01").last(), QString("cwgmxybbb2.apt")); // the file keeps its name
        QVERIFY(p.manager->entryDialog().form()->ComboBox1->isEnabled()); // for the next opening
    }

    void importFilesATemplateUnderTheManagersCategory()
    {
        Program p;
        QTemporaryDir outside;
        const QString chosen = outside.filePath("柜子.apt");
        QVERIFY(QFile::copy(p.folder.file("report/cwgmxybbb1.apt"), chosen));
        p.showCategory("储物柜明细报表", "储物柜明细样本报表一");
        // Makes an answer for the file chooser that selects file and accepts. file is captured by
        // value because the answer runs after this call returns.
        auto choose = [&](const QString &file) {
            return [&, file](QDialog &d) {
                auto &chooser = static_cast<QFileDialog &>(d);
                chooser.selectFile(file);
                return int(QDialog::Accepted);
            };
        };
        QString path, nameBefore;
        int widthBefore = -1;
        // Makes an answer for the import dialog that records the path shown, the name box's
        // contents and its length limit, then enters name and confirms.
        auto import = [&](const QString &name) {
            return [&, name](QDialog &d) {
                auto &dialog = static_cast<TForm_bbyj &>(d);
                path = dialog.form()->Edit2->text();
                nameBefore = dialog.form()->Edit1->text();
                widthBefore = dialog.form()->Edit1->maxLength();
                dialog.form()->Edit1->setText(name);
                dialog.BitBtn1Click();
                return dialog.result();
            };
        };
        p.dialogs.answerModal(choose(chosen));
        p.dialogs.answerModal(import("引进的报表"));
        p.manager->ToolButton2Click();
        QCOMPARE(p.dialogs.calls().at(0).caption(), QString("选择报表文件..."));
        QCOMPARE(path, chosen);
        QCOMPARE(nameBefore, QString());
        // The name box's length limit equals the width of the catalogue's bbmc column.
        QCOMPARE(widthBefore, platform::db::columnWidths(p.data->reportConn, "report").value("bbmc"));
        QCOMPARE(p.dialogs.texts(), QStringList{"报表引进成功！"});
        // The chosen file is copied into the report folder under the entered name with .apt added,
        // and filed under the manager's current category.
        QVERIFY(QFile::exists(p.folder.file("report/引进的报表.apt")));
        QCOMPARE(p.listed("bbmc").last(), QString("引进的报表"));
        QCOMPARE(p.listed("bblb").last(), QString("储物柜明细报表"));
        QVERIFY(p.manager->isEnabled());

        // The same name again, and a name that is a path: refused, nothing filed.
        p.dialogs.clear();
        p.dialogs.answerModal(choose(chosen));
        p.dialogs.answerModal(import("引进的报表"));
        p.dialogs.answerModal(choose(chosen));
        p.dialogs.answerModal(import("../data/dorvxt"));
        p.manager->ToolButton2Click();
        p.manager->ToolButton2Click();
        QCOMPARE(p.dialogs.texts(),
                 QStringList({"报表引进失败！报表文件【引进的报表.apt】已经存在，请换一个报表名称。",
                              "报表引进失败！报表文件不在报表文件夹中，不能使用：report\\../data/dorvxt.apt"}));
        // Still 29 rows: the 28 the catalogue starts with, plus the first import.
        QCOMPARE(p.catalogueRows(), 29);

        // Cancelling the file choice does nothing.
        p.dialogs.clear();
        // Only the file chooser appears, and rejecting it ends the import before the import dialog
        // would open.
        p.dialogs.answerModal([](QDialog &) { return int(QDialog::Rejected); });
        p.manager->ToolButton2Click();
        QCOMPARE(p.dialogs.calls().size(), 1);
    }

    // The journal as a grid holds it, read for a report by one statement
    // stepped forward: more rows than a page of the grid's reader, every row
    // once and in the grid's order, on the page-by-page PDF and in the
    // document alike; a cancel ends the layout and leaves no PDF.
    void aLongReportPrintsEveryRowOnceInOrder()
    {
        Program p;
        // Seventeen rows past three full reader pages, so reading crosses several page boundaries
        // of the lazy model and ends on a partial page.
        const int rows = 3 * platform::db::LazyTableModel::PageSize + 17;
        // Card numbers of letters: the PDF's text reads back letters reliably.
        auto key = [](int i) {
            // R followed by three letters that count i in base 26. For example, i = 0 gives RAAA,
            // and i = 27 gives RABB (27 / 676 = 0, 27 / 26 % 26 = 1, 27 % 26 = 1).
            return QStringLiteral("R") + QChar('A' + i / 676) + QChar('A' + i / 26 % 26) + QChar('A' + i % 26);
        };
        platform::db::transaction(p.data->conn, [&] {
            Query q(p.data->conn);
            q.setSql("delete from card_xf");
            q.execSql();
            for (int i = 0; i < rows; ++i) {
                q.setSql("insert into card_xf (kh, xfje, xfrq) values (:kh, :je, :rq)");
                q.bind(":kh", key(i));
                q.bind(":je", 1.25);
                q.bind(":rq", QStringLiteral("2024-01-01 10:00:00"));
                q.execSql();
            }
        });
        // Newest first, as a title click would order it.
        p.data->ADOxfjr.setQuery("*", "card_xf");
        // Sorting kh in descending order makes the expected order the reverse of insertion.
        p.data->ADOxfjr.setSortableColumns({"kh"});
        QVERIFY(p.data->ADOxfjr.setOrderBy("kh", Qt::DescendingOrder));

        platform::report::Template t;
        t.master = QStringLiteral("会员消费记录");
        t.page.marginTop = t.page.marginBottom = 10;
        t.pageFooter = platform::report::Band{8, {}};
        {
            platform::report::Item page;
            page.type = platform::report::ItemType::Text;
            page.w = 60;
            page.h = 6;
            page.text = QStringLiteral("第[PAGE]页/共[PAGES]页");
            t.pageFooter->items << page;
        }
        platform::report::Item line;
        line.type = platform::report::ItemType::Text;
        line.w = 60;
        line.h = 5;
        line.text = QStringLiteral("[会员消费记录.kh]");
        t.detail = platform::report::Band{5, {line}};
        platform::report::Item total = line;
        total.text = QStringLiteral("[COUNT] [SUM(会员消费记录.xfje)]");
        total.format = QStringLiteral("0.00");
        t.reportFooter = platform::report::Band{6, {total}};
        const QString tpl = p.folder.file("report/long.apt");
        QString error;
        QVERIFY2(t.save(tpl, &error), qPrintable(error));
        // AcReport1 loads the saved file, so render and exportPdf use the same template.
        QVERIFY(p.data->AcReport1.loadFromFile(tpl));

        QStringList expected;
        for (int i = rows - 1; i >= 0; --i)
            expected << key(i);

        auto doc = p.data->AcReport1.render();
        QVERIFY2(doc, qPrintable(p.data->AcReport1.errorString()));
        QStringList laidOut;
        // Only texts that start with R are card numbers; the page footer and the total start with
        // other characters.
        for (int page = 0; page < doc->pageCount(); ++page)
            for (const QString &text : doc->texts(page))
                if (text.startsWith('R'))
                    laidOut << text;
        QCOMPARE(laidOut, expected);
        // The report footer on the last page shows the count and the sum; for 100 rows, for
        // instance, it would read 100 125.00.
        QVERIFY(doc->texts(doc->pageCount() - 1).contains(QStringLiteral("%1 %2").arg(rows).arg(rows * 1.25, 0, 'f', 2)));
        const QString lastPage = QStringLiteral("第%1页/共%1页").arg(doc->pageCount());
        QVERIFY(doc->texts(doc->pageCount() - 1).contains(lastPage));

        const QString pdf = p.folder.file("long.pdf");
        QVERIFY2(p.data->AcReport1.exportPdf(pdf), qPrintable(p.data->AcReport1.errorString()));
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(60000));
        QStringList printed;
        const QStringList lines = QString::fromUtf8(text.readAllStandardOutput()).split('\n');
        // Only trimmed lines of exactly four characters starting with R count as card numbers.
        for (const QString &l : lines) {
            const QString w = l.trimmed();
            if (w.size() == 4 && w.startsWith('R'))
                printed << w;
        }
        QCOMPARE(printed, expected);
        // The page count, known before the first page was painted.
        QCOMPARE(lines.join('\n').count(QStringLiteral("/共%1").arg(doc->pageCount())), doc->pageCount());

        // Cancelled midway: no document, and no PDF left behind.
        platform::report::LayoutOptions options;
        int calls = 0;
        // The callback returns false on its first call, since ++calls < 1 is 1 < 1, so the layout
        // stops at once.
        options.progress = [&](qint64, qint64) { return ++calls < 1; };
        QVERIFY(!platform::report::layout(p.data->AcReport1.templ(), p.data->reportData, &error, options));
        QCOMPARE(error, QStringLiteral("报表已取消"));
        const QString cut = p.folder.file("cut.pdf");
        // writeReportPdf with the same options fails the same way and leaves no file at cut.
        QVERIFY(!platform::report::writeReportPdf(p.data->AcReport1.templ(), p.data->reportData, cut, &error,
                                                 options));
        QCOMPARE(error, QStringLiteral("报表已取消"));
        QVERIFY(!QFile::exists(cut));
    }

    void theNamedDataSets()
    {
        Program p;
        // The fifteen data set names a template may refer to, in the order names() returns them.
        QCOMPARE(p.data->reportData.names(),
                 QStringList({"消费业务打印", "会员资料打印", "存款信息打印", "消费统计报表", "会员资料报表",
                              "会员消费记录", "用户操作记录", "预计时消费记录", "所有计时消费记录", "积分信息表",
                              "兑换积分信息详表", "商品资料明细表", "储物柜明细表", "公司信息", "查询日期"}));
        // The buffers are one query: whatever table the caller left open.
        auto *buffer = p.data->reportData.dataSet("消费业务打印");
        // These three names return the very same pointer as 消费业务打印.
        for (const char *name : {"会员资料打印", "存款信息打印", "消费统计报表"})
            QCOMPARE(p.data->reportData.dataSet(QString::fromUtf8(name)), buffer);
        // After a write to report_ckck, the shared buffer shows that table's columns, such as
        // 存款金额.
        writeReportBuffer("report_ckck", {{"卡号", "K1"}});
        QVERIFY(buffer->columns().contains("存款金额"));
        // Grids lend their field names, not the titles a window gives them.
        p.data->ADOcwg.setColumnTitle(1, "编码");
        // Column 1 keeps the field name bm even after the grid's title for it is changed.
        QCOMPARE(p.data->reportData.dataSet("储物柜明细表")->columns().at(1), QString("bm"));
        // The card data set never carries the password.
        QVERIFY(!p.data->reportData.dataSet("会员资料报表")->columns().contains("mm", Qt::CaseInsensitive));
    }

    void storingTheOperatorAndTheDateRanges()
    {
        Program p("营业员");
        {
            Query q(p.data->dateConn);
            q.setSql("delete from report_sys");
            q.execSql();
        }
        // On an empty report_sys, the first call inserts the row and the second updates it,
        // leaving exactly one row.
        storePrintOperator(); // an emptied table gets its row
        storePrintOperator();
        QCOMPARE(p.scalar(p.data->dateConn, "select count(*) from report_sys").toInt(), 1);
        QCOMPARE(p.reportSys("yhmc"), QString("营业员"));
        // Column 9 of the 查询日期 data set holds the operator name.
        QCOMPARE(p.data->reportData.dataSet("查询日期")->value(0, 9).toString(), QString("营业员"));

        platform::db::RowBuffer row(p.data->dateConn, "report_sys");
        // All eight date columns are set to old first, so columns left untouched can be told
        // apart.
        for (int i = 1; i <= 8; ++i)
            row.setValue(QStringLiteral("date%1").arg(i), "old");
        row.post();
        // Each range fills the next pair of date columns. The disabled range writes 0000-00-00 to
        // date1 and date2, and the enabled one writes its two dates to date3 and date4. Columns
        // for ranges not given keep old.
        writeReportDateRanges({{false, QDate(2024, 1, 1), QDate(2024, 1, 2)}, {true, QDate(2024, 3, 1), QDate(2024, 3, 9)}});
        QStringList dates;
        for (int i = 1; i <= 8; ++i)
            dates << p.reportSys(QStringLiteral("date%1").arg(i));
        QCOMPARE(dates, QStringList({"0000-00-00", "0000-00-00", "2024-03-01", "2024-03-09", "old", "old", "old", "old"}));
        // The data set shows the row as written.
        auto *set = p.data->reportData.dataSet("查询日期");
        QCOMPARE(set->value(0, set->columnIndex("date3")).toString(), QString("2024-03-01"));
        // Five ranges would need ten date columns, more than the eight there are, and the call
        // throws invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, writeReportDateRanges(QList<DateRange>(5)));
    }

    void aOneRowBufferKeepsOneRow()
    {
        Program p;
        {
            Query q(p.data->reportOneConn);
            q.setSql("delete from report_ckck");
            q.execSql();
        }
        // Each write updates the buffer's single row: the given columns are set and the others
        // keep their values.
        writeReportBuffer("report_ckck", {{"卡号", "K1"}, {"持卡人", "张三"}, {"存款金额", "50.00"}, {"卡中金额", ""}});
        writeReportBuffer("report_ckck", {{"卡号", "K2"}, {"存款金额", "-20.5"}});
        Connection &c = p.data->reportOneConn;
        QCOMPARE(p.scalar(c, "select count(*) from report_ckck").toInt(), 1);
        QCOMPARE(p.scalar(c, "select 卡号 from report_ckck").toString(), QString("K2"));
        QCOMPARE(p.scalar(c, "select 持卡人 from report_ckck").toString(), QString("张三")); // kept
        QCOMPARE(p.scalar(c, "select 存款金额 from report_ckck").toDouble(), -20.5);      // converted
        QVERIFY(p.scalar(c, "select 卡中金额 from report_ckck").isNull());                 // empty text: nothing
        // ADOreport_one is left open on the table just written.
        QVERIFY(p.data->ADOreport_one.isOpen());
        QCOMPARE(p.data->ADOreport_one.asString("卡号"), QString("K2"));

        // A text the column cannot take is refused, and the row stays as it was.
        QVERIFY_THROWS_EXCEPTION(platform::db::DbError, writeReportBuffer("report_ckck", {{"存款金额", "五十"}}));
        QVERIFY_THROWS_EXCEPTION(platform::db::DbError, writeReportBuffer("report_ckck", {{"没有此列", "1"}}));
        QCOMPARE(p.scalar(c, "select 存款金额 from report_ckck").toDouble(), -20.5);
        // writeReportBuffer refuses report_sys with invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, writeReportBuffer("report_sys", {{"yhmc", "x"}}));

        // The per-card buffer is replaced as a whole.
        writeReportRows("report_xftj", {{{"卡号", "A"}}, {{"卡号", "B"}}, {{"卡号", "C"}}});
        writeReportRows("report_xftj", {{{"卡号", "D"}, {"消费次数", "3"}}, {{"卡号", "E"}}});
        QCOMPARE(p.scalar(c, "select count(*) from report_xftj").toInt(), 2);
        QCOMPARE(p.data->ADOreport_one.recordCount(), 2);
        QCOMPARE(p.data->reportData.dataSet("消费统计报表")->rowCount(), 2);
    }
};

QTEST_MAIN(TestReportManager)
#include "test_report_manager.moc"
