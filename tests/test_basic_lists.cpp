// The basic lists window over jbzl (six tabs, edited in place) and the
// company information window over 系统信息表, opened from their commands.
#include "core/settings/form_jbzl.h"
#include "core/settings/form_xtxx.h"
#include "core/maintenance/maintenance_commands.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/scripted_dialogs.h"
#include "support/program.h"
#include "ui_form_jbzl.h"
#include "ui_form_xtxx.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

using namespace core;
using testsupport::MainProgram;

namespace {

const QString kAdmin = QStringLiteral("超级管理员");

struct Program : testsupport::Program {
    // Shorthand for the inherited `program` member, so tests reach the main window, services and
    // SQL helpers through `s.p`.
    MainProgram &p = program;
    Program()
    {
        // The commands are installed before the operator is set and before any `runCommand`, so
        // that "N21" and "N60" below reach their windows.
        installMaintenanceCommands(p.services());
        p.main->setCurrentOperator(kAdmin);
    }
    // Each test builds its own Program, so any lists or company window still open at its end is
    // deleted here and cannot be found by `shownWindow` in a later test.
    ~Program()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<Tform_jbzl *>(w) || qobject_cast<Tform_xtxx *>(w))
                delete w;
    }
    // Runs the same command as the menu and returns whatever `shownWindow` finds; callers check it
    // against null themselves.
    Tform_jbzl *openLists()
    {
        p.main->runCommand("N21");
        return testsupport::shownWindow<Tform_jbzl>();
    }
    // Reads one grid column row by row, giving an empty string where a cell has no item, so the
    // result always has `rowCount()` entries in grid order.
    QStringList gridColumn(Tform_jbzl *w, int column)
    {
        QStringList out;
        QTableWidget *g = w->form()->DBGrid1;
        for (int r = 0; r < g->rowCount(); ++r)
            out << (g->item(r, column) ? g->item(r, column)->text() : QString());
        return out;
    }
    // Returns `bh|value|bz` for each row of jbzl whose `column` is non-empty, in id order, which
    // is storage order and not grid order. A null in the list column fails `<> ''`, so such rows
    // are left out. For example, bh '01', value 'X', null bz gives "01|X|".
    QStringList listRows(const QString &column)
    {
        return p.column("select ifnull(bh, '') || '|' || " + column + " || '|' || ifnull(bz, '') from jbzl where "
                        + column + " <> '' order by id");
    }
};

// Fills code, value and remark into cells 0, 1 and 2 of `row`. The items must already exist there,
// as they do after an add or insert.
void type(Tform_jbzl *w, int row, const QString &code, const QString &value, const QString &remark)
{
    QTableWidget *g = w->form()->DBGrid1;
    g->item(row, 0)->setText(code);
    g->item(row, 1)->setText(value);
    g->item(row, 2)->setText(remark);
}

} // namespace

class TestBasicLists : public QObject {
    Q_OBJECT
private slots:
    void theCommandOpensTheWindowOnTheFirstList()
    {
        Program s;
        Tform_jbzl *w = s.openLists();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("资料设定"));
        // While the lists window is open, the main window is disabled; it is enabled again only
        // after the close below has been processed.
        QVERIFY(!s.p.main->isEnabled());
        // kjczmxb records each command run, so opening once leaves exactly the single N21 row.
        QCOMPARE(s.p.column("select cz_name from kjczmxb"), QStringList({"N21"}));
        QCOMPARE(w->form()->TabControl1->count(), 6);
        QCOMPARE(w->form()->TabControl1->currentIndex(), 0);
        // Every list's tab shows on the strip and can be clicked.
        QTabBar *strip = w->form()->TabControl1;
        QVERIFY(strip->isVisible());
        for (int i = 0; i < strip->count(); ++i) {
            const QRect tab = strip->tabRect(i);
            QVERIFY2(!tab.isEmpty() && strip->rect().contains(tab), qPrintable(strip->tabText(i)));
            QVERIFY(w->rect().contains(QRect(strip->mapTo(w, tab.topLeft()), tab.size())));
        }
        w->close();
        // Lets the close be handled before checking that the main window is enabled again.
        QCoreApplication::processEvents();
        QVERIFY(s.p.main->isEnabled());
        // Ctrl+W runs the same command.
        QVERIFY(s.p.main->dispatchShortcut(QKeyCombination(Qt::CTRL, Qt::Key_W)));
        QVERIFY(testsupport::shownWindow<Tform_jbzl>());
    }

    // One row per list, with `i` as the tab index, so the tab order must match the order of
    // `Tform_jbzl::lists()`.
    void eachTabFiltersAddsInsertsSavesDeletes_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("title");
        int i = 0;
        for (const Tform_jbzl::List &l : Tform_jbzl::lists())
            QTest::newRow(qPrintable(l.column)) << i++ << l.column << l.title;
    }
    void eachTabFiltersAddsInsertsSavesDeletes()
    {
        QFETCH(int, tab);
        QFETCH(QString, column);
        QFETCH(QString, title);
        Program s;
        // The table is emptied, then each list gets one row with bh 01 and bz x. The extra row
        // with bh 99 fills no list column, so it must show on no tab.
        s.p.exec("delete from jbzl");
        // One row of every list, and one that belongs to none.
        for (const Tform_jbzl::List &l : Tform_jbzl::lists())
            s.p.exec("insert into jbzl (bh, " + l.column + ", bz) values ('01', :v, 'x')", {{"v", l.title + "甲"}});
        s.p.exec("insert into jbzl (bh, bz) values ('99', 'none')");
        Tform_jbzl *w = s.openLists();
        w->form()->TabControl1->setCurrentIndex(tab);
        QCOMPARE(w->form()->DBGrid1->horizontalHeaderItem(1)->text(), title);
        QCOMPARE(s.gridColumn(w, 1), QStringList({title + "甲"}));

        // With one row shown, adding appends at index 1.
        w->BitBtn3Click(); // 添加: at the end
        QCOMPARE(w->editRow(), 1);
        type(w, 1, "03", title + "丙", "末");
        w->BitBtn1Click();
        QCOMPARE(w->editRow(), -1);
        w->form()->DBGrid1->setCurrentCell(0, 0);
        // Inserting places the new row at the current row 0, pushing the others down.
        w->BitBtn4Click(); // 插入: at the current row
        QCOMPARE(w->editRow(), 0);
        type(w, 0, "02", title + "乙", "");
        w->BitBtn1Click();
        QCOMPARE(s.gridColumn(w, 1), QStringList({title + "乙", title + "甲", title + "丙"}));
        // Storage is in id order, so the inserted row is stored last even though the grid shows it
        // first.
        QCOMPARE(s.listRows(column), QStringList({"01|" + title + "甲|x", "03|" + title + "丙|末", "02|" + title + "乙|"}));
        QVERIFY(s.dialogs.calls().isEmpty());

        // An edited row is written back in place.
        w->form()->DBGrid1->item(1, 2)->setText("改");
        w->BitBtn1Click();
        QCOMPARE(s.p.scalar("select bz from jbzl where " + column + " = :v", {{"v", title + "甲"}}).toString(),
                 QString("改"));

        w->form()->DBGrid1->setCurrentCell(1, 0);
        // Deletes grid row 1, the "甲" row, straight away with no confirmation dialog.
        w->BitBtn5Click(); // 删除, without a question
        QVERIFY(s.dialogs.calls().isEmpty());
        QCOMPARE(s.gridColumn(w, 1), QStringList({title + "乙", title + "丙"}));
        QCOMPARE(s.p.scalar("select count(*) from jbzl where " + column + " = :v", {{"v", title + "甲"}}).toInt(), 0);
        // 6 rows, one per list, plus the 99 row, plus 2 added, minus 1 deleted, leaves 8.
        QCOMPARE(s.p.scalar("select count(*) from jbzl").toInt(), 6 + 1 + 2 - 1);
    }

    void deletingOnAnEmptyTabChangesNothing()
    {
        Program s;
        // Removes every row with a kmc value; the test then expects tab 5 to show no rows.
        s.p.exec("delete from jbzl where kmc <> ''");
        const int before = s.p.scalar("select count(*) from jbzl").toInt();
        Tform_jbzl *w = s.openLists();
        w->form()->TabControl1->setCurrentIndex(5);
        QCOMPARE(w->form()->DBGrid1->rowCount(), 0);
        // On an empty tab, delete only shows a notice and writes nothing.
        w->BitBtn5Click();
        QCOMPARE(s.dialogs.texts(), QStringList({"暂时没有记录可以删除！"}));
        QCOMPARE(s.dialogs.lastBox().caption(), QString("提示"));
        QCOMPARE(s.p.scalar("select count(*) from jbzl").toInt(), before);
    }

    void switchingTabsDropsTheRowBeingTyped()
    {
        Program s;
        const int before = s.p.scalar("select count(*) from jbzl").toInt();
        Tform_jbzl *w = s.openLists();
        w->BitBtn3Click();
        // The row is only typed, never saved, before the tab changes.
        type(w, w->editRow(), "77", "散客", "");
        // Changing tabs drops the pending row with no question: nothing is written and `editRow`
        // goes back to -1.
        w->form()->TabControl1->setCurrentIndex(2); // 国籍
        QCOMPARE(w->editRow(), -1);
        QCOMPARE(s.p.scalar("select count(*) from jbzl").toInt(), before);
        // The gj tab shows exactly the stored gj rows in id order.
        QCOMPARE(s.gridColumn(w, 1), s.p.column("select gj from jbzl where gj <> '' order by id"));
        w->form()->TabControl1->setCurrentIndex(0);
        QVERIFY(!s.gridColumn(w, 1).contains("散客"));
        QVERIFY(s.dialogs.calls().isEmpty());
    }

    // Cell 0 is the code (bh), cell 1 the tab's list column and cell 2 the remark (bz). Each limit
    // is checked both on the cell editor and at save time.
    void lengthLimits_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("客人类型") << 0 << 1 << 50 << "客人类型不可以超过50个字！";
        QTest::newRow("消费说明") << 1 << 1 << 50 << "消费说明不可以超过50个字！";
        QTest::newRow("国籍") << 2 << 1 << 50 << "国籍不可以超过50个字！";
        QTest::newRow("职务") << 3 << 1 << 20 << "职务不可以超过20个字！";
        QTest::newRow("会籍顾问") << 4 << 1 << 30 << "会籍顾问不可以超过30个字！";
        QTest::newRow("卡名称") << 5 << 1 << 20 << "卡名称不可以超过20个字！";
        QTest::newRow("编号") << 3 << 0 << 10 << "编号不可以超过10个字！";
        QTest::newRow("备注") << 4 << 2 << 255 << "备注不可以超过255个字！";
    }
    void lengthLimits()
    {
        QFETCH(int, tab);
        QFETCH(int, cell);
        QFETCH(int, width);
        QFETCH(QString, refusal);
        Program s;
        const QString column = Tform_jbzl::lists().at(tab).column;
        Tform_jbzl *w = s.openLists();
        w->form()->TabControl1->setCurrentIndex(tab);
        const int before = s.p.scalar("select count(*) from jbzl").toInt();
        w->BitBtn3Click();
        const int row = w->editRow();
        // These values fit every limit, so only the cell under test can be refused.
        type(w, row, "1", "值", "");
        // The editor the grid opens in the cell takes no more than the width.
        QTableWidget *g = w->form()->DBGrid1;
        g->setCurrentCell(row, cell);
        g->editItem(g->item(row, cell));
        // The editor opened by the grid's delegate is found through `indexWidget` on the model
        // index of that cell.
        auto *editor = qobject_cast<QLineEdit *>(g->indexWidget(g->model()->index(row, cell)));
        QVERIFY(editor);
        QCOMPARE(editor->maxLength(), width);
        // Escape closes the editor without committing, so the `setText` below decides the cell's
        // content.
        QTest::keyClick(editor, Qt::Key_Escape);
        // One past the limit, as the program sets it: refused, nothing
        // written, the row stays.
        w->form()->DBGrid1->item(row, cell)->setText(QString(width + 1, QChar(0x5b57)));
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.texts(), QStringList({refusal}));
        QCOMPARE(s.dialogs.lastBox().caption(), QString("提示"));
        QCOMPARE(w->editRow(), row);
        QCOMPARE(s.p.scalar("select count(*) from jbzl").toInt(), before);
        // At the limit: saved.
        w->form()->DBGrid1->item(row, cell)->setText(QString(width, QChar(0x5b57)));
        w->BitBtn1Click();
        // A successful save adds no dialog, so the only text is still the earlier refusal.
        QCOMPARE(s.dialogs.texts().size(), 1);
        QCOMPARE(w->editRow(), -1);
        QCOMPARE(s.p.scalar("select count(*) from jbzl").toInt(), before + 1);
        // Picks the stored column by cell index: cell 0 reads bh, cell 1 the list column, cell 2
        // bz.
        const QString stored = s.p.scalar("select " + QStringList({"bh", column, "bz"}).at(cell)
                                          + " from jbzl order by id desc limit 1").toString();
        QCOMPARE(stored.size(), width);
    }

    void leavingARowSavesItAndABlankNewRowIsDropped()
    {
        Program s;
        s.p.exec("delete from jbzl");
        s.p.exec("insert into jbzl (bh, krlx) values ('1', '散客'), ('2', '会员')");
        Tform_jbzl *w = s.openLists();
        QTableWidget *g = w->form()->DBGrid1;
        // Editing row 0 and then moving to row 1 saves row 0 on leaving it, with no button
        // pressed.
        g->setCurrentCell(0, 2);
        g->item(0, 2)->setText("常来");
        g->setCurrentCell(1, 2);
        QCOMPARE(w->editRow(), -1);
        QCOMPARE(s.listRows("krlx"), QStringList({"1|散客|常来", "2|会员|"}));

        // Refused on leaving: the row is current again and nothing written.
        g->item(1, 1)->setText(QString(51, QChar(0x5b57)));
        // Leaving a refused row shows the notice, puts the current row back on it and writes
        // nothing.
        g->setCurrentCell(0, 1);
        QCOMPARE(s.dialogs.texts(), QStringList({"客人类型不可以超过50个字！"}));
        QCOMPARE(g->currentRow(), 1);
        QCOMPARE(s.listRows("krlx"), QStringList({"1|散客|常来", "2|会员|"}));
        g->item(1, 1)->setText("贵宾");
        w->BitBtn1Click();

        // A new row is left blank and then left; it is removed from the grid and never stored.
        w->BitBtn3Click();
        QCOMPARE(g->rowCount(), 3);
        g->setCurrentCell(0, 0);
        // `QTRY_COMPARE` runs the event loop until the blank row is gone, since its removal is not
        // done within the `setCurrentCell` call itself.
        QTRY_COMPARE(g->rowCount(), 2);
        QCOMPARE(w->editRow(), -1);
        QCOMPARE(s.p.scalar("select count(*) from jbzl").toInt(), 2);
    }

    void aFailedSaveKeepsTheRowForAnotherTry()
    {
        Program s;
        Tform_jbzl *w = s.openLists();
        const int before = s.p.scalar("select count(*) from jbzl").toInt();
        w->BitBtn3Click();
        type(w, w->editRow(), "5", "团体", "");
        // The first write fails; the fault is cleared right after the save, so the second save
        // must store the row that was kept.
        s.p.data->conn.failWriteAfter(0);
        w->BitBtn1Click();
        s.p.data->conn.clearWriteFault();
        QCOMPARE(s.dialogs.texts(), QStringList({"保存出错，请重新保存！"}));
        QVERIFY(w->editRow() >= 0);
        QCOMPARE(s.p.scalar("select count(*) from jbzl").toInt(), before);
        w->BitBtn1Click();
        QCOMPARE(s.p.scalar("select count(*) from jbzl where krlx = '团体'").toInt(), 1);
    }

    // --- company information ------------------------------------------------------

    void theFirstSaveOnAnEmptyTableCreatesTheRow()
    {
        Program s;
        // An empty table makes this first save insert rather than update.
        s.p.exec("delete from 系统信息表");
        s.p.main->runCommand("N60");
        Tform_xtxx *w = testsupport::shownWindow<Tform_xtxx>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("公司信息"));
        QVERIFY(!s.p.main->isEnabled());
        auto *f = w->form();
        for (QLineEdit *box : {f->Edit1, f->Edit2, f->Edit3, f->Edit4})
            QVERIFY(box->text().isEmpty());
        f->Edit1->setText("星光会所");
        f->Edit2->setText("0571-1234567");
        // Edit3 is left empty, and on an empty table it stores null, shown as '-' by the ifnull in
        // the check.
        f->Edit4->setText("湖滨路1号");
        f->Memo1->setPlainText("营业至凌晨");
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.texts(), QStringList({"系统信息已成功保存！"}));
        QCOMPARE(s.dialogs.lastBox().caption(), QString("提示"));
        QCOMPARE(s.p.column("select ksmc || '|' || tel || '|' || ifnull(fax, '-') || '|' || dz || '|' || bz "
                            "from 系统信息表"),
                 QStringList({"星光会所|0571-1234567|-|湖滨路1号|营业至凌晨"}));
    }

    void anEmptiedBoxKeepsTheStoredValueAndTheNextPrintShowsTheNewName()
    {
        Program s;
        s.p.exec("delete from 系统信息表");
        s.p.exec("insert into 系统信息表 (ksmc, tel, fax, dz, bz) values ('旧名', '111', '222', '旧址', '')");
        // Refreshing loads the report's company data set with the old name before the window
        // opens.
        s.p.data->ADOksmc.refresh();
        platform::report::ReportDataSet *company = s.p.data->reportData.dataSet("公司信息");
        QVERIFY(company);
        QCOMPARE(company->value(0, company->columnIndex("ksmc")).toString(), QString("旧名"));

        s.p.main->runCommand("N60");
        Tform_xtxx *w = testsupport::shownWindow<Tform_xtxx>();
        auto *f = w->form();
        QCOMPARE(f->Edit1->text(), QString("旧名"));
        QCOMPARE(f->Edit2->text(), QString("111"));
        QCOMPARE(f->Edit3->text(), QString("222"));
        QCOMPARE(f->Edit4->text(), QString("旧址"));
        QVERIFY(f->Memo1->toPlainText().isEmpty());
        f->Edit1->setText("新名");
        // An emptied box keeps the stored tel '111' rather than clearing it.
        f->Edit2->clear();
        w->BitBtn1Click();
        QCOMPARE(s.p.column("select ksmc || '|' || tel || '|' || fax from 系统信息表"),
                 QStringList({"新名|111|222"}));
        // The report's data set reads the row again.
        QCOMPARE(company->value(0, company->columnIndex("ksmc")).toString(), QString("新名"));
    }

    void companyBoxesTakeTheirColumnsWidthAndFollowTheEnterChain()
    {
        Program s;
        s.p.main->runCommand("N60");
        Tform_xtxx *w = testsupport::shownWindow<Tform_xtxx>();
        auto *f = w->form();
        // The memo caps its text at 200 characters, so 250 set here are cut to 200.
        f->Memo1->setPlainText(QString(250, QChar(0x5b57)));
        QCOMPARE(f->Memo1->toPlainText().size(), 200);
        // The window is activated so focus moves made by Return take effect.
        w->activateWindow();
        QList<QWidget *> chain{f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Memo1};
        // Return in each box but the last moves focus to the next one in the chain.
        for (int i = 0; i + 1 < chain.size(); ++i) {
            chain[i]->setFocus();
            QTest::keyClick(chain[i], Qt::Key_Return);
            QCOMPARE(w->focusWidget(), chain[i + 1]);
        }
    }
};

// `QTEST_MAIN` creates the application object and runs every private slot as a test, with the data
// rows of each `_data` slot.
QTEST_MAIN(TestBasicLists)
#include "test_basic_lists.moc"
