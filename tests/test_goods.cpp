// The goods: the pinyin initials, the category tree in hplbb and its pick,
// the goods list (category filter, sorting, add, modify, delete, search,
// print) and its picker for the points-exchange bill.
#include "ui_form_bchp.h"
#include "ui_form_gyscx.h"
#include "ui_form_hplb_lb.h"
#include "ui_form_hpzl.h"

#include "consumption/goods/form_bchp.h"
#include "consumption/goods/form_gyscx.h"
#include "consumption/goods/form_hplb_lb.h"
#include "consumption/goods/form_hpzl.h"
#include "consumption/goods/goodswindows.h"
#include "consumption/goods/pinyin.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "support/main_program.h"
#include "support/program.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

using consumption::Tform_bchp;
using consumption::Tform_hplb_lb;
using consumption::Tform_hpzl;
using platform::DialogAnswer;

namespace {

// Refusal text expected when a category's new parent would push the tree past three levels or make
// a cycle; two of the refused edits below share it.
const QString kParentInvalid = "此父类别会使目录超过三级或形成循环，请重新选择！";

// Every slot call in these tests goes through platform::guarded rather than being called bare.
void run(const std::function<void()> &handler) { platform::guarded(handler); }

// The program with the goods commands, a category tree
// 饮料 > 果汁 > 橙汁; 饮料 > 茶; 日用 and goods filed under it.
struct Goods : testsupport::Program {
    // Report names sent to the report-manager double, in print order; only the list's print button
    // fills it here.
    QStringList printed;

    // Logs in as 营业员, the user whose n57 right one test turns off in yhqxb.
    Goods() : Program(QStringLiteral("营业员"))
    {
        // Replaces the report manager so a print request only appends its report name to printed.
        services().setReportManager(testsupport::reportManagerDouble([this](const QString &c) { printed << c; }));
        // Registers the goods windows with the services; the menu commands N57 and N58 used below
        // then open them.
        consumption::installGoodsWindows(services());
        // Level bs counts from 1 at the top; a top-level row stores a null csy, not an empty
        // string, because an empty parent becomes an invalid QVariant.
        for (const auto &[name, parent, level] : std::initializer_list<std::tuple<QString, QString, QString>>{
                 {"饮料", "", "1"}, {"果汁", "饮料", "2"}, {"橙汁", "果汁", "3"}, {"茶", "饮料", "2"}, {"日用", "", "1"}})
            exec("insert into hplbb (hplb, csy, bs) values (:n, :p, :l)",
                 {{":n", name}, {":p", parent.isEmpty() ? QVariant() : QVariant(parent)}, {":l", level}});
        // Six goods, each worth 20 points with full name 全名; 006's short name a_b holds the
        // underscore the like search needs, and the prices are all different so a price sort has
        // one order.
        for (const auto &[bm, jm, sslb, dj] : std::initializer_list<std::tuple<QString, QString, QString, double>>{
                 {"001", "可乐", "饮料", 3}, {"002", "苹果汁", "果汁", 5}, {"003", "鲜橙", "橙汁", 8},
                 {"004", "绿茶", "茶", 4}, {"005", "毛巾", "日用", 10}, {"006", "a_b", "日用", 1}})
            exec("insert into 货品信息表 (bm, jm, sslb, dj, dhjf, qm) values (:b, :j, :s, :d, 20, '全名')",
                 {{":b", bm}, {":j", jm}, {":s", sslb}, {":d", dj}});
    }

    // Walks every top-level widget and keeps the last visible one of type W, or nullptr; hidden
    // windows of the type are skipped, so a closed earlier window is never returned.
    template <class W> W *newest() const
    {
        W *found = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<W *>(w); window && window->isVisible())
                found = window;
        return found;
    }

    // Runs the menu command N58 and returns the visible goods list it opened, or nullptr if none
    // is showing.
    Tform_hpzl *openList()
    {
        main->runCommand("N58");
        Tform_hpzl *list = newest<Tform_hpzl>();
        return list;
    }

    // The codes the goods list shows, in order.
    QStringList shown(Tform_hpzl *list)
    {
        // Reads bm from each grid row in row order, so comparing whole lists checks the filter and
        // the order together.
        QStringList out;
        platform::DataGrid *grid = list->form()->DBGrid1;
        for (int row = 0; row < grid->rowCount(); ++row)
            out << grid->value(row, "bm").toString();
        return out;
    }

    // Selects the first item anywhere in the tree whose text equals name, then runs the given
    // click slot under the guard.
    void clickCategory(QTreeWidget *tree, const QString &name, const std::function<void()> &handler)
    {
        const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchFixedString | Qt::MatchRecursive);
        // A missing name fails with the name in the message; QVERIFY2 returns from this helper
        // only, so the caller goes on.
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        tree->setCurrentItem(found.first());
        run(handler);
    }

    // Splices the column name into the select and binds the code as :b; the value comes back as
    // text, so numeric columns are converted by the caller.
    QString goodsValue(const QString &bm, const QString &column)
    {
        return scalar("select " + column + " from 货品信息表 where bm = :b", {{":b", bm}}).toString();
    }
};

} // namespace

// Drives the goods windows slot by slot and checks the dialogs raised, the grids and the tables
// behind them.
class TestGoods : public QObject {
    Q_OBJECT
private slots:
    // --- initials ----------------------------------------------------------------

    void initials_data()
    {
        // Each row pairs a text with its initials: one capital per recognised Chinese character,
        // nothing for Latin letters, digits, signs or 亍, and at most 15 letters, as the
        // 30-character row shows.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("美容券") << "美容券" << "MRQ";
        QTest::newRow("选学 in the X range's end") << "选学" << "XX";
        QTest::newRow("雪血寻训迅") << "雪血寻训迅" << "XXXXX";
        QTest::newRow("啊 first code") << "啊" << "A";
        QTest::newRow("座 last code") << "座" << "Z";
        QTest::newRow("昔压") << "昔压" << "XY";
        QTest::newRow("a Latin letter shifts nothing") << "A美容" << "MR";
        QTest::newRow("digits and signs add nothing") << "1号-毛巾!" << "HMJ";
        QTest::newRow("second-level character adds nothing") << "亍可" << "K";
        QTest::newRow("30 characters cut to 15") << QString(30, QChar(u'美')) << QString(15, 'M');
        QTest::newRow("empty") << "" << "";
    }
    void initials()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        const QString result = consumption::GetPyInitials(text);
        QCOMPARE(result, initials);
        // Characters that give no initial must be dropped rather than written as a null QChar.
        QVERIFY(!result.contains(QChar(0)));
    }

    void initialOfCodes()
    {
        // Each code is split into a high byte (code / 256) and a low byte (code % 256): 45217
        // gives 176 and 161, 55289 gives 215 and 249.
        QCOMPARE(consumption::GetPyInitial(45217 / 256, 45217 % 256), QChar('A'));
        QCOMPARE(consumption::GetPyInitial(55289 / 256, 55289 % 256), QChar('Z'));
        // 53688 and 53689 sit on the border between X and Y, so an off-by-one at that boundary
        // shows here.
        QCOMPARE(consumption::GetPyInitial(53688 / 256, 53688 % 256), QChar('X'));
        QCOMPARE(consumption::GetPyInitial(53689 / 256, 53689 % 256), QChar('Y'));
        // 55290 and 45216 lie one outside the span 45217..55289 at either end and give a null
        // QChar.
        QVERIFY(consumption::GetPyInitial(55290 / 256, 55290 % 256).isNull());
        QVERIFY(consumption::GetPyInitial(45216 / 256, 45216 % 256).isNull());
    }

    // --- the category tree -------------------------------------------------------

    void categorySettingsEditTheTree()
    {
        Goods g;
        g.main->runCommand("N57");
        Tform_hplb_lb *w = g.newest<Tform_hplb_lb>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("商品类别设定"));
        // Opened from the menu, the window is modal over the main window and its pick button
        // BitBtn7 is off.
        QVERIFY(!w->form()->BitBtn7->isEnabled());
        QVERIFY(!g.main->isEnabled());
        auto *tree = w->form()->TreeView1;
        // One root 商品类别 holds the two top-level categories 饮料 and 日用.
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("商品类别"));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);

        // The modify path: select the node, press BitBtn5, fill name and parent, save with
        // BitBtn2.
        auto modify = [&](const QString &node, const QString &name, const QString &parent) {
            g.clickCategory(tree, node, [w] { w->TreeView1Click(); });
            run([w] { w->BitBtn5Click(); });
            w->form()->Edit1->setText(name);
            w->form()->combobox1->setText(parent);
            run([w] { w->BitBtn2Click(); });
        };
        // Snapshot of every category as name/parent/level, compared after the refused edits to
        // show none of them wrote anything.
        const QString before = g.scalar("select group_concat(hplb||'/'||ifnull(csy,'')||'/'||bs, ',') from hplbb").toString();
        // A move into its own subtree, past level 3, a name another category
        // has, an empty name: refused, nothing changes.
        const QList<std::tuple<QString, QString, QString, QString>> refused{
            {"饮料", "饮料", "果汁", kParentInvalid},
            {"果汁", "果汁", "茶", kParentInvalid}, // 橙汁 would fall to a fourth level
            {"果汁", "茶", "饮料", "录入商品类别已经存在！"},
            {"果汁", "", "饮料", "请录入商品类别！"},
        };
        // Each refusal must raise exactly its own message and no other dialog.
        for (const auto &[node, name, parent, message] : refused) {
            g.dialogs.clear();
            modify(node, name, parent);
            QCOMPARE(g.dialogs.texts(), QStringList{message});
        }
        QCOMPARE(g.scalar("select group_concat(hplb||'/'||ifnull(csy,'')||'/'||bs, ',') from hplbb").toString(), before);

        // A rename rewrites the goods filed under it, not those of its children.
        g.dialogs.clear();
        // Renaming 果汁 moves goods 002 to the new name and repoints the child 橙汁's csy, while 003
        // stays filed under 橙汁.
        modify("果汁", "果蔬汁", "饮料");
        QCOMPARE(g.dialogs.texts(), QStringList{"商品类别修改成功！"});
        QCOMPARE(g.goodsValue("002", "sslb"), QString("果蔬汁"));
        QCOMPARE(g.goodsValue("003", "sslb"), QString("橙汁"));
        QCOMPARE(g.scalar("select csy from hplbb where hplb = '橙汁'").toString(), QString("果蔬汁"));

        // A subtree deleted whole; the goods keep their category.
        g.dialogs.clear();
        // The delete confirmation is answered Yes ahead of the click.
        g.dialogs.answer(DialogAnswer::Yes);
        g.clickCategory(tree, "饮料", [w] { w->TreeView1Click(); });
        run([w] { w->BitBtn4Click(); });
        // Deleting 饮料 removed its whole subtree, leaving only 日用, yet 004 still names 茶 in sslb.
        QCOMPARE(g.scalar("select group_concat(hplb) from hplbb").toString(), QString("日用"));
        QCOMPARE(g.goodsValue("004", "sslb"), QString("茶"));

        w->close();
        // Closing the window re-enables the main window.
        QVERIFY(g.main->isEnabled());
    }

    void aPickOfTheRootWritesItsName()
    {
        Goods g;
        Tform_hpzl *list = g.openList();
        run([list] { list->ToolButton1Click(); });
        Tform_bchp &record = list->record();
        run([&record] { record.SpeedButton2Click(); });
        Tform_hplb_lb *pick = record.categoryPick();
        QVERIFY(pick && pick->isVisible());
        QCOMPARE(pick->windowTitle(), QString("商品资料--选择商品类别"));
        // In pick mode, opened from the add window's SpeedButton2, BitBtn7 is enabled and the add
        // window is disabled until the pick closes.
        QVERIFY(pick->form()->BitBtn7->isEnabled());
        QVERIFY(!record.isEnabled());
        // Nothing chosen yet.
        g.dialogs.clear();
        // Picking with no node chosen is refused with a message.
        run([pick] { pick->BitBtn7Click(); });
        QCOMPARE(g.dialogs.texts(), QStringList{"请选择商品类别！"});
        // Even the root can be picked; its text goes into ComboBox3, the pick hides and the add
        // window comes back.
        g.clickCategory(pick->form()->TreeView1, "商品类别", [pick] { pick->TreeView1Click(); });
        run([pick] { pick->BitBtn7Click(); });
        QCOMPARE(record.form()->ComboBox3->currentText(), QString("商品类别"));
        QVERIFY(record.isEnabled());
        QVERIFY(!pick->isVisible());
    }

    void editingCategoriesInThePickNeedsTheRight()
    {
        Goods g;
        // Turning off n57 for 营业员 in yhqxb must block category edits inside the pick window as
        // well as the N57 menu command.
        g.exec("update yhqxb set pd = 'false' where yhmc = '营业员' and yhqx = 'n57'");
        Tform_hpzl *list = g.openList();
        run([list] { list->ToolButton1Click(); });
        run([list] { list->record().SpeedButton2Click(); });
        Tform_hplb_lb *pick = list->record().categoryPick();
        g.dialogs.clear();
        // BitBtn1 starts a new category in the pick window; saving it with BitBtn2 is refused and
        // no 新类 row is written.
        run([pick] { pick->BitBtn1Click(); });
        pick->form()->Edit1->setText("新类");
        run([pick] { pick->BitBtn2Click(); });
        QVERIFY(g.dialogs.texts().contains("你未被授权使用此功能！"));
        QCOMPARE(g.scalar("select count(*) from hplbb where hplb = '新类'").toInt(), 0);
        // The menu command is gated too.
        g.dialogs.clear();
        g.main->runCommand("N57");
        QCOMPARE(g.dialogs.texts(), QStringList{"你未被授权使用此功能！"});
    }

    // --- the goods list ------------------------------------------------------------

    void theListFiltersByCategory()
    {
        Goods g;
        Tform_hpzl *list = g.openList();
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QString("商品资料设定"));
        QVERIFY(!g.main->isEnabled());
        // The list opens modally over the main window, with the picker button ToolButton15 hidden
        // and all six goods shown.
        QVERIFY(!list->form()->ToolButton15->isVisible());
        QCOMPARE(g.shown(list).size(), 6);
        QCOMPARE(list->statusPanel(1)->text(), QString("就绪..."));
        auto *tree = list->form()->TreeView1;
        auto click = [&](const QString &name) { g.clickCategory(tree, name, [list] { list->TreeView1Click(); }); };

        // With CheckBox4 off, a category shows only goods filed directly under it; 饮料 has just
        // 001.
        click("饮料");
        QCOMPARE(g.shown(list), QStringList{"001"});
        list->form()->CheckBox4->setChecked(true);
        click("饮料");
        QCOMPARE(g.shown(list), QStringList({"001", "004", "002", "003"})); // by short name
        click("果汁");
        QCOMPARE(g.shown(list), QStringList({"002", "003"}));
        // With CheckBox4 on, goods of every category below count too, so the root shows all six.
        click("商品类别");
        QCOMPARE(g.shown(list).size(), 6);
        // Unchecked again, the root matches nothing, since no goods are filed under 商品类别 itself.
        list->form()->CheckBox4->setChecked(false);
        click("商品类别");
        QCOMPARE(g.shown(list), QStringList{});
        QCOMPARE(list->statusPanel(1)->text(), QString("按商品类别检索商品记录"));

        // ToolButton13 shows all goods in code order and clears the selected category.
        run([list] { list->ToolButton13Click(); });
        QCOMPARE(g.shown(list), QStringList({"001", "002", "003", "004", "005", "006"}));
        QCOMPARE(list->selectedCategory(), QString());

        // ToolButton10 prints, which the double records by report name.
        run([list] { list->ToolButton10Click(); });
        QCOMPARE(g.printed, QStringList{"商品资料明细报表"});

        list->close();
        QVERIFY(g.main->isEnabled());
    }

    void sorting()
    {
        Goods g;
        Tform_hpzl *list = g.openList();
        auto *ui = list->form();
        // 单价 sorts by dj and checkbox2 makes it descending, so prices 10, 8, 5, 4, 3, 1 give 005,
        // 003, 002, 004, 001, 006.
        ui->ComboBox1->setCurrentText("单价");
        ui->checkbox2->setChecked(true);
        run([list] { list->checkbox2Click(); });
        QCOMPARE(g.shown(list), QStringList({"005", "003", "002", "004", "001", "006"}));
        QCOMPARE(list->statusPanel(1)->text(), QString("以降序对检索商品记录排序"));
        // A typed text that is no item keeps the order; nothing of it
        // reaches the statement.
        ui->ComboBox1->setCurrentText("dj; drop table 货品信息表");
        ui->checkbox1->setChecked(true);
        run([list] { list->checkbox1Click(); });
        // The unknown text leaves dj in force, so checkbox1 (ascending) gives the same price order
        // reversed.
        QCOMPARE(list->sortColumn(), QString("dj"));
        QCOMPARE(g.shown(list), QStringList({"006", "001", "004", "002", "003", "005"}));
        // The alert limits, also for 升序.
        g.exec("update 货品信息表 set jjsx = 7 - cast(bm as integer)");
        ui->ComboBox1->setCurrentText("警戒上限");
        run([list] { list->checkbox1Click(); });
        QCOMPARE(list->sortColumn(), QString("jjsx"));
        QCOMPARE(g.shown(list), QStringList({"006", "005", "004", "003", "002", "001"}));
    }

    void addingGoods()
    {
        Goods g;
        Tform_hpzl *list = g.openList();
        // With 茶 selected, the add window opens with 茶 already in its category box and the list
        // disabled behind it.
        g.clickCategory(list->form()->TreeView1, "茶", [list] { list->TreeView1Click(); });
        run([list] { list->ToolButton1Click(); });
        Tform_bchp &record = list->record();
        auto *ui = record.form();
        QCOMPARE(record.windowTitle(), QString("添加商品资料"));
        QCOMPARE(ui->ComboBox3->currentText(), QString("茶"));
        QVERIFY(!list->isEnabled());
        auto save = [&](const QStringList &boxes) {
            // The four boxes filled per attempt are code, short name, full name and points; every
            // other box keeps what was typed before.
            QLineEdit *edits[] = {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit8};
            for (int i = 0; i < 4; ++i)
                edits[i]->setText(boxes[i]);
            g.dialogs.clear();
            run([&record] { record.BitBtn1Click(); });
            return g.dialogs.texts();
        };
        // Each empty required box gives its own message and nothing is written.
        QCOMPARE(save({"", "x", "", "1"}), QStringList{"商品编码不可为空！"});
        QCOMPARE(save({"101", "", "", "1"}), QStringList{"商品简名不可为空！"});
        QCOMPARE(save({"101", "红茶", "", ""}), QStringList{"兑换积分不可为空！"});
        const QString duplicate = "商品编码相同的商品记录已经存在，或者商品简名相同的商品记录已经存在！";
        // One message covers both a short name already used and a code already used.
        QCOMPARE(save({"101", "绿茶", "", "1"}), QStringList{duplicate}); // short name used, code new
        QCOMPARE(save({"001", "红茶", "", "1"}), QStringList{duplicate});
        // A code beyond its column (10) is cut.
        ui->Edit1->setText("10101010101");
        QCOMPARE(ui->Edit1->text(), QString("1010101010"));
        QCOMPARE(g.scalar("select count(*) from 货品信息表").toInt(), 6);

        // Price goes in Edit6; the saved row takes initials HC from 红茶 and its category from the
        // box.
        ui->Edit6->setText("2.5");
        QCOMPARE(save({"101", "红茶", "", "15"}), QStringList{"商品资料添加成功！"});
        QCOMPARE(g.goodsValue("101", "py"), QString("HC"));
        QCOMPARE(g.goodsValue("101", "sslb"), QString("茶"));
        QCOMPARE(g.goodsValue("101", "dj").toDouble(), 2.5);
        QCOMPARE(g.goodsValue("101", "dhjf").toDouble(), 15.0);
        // After a successful add the window stays open with its boxes emptied for the next item.
        QVERIFY(record.isVisible()); // open for the next item, boxes emptied
        QCOMPARE(ui->Edit1->text(), QString());

        // A short name of 30 characters saves with 15 initials.
        QCOMPARE(save({"102", QString(30, QChar(u'美')), "", "1"}), QStringList{"商品资料添加成功！"});
        QCOMPARE(g.goodsValue("102", "py"), QString(15, 'M'));

        // A price that is not a number is emptied at once.
        g.dialogs.clear();
        // Edit6 is checked as it changes: an invalid number raises the message and empties the box
        // at once.
        ui->Edit6->setText("1-2");
        QCOMPARE(g.dialogs.texts(), QStringList{"价格为非法数字！"});
        QCOMPARE(ui->Edit6->text(), QString());
        // Points that are not a number: the conversion notice, nothing written.
        g.dialogs.clear();
        ui->Edit1->setText("103");
        ui->Edit2->setText("奶茶");
        ui->Edit8->setText("1-");
        run([&record] { record.BitBtn1Click(); });
        // Exactly one dialog is expected, whatever its text, and no row for 103.
        QCOMPARE(g.dialogs.boxes().size(), 1);
        QCOMPARE(g.scalar("select count(*) from 货品信息表 where bm = '103'").toInt(), 0);

        record.close();
        // Closing the add window re-enables the list.
        QVERIFY(list->isEnabled());
    }

    void modifyingAndViewingGoods()
    {
        Goods g;
        Tform_hpzl *list = g.openList();
        // Row 1 is 002 because the list opens in code order.
        list->form()->DBGrid1->setCurrentRow(1); // 002 苹果汁
        run([list] { list->ToolButton2Click(); });
        Tform_bchp &record = list->record();
        auto *ui = record.form();
        QCOMPARE(record.windowTitle(), QString("修改商品资料"));
        QCOMPARE(ui->Edit1->text(), QString("002"));
        // In modify mode the code box is locked, the price shows two decimals (5.00) and points
        // show 20.
        QVERIFY(!ui->Edit1->isEnabled());
        QCOMPARE(ui->Edit6->text(), QString("5.00"));
        QCOMPARE(ui->Edit8->text(), QString("20"));
        // The full name cleared keeps the old; a short name used elsewhere is taken.
        ui->Edit3->clear();
        ui->Edit2->setText("可乐");
        g.dialogs.clear();
        run([&record] { record.BitBtn1Click(); });
        // The cleared full name keeps 全名 in the table, and the short name 可乐, already used by 001,
        // is still accepted when modifying, with initials KL.
        QCOMPARE(g.dialogs.texts(), QStringList{"商品资料修改成功！"});
        QVERIFY(!record.isVisible());
        QVERIFY(list->isEnabled());
        // The row just changed stays current, so 详情 opens the same item.
        QCOMPARE(list->form()->DBGrid1->currentRow(), 1);
        QCOMPARE(list->form()->DBGrid1->value("bm").toString(), QString("002"));
        QCOMPARE(g.goodsValue("002", "qm"), QString("全名"));
        QCOMPARE(g.goodsValue("002", "jm"), QString("可乐"));
        QCOMPARE(g.goodsValue("002", "py"), QString("KL"));

        // rbdj is written straight into the table; ToolButton9 reopens the same window read-only
        // as 详细资料, save hidden, showing 0.5 as .50.
        g.exec("update 货品信息表 set rbdj = 0.5 where bm = '002'");
        list->form()->DBGrid1->setCurrentRow(1);
        QCOMPARE(list->form()->DBGrid1->value("bm").toString(), QString("002"));
        run([list] { list->ToolButton9Click(); });
        QCOMPARE(record.windowTitle(), QString("详细资料"));
        QVERIFY(ui->BitBtn1->isHidden());
        QCOMPARE(ui->Edit7->text(), QString(".50"));
        record.close();
        // Closing the detail view restores the save button and unlocks the code box for the next
        // use.
        QVERIFY(!ui->BitBtn1->isHidden());
        QVERIFY(ui->Edit1->isEnabled());
    }

    void deletingGoods()
    {
        Goods g;
        // Only 001 is left, so one delete empties the table.
        g.exec("delete from 货品信息表 where bm <> '001'");
        Tform_hpzl *list = g.openList();
        // Cancel to the confirmation keeps the row; Ok then deletes it and sets the status text.
        g.dialogs.answer(DialogAnswer::Cancel);
        run([list] { list->ToolButton3Click(); });
        QCOMPARE(g.scalar("select count(*) from 货品信息表").toInt(), 1);
        g.dialogs.answer(DialogAnswer::Ok);
        run([list] { list->ToolButton3Click(); });
        QCOMPARE(g.scalar("select count(*) from 货品信息表").toInt(), 0);
        QCOMPARE(list->statusPanel(1)->text(), QString("删除记录"));
        // With no rows the modify button is off, and calling its slot anyway gives the no-record
        // message.
        QVERIFY(!list->form()->ToolButton2->isEnabled());
        g.dialogs.clear();
        run([list] { list->ToolButton2Click(); });
        QCOMPARE(g.dialogs.texts(), QStringList{"当前没有记录可以修改！"});
    }

    void searchingGoods()
    {
        Goods g;
        Tform_hpzl *list = g.openList();
        // ToolButton12 opens the search dialog modally over the list; its field box offers six
        // fields.
        run([list] { list->ToolButton12Click(); });
        consumption::Tform_gyscx &search = list->search();
        auto *ui = search.form();
        QCOMPARE(search.windowTitle(), QString("商品查询"));
        QVERIFY(!list->isEnabled());
        QCOMPARE(ui->ComboBox1->count(), 6);
        g.dialogs.clear();
        // An empty search text is refused.
        run([&search] { search.BitBtn1Click(); });
        QCOMPARE(g.dialogs.texts(), QStringList{"请录入要查找的内容！"});

        // No match: the list empty, the dialog open.
        ui->Edit1->setText("没有");
        // No match shows the message, keeps the dialog open and leaves the list empty.
        g.dialogs.clear();
        run([&search] { search.BitBtn1Click(); });
        QCOMPARE(g.dialogs.texts(), QStringList{"没有你要查找的记录内容！"});
        QVERIFY(search.isVisible());
        QCOMPARE(g.shown(list), QStringList{});

        // "_" matches itself only.
        ui->ComboBox2->setCurrentText("like");
        // With like, _ is matched as a plain character, so only a_b (006) is found, and a match
        // closes the dialog.
        ui->Edit1->setText("_");
        run([&search] { search.BitBtn1Click(); });
        QCOMPARE(g.shown(list), QStringList{"006"});
        QVERIFY(!search.isVisible());
        QVERIFY(list->isEnabled());

        // By the initials.
        run([list] { list->ToolButton13Click(); });
        QCOMPARE(g.shown(list).size(), 6);
        // py of 005 is set to MJ directly; an = search on 简名首字拼音 with lower-case mj still finds
        // it.
        g.exec("update 货品信息表 set py = 'MJ' where bm = '005'");
        run([list] { list->ToolButton12Click(); });
        ui->ComboBox1->setCurrentText("简名首字拼音");
        ui->ComboBox2->setCurrentText("=");
        ui->Edit1->setText("mj");
        run([&search] { search.BitBtn1Click(); });
        QCOMPARE(g.shown(list), QStringList{"005"});
    }

    void thePickerHandsTheItemToTheBill()
    {
        Goods g;
        // The bill is a plain QWidget; showPicker disables it while the picker is open.
        QWidget bill;
        bill.show();
        Tform_hpzl::PickedGoods picked;
        int picks = 0;
        // The callback receives the chosen row's code, short name and points, and counts each
        // call.
        Tform_hpzl *list = Tform_hpzl::showPicker(g.services(), bill, [&](const Tform_hpzl::PickedGoods &p) {
            picked = p;
            ++picks;
        });
        QCOMPARE(list->windowTitle(), QString("积分兑换单-选择商品"));
        QVERIFY(list->form()->ToolButton15->isVisible());
        QVERIFY(!bill.isEnabled());
        // Row 4 is 005 毛巾 in code order.
        list->form()->DBGrid1->setCurrentRow(4);
        // The guard turns null once the picker is deleted, which the deferred-delete events sent
        // below carry out.
        QPointer<Tform_hpzl> guard(list);
        run([list] { list->DBGrid1DblClick(); });
        QCOMPARE(picks, 1);
        QCOMPARE(picked.bm, QString("005"));
        QCOMPARE(picked.jm, QString("毛巾"));
        QCOMPARE(picked.dhjf.toDouble(), 20.0);
        // The pick re-enables the bill.
        QVERIFY(bill.isEnabled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());

        // Outside the picker mode the double click does nothing.
        Tform_hpzl *manager = g.openList();
        run([manager] { manager->DBGrid1DblClick(); });
        // The ordinary list stays open after the double click.
        QVERIFY(manager->isVisible());
    }
};

// QTEST_MAIN builds a full QApplication, which the widget windows need.
QTEST_MAIN(TestGoods)
#include "test_goods.moc"
