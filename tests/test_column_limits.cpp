// Every box whose text is stored in a column takes that column's width in
// the delivered schema as its longest text, window by window; a box stored
// in several columns takes the narrowest.
#include "cards/form_ckjy.h"
#include "cards/form_dorv_sk.h"
#include "consumption/commands.h"
#include "consumption/counter/form_ckywcl.h"
#include "consumption/exchange/form_hpck_jf.h"
#include "consumption/goods/form_bchp.h"
#include "consumption/goods/form_hplb_lb.h"
#include "consumption/lockers/form_cwggl.h"
#include "consumption/rooms/form_hplb.h"
#include "consumption/rooms/form_ssjs.h"
#include "core/operators/form_xzyh.h"
#include "core/reports/form_report.h"
#include "core/reports/form_report_new.h"
#include "core/settings/form_cssd.h"
#include "core/settings/form_xtxx.h"
#include "core/windowkit.h"
#include "platform/db/columnwidths.h"
#include "platform/system/clock.h"
#include "support/program.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A box of a window and the columns, "table.column", its text is stored in.
struct Bound {
    QString window;
    QString box;
    QStringList columns;
};

// The boxes bound to columns of the main database, and the report entry's
// name, bound to the report catalogue of the report database.
const QList<Bound> kBound{
    {"磁卡销售", "Edit1", {"card.kh"}},
    {"磁卡销售", "ComboBox2", {"card.jcklx"}},
    {"磁卡销售", "Edit4", {"card.ckr"}},
    {"磁卡销售", "ComboBox1", {"card.gklx"}},
    {"磁卡销售", "Edit5", {"card.gkzjh"}},
    {"磁卡销售", "Edit7", {"card.gkdh"}},
    {"磁卡销售", "ComboBox7", {"card.hjgw"}},
    {"磁卡销售", "ComboBox5", {"card.kmc"}},
    {"磁卡销售", "ComboBox3", {"card.xb"}},
    {"磁卡销售", "ComboBox4", {"card.gj"}},
    {"磁卡销售", "ComboBox6", {"card.zw"}},
    {"磁卡销售", "Edit11", {"card.gs"}},
    {"磁卡销售", "Edit13", {"card.sj"}},
    {"磁卡销售", "Edit12", {"card.cz"}},
    {"磁卡销售", "Edit14", {"card.zz"}},
    {"磁卡销售", "Edit15", {"card.Email"}},
    {"磁卡销售", "Edit8", {"card.bz"}},
    {"磁卡禁用", "ComboBox1", {"card.zt"}},
    {"磁卡消费", "Edit2", {"card_xf.ckr", "card_js.ckr"}},
    {"磁卡消费", "Edit9", {"card_xf.djh"}},
    {"磁卡消费", "ComboBox1", {"card_xf.xfsm"}},
    {"实时计时开始", "Edit1", {"card_ssjs.kh"}},
    {"房台号设置", "Edit1", {"房台号表.hplb", "card_js.fth"}},
    {"房台号设置", "combobox1", {"房台号表.hplb", "房台号表.csy", "card_js.fth"}},
    {"储物柜", "Edit1", {"cwg.bm"}},
    {"储物柜", "Edit2", {"cwg.mc"}},
    {"储物柜", "Edit4", {"cwg.bz"}},
    {"储物柜", "Edit5", {"cwg.kh"}},
    {"商品类别设定", "Edit1", {"hplbb.hplb", "货品信息表.sslb"}},
    {"商品类别设定", "combobox1", {"hplbb.hplb", "hplbb.csy", "货品信息表.sslb"}},
    {"添加商品资料", "Edit1", {"货品信息表.bm"}},
    {"添加商品资料", "Edit2", {"货品信息表.jm"}},
    {"添加商品资料", "Edit3", {"货品信息表.qm"}},
    {"添加商品资料", "Edit4", {"货品信息表.xh"}},
    {"添加商品资料", "Edit5", {"货品信息表.gg"}},
    {"添加商品资料", "Edit9", {"货品信息表.dw"}},
    {"添加商品资料", "ComboBox3", {"货品信息表.sslb"}},
    {"添加商品资料", "Edit10", {"货品信息表.bz"}},
    {"积分兑换单", "combobox2", {"积分出库信息表.jsr"}},
    {"积分兑换单", "Edit5", {"积分出库信息表.zy"}},
    {"参数设定", "Edit1", {"cssd.xfsm"}},
    {"参数设定", "Edit2", {"cssd.krlx"}},
    {"参数设定", "Edit3", {"cssd.pz1"}},
    {"参数设定", "Edit4", {"cssd.pz2"}},
    {"参数设定", "Edit5", {"cssd.pz3"}},
    {"参数设定", "ComboBox4", {"cssd_jsxf.yhmc"}},
    {"公司信息", "Edit1", {"系统信息表.ksmc"}},
    {"公司信息", "Edit2", {"系统信息表.tel"}},
    {"公司信息", "Edit3", {"系统信息表.fax"}},
    {"公司信息", "Edit4", {"系统信息表.dz"}},
    {"公司信息", "Memo1", {"系统信息表.bz"}},
    {"新增用户", "Edit1", {"yhzl.yhmc"}},
    {"报表", "Edit1", {"report.bbmc"}},
};

// The longest text a box takes as the window set it; -1 without a box that
// holds text.
int limitOf(QWidget *box)
{
    // A QPlainTextEdit has no maxLength of its own, so its limit comes from the kit's
    // plainTextLimit, which the window set up.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(box))
        return core::kit::plainTextLimit(memo);
    // A QComboBox holds its text in its line edit, so the edit's maxLength is the limit for combo
    // boxes as well as for line edits. A combo that has no line edit leaves edit null, and the box
    // then reads as -1, which never equals a schema width above zero.
    QLineEdit *edit = qobject_cast<QLineEdit *>(box);
    if (auto *combo = qobject_cast<QComboBox *>(box))
        edit = combo->lineEdit();
    return edit ? edit->maxLength() : -1;
}

// The windows, each opened as its command or its list opens it.
struct Windows : testsupport::Program {
    // Owns the windows that open() builds directly, through keep(). Members are destroyed after
    // the destructor body runs and before the Program base, so these windows go while the program
    // still exists.
    std::vector<std::unique_ptr<QWidget>> kept;
    // Passed to the goods record window as the list it opens over. It lives as long as the
    // fixture, so it outlasts that window.
    QWidget list; // the goods list a record opens over
    // Holds the report form so that the entry dialog, which open() returns by address, lives until
    // the fixture is destroyed.
    std::unique_ptr<core::Tform_report> reports;

    Windows() : Program(QStringLiteral("超级管理员"))
    {
        // The program clock is fixed so that every row sees the same date and time. The status
        // panel below is given the matching text.
        platform::Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30)));
        main->statusPanel(3)->setText(QStringLiteral("2026-12-13 22:15:30"));
        // The report manager is left empty for every window this fixture opens.
        services().setReportManager({});
        // Without these commands, runCommand for N48, N57 and N54 would open nothing.
        consumption::installCommands(services());
    }
    ~Windows()
    {
        // The points exchange form opened by N54 is not in kept, so it is deleted here through
        // newest().
        delete consumption::Tform_hpck_jf::newest();
        // The category windows opened by N48 and N57 are also not in kept. They are scheduled with
        // deleteLater, and posted deferred deletes are then flushed, so they are gone before the
        // next data row builds a new fixture.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<consumption::Tform_hplb_lb *>(w) || qobject_cast<consumption::Tform_hplb *>(w))
                w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Clock::reset();
    }

    // Takes ownership of w into kept and hands it back, so open() can create, store and return a
    // window in one expression.
    template <class W> W *keep(W *w)
    {
        kept.emplace_back(w);
        return w;
    }
    // Runs the menu item as the main window would, then returns the shown window of type W that it
    // brought up.
    template <class W> W *command(const QString &item)
    {
        main->runCommand(item);
        return testsupport::shownWindow<W>();
    }

    // Opens the named window the way its command or list opens it. Names missing from this chain
    // give nullptr, and the test's QVERIFY(opened) then fails.
    QWidget *open(const QString &window)
    {
        if (window == "磁卡销售")
            return keep(cards::openCardSale(services()));
        if (window == "磁卡禁用")
            return keep(new cards::Tform_ckjy(services()));
        if (window == "磁卡消费") {
            // The consumption window is shown after it is built.
            auto *w = keep(new consumption::TForm_ckywcl(services()));
            w->show();
            return w;
        }
        if (window == "实时计时开始")
            return keep(new consumption::TForm_ssjs(services()));
        if (window == "房台号设置")
            return command<consumption::Tform_hplb>("N48");
        if (window == "储物柜") {
            auto *w = keep(new consumption::TForm_cwggl);
            // The locker window is prepared in its add mode before its boxes are checked.
            w->prepare(consumption::TForm_cwggl::AddMode);
            return w;
        }
        if (window == "商品类别设定")
            return command<consumption::Tform_hplb_lb>("N57");
        if (window == "添加商品资料") {
            auto *w = keep(new consumption::Tform_bchp(services()));
            // The goods record is opened in add mode over the fixture's list, with an empty third
            // argument.
            w->open(list, consumption::Tform_bchp::kAdd, {});
            return w;
        }
        if (window == "积分兑换单") {
            // The exchange form is not kept here. The command creates it, and newest() finds it
            // both here and in the destructor.
            main->runCommand("N54");
            return consumption::Tform_hpck_jf::newest();
        }
        if (window == "参数设定") {
            auto *w = keep(new core::TForm_cssd(services()));
            w->FormShow();
            return w;
        }
        if (window == "公司信息") {
            auto *w = keep(new core::Tform_xtxx(services()));
            w->FormShow();
            return w;
        }
        if (window == "新增用户")
            return keep(new core::Tform_xzyh(services()));
        if (window == "报表") {
            // The report entry dialog belongs to the report form. FormShow runs on it so that it
            // sets its limits, and its address is what the test searches.
            reports = std::make_unique<core::Tform_report>();
            reports->entryDialog().FormShow();
            return &reports->entryDialog();
        }
        return nullptr;
    }

    // The width of "table.column" in the schema of its database.
    int width(const QString &column)
    {
        // The text before the first dot names the table and the rest names the column. For
        // example, "card_js.fth" gives table "card_js" and column "fth".
        const QString table = column.section('.', 0, 0);
        // Only the report catalogue lives in the report database. Every other table is read
        // through the main connection.
        platform::db::Connection &conn = table == "report" ? data->reportConn : data->conn;
        // The column name is lowercased before lookup, so "card.Email" is looked up as "email". A
        // column missing from the widths gives -1, which the test reports as having no width.
        return platform::db::columnWidths(conn, table).value(column.section('.', 1).toLower(), -1);
    }
};

} // namespace

// Opens each bound window in a fresh fixture and checks that every listed box's text limit equals
// its columns' schema width.
class TestColumnLimits : public QObject {
    Q_OBJECT
private slots:
    // One window a row: its boxes listed above.
    void boxesTakeTheirColumnsWidths_data()
    {
        QTest::addColumn<QString>("window");
        // Collects window names in the order they first appear in kBound, skipping repeats, so
        // each window becomes exactly one data row.
        QStringList windows;
        for (const Bound &b : kBound)
            if (!windows.contains(b.window))
                windows << b.window;
        for (const QString &window : windows)
            QTest::newRow(qPrintable(window)) << window;
    }
    void boxesTakeTheirColumnsWidths()
    {
        QFETCH(QString, window);
        // A new fixture for each row means windows and clock state from one row cannot leak into
        // the next.
        Windows w;
        QWidget *opened = w.open(window);
        QVERIFY(opened);
        for (const Bound &b : kBound) {
            if (b.window != window)
                continue;
            // findChild matches on object name through all descendants. Case matters, so
            // "combobox1" and "ComboBox1" are different boxes.
            auto *box = opened->findChild<QWidget *>(b.box);
            QVERIFY2(box, qPrintable(b.box));
            // -1 marks that no width has been read yet. The first width replaces it, and each
            // later width can only lower it.
            int narrowest = -1;
            for (const QString &column : b.columns) {
                const int width = w.width(column);
                // A column absent from the schema, or one with a width of zero or below, fails the
                // row here rather than being silently skipped.
                QVERIFY2(width > 0, qPrintable(column + " has no width in the schema"));
                // For a box stored in three columns with widths 20, 10 and 30, narrowest becomes
                // 20, then 10, then stays 10.
                narrowest = narrowest < 0 ? width : std::min(narrowest, width);
            }
            // On failure, the message names the box, its actual limit, the expected width and the
            // columns that width came from.
            QVERIFY2(limitOf(box) == narrowest,
                     qPrintable(QString("%1: %2 against %3 of %4")
                                    .arg(b.box).arg(limitOf(box)).arg(narrowest).arg(b.columns.join(", "))));
        }
    }
};

QTEST_MAIN(TestColumnLimits)
#include "test_column_limits.moc"
