// The room and table list: the three-level tree (add, modify, delete, repair)
// and the two picks for the consumption window.
#include "ui_form_ckywcl.h"
#include "ui_form_hplb.h"

#include "consumption_fixture.h"
#include "consumption/rooms/form_hplb.h"
#include "consumption/rooms/roomwindows.h"
#include "core/ownerwindowlock.h"
#include "platform/ui/guard.h"

#include <QTreeWidget>
#include <QtTest>
#include <functional>

using consumption::Tform_hplb;
using platform::DialogAnswer;
using testsupport::Counter;

namespace {

// Expected when the typed parent cannot take a child. The data rows expect it both for a parent
// that is not in the table (无此房) and for a level-3 parent (A1), so a depth refusal on adding reads
// the same as an unknown name.
const QString kParentUnknown = "此父类别不存，请在左边树形目录中选择父类别，或者添加父类别！";
// Expected only from modifications: a move under the node itself or one of its descendants, or a
// move that would push a subtree past three levels.
const QString kParentInvalid = "此父类别会使目录超过三级或形成循环，请重新选择！";

// The counter with the room list made and a small venue:
// 大厅 (30/h) > A区 > A1 (60/h); 包房 > 小包 (100/h); 台球 (no price).
struct Rooms {
    Counter c;
    // Stays null until the constructor has installed the room windows and fetched the kept list
    // window from the counter's services.
    Tform_hplb *list = nullptr;

    Rooms()
    {
        // Each tuple is name, parent, level and price. An empty parent is bound as NULL and a
        // QVariant() price binds NULL, so rows() shows both as empty fields, as in "A区/大厅/2/".
        for (const auto &[name, parent, level, price] : std::initializer_list<std::tuple<QString, QString, QString, QVariant>>{
                 {"大厅", "", "1", 30.0}, {"A区", "大厅", "2", QVariant()}, {"A1", "A区", "3", 60.0},
                 {"包房", "", "1", QVariant()}, {"小包", "包房", "2", 100.0}, {"台球", "", "1", QVariant()}}) {
            // The insert order fixes bh order, which rows() sorts by. That is why kSeed and the
            // index edits in seedWith (s[1] is A区, s[2] is A1, s[5] is 台球) follow this list.
            c.exec("insert into 房台号表 (hplb, csy, bs, dj) values (:n, :p, :l, :d)",
                   {{":n", name}, {":p", parent.isEmpty() ? QVariant() : QVariant(parent)}, {":l", level}, {":d", price}});
        }
        // The seeded rows are inserted before the room windows are installed, and the kept window
        // is fetched only after installRoomWindows has run on the same services.
        consumption::installRoomWindows(c.main->services());
        list = c.main->services().keptWindow<Tform_hplb>();
    }

    Ui::Tform_hplb *ui() const { return list->form(); }

    // Opens the list in its settings mode through command N48. editingInAPickModeNeedsTheRight
    // revokes the clerk's n48 right to show editing refused.
    void openSettings() { c.main->runCommand("N48"); }

    // A click on a node of the tree (the root by its name).
    void click(const QString &name)
    {
        // The root is looked up by its own name 房台号, like any other node.
        QTreeWidgetItem *item = list->tree().item(name);
        // QVERIFY2 returns only from this helper, not from the calling test. A test that clicks a
        // missing node is marked failed but its own code keeps running.
        QVERIFY2(item, qPrintable("not in the tree: " + name));
        // The current item is set first and the click handler is then called directly, with no
        // mouse event.
        ui()->TreeView1->setCurrentItem(item);
        list->TreeView1Click();
    }

    // The button handlers that the tests expect to show boxes are called through
    // platform::guarded; click() and the BitBtn6Click calls are made bare.
    void run(const std::function<void()> &handler) { platform::guarded(handler); }

    // Every row as name/parent/level/price, in stored order.
    QStringList rows()
    {
        platform::db::Query q(c.conn());
        // Ordered by bh, so rows come back in insertion order and a new row lands at the end, as
        // the seedWith appends assume.
        q.setSql("select hplb, csy, bs, dj from 房台号表 order by bh");
        q.open();
        QStringList out;
        // Each row becomes "name/parent/level/price". A NULL renders as an empty field, and a
        // price of 30.0 as "30".
        for (q.first(); !q.eof(); q.next())
            out << QStringList{q.asString("hplb"), q.asString("csy"), q.asString("bs"), q.asString("dj")}.join('/');
        return out;
    }

    // The names the tree shows under a node.
    QStringList shownUnder(const QString &name)
    {
        QStringList out;
        // A node that is not shown and a node without children both give an empty list. Absence is
        // checked separately with tree().item.
        if (QTreeWidgetItem *item = list->tree().item(name)) {
            for (int i = 0; i < item->childCount(); ++i)
                out << item->child(i)->text(0);
        }
        return out;
    }

    void add(const QString &name, const QString &parent, const QString &price)
    {
        // BitBtn1 is pressed before the boxes are filled. enterInABoxPressesAdd shows that it
        // disables itself and enables BitBtn2, which then saves. A null QString (from "-") clears
        // a box.
        run([&] { list->BitBtn1Click(); });
        ui()->Edit1->setText(name);
        ui()->combobox1->setText(parent);
        ui()->Edit4->setText(price);
        run([&] { list->BitBtn2Click(); });
    }

    void modify(const QString &node, const QString &name, const QString &parent)
    {
        // The node is clicked before BitBtn5 is pressed. The price box is left as it is, so a
        // modification keeps each node's price, e.g. A1 stays "A1/A区/3/60" after its parent moves.
        click(node);
        run([&] { list->BitBtn5Click(); });
        ui()->Edit1->setText(name);
        ui()->combobox1->setText(parent);
        run([&] { list->BitBtn2Click(); });
    }
};

// rows() text of the constructor's six rows in bh order. Tests compare whole results against it,
// or against copies edited by seedWith.
const QStringList kSeed{"大厅//1/30", "A区/大厅/2/", "A1/A区/3/60", "包房//1/", "小包/包房/2/100", "台球//1/"};

// Takes a copy of kSeed, so each data row edits its own list and the constant stays unchanged.
QStringList seedWith(std::function<void(QStringList &)> change)
{
    QStringList rows = kSeed;
    change(rows);
    return rows;
}

} // namespace

class TestRooms : public QObject {
    Q_OBJECT
private slots:
    void theTreeShowsThreeLevelsUnderItsRoot()
    {
        Rooms r;
        // Two rows that must stay hidden: 孤儿 names a parent that does not exist, and 错级 claims
        // level 3 directly under a level-1 node.
        r.c.exec("insert into 房台号表 (hplb, csy, bs) values ('孤儿', '无此房', '2'), ('错级', '大厅', '3')");
        r.openSettings();
        QVERIFY(r.list->isVisible());
        QCOMPARE(r.list->windowTitle(), QString("房台号设置"));
        // BitBtn7 is the pick button; it stays disabled in the settings mode.
        QVERIFY(!r.ui()->BitBtn7->isEnabled());
        // While the list is open the main window is disabled; BitBtn6Click below enables it again.
        QVERIFY(!r.c.main->isEnabled());
        QCOMPARE(r.shownUnder("房台号"), QStringList({"大厅", "包房", "台球"}));
        QCOMPARE(r.shownUnder("大厅"), QStringList({"A区"})); // 错级 does not fit its parent's level
        QCOMPARE(r.shownUnder("A区"), QStringList({"A1"}));
        QVERIFY(!r.list->tree().item("孤儿"));
        r.list->BitBtn6Click();
        QVERIFY(r.c.main->isEnabled());
    }

    // A top-level node modified: only its level-3 children become level 2;
    // a child whose level was empty keeps it, and so do the others.
    void aTopModificationTurnsOnlyLevelThreeChildrenIntoTwo()
    {
        Rooms r;
        // Both inserts leave dj out, so they get the column default 0 and show a trailing "0". The
        // seed rows bound NULL and show an empty price.
        r.c.exec("insert into 房台号表 (hplb, csy, bs) values ('无级', '大厅', ''), ('三级', '包房', '3')");
        r.openSettings();
        // Renaming 大厅 to 大堂 also rewrites the children's parent name, giving "A区/大堂/2/". A区 was
        // level 2 and stays so; its own child A1 keeps level 3.
        r.modify("大厅", "大堂", "");
        // A modification that keeps the name and parent still runs the level rewrite: 三级 goes from
        // 3 to 2, and 小包, already 2, is untouched.
        r.modify("包房", "包房", "");
        const QStringList rows = r.rows();
        QVERIFY2(rows.contains("无级/大堂//0"), qPrintable(rows.join(',')));
        QVERIFY2(rows.contains("A区/大堂/2/") && rows.contains("A1/A区/3/60"), qPrintable(rows.join(',')));
        QVERIFY2(rows.contains("三级/包房/2/0") && rows.contains("小包/包房/2/100"), qPrintable(rows.join(',')));
    }

    // Each case starts from the seed venue with the settings window open.
    void editingTheTree_data()
    {
        // The action is space-separated words with "-" for an empty box, e.g. "add A2 A区 50" is
        // name A2, parent A区, price 50.
        QTest::addColumn<QString>("action");
        // The box texts after the confirmations are filtered out. The rows column is rows() after
        // the action, and beeps is the count recorded by the dialogs.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("beeps");

        // A区 is level 2, so the new child is stored with level 3 and price 50, appended at the
        // end.
        QTest::newRow("under level 2 gives 3") << "add A2 A区 50" << QStringList{"房台号子类别增加成功！"}
                                              << seedWith([](QStringList &s) { s << "A2/A区/3/50"; }) << 0;
        QTest::newRow("under level 3 refused") << "add A1x A1 50" << QStringList{kParentUnknown} << kSeed << 1;
        QTest::newRow("unknown parent refused") << "add X 无此房 5" << QStringList{kParentUnknown} << kSeed << 1;
        QTest::newRow("typed parent 房台号 adds at the top")
            << "add 吧台 房台号 20" << QStringList{"房台号父类别增加成功！"}
            << seedWith([](QStringList &s) { s << "吧台//1/20"; }) << 0;
        // An empty name with an empty parent gets the "same" message and no beep. With a parent
        // given it gets 请录入房台号 and one beep, as the next row shows.
        QTest::newRow("name and parent both empty") << "add - - -" << QStringList{"房台号和从属于不可以相同！"}
                                                    << kSeed << 0;
        QTest::newRow("empty name") << "add - 大厅 -" << QStringList{"请录入房台号！"} << kSeed << 1;
        // a1 clashes with A1: names are compared without regard to case.
        QTest::newRow("existing name, other case") << "add a1 大厅 -" << QStringList{"录入房台号已经存在！"} << kSeed << 1;
        // 30 characters is the longest name the window takes (see aNameBeyondTheRoomColumnIsCut).
        // An empty parent stores a NULL parent and level 1.
        QTest::newRow("30 characters taken") << "add " + QString(30, QChar(u'房')) + " - -"
                                             << QStringList{"房台号父类别增加成功！"}
                                             << seedWith([](QStringList &s) { s << QString(30, QChar(u'房')) + "//1/"; })
                                             << 0;
        QTest::newRow("price -1 refused") << "add 吧台 - -1" << QStringList{"价格不可以小于0！"} << kSeed << 1;
        // Unlike an add, where a typed 房台号 stores a NULL parent, a modification stores the text
        // 房台号 itself as the parent, giving "台球/房台号/1/".
        QTest::newRow("typed parent 房台号 kept by a modification")
            << "modify 台球 台球 房台号" << QStringList{"房台号父类别修改成功！"}
            << seedWith([](QStringList &s) { s[5] = "台球/房台号/1/"; }) << 0;
        // Raising A区 to the top also raises its child: A1 goes from level 3 to 2.
        QTest::newRow("level 2 with children to the top")
            << "modify A区 A区 -" << QStringList{"房台号父类别修改成功！"}
            << seedWith([](QStringList &s) { s[1] = "A区//1/"; s[2] = "A1/A区/2/60"; }) << 0;
        // A区 becomes B区 at level 2 under the level-1 包房, and A1 follows with its parent renamed
        // and level 3.
        QTest::newRow("move with rename under another parent")
            << "modify A区 B区 包房" << QStringList{"房台号修改成功！"}
            << seedWith([](QStringList &s) { s[1] = "B区/包房/2/"; s[2] = "A1/B区/3/60"; }) << 0;
        QTest::newRow("move under its own child refused") << "modify 大厅 大厅 A区" << QStringList{kParentInvalid}
                                                          << kSeed << 1;
        QTest::newRow("move under itself renamed refused") << "modify 大厅 大堂 大厅" << QStringList{kParentInvalid}
                                                           << kSeed << 1;
        // 小包 is level 2, so A区 would become level 3 and its child A1 level 4.
        QTest::newRow("move past level 3 refused") << "modify A区 A区 小包" << QStringList{kParentInvalid} << kSeed << 1;
        QTest::newRow("rename to an existing name refused") << "modify 包房 大厅 -" << QStringList{"录入房台号已经存在！"}
                                                            << kSeed << 1;
        QTest::newRow("modification to an empty name refused") << "modify 包房 - -" << QStringList{"房台号和从属于不可以相同！"}
                                                               << kSeed << 0;
        QTest::newRow("modification to an empty name under a parent refused")
            << "modify 小包 - 包房" << QStringList{"请录入房台号！"} << kSeed << 1;
        // The children and grandchildren go with the node: only 包房, 小包 and 台球 (kSeed.mid(3))
        // remain.
        QTest::newRow("top-level node deleted with its grandchildren")
            << "delete 大厅" << QStringList{"房台号已经被删除！"} << QStringList{kSeed.mid(3)} << 1;
        QTest::newRow("level-3 node deleted alone")
            << "delete A1" << QStringList{"房台号已经被删除！"}
            << seedWith([](QStringList &s) { s.removeAt(2); }) << 0;
    }
    void editingTheTree()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, rows);
        QFETCH(int, beeps);
        Rooms r;
        r.openSettings();
        // Boxes from opening the window are dropped, so only the action's boxes and beeps are
        // counted.
        r.c.dialogs.clear();
        // word(i) is the i-th space-separated word, with "-" turned into an empty string.
        auto word = [&action](int i) {
            const QString w = action.section(' ', i, i);
            return w == "-" ? QString() : w;
        };
        if (word(0) == "add") {
            r.add(word(1), word(2), word(3));
        } else if (word(0) == "modify") {
            r.modify(word(1), word(2), word(3));
        } else {
            r.click(word(1));
            // Yes is set as the answer before the delete handler runs, so its confirmations are
            // accepted.
            r.c.dialogs.answer(DialogAnswer::Yes);
            r.run([&] { r.list->BitBtn4Click(); });
        }
        // The negative lookahead drops every text starting with one of the two confirmation
        // prompts, whose wording is not compared.
        QCOMPARE(r.c.dialogs.texts().filter(QRegularExpression("^(?!此类别为父类别|你确定要删除)")), messages);
        QCOMPARE(r.c.dialogs.beeps(), beeps);
        QCOMPARE(r.rows(), rows);
    }

    // A name typed beyond the timings' room column (30) is cut.
    void aNameBeyondTheRoomColumnIsCut()
    {
        Rooms r;
        r.openSettings();
        r.ui()->Edit1->setFocus();
        // Real key presses, so the box's own length limit applies: the 31st character is dropped.
        QTest::keyClicks(r.ui()->Edit1, QString(31, QLatin1Char('r')));
        QCOMPARE(r.ui()->Edit1->text(), QString(30, QLatin1Char('r')));
    }

    // 添加 is the default button: Enter in the name, 从属于 or price box
    // presses it while it is enabled, and nothing else.
    void enterInABoxPressesAdd()
    {
        Rooms r;
        r.openSettings();
        QVERIFY(r.ui()->BitBtn1->isEnabled());
        // Return in the price box presses BitBtn1 while it is enabled, entering the adding state:
        // BitBtn1 is disabled and BitBtn2 enabled.
        QTest::keyClick(r.ui()->Edit4, Qt::Key_Return);
        QVERIFY(!r.ui()->BitBtn1->isEnabled());
        QVERIFY(r.ui()->BitBtn2->isEnabled());
        const QStringList before = r.rows();
        // With BitBtn1 disabled, Return in any of the three boxes must not save. BitBtn2 stays
        // enabled and the rows are unchanged.
        for (QWidget *box : std::initializer_list<QWidget *>{r.ui()->Edit1, r.ui()->combobox1, r.ui()->Edit4})
            QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(r.ui()->BitBtn2->isEnabled());
        QCOMPARE(r.rows(), before);
    }

    void aFailedRenameLeavesEveryRowAsItWas()
    {
        Rooms r;
        // A timing record naming A区, so the rename has a fourth write, to card_js.
        r.c.exec("insert into card_js (kh, fth, tzjs, ssjs) values ('1', 'A区', '否', '否')");
        r.openSettings();
        // The writes: the node, its child's level, the child's parent name,
        // the timing records; each one failing leaves every row as it was.
        for (int n = 0; n < 4; ++n) {
            r.c.dialogs.clear();
            r.run([&] { r.list->BitBtn3Click(); });
            // The write fault is placed after n writes, for n from 0 to 3, and is cleared before
            // any assertion so that rows() and value() can read.
            r.c.conn().failWriteAfter(n);
            r.modify("A区", "B区", "包房");
            r.c.conn().clearWriteFault();
            QCOMPARE(r.c.dialogs.lastBox().request.kind, platform::DialogKind::ErrorBox);
            QCOMPARE(r.rows(), kSeed);
            // The timing record keeps its old name, so a failure rolls back every table, not just
            // 房台号表.
            QCOMPARE(r.c.value("select fth from card_js").toString(), QString("A区"));
        }
        // The boxes still hold B区 and 包房 from the last attempt, so BitBtn2 saves the same
        // modification with no fault set.
        r.run([&] { r.list->BitBtn2Click(); }); // the same modification, written whole
        QCOMPARE(r.c.dialogs.lastBox().text(), QString("房台号修改成功！"));
        QCOMPARE(r.c.value("select fth from card_js").toString(), QString("B区"));
    }

    void aRenameRewritesTheTimingRecordsButNotARunningTiming()
    {
        Rooms r;
        // Card 2's timing has tzjs and ssjs set to 是, yet it is rewritten too. Only card_ssjs
        // keeps the old name.
        r.c.exec("insert into card_js (kh, fth, tzjs, ssjs) values ('1', '大厅', '否', '否'), ('2', '大厅', '是', '是'), "
                 "('3', '包房', '否', '否')");
        r.c.exec("insert into card_ssjs (kh, fth, dj) values ('4', '大厅', 30)");
        r.openSettings();
        r.modify("大厅", "大堂", "");
        QCOMPARE(r.c.dialogs.lastBox().text(), QString("房台号父类别修改成功！"));
        // The ordered subquery makes group_concat list fth in id order.
        QCOMPARE(r.c.value("select group_concat(fth, ',') from (select fth from card_js order by id)").toString(),
                 QString("大堂,大堂,包房"));
        QCOMPARE(r.c.value("select fth from card_ssjs").toString(), QString("大厅"));
        QCOMPARE(r.rows().mid(0, 2), QStringList({"大堂//1/30", "A区/大堂/2/"}));
        QCOMPARE(r.shownUnder("大堂"), QStringList({"A区"}));
    }

    void theRepairCountsEveryVisitedRow()
    {
        Rooms r;
        // Four broken rows: an empty level under a level-1 parent, an unknown parent with level 9,
        // an unknown level under a level-3 parent, and a NULL level.
        r.c.exec("insert into 房台号表 (hplb, csy, bs) values ('修1', '包房', ''), ('修2', '无此房', '9'), "
                 "('修3', 'A1', 'x'), ('无级', '大厅', NULL)");
        r.openSettings();
        r.run([&] { r.list->BitBtn9Click(); });
        // The message reports 3 repairs. Of the four rows below, only 修1 changes, from an empty
        // level to level 2.
        QCOMPARE(r.c.dialogs.lastBox().text(), QString("树形目录维护完成,共修复3个错误！"));
        // Under a level-3 parent the row would leave the tree's three levels: it stays.
        QCOMPARE(r.rows().mid(6), QStringList({"修1/包房/2/0", "修2/无此房/9/0", "修3/A1/x/0", "无级/大厅//0"}));
        // The repaired row is now shown, after 小包 in bh order.
        QCOMPARE(r.shownUnder("包房"), QStringList({"小包", "修1"}));
    }

    void aLevel3NodeIsRefusedAsAParent()
    {
        Rooms r;
        r.openSettings();
        // While adding, a click on a node copies its name into combobox1 as the parent.
        r.run([&] { r.list->BitBtn1Click(); });
        r.click("A区");
        QCOMPARE(r.ui()->combobox1->text(), QString("A区"));
        r.click("A1");
        // A level-3 node refuses with a box and leaves the earlier parent in the box. A click on
        // the root clears it, meaning top level.
        QCOMPARE(r.c.dialogs.lastBox().text(), QString("只支持三级目录，此级无法当作父类别，请重新选择！"));
        QCOMPARE(r.ui()->combobox1->text(), QString("A区"));
        r.click("房台号");
        QCOMPARE(r.ui()->combobox1->text(), QString());
    }

    // The same tree on another table with its own references and no further
    // columns, as the goods categories keep it.
    void theTreeServesAnotherTable()
    {
        Counter c;
        // The same tree logic on hplbb. The references list names the tables and columns that hold
        // node names and are rewritten on a rename, here 货品信息表.sslb.
        consumption::TreeTableLayout layout;
        layout.table = "hplbb";
        layout.rootName = "商品类别";
        layout.maxNameLength = 30;
        layout.references = {{"货品信息表", "sslb"}};
        consumption::TreeTable tree(c.conn(), layout);
        using O = consumption::TreeTable::Outcome;
        QCOMPARE(tree.add("饮料", "商品类别", {}), O::AddedTop);
        QCOMPARE(tree.add("果汁", "饮料", {}), O::AddedChild);
        QCOMPARE(tree.add("橙汁", "果汁", {}), O::AddedChild);
        // 橙汁 is level 3, so a fourth level is ParentUnknown, the same refusal the window shows.
        QCOMPARE(tree.add("鲜橙", "橙汁", {}), O::ParentUnknown);
        QCOMPARE(tree.add("果汁", "", {}), O::NameTaken);
        // 31 characters exceed maxNameLength 30.
        QCOMPARE(tree.add(QString(31, QChar(u'茶')), "", {}), O::NameTooLong);
        c.exec("insert into 货品信息表 (bm, sslb) values ('1', '果汁'), ('2', '橙汁')");
        QCOMPARE(tree.modify("果汁", "果蔬汁", "饮料", {}), O::ModifiedChild);
        // Only the row that named 果汁 is rewritten; the one naming 橙汁 stays.
        QCOMPARE(c.value("select group_concat(sslb, ',') from (select sslb from 货品信息表 order by bm)").toString(),
                 QString("果蔬汁,橙汁"));
        QCOMPARE(tree.tree().size(), 1);
        QCOMPARE(tree.tree()[0].children[0].name, QString("果蔬汁"));
        QCOMPARE(tree.tree()[0].children[0].children[0].name, QString("橙汁"));
        // Removing the only root removes all three levels, leaving the table empty.
        tree.remove("饮料");
        QCOMPARE(c.count("hplbb"), 0);
    }

    // --- the picks of the consumption window ----------------------------------

    void aPrepaidPickWritesHoursRoomAndPrice()
    {
        Rooms r;
        QVERIFY(r.c.ui()->SpeedButton1->isEnabled());
        // 100 prepaid at 30 an hour gives 100 / 30 = 3.33 hours in Edit10. Label34 shows the price
        // with two decimals.
        r.c.ui()->Edit4->setText("100");
        r.c.window->SpeedButton1Click();
        QCOMPARE(r.list->windowTitle(), QString("预付款计时选择房台号"));
        // In a pick mode BitBtn7 is enabled and the counter window is disabled until the pick
        // ends.
        QVERIFY(r.ui()->BitBtn7->isEnabled());
        QVERIFY(!r.c.window->isEnabled());
        r.click("大厅");
        r.run([&] { r.list->BitBtn7Click(); });
        QCOMPARE(r.c.ui()->Edit10->text(), QString("3.33"));
        QCOMPARE(r.c.ui()->Edit8->text(), QString("大厅"));
        QCOMPARE(r.c.ui()->Label34->text(), QString("30.00"));
        QVERIFY(!r.list->isVisible());
        QVERIFY(!r.ui()->BitBtn7->isEnabled());
        QVERIFY(r.c.window->isEnabled());
    }

    void aRoomWithoutPriceCopiesNothingAndCloses()
    {
        Rooms r;
        r.c.ui()->Edit10->setText("2");
        // SpeedButton6 opens the real-time pick. A room without a price leaves Edit35 empty, sets
        // Label34 to 0.00, keeps Edit10 as typed and still closes.
        r.c.window->SpeedButton6Click();
        r.click("台球");
        r.run([&] { r.list->BitBtn7Click(); });
        QVERIFY(!r.list->isVisible());
        QCOMPARE(r.c.ui()->Edit35->text(), QString());
        QCOMPARE(r.c.ui()->Label34->text(), QString("0.00"));
        QCOMPARE(r.c.ui()->Edit10->text(), QString("2"));
        QVERIFY(r.c.window->isEnabled());
    }

    void aPickWithoutAClickTakesTheNodeOfAnEarlierOpening()
    {
        Rooms r;
        r.c.window->SpeedButton6Click();
        // With no node clicked yet, the pick refuses and the list stays open.
        r.run([&] { r.list->BitBtn7Click(); });
        QCOMPARE(r.c.dialogs.lastBox().text(), QString("请选择房台号！"));
        QVERIFY(r.list->isVisible());
        r.click("小包");
        r.list->BitBtn6Click();
        QVERIFY(r.c.window->isEnabled());

        // The second opening has no click, yet the pick takes 小包 from the first opening.
        r.c.window->SpeedButton6Click();
        r.run([&] { r.list->BitBtn7Click(); });
        QCOMPARE(r.c.ui()->Edit35->text(), QString("小包"));
        QCOMPARE(r.c.ui()->Label34->text(), QString("100.00"));
    }

    // 选中&A and 添加&A underline one letter: in a pick mode Alt+A presses
    // 选中 at once, in 房台号设置 (选中 disabled) it presses 添加.
    void altAPressesThePickInAPickModeAndAddOtherwise()
    {
        Rooms r;
        r.c.window->SpeedButton6Click();
        // Alt shortcuts reach only the active window, so both halves wait for the list to be
        // active before the key press.
        QVERIFY(QTest::qWaitForWindowActive(r.list));
        r.click("小包");
        r.ui()->TreeView1->setFocus();
        QTest::keyClick(r.ui()->TreeView1, Qt::Key_A, Qt::AltModifier);
        // QTRY_VERIFY polls until the condition holds or its timeout runs out.
        QTRY_VERIFY(!r.list->isVisible());
        QCOMPARE(r.c.ui()->Edit35->text(), QString("小包"));
        // A pick mode that pressed 添加 as well would have enabled BitBtn2.
        QVERIFY(!r.ui()->BitBtn2->isEnabled()); // 添加 was not pressed

        r.openSettings();
        QVERIFY(QTest::qWaitForWindowActive(r.list));
        QVERIFY(!r.ui()->BitBtn2->isEnabled());
        r.ui()->TreeView1->setFocus();
        QTest::keyClick(r.ui()->TreeView1, Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(r.ui()->BitBtn2->isEnabled()); // adding: 保存 enabled
        QVERIFY(!r.ui()->BitBtn1->isEnabled());
        QVERIFY(r.list->isVisible());
    }

    // The pick disables the counter, which loses its box's focus: closed by
    // 退出 (Alt+X) or its close box, it gives the focus back to the card box,
    // and a card read at once lands there.
    void aClosedPickGivesTheCardBoxItsKeys_data()
    {
        // The four combinations of pick mode (SpeedButton1 or SpeedButton6) and way of closing.
        QTest::addColumn<bool>("prepaid");
        QTest::addColumn<bool>("altX");
        QTest::newRow("prepaid, Alt+X") << true << true;
        QTest::newRow("prepaid, close box") << true << false;
        QTest::newRow("real-time, Alt+X") << false << true;
        QTest::newRow("real-time, close box") << false << false;
    }

    void aClosedPickGivesTheCardBoxItsKeys()
    {
        QFETCH(bool, prepaid);
        QFETCH(bool, altX);
        Rooms r;
        r.c.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(r.c.window.get()));
        // The card box must hold the focus before the pick is opened, since the test checks that
        // it gets the focus back.
        r.c.ui()->Edit1->setFocus();
        QVERIFY(r.c.ui()->Edit1->hasFocus());
        if (prepaid)
            r.c.window->SpeedButton1Click();
        else
            r.c.window->SpeedButton6Click();
        QVERIFY(QTest::qWaitForWindowActive(r.list));
        // Every request to activate the pick is through, as on a desktop
        // before the operator reaches its close box.
        QTest::qWait(50);
        if (altX)
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_X, Qt::AltModifier);
        else
            r.list->close();
        QTRY_VERIFY(!r.list->isVisible());
        // On failure the message names the widget that has the focus instead.
        QTRY_VERIFY2(r.c.ui()->Edit1->hasFocus(),
                     qPrintable(QString("the focus is on %1").arg(QApplication::focusWidget()
                                                                      ? QApplication::focusWidget()->objectName()
                                                                      : QString("nothing"))));
        QTest::keyClicks(static_cast<QWidget *>(nullptr), "20261213");
        QCOMPARE(r.c.ui()->Edit1->text(), QString("20261213"));
    }

    void editingInAPickModeNeedsTheRight()
    {
        Rooms r;
        // Revokes the clerk's n48 right, the right behind the settings command, while the picks
        // stay usable.
        r.c.exec("update yhqxb set pd = 'false' where yhmc = '营业员' and yhqx = 'n48'");
        r.c.window->SpeedButton6Click();
        r.c.dialogs.clear();
        // Five handlers are refused: BitBtn1, BitBtn5, BitBtn4, BitBtn9 and BitBtn2, giving five
        // identical texts. Since BitBtn1 was refused, BitBtn2 is still disabled.
        r.run([&] { r.list->BitBtn1Click(); });
        QVERIFY(!r.ui()->BitBtn2->isEnabled());
        r.click("大厅");
        r.run([&] { r.list->BitBtn5Click(); });
        r.run([&] { r.list->BitBtn4Click(); });
        r.run([&] { r.list->BitBtn9Click(); });
        // Even 保存 left enabled by an earlier opening refuses.
        r.ui()->BitBtn2->setEnabled(true);
        r.ui()->Edit1->setText("新房");
        r.run([&] { r.list->BitBtn2Click(); });
        QCOMPARE(r.c.dialogs.texts(), QStringList(5, "你未被授权使用此功能！"));
        QCOMPARE(r.rows(), kSeed);
        // Picking needs no right.
        r.run([&] { r.list->BitBtn7Click(); });
        QCOMPARE(r.c.ui()->Edit35->text(), QString("大厅"));
    }
};

QTEST_MAIN(TestRooms)
#include "test_rooms.moc"
