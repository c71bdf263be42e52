// The list windows after a modify: the record just changed stays current
// (so 详情, 修改 or 删除 next act on it), also when the list's order puts it
// on another row now. One case per window: each lists three records in an
// order that the modify changes, changes the middle one through the
// window's own commands and reads back which record is current.
#include "ui_form_bchp.h"
#include "ui_form_ckywcl.h"
#include "ui_form_cwggl.h"
#include "ui_form_dorv_sk.h"
#include "ui_form_hplb.h"
#include "ui_form_hplb_lb.h"
#include "ui_form_hpzl.h"
#include "ui_form_report.h"
#include "ui_form_report_new.h"

#include "cards/form_dorv_rl.h"
#include "cards/form_dorv_sk.h"
#include "consumption/commands.h"
#include "consumption/goods/form_bchp.h"
#include "consumption/goods/form_hplb_lb.h"
#include "consumption/goods/form_hpzl.h"
#include "consumption/goods/goodswindows.h"
#include "consumption/lockers/form_cwg.h"
#include "consumption/lockers/form_cwggl.h"
#include "consumption/rooms/form_hplb.h"
#include "consumption/rooms/form_jsxfcx.h"
#include "consumption/rooms/roomwindows.h"
#include "consumption/tree/treeeditor.h"
#include "consumption_fixture.h"
#include "core/reports/form_report.h"
#include "core/reports/form_report_new.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"

#include <QPointer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using platform::DialogAnswer;
using testsupport::Counter;

namespace {

// Every handler a case presses goes through platform::guarded, the same wrapper for each window,
// so the cases drive commands one way and read their effect from the grid or tree afterwards.
void run(const std::function<void()> &handler) { platform::guarded(handler); }

// Makes current the row whose field holds the value.
void select(platform::DataGrid *grid, const QString &field, const QString &value)
{
    // Scans from the top and stops at the first row whose text matches, so with duplicate values
    // the upper row becomes current; values are compared as text through platform::db::textOf.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (platform::db::textOf(grid->value(row, field)) == value)
            return grid->setCurrentRow(row);
    // QFAIL only returns from this helper and the scenario keeps running, which is why
    // theModifiedRecordStaysCurrent checks currentTestFailed before comparing the outcome.
    QFAIL(qPrintable("not listed: " + value));
}

// Sorts the grid by a field of its columns (ascending).
void sortBy(platform::DataGrid *grid, const QString &field)
{
    // A refused sort fails the test but, as with select, only returns from this helper; the
    // failure is picked up after the scenario ends.
    QVERIFY(grid->sortBy(field, Qt::AscendingOrder));
}

// What a case leaves: the key of the record current after the modify, the
// key of the record modified.
struct Outcome {
    // Key read from the current row or node after the modify; a tree case leaves it empty when its
    // checks disagree, and the timing case puts a row count here when the list is not three rows
    // long.
    QString current;
    // For the grid cases this is the unchanged key; for the report and tree cases the name itself
    // was renamed, so it holds the new name.
    QString modified;
};

using Case = std::function<Outcome(Counter &)>;

// Puts a tree's nodes (name, parent, level; no parent at the top) into its
// table.
struct TreeNode {
    // An empty parent string marks a top node; level is bound as the text given.
    const char *name, *parent, *level;
};
void insertTree(Counter &c, const char *table, std::initializer_list<TreeNode> nodes)
{
    // Nodes go in list order, each parent listed before its children; *n.parent tests the first
    // character, so an empty parent binds a null QVariant to csy and any other name binds its
    // text.
    for (const TreeNode &n : nodes)
        c.exec(QStringLiteral("insert into %1 (hplb, csy, bs) values (:n, :p, :l)").arg(QString::fromUtf8(table)),
               {{":n", n.name}, {":p", *n.parent ? QVariant(n.parent) : QVariant()}, {":l", n.level}});
}

// A tree window: the node renamed is selected again under its new name and
// is the window's current node.
Outcome treeCase(consumption::TreeEditor &tree, const QString &node, const QString &renamed,
                 const std::function<void()> &modifyPressed, const std::function<void()> &savePressed)
{
    // The editor's own tree widget, so the item set current here is the one its commands see.
    QTreeWidget *view = tree.widgets().tree;
    view->setCurrentItem(tree.item(node));
    // click() follows setCurrentItem so the editor takes up A1 or 果汁 as its node before 修改 is
    // pressed.
    tree.click();
    run(modifyPressed);
    tree.widgets().name->setText(renamed);
    run(savePressed);
    // The rename counts only if three things agree: the tree's selected item, the editor's
    // currentName and the item being visible; any mismatch leaves an empty string, so the compare
    // with renamed fails.
    QTreeWidgetItem *selected = tree.selectedNode();
    const QString shown =
        selected && tree.currentName() == selected->text(0) && !selected->isHidden() ? selected->text(0) : QString();
    return {shown, renamed};
}

} // namespace

// Lets the std::function scenario be stored in a QTest data column and fetched back by QFETCH.
Q_DECLARE_METATYPE(Case)

class TestListRows : public QObject {
    Q_OBJECT
private slots:
    // Each row opens a window over three records, sorts so the middle record moves when modified,
    // and returns an Outcome; nothing is shared between rows because each run builds its own
    // Counter.
    void theModifiedRecordStaysCurrent_data()
    {
        QTest::addColumn<Case>("scenario");

        QTest::newRow("商品资料设定, ordered by 简名") << Case([](Counter &c) -> Outcome {
            // The goods windows must be installed before runCommand("N58") can open the list.
            consumption::installGoodsWindows(c.services());
            // Sorted by jm the rows read a, b, c with 002 in the middle; renaming b to z moves it
            // to the last row, so a grid that only kept row number 1 would now show 003.
            for (const auto &[bm, jm] : {std::pair{"001", "a"}, {"002", "b"}, {"003", "c"}})
                c.exec("insert into 货品信息表 (bm, jm, dj, dhjf, qm) values (:b, :j, 1, 0, '全名')",
                       {{":b", bm}, {":j", jm}});
            c.main->runCommand("N58");
            auto *list = testsupport::shownWindow<consumption::Tform_hpzl>();
            platform::DataGrid *grid = list->form()->DBGrid1;
            sortBy(grid, "jm");
            select(grid, "bm", "002");
            // Opens the record window for 002, the row selected just above.
            run([list] { list->ToolButton2Click(); });
            consumption::Tform_bchp &record = list->record();
            record.form()->Edit2->setText("z"); // now listed last
            run([&record] { record.BitBtn1Click(); });
            // The key is read from the grid's current row before the list is closed.
            const Outcome out{platform::db::textOf(grid->value("bm")), "002"};
            list->close();
            return out;
        });

        QTest::newRow("储物柜管理, ordered by 名称") << Case([](Counter &c) -> Outcome {
            // Names 柜K1..柜K3 sort with K2 in the middle; 柜Z sorts after 柜K3, so the modified
            // locker moves from row 1 to row 2.
            for (const char *bm : {"K1", "K2", "K3"})
                platform::db::insertRow(c.conn(), "cwg", {{"bm", bm}, {"mc", QString("柜") + bm}, {"zjje", 10},
                                                          {"sfzy", "否"}});
            // The rows are inserted straight into the table, so the shared ADOcwg dataset is
            // refreshed before the list reads it.
            core::dataModule().ADOcwg.refresh();
            consumption::TForm_cwg list(c.main->services());
            platform::DataGrid *grid = list.grid();
            sortBy(grid, "mc");
            select(grid, "bm", "K2");
            // The answer is registered before ToolButton2Click opens the record dialog; it fills
            // and saves inside the modal call and returns the dialog's result as its outcome.
            c.dialogs.answerModal([](QDialog &d) {
                // dynamic_cast to a reference throws std::bad_cast if a different dialog is the
                // one opened.
                auto &record = dynamic_cast<consumption::TForm_cwggl &>(d);
                record.form()->Edit2->setText("柜Z"); // now listed last
                record.form()->BitBtn1->click();
                return record.result();
            });
            list.ToolButton2Click();
            return {platform::db::textOf(grid->value("bm")), "K2"};
        });

        QTest::newRow("磁卡综合管理, ordered by 持卡人") << Case([](Counter &c) -> Outcome {
            // Holders A, B, C put 1002 in the middle; the new holder Z sorts last.
            for (const auto &[kh, ckr] : {std::pair{"1001", "A"}, {"1002", "B"}, {"1003", "C"}})
                c.addCard(kh, {{"ckr", ckr}});
            // QPointer lets the case delete both windows itself at the end and reads null once a
            // window is gone.
            QPointer<cards::Tform_dorv_rl> list = cards::openCardRegister(c.services());
            list->BitBtn10Click();
            platform::DataGrid *grid = list->grid();
            sortBy(grid, "ckr");
            select(grid, "kh", "1002");
            // Opened after 1002 is selected; its save at BitBtn1 is what should move the grid's
            // current row along with the card.
            QPointer<cards::Tform_dorv_sk> modify = cards::openCardModify(*list);
            modify->form()->Edit4->setText("Z"); // now listed last
            modify->form()->BitBtn1->click();
            const Outcome out{platform::db::textOf(grid->value("kh")), "1002"};
            // The modify window is deleted before the list it was opened from.
            delete modify.data();
            delete list.data();
            return out;
        });

        // One data row per button: ending a timing and restarting one.
        for (const bool restart : {false, true}) {
            QTest::newRow(restart ? "预计时消费查询 重新计时, ordered by 计时结束"
                                  : "预计时消费查询 结束计时, ordered by 计时结束")
                << Case([restart](Counter &c) -> Outcome {
                       consumption::installCommands(c.main->services());
                       // All three timings start with the same tzjs; restarting sets 802 to 否,
                       // which sorts it to the first row, and ending sets it to 是, which sorts it
                       // last, so either way it leaves its place.
                       const QString ended = restart ? "是" : "否";
                       for (const char *kh : {"801", "802", "803"})
                           platform::db::insertRow(c.conn(), "card_js",
                                                   {{"kh", kh}, {"fth", "包房"}, {"xfje", 30.0}, {"xfsj", 1.0},
                                                    {"ksxfsj", "2026-12-13 20:00:00"},
                                                    {"yjssj", "2026-12-13 23:00:00"}, {"tzjs", ended},
                                                    {"ssjs", "否"}});
                       auto *query = c.main->services().keptWindow<consumption::TForm_jsxfcx>();
                       query->ToolButton4Click(); // every prepaid timing
                       platform::DataGrid *grid = query->grid();
                       sortBy(grid, "tzjs");
                       // With other than three rows the move would not be tested; returning the
                       // count as current makes the final compare fail with that count in its
                       // message.
                       if (grid->rowCount() != 3)
                           return {"rows: " + QString::number(grid->rowCount()), "802"};
                       select(grid, "kh", "802");
                       // Queues Yes for the next box the command shows, before the button is
                       // pressed.
                       c.dialogs.answer(DialogAnswer::Yes);
                       if (restart)
                           query->ToolButton2Click(); // now 否: listed first
                       else
                           query->ToolButton13Click(); // now 是: listed last
                       return {platform::db::textOf(grid->value("kh")), "802"};
                   });
        }

        QTest::newRow("报表打印管理器 修改报表") << Case([](Counter &c) -> Outcome {
            const auto &data = c.data;
            // All three reports share the category 测试报表, so one category lists them together.
            for (const char *name : {"甲表", "乙表", "丙表"})
                platform::db::insertRow(data->reportConn, "report",
                                        {{"bbmc", name}, {"bblb", "测试报表"}, {"bclj", "report\\"},
                                         {"bclj01", "x.apt"}, {"sfyb", 0}});
            core::Tform_report manager;
            // The manager is registered globally for this lambda only and unregistered at the end,
            // before the stack object is destroyed.
            core::setForm_report(&manager);
            manager.form()->ComboBox1->setEditText("测试报表");
            // Choosing the category loads its reports into ADOreport_setup, which the loop below
            // then searches for 乙表.
            manager.ComboBox1Change();
            // No break: the last row named 乙表 would win, and the data holds one.
            for (int r = 0; r < data->ADOreport_setup.rowCount(); ++r)
                if (data->ADOreport_setup.value(r, "bbmc").toString() == "乙表")
                    manager.setCurrentRow(r);
            c.dialogs.answerModal([](QDialog &d) {
                // static_cast does no type check; the case relies on the next modal being the
                // report entry dialog.
                auto &entry = static_cast<core::Tform_report_new &>(d);
                entry.form()->Edit1->setText("乙表二");
                run([&entry] { entry.BitBtn1Click(); });
                return entry.result();
            });
            manager.ToolButton8Click();
            // The report's name is what was changed, so the expected value is the new name 乙表二.
            const Outcome out{manager.currentValue("bbmc").toString(), "乙表二"};
            core::setForm_report(nullptr);
            return out;
        });

        QTest::newRow("房台号设置 tree") << Case([](Counter &c) -> Outcome {
            // A1 sits three levels down under A区 and 大厅; renaming it to A9 tests that the window
            // finds the node again by its new name.
            insertTree(c, "房台号表", {{"大厅", "", "1"}, {"A区", "大厅", "2"}, {"A1", "A区", "3"}, {"包房", "", "1"}});
            consumption::installRoomWindows(c.main->services());
            c.main->runCommand("N48");
            auto *rooms = c.main->services().keptWindow<consumption::Tform_hplb>();
            const Outcome out = treeCase(
                rooms->tree(), "A1", "A9", [rooms] { rooms->BitBtn5Click(); }, [rooms] { rooms->BitBtn2Click(); });
            rooms->close();
            return out;
        });

        QTest::newRow("商品类别设定 tree") << Case([](Counter &c) -> Outcome {
            // 果汁 is a middle node with a child 橙汁, so the rename is of a node that has children
            // beneath it.
            insertTree(c, "hplbb", {{"饮料", "", "1"}, {"果汁", "饮料", "2"}, {"橙汁", "果汁", "3"}, {"日用", "", "1"}});
            consumption::installGoodsWindows(c.services());
            c.main->runCommand("N57");
            auto *categories = testsupport::shownWindow<consumption::Tform_hplb_lb>();
            const Outcome out = treeCase(
                categories->tree(), "果汁", "果蔬汁", [categories] { categories->BitBtn5Click(); },
                [categories] { categories->BitBtn2Click(); });
            categories->close();
            return out;
        });
    }

    void theModifiedRecordStaysCurrent()
    {
        QFETCH(Case, scenario);
        // Each data row gets a new Counter logged in as 超级管理员, so every scenario starts from its
        // own data.
        Counter c(QStringLiteral("超级管理员"));
        const Outcome out = scenario(c);
        // Turns a failure raised inside a helper, which only returned early, into this test's
        // result before the keys are compared.
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(out.current, out.modified);
    }

    // The grid's search by key: an exact match of the whole value, case and
    // LIKE's wildcards included, wherever the order puts it.
    void aRecordIsFoundByItsKeyExactly()
    {
        Counter c(QStringLiteral("超级管理员"));
        // Keys differ only by case and by LIKE wildcards: a LIKE 'a_1' would also match A_1 and
        // ab1, and 'A%1' several rows, so each lookup must land on the exact key.
        for (const char *bm : {"a_1", "A%1", "ab1", "A_1", "x"})
            platform::db::insertRow(c.conn(), "cwg", {{"bm", bm}, {"mc", bm}, {"sfzy", "否"}});
        core::dataModule().ADOcwg.refresh();
        consumption::TForm_cwg list(c.main->services());
        platform::DataGrid *grid = list.grid();
        for (const char *bm : {"A_1", "a_1", "A%1", "x"}) {
            // Each lookup starts from row 0 so a match cannot be a row left current by the
            // previous lookup.
            grid->setCurrentRow(0);
            QVERIFY(grid->selectRecord("bm", bm));
            QCOMPARE(platform::db::textOf(grid->value("bm")), QString(bm));
        }
        const int before = grid->currentRow();
        // A_ is only the start of A_1, and a null key matches nothing; both lookups fail and must
        // leave the current row where it was.
        QVERIFY(!grid->selectRecord("bm", "A_"));
        QVERIFY(!grid->selectRecord("bm", QVariant()));
        QCOMPARE(grid->currentRow(), before);
        // A record that has gone leaves the row number, as a plain refresh.
        select(grid, "bm", "x");
        const int row = grid->currentRow();
        c.exec("delete from cwg where bm = 'x'");
        grid->refreshKeepingRecord("bm");
        // The current row keeps its number, clamped to the last row: if x was row 4 of 5, four
        // rows remain and row 3 is current; a row from the middle keeps its number.
        QCOMPARE(grid->currentRow(), std::min(row, grid->rowCount() - 1));
    }
};

// Builds the QApplication and runs every private slot of TestListRows, each _data slot feeding its
// test.
QTEST_MAIN(TestListRows)
#include "test_list_rows.moc"
