// The card query: the menu command, its filters over the fixed state
// condition, colours, footer, the journal summary of the current card,
// sorting, refresh, detail, history and print, all over the card dataset it
// shares with the card register.
#include "cards/form_dorv_rl.h"
#include "cards/form_dorv_sk.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/grid.h"
#include "platform/values/money.h"
#include "queries/commands.h"
#include "queries/form_ckzl_cx.h"
#include "queries/form_xfjr.h"
#include "support/fixture.h"
#include "support/program.h"
#include "support/scripted_dialogs.h"
#include "ui_form_ckzl_cx.h"
#include "ui_form_dorv_rl.h"
#include "ui_form_dorv_sk.h"
#include "ui_form_xfjr.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using platform::Clock;
using platform::DialogKind;
using queries::TForm_ckzl_cx;

namespace {

// Expected row colours, checked against both rowColor and the model's foreground role; an invalid
// QColor() stands for a row with no colour set, which is what a missing foreground role value is
// mapped to as well.
const QColor kRed(255, 0, 0), kFuchsia(255, 0, 255), kGreen(0, 128, 0);
// The day the clock is pinned to in init(); journal rows are stamped with it, and cards whose
// skrq, dqrq or zjxfrq equal it fall on the boundary cases the filter and colour tests check.
const QDate kToday(2026, 3, 10);

// The per-test program, started with the user name string; installCommands registers the query
// commands on its services, so "N5" exists and the main window can run it and report it enabled.
struct Program : testsupport::Program {
    // Detail windows found by openDetailByCardNumber; QPointer turns null if a window was already
    // deleted, so the destructor's delete of data() is then a no-op.
    QList<QPointer<QWidget>> opened;

    Program() : testsupport::Program(QStringLiteral("超级管理员")) { queries::installCommands(services()); }
    // Deletes the tracked windows and each tabbed singleton the tests can open, so no window or
    // its shared state carries into the next test; instance<> can return null, as the history
    // check shows, and deleting null does nothing.
    ~Program()
    {
        for (const QPointer<QWidget> &w : opened)
            delete w.data();
        delete core::TabbedChildWindow::instance<queries::TForm_XFJR>();
        delete core::TabbedChildWindow::instance<cards::Tform_dorv_rl>();
        delete core::TabbedChildWindow::instance<TForm_ckzl_cx>();
    }

    // Builds a card row from defaults, then lets extra override them, since insert replaces an
    // existing key: addCard("1004", {{"zt", "挂失"}}) stores that zt instead of 正常, and {{"zt",
    // QVariant()}} stores a null.
    void addCard(const QString &kh, const QVariantMap &extra = {})
    {
        QVariantMap row{{"kh", kh}, {"zt", QStringLiteral("正常")}, {"je", 10.0}, {"ckr", QStringLiteral("张三")},
                        {"sfjc_zkk", QStringLiteral("计次卡")}, {"xqxf", QStringLiteral("否")}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(data->conn, "card", row);
    }
    // Each journal row belongs to card kh and is dated 09:00 on kToday in both xfrq and xfrqrq;
    // xfje and ckje carry the two amounts the summary counts.
    void addJournal(const QString &kh, double xfje, double ckje)
    {
        platform::db::insertRow(data->conn, "card_xf",
                                {{"kh", kh}, {"xfje", xfje}, {"ckje", ckje}, {"czy", QStringLiteral("营业员")},
                                 {"xfrq", QDateTime(kToday, QTime(9, 0))}, {"xfrqrq", kToday}});
    }

    // The menu command, as the operator runs it.
    TForm_ckzl_cx *open()
    {
        // Goes through the same command the menu runs, then fetches the one open query window from
        // the tab registry.
        main->runCommand(QStringLiteral("N5"));
        return core::TabbedChildWindow::instance<TForm_ckzl_cx>();
    }
    // Opens the query on every card with a state.
    TForm_ckzl_cx *openAll()
    {
        TForm_ckzl_cx *w = open();
        // With no tick set, the filter test shows the query lists every card whose zt is neither
        // empty nor null.
        w->BitBtn8Click();
        return w;
    }

    // Reads kh from each grid row; sorting by default keeps comparisons independent of the query's
    // order, and sorted=false is passed where the order itself is under test.
    static QStringList listed(TForm_ckzl_cx *w, bool sorted = true)
    {
        QStringList numbers;
        for (int r = 0; r < w->grid()->rowCount(); ++r)
            numbers << w->grid()->value(r, "kh").toString();
        if (sorted)
            numbers.sort();
        return numbers;
    }
    // Returns -1 when no row holds kh.
    static int rowOf(TForm_ckzl_cx *w, const QString &kh)
    {
        for (int r = 0; r < w->grid()->rowCount(); ++r)
            if (w->grid()->value(r, "kh").toString() == kh)
                return r;
        return -1;
    }
    // Reads column date<n> of report_sys through dateConn and returns the first value as text,
    // which is how the print test sees what the query wrote.
    static QString reportSysDate(core::TForm_data &data, int n)
    {
        return platform::db::aggregate(data.dateConn, QStringLiteral("select date%1 from report_sys").arg(n))
            .value(0)
            .toString();
    }
};

using Filter = std::function<void(Ui::TForm_ckzl_cx *)>;

} // namespace

// Each slot builds its own Program, so cards, windows and the shared dataset start empty; init and
// cleanup pin and release the clock around every slot.
class TestCardQuery : public QObject {
    Q_OBJECT
    // Sorts the query by card number and opens the detail of its first row
    // by a double click; the detail window on the screen, if any.
    static cards::Tform_dorv_sk *openDetailByCardNumber(Program &p, TForm_ckzl_cx *w)
    {
        // The title click sorts by kh so the current row is the lowest number, then the double
        // click opens the detail for that row; the first visible detail among top-level widgets is
        // recorded for deletion.
        w->grid()->titleClick(w->grid()->columnOf("kh"));
        w->DBGrid1DblClick();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<cards::Tform_dorv_sk *>(top); d && d->isVisible()) {
                p.opened << d;
                return d;
            }
        }
        return nullptr;
    }

private slots:
    // Filters on "today", expiry colours and the print dates all depend on the clock, so it is
    // fixed at 10:00 on kToday and reset after each test.
    void init() { Clock::setFixed(QDateTime(kToday, QTime(10, 0, 0))); }
    void cleanup() { Clock::reset(); }

    void theMenuCommandOpensTheWindowOnTheRegistersSelection()
    {
        Program p;
        // The register's filter keeps cards whose ckr is 张三, so 1002 (李四) is left out and the
        // query, sharing that selection, opens on 1001 and 1003.
        p.addCard("1001");
        p.addCard("1002", {{"ckr", "李四"}});
        p.addCard("1003");
        QVERIFY(p.main->isCommandEnabled("N5"));
        // The card register selects two cards; the query opens on them.
        auto *reg = cards::openCardRegister(p.services());
        reg->form()->CheckBox2->setChecked(true);
        reg->form()->Edit2->setText("张三");
        reg->BitBtn17Click();
        // Ctrl+Alt+F runs the menu command.
        QVERIFY(p.main->dispatchShortcut(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F)));
        TForm_ckzl_cx *w = core::TabbedChildWindow::instance<TForm_ckzl_cx>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡资料查询"));
        QCOMPARE(p.main->tabStrip()->tabText(p.main->tabStrip()->currentIndex()), QStringLiteral("磁卡资料查询"));
        QCOMPARE(Program::listed(w), QStringList({"1001", "1003"}));
        Ui::TForm_ckzl_cx *f = w->form();
        // Edit3 holds the current row's card, and the first listed card is current on opening.
        QCOMPARE(f->Edit3->text(), QStringLiteral("1001")); // the summary of the first card
        QCOMPARE(f->DateTimePicker8->date(), kToday);
        QStringList names;
        for (int i = 0; i < f->ComboBox2->count(); ++i)
            names << f->ComboBox2->itemText(i);
        QCOMPARE(names, QStringList({"会员卡", "储值卡", "贵宾卡", "金卡", "银卡"}));
        QCOMPARE(f->ComboBox2->currentText(), QString());
        // Typed characters outside digits, '-' and '.' are dropped: "1a2-.x3" becomes "12-.3".
        QTest::keyClicks(f->Edit2, "1a2-.x3");
        QCOMPARE(f->Edit2->text(), QStringLiteral("12-.3"));
        // Columns: forty, the card kind hidden, titles and footer.
        QCOMPARE(w->grid()->columns().size(), 40);
        QVERIFY(w->grid()->view()->isColumnHidden(w->grid()->columnOf("sfjc_zkk")));
        QCOMPARE(w->grid()->view()->columnWidth(w->grid()->columnOf("bz")), 200);
        QCOMPARE(w->grid()->columns().last().title, QStringLiteral("备注"));
        QCOMPARE(w->grid()->columnOf("mm"), -1);
        QCOMPARE(w->grid()->columnOf("pic"), -1);
        // Once only: the command brings it forward.
        p.main->runCommand(QStringLiteral("N5"));
        QCOMPARE(core::TabbedChildWindow::instance<TForm_ckzl_cx>(), w);
        w->resize(1000, 800);
        QCoreApplication::processEvents();
        // After the resize and its layout events, BitBtn11 sits 40 pixels above the bottom of
        // Panel2.
        QCOMPARE(f->BitBtn11->y(), f->Panel2->height() - 40);
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    // Each case unticks every filter before applying its own, so only its ticks shape the result,
    // and checks the listed cards and the zt footer, which counts rows.
    void theFiltersKeepTheStateConditionAndBindTheirValues()
    {
        struct Case {
            const char *name;
            Filter filter;
            QStringList expected;
        };
        const QList<Case> cases{
            {"no tick leaves out an empty state", [](Ui::TForm_ckzl_cx *) {},
             {"1001", "1002", "1003", "1004", "1005"}},
            {"card number",
             [](Ui::TForm_ckzl_cx *f) {
                 f->CheckBox1->setChecked(true);
                 f->Edit2->setText("1002");
             },
             {"1002"}},
            {"holder with an apostrophe",
             [](Ui::TForm_ckzl_cx *f) {
                 f->CheckBox2->setChecked(true);
                 f->Edit1->setText("O'Brien");
             },
             {"1003"}},
            {"state",
             [](Ui::TForm_ckzl_cx *f) {
                 f->CheckBox3->setChecked(true);
                 f->ComboBox1->setEditText("挂失");
             },
             {"1004"}},
            {"a state no card has",
             [](Ui::TForm_ckzl_cx *f) {
                 f->CheckBox3->setChecked(true);
                 f->ComboBox1->setEditText("冻结");
             },
             {}},
            {"card name",
             [](Ui::TForm_ckzl_cx *f) {
                 f->CheckBox8->setChecked(true);
                 f->ComboBox2->setEditText("金卡");
             },
             {"1001", "1005"}},
            {"sold today", [](Ui::TForm_ckzl_cx *f) { f->CheckBox4->setChecked(true); }, {"1002"}},
            {"expiry range, both ends",
             [](Ui::TForm_ckzl_cx *f) {
                 f->CheckBox5->setChecked(true);
                 f->DateTimePicker3->setDate(QDate(2026, 4, 1));
                 f->DateTimePicker4->setDate(QDate(2026, 4, 30));
             },
             {"1003", "1004"}},
            {"last consumption",
             [](Ui::TForm_ckzl_cx *f) {
                 f->CheckBox6->setChecked(true);
                 f->DateTimePicker5->setDate(QDate(2026, 3, 1));
             },
             {"1005"}},
            {"last deposit",
             [](Ui::TForm_ckzl_cx *f) {
                 // Both pickers on 2026-01-01 still match 1001's zjckrq of that day.
                 f->CheckBox7->setChecked(true);
                 f->DateTimePicker7->setDate(QDate(2026, 1, 1));
                 f->DateTimePicker8->setDate(QDate(2026, 1, 1));
             },
             {"1001"}},
            {"two filters",
             [](Ui::TForm_ckzl_cx *f) {
                 f->CheckBox8->setChecked(true);
                 f->ComboBox2->setEditText("金卡");
                 f->CheckBox2->setChecked(true);
                 f->Edit1->setText("张三");
             },
             {"1001"}},
        };
        Program p;
        // 1001's skrq is the day before kToday, so only 1002 matches "sold today".
        p.addCard("1001", {{"kmc", "金卡"}, {"skrq", QDate(2026, 3, 9)}, {"zjckrq", QDate(2026, 1, 1)}});
        p.addCard("1002", {{"kmc", "银卡"}, {"skrq", kToday}});
        p.addCard("1003", {{"ckr", "O'Brien"}, {"dqrq", QDate(2026, 4, 1)}, {"xqxf", "是"}});
        p.addCard("1004", {{"zt", "挂失"}, {"dqrq", QDate(2026, 4, 30)}, {"xqxf", "是"}});
        p.addCard("1005", {{"kmc", "金卡"}, {"ckr", "李四"}, {"zjxfrq", kToday}});
        p.addCard("1006", {{"zt", ""}});
        p.addCard("1007", {{"zt", QVariant()}});
        TForm_ckzl_cx *w = p.open();
        Ui::TForm_ckzl_cx *f = w->form();
        for (const Case &c : cases) {
            // FormShow resets the form between cases before the ticks are cleared.
            w->FormShow();
            for (QCheckBox *tick : {f->CheckBox1, f->CheckBox2, f->CheckBox3, f->CheckBox4, f->CheckBox5,
                                    f->CheckBox6, f->CheckBox7, f->CheckBox8})
                tick->setChecked(false);
            c.filter(f);
            w->BitBtn8Click();
            QVERIFY2(Program::listed(w) == c.expected, c.name);
            QVERIFY2(w->grid()->footerText("zt") == QString::number(c.expected.size()), c.name);
            // With no rows the money footer reads 0.00 and the two summary counts are empty, not
            // zero.
            if (c.expected.isEmpty()) {
                QCOMPARE(w->grid()->footerText("je"), QStringLiteral("0.00"));
                QCOMPARE(f->Edit5->text(), QString());
                QCOMPARE(f->Edit6->text(), QString());
            }
        }
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    void rowColours()
    {
        const QDate yesterday = kToday.addDays(-1);
        // The cases show an order of precedence: a zt of 作废 is red even with a negative balance, a
        // negative je is fuchsia even when expired, and green needs xqxf 是 with dqrq before today,
        // so expiring today stays uncoloured.
        const QList<std::tuple<const char *, QVariantMap, QColor>> cases{
            {"normal", {}, QColor()},
            {"disabled", {{"zt", "作废"}}, kRed},
            {"disabled, negative balance: red", {{"zt", "作废"}, {"je", -5.0}}, kRed},
            {"negative balance", {{"je", -0.01}}, kFuchsia},
            {"expired yesterday", {{"xqxf", "是"}, {"dqrq", yesterday}}, kGreen},
            {"expires today", {{"xqxf", "是"}, {"dqrq", kToday}}, QColor()},
            {"no expiry, past date", {{"xqxf", "否"}, {"dqrq", yesterday}}, QColor()},
            {"negative before expired", {{"je", -1.0}, {"xqxf", "是"}, {"dqrq", yesterday}}, kFuchsia},
        };
        Program p;
        for (const auto &[name, card, colour] : cases)
            p.addCard(QString::fromUtf8(name), card);
        TForm_ckzl_cx *w = p.openAll();
        for (const auto &[name, card, colour] : cases) {
            const int row = Program::rowOf(w, QString::fromUtf8(name));
            QVERIFY2(w->rowColor(row) == colour, name);
            // Column 1's foreground must agree with rowColor, so the colour is what the grid
            // actually paints.
            const QVariant shown =
                w->grid()->gridModel()->data(w->grid()->gridModel()->index(row, 1), Qt::ForegroundRole);
            QVERIFY2((shown.isValid() ? shown.value<QBrush>().color() : QColor()) == colour, name);
        }
    }

    // The two windows over the card dataset, each opened on the rows it
    // holds: their footers add up exactly those rows, with the values they
    // show, when cards were sold and values written since the selection,
    // after 刷新 (the query's reads the listed cards again, the register's
    // selects every card), and for an empty list.
    void theFootersAddUpTheRowsTheListsHold()
    {
        // One window type under test; refreshedRows and refreshedBalance differ because the
        // query's 刷新 rereads its listed cards while the register's selects every card.
        struct Window {
            const char *name;
            std::function<platform::DataGrid *(Program &)> open;
            std::function<void()> refresh; // 刷新
            std::function<void()> close;
            int refreshedRows;
            const char *refreshedBalance;
        };
        const QList<Window> windows{
            {"磁卡资料查询", [](Program &p) { return p.open()->grid(); },
             [] { core::TabbedChildWindow::instance<TForm_ckzl_cx>()->BitBtn17Click(); },
             [] { delete core::TabbedChildWindow::instance<TForm_ckzl_cx>(); }, 3, "706.23"},
            {"磁卡综合管理", [](Program &p) { return cards::openCardRegister(p.services())->grid(); },
             [] { core::TabbedChildWindow::instance<cards::Tform_dorv_rl>()->BitBtn10Click(); },
             [] { delete core::TabbedChildWindow::instance<cards::Tform_dorv_rl>(); }, 4, "726.23"},
        };
        // Each footer against the rows as the grid shows them.
        const auto footersOf = [](platform::DataGrid *grid) {
            QStringList footers, added;
            for (int c = 0; c < grid->columns().size(); ++c) {
                const platform::GridColumn &column = grid->columns()[c];
                if (column.footer == platform::GridColumn::Footer::None)
                    continue;
                footers << column.field + '=' + grid->footerText(c);
                qint64 units = 0;
                double total = 0;
                for (int row = 0; row < grid->rowCount(); ++row) {
                    const QString text = grid->text(row, c);
                    if (text.isEmpty() || column.footer == platform::GridColumn::Footer::Count)
                        continue;
                    if (column.kind == platform::GridColumn::Kind::Money)
                        units += platform::Money::fromText(text).units();
                    else
                        total += platform::parseNumber(text);
                }
                added << column.field + '=' +
                             (column.footer == platform::GridColumn::Footer::Count
                                  ? QString::number(grid->rowCount())
                              : column.kind == platform::GridColumn::Kind::Money
                                  ? platform::Money::fromUnits(units).toText2()
                                  : platform::plainNumberText(total));
            }
            return std::pair{footers, added};
        };
        const auto footer = [](platform::DataGrid *grid, const char *field) { return grid->footerText(field); };

        for (const Window &window : windows) {
            Program p;
            p.addCard("1001", {{"je", 1000.0}, {"skje", 50.0}, {"yxfcs", 0}, {"zjf", 3}});
            p.addCard("1002", {{"je", 16.23}, {"skje", 50.0}, {"yxfcs", 2}});
            p.addCard("1003", {{"je", -300.0}, {"skje", 50.0}, {"cwgsl", 1}});
            // The selection is taken before 1004 is sold and 1001 updated, so both windows open on
            // three rows as selected: je 1000 + 16.23 − 300 = 716.23, skje 3 × 50 = 150.00, yxfcs
            // 0 + 2 = 2.
            p.data->ADOdorv.setQuery(core::TForm_data::cardColumns(), "card where zt <> ''");
            // Since the selection: a card sold, a consumption on the first.
            p.addCard("1004", {{"je", 20.0}, {"skje", 10.0}, {"yxfcs", 0}});
            p.exec("update card set je = 990, yxfcs = 1, zjf = 4 where kh = '1001'");

            platform::DataGrid *grid = window.open(p);
            QVERIFY2(grid->rowCount() == 3, window.name);
            auto [footers, added] = footersOf(grid);
            QVERIFY2(footers == added, qPrintable(footers.join(' ') + " / " + added.join(' ')));
            QVERIFY2(footer(grid, "zt") == "3" && footer(grid, "je") == "716.23" && footer(grid, "skje") == "150.00" &&
                         footer(grid, "yxfcs") == "2" && footer(grid, "zjf") == "3",
                     window.name);

            // After the refresh 1001 reads je 990 and yxfcs 1: the query's three rows give 990 +
            // 16.23 − 300 = 706.23 and yxfcs 3; the register adds 1004's 20 for four rows and
            // 726.23.
            window.refresh();
            QVERIFY2(grid->rowCount() == window.refreshedRows, window.name);
            std::tie(footers, added) = footersOf(grid);
            QVERIFY2(footers == added, qPrintable(footers.join(' ') + " / " + added.join(' ')));
            QVERIFY2(footer(grid, "zt") == QString::number(window.refreshedRows) &&
                         footer(grid, "je") == window.refreshedBalance && footer(grid, "yxfcs") == "3",
                     window.name);

            // An empty selection, a card since that it would list.
            window.close();
            // No card has zt 挂失 when this selection runs; 1005 is added afterwards, so the
            // reopened window is empty and every footer is zero.
            p.data->ADOdorv.setQuery(core::TForm_data::cardColumns(), "card where zt = '挂失'");
            p.addCard("1005", {{"zt", "挂失"}, {"je", 5.0}});
            grid = window.open(p);
            QVERIFY2(grid->isEmpty(), window.name);
            QVERIFY2(footer(grid, "zt") == "0" && footer(grid, "je") == "0.00" && footer(grid, "yxfcs") == "0",
                     window.name);
        }
    }

    // The footer sums are exact: a thousand cards of 0.1 make 100.00.
    void theFooterSumsExactly()
    {
        Program p;
        // A recursive CTE inserts K1..K1000 in one statement, each with je 0.1, skje 0.0005, zjf
        // 1.5 and cwgsl 2.
        p.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
               "insert into card (kh, zt, je, skje, zjf, cwgsl) select 'K' || i, '正常', 0.1, 0.0005, 1.5, 2 from n");
        p.addCard("X", {{"zt", "挂失"}, {"je", -0.3}});
        TForm_ckzl_cx *w = p.openAll();
        // 1000 cards plus X give a count of 1001; je is 1000 × 0.1 − 0.3 = 99.70; skje 1000 ×
        // 0.0005 = 0.50; zjf 1500 and cwgsl 2000 are shown as plain numbers; kh has no footer, so
        // its text is empty.
        QCOMPARE(w->grid()->footerText("zt"), QStringLiteral("1001"));
        QCOMPARE(w->grid()->footerText("je"), QStringLiteral("99.70"));
        QCOMPARE(w->grid()->footerText("skje"), QStringLiteral("0.50"));
        QCOMPARE(w->grid()->footerText("zjf"), QStringLiteral("1500"));
        QCOMPARE(w->grid()->footerText("cwgsl"), QStringLiteral("2000"));
        QCOMPARE(w->grid()->footerText("kh"), QString());
    }

    void theSummaryCountsTheCurrentCardsJournal()
    {
        Program p;
        p.addCard("1001", {{"ckr", "王五"}, {"je", 12.5}});
        p.addCard("1002", {{"je", 3.0}});
        // Seven rows with an xfje give Edit5 7; the deposit, refund and correction rows, each with
        // a non-zero ckje, give Edit6 3; the row with an empty kh belongs to no card and counts
        // for none.
        for (int i = 0; i < 7; ++i)
            p.addJournal("1001", 5.0, 0.0);
        p.addJournal("1001", 0.0, 100.0); // deposit
        p.addJournal("1001", 0.0, -20.0); // refund
        p.addJournal("1001", 0.0, 0.5);   // correction
        p.addJournal("", 9.0, 0.0);       // a customer without a card
        TForm_ckzl_cx *w = p.openAll();
        Ui::TForm_ckzl_cx *f = w->form();
        w->grid()->setCurrentRow(Program::rowOf(w, "1001"));
        QCOMPARE(f->Edit3->text(), QStringLiteral("1001"));
        QCOMPARE(f->Edit4->text(), QStringLiteral("王五"));
        QCOMPARE(f->Edit5->text(), QStringLiteral("7"));
        QCOMPARE(f->Edit6->text(), QStringLiteral("3"));
        QCOMPARE(f->Edit7->text(), QStringLiteral("12.5"));
        // 1002 has no journal rows, so both counts read 0 while Edit7 shows its je.
        w->grid()->setCurrentRow(Program::rowOf(w, "1002"));
        QCOMPARE(f->Edit5->text(), QStringLiteral("0"));
        QCOMPARE(f->Edit6->text(), QStringLiteral("0"));
        QCOMPARE(f->Edit7->text(), QStringLiteral("3"));
        // An empty list: every box empty, the cash rows are not counted.
        f->CheckBox1->setChecked(true);
        f->Edit2->setText("9999");
        w->BitBtn8Click();
        for (QLineEdit *box : {f->Edit3, f->Edit4, f->Edit5, f->Edit6, f->Edit7})
            QCOMPARE(box->text(), QString());
        // History of an empty list shows nothing.
        w->BitBtn9Click();
        QVERIFY(!core::TabbedChildWindow::instance<queries::TForm_XFJR>());
    }

    void theHistoryPassesTheSummaryCounts()
    {
        Program p;
        p.addCard("1001", {{"ckr", "王五"}, {"je", 12.5}});
        p.addJournal("1001", 5.0, 0.0);
        p.addJournal("1001", 0.0, 50.0);
        TForm_ckzl_cx *w = p.openAll();
        // The history window receives the card, holder and the summary's counts (one consumption,
        // one deposit) and lists both of 1001's journal rows.
        w->BitBtn9Click();
        auto *history = core::TabbedChildWindow::instance<queries::TForm_XFJR>();
        QVERIFY(history);
        QCOMPARE(history->form()->Edit3->text(), QStringLiteral("1001"));
        QCOMPARE(history->form()->Edit4->text(), QStringLiteral("王五"));
        QCOMPARE(history->form()->Edit5->text(), QStringLiteral("1"));
        QCOMPARE(history->form()->Edit6->text(), QStringLiteral("1"));
        QCOMPARE(history->form()->Edit7->text(), QStringLiteral("12.5"));
        QCOMPARE(history->grid()->rowCount(), 2);
    }

    void sortingByTitle()
    {
        Program p;
        p.addCard("1001", {{"je", 5.0}, {"ckr", "乙"}});
        p.addCard("1002", {{"je", -1.0}, {"ckr", "甲"}});
        p.addCard("1003", {{"je", 30.0}, {"ckr", "丙"}});
        TForm_ckzl_cx *w = p.openAll();
        const int je = w->grid()->columnOf("je");
        // A click on the current sort column flips its direction: je ascending −1, 5, 30 lists
        // 1002, 1001, 1003, and the second click reverses it.
        w->grid()->titleClick(je);
        QCOMPARE(Program::listed(w, false), QStringList({"1002", "1001", "1003"}));
        w->grid()->titleClick(je);
        QCOMPARE(Program::listed(w, false), QStringList({"1003", "1001", "1002"}));
        w->grid()->titleClick(je);
        QCOMPARE(Program::listed(w, false), QStringList({"1002", "1001", "1003"}));
        w->grid()->titleClick(je); // descending again
        // A newly clicked column starts ascending whatever direction the previous one had, and the
        // header's indicator moves to it.
        w->grid()->titleClick(w->grid()->columnOf("kh")); // another column starts ascending
        QCOMPARE(Program::listed(w, false), QStringList({"1001", "1002", "1003"}));
        QCOMPARE(w->grid()->view()->horizontalHeader()->sortIndicatorSection(), w->grid()->columnOf("kh"));
        // A column outside the list is refused and the order stays.
        QVERIFY(!w->grid()->sortBy("mm", Qt::DescendingOrder));
        QVERIFY(!w->grid()->sortBy("kh desc; drop table card", Qt::AscendingOrder));
        QVERIFY(!p.data->ADOdorv.setOrderBy("pic"));
        QCOMPARE(Program::listed(w, false), QStringList({"1001", "1002", "1003"}));
        // The refresh keeps the order and the listed cards: one sold since
        // that sorts first stays out.
        p.addCard("1000");
        w->BitBtn17Click();
        QCOMPARE(Program::listed(w, false), QStringList({"1001", "1002", "1003"}));
    }

    // 刷新 reads the listed cards again without running the selection: a
    // listed card shows its new balance, a card sold since stays out until
    // the next 查询 (or a write elsewhere runs the selection again).
    void refreshReadsTheCurrentValuesOfTheListedCards()
    {
        Program p;
        p.addCard("1001");
        p.addCard("1002", {{"je", 3.0}});
        TForm_ckzl_cx *w = p.openAll();
        // BitBtn14Click leaves row 1 current on this two-row list.
        w->BitBtn14Click();
        const int row = w->grid()->currentRow();
        QCOMPARE(row, 1);
        const QString kh = w->currentCardNumber();
        p.exec("update card set je = 77 where kh = :kh", {{"kh", kh}});
        p.exec("update card set zt = '挂失' where kh = :kh", {{"kh", kh}});
        p.addCard("1003", {{"je", 500.0}});
        // 1003 stays out; the current row stays put, Edit7 shows the new je 77, the zt written
        // since shows in the row colour, and the je footer is 10 + 77 = 87.00.
        w->BitBtn17Click();
        QCOMPARE(Program::listed(w), QStringList({"1001", "1002"}));
        QCOMPARE(w->grid()->currentRow(), row);
        QCOMPARE(w->form()->Edit7->text(), QStringLiteral("77"));
        QCOMPARE(w->rowColor(row), kRed);
        QCOMPARE(w->grid()->footerText("zt"), QStringLiteral("2"));
        QCOMPARE(w->grid()->footerText("je"), QStringLiteral("87.00"));
        // Again, after another sale: still the same two cards.
        p.addCard("1004");
        w->BitBtn17Click();
        QCOMPARE(Program::listed(w), QStringList({"1001", "1002"}));
        // BitBtn13Click moves back to row 0.
        w->BitBtn13Click();
        QCOMPARE(w->grid()->currentRow(), 0);

        // A write that runs the selection again brings the new cards in, and
        // so does the next query.
        p.data->ADOdorv.refresh();
        QCOMPARE(Program::listed(w), QStringList({"1001", "1002", "1003", "1004"}));
        w->BitBtn17Click();
        p.addCard("1005");
        // 1005 arrives before the new query, which runs the selection and counts five cards.
        w->BitBtn8Click();
        QCOMPARE(w->grid()->footerText("zt"), QStringLiteral("5"));
    }

    void detailOnAnEmptyListOpensNothing()
    {
        Program p;
        TForm_ckzl_cx *w = p.openAll();
        QVERIFY(w->grid()->isEmpty());
        // On an empty list the detail button shows the information message with its caption, and
        // no detail window becomes visible.
        w->SpeedButton1Click();
        QCOMPARE(p.dialogs.texts(), QStringList({"暂时没有磁卡记录可以浏览！"}));
        QCOMPARE(p.dialogs.calls().first().caption(), QStringLiteral("提示"));
        QCOMPARE(p.dialogs.calls().first().request.icon, platform::DialogIcon::Information);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<cards::Tform_dorv_sk *>(top) || !top->isVisible());
    }

    void detailShowsTheCardLockedAndMovesAlongTheList()
    {
        Program p;
        p.addCard("1001", {{"ckr", "甲"}});
        p.addCard("1002", {{"ckr", "乙"}});
        TForm_ckzl_cx *w = p.openAll();
        cards::Tform_dorv_sk *detail = openDetailByCardNumber(p, w);
        QVERIFY(detail);
        Ui::Tform_dorv_sk *f = detail->form();
        QCOMPARE(detail->windowTitle(), QStringLiteral("磁卡详细"));
        QCOMPARE(f->Edit1->text(), QStringLiteral("1001"));
        // The detail opened from the query is read-only, hides BitBtn1 and leaves the main window
        // enabled rather than blocking it.
        QVERIFY(f->Edit1->isReadOnly());
        QVERIFY(f->Edit2->isReadOnly());
        QVERIFY(f->BitBtn1->isHidden());
        QVERIFY(p.main->isEnabled());
        // Moving in the detail moves the query's current row too, and the query's summary follows.
        detail->BitBtn4Click(); // 下一
        QCOMPARE(f->Edit1->text(), QStringLiteral("1002"));
        QCOMPARE(w->currentCardNumber(), QStringLiteral("1002"));
        QCOMPARE(w->form()->Edit3->text(), QStringLiteral("1002"));
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    // The detail window lives on after the query closes and keeps moving
    // along the same rows, from the row the query was on.
    void detailMovesAlongTheRowsAfterTheQueryCloses()
    {
        Program p;
        for (const char *kh : {"1001", "1002", "1003", "1004"})
            p.addCard(kh);
        TForm_ckzl_cx *w = p.openAll();
        cards::Tform_dorv_sk *detail = openDetailByCardNumber(p, w);
        QVERIFY(detail);
        Ui::Tform_dorv_sk *f = detail->form();
        // The query is left on row 1, so the detail's next move continues from there, to 1003.
        w->grid()->setCurrentRow(1); // the operator moves on in the query
        QPointer<TForm_ckzl_cx> query(w);
        w->BitBtn11Click();
        // The window is deleted later from the event loop, so the test waits until the pointer is
        // null.
        QTRY_VERIFY(!query);
        QVERIFY(detail->isVisible());
        detail->BitBtn4Click(); // 下一
        QCOMPARE(f->Edit1->text(), QStringLiteral("1003"));
        detail->BitBtn4Click();
        // At the last row a further move stays on 1004; four backward moves stop at 1001.
        detail->BitBtn4Click(); // past the last row: stays on it
        QCOMPARE(f->Edit1->text(), QStringLiteral("1004"));
        for (int i = 0; i < 4; ++i)
            detail->BitBtn3Click(); // 上一, to the first row and no further
        QCOMPARE(f->Edit1->text(), QStringLiteral("1001"));
        QCOMPARE(detail->windowTitle(), QStringLiteral("磁卡详细"));
        // A new selection of the shared rows is what the detail moves along.
        p.data->ADOdorv.setQuery(core::TForm_data::cardColumns(), QStringLiteral("card where kh >= '1003'"));
        detail->BitBtn4Click();
        QVERIFY(QStringList({"1003", "1004"}).contains(f->Edit1->text()));
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    void printingWritesTheFourDateRanges()
    {
        Program p;
        QString category;
        TForm_ckzl_cx *w = p.openAll();
        // Without a report manager the designed-print button is disabled; installing the double
        // enables it and records the category it is asked to print.
        p.services().setReportManager({}); // no report manager: no designed print
        QVERIFY(!w->form()->BitBtn10->isEnabled());
        p.services().setReportManager(testsupport::reportManagerDouble([&](const QString &c) { category = c; }));
        QVERIFY(w->form()->BitBtn10->isEnabled());
        Ui::TForm_ckzl_cx *f = w->form();
        f->CheckBox6->setChecked(true);
        f->DateTimePicker5->setDate(QDate(2026, 2, 1));
        f->DateTimePicker6->setDate(QDate(2026, 2, 28));
        w->BitBtn10Click();
        QCOMPARE(category, QStringLiteral("会员资料报表打印"));
        // Only CheckBox6 is ticked, so only date5 and date6 receive the chosen range; every other
        // date column reads 0000-00-00.
        for (int n : {1, 2, 3, 4, 7, 8})
            QCOMPARE(Program::reportSysDate(*p.data, n), QStringLiteral("0000-00-00"));
        QCOMPARE(Program::reportSysDate(*p.data, 5), QStringLiteral("2026-02-01"));
        QCOMPARE(Program::reportSysDate(*p.data, 6), QStringLiteral("2026-02-28"));
    }

    // The query's selection is the register's too.
    void theRegisterShowsTheQuerysSelection()
    {
        Program p;
        p.addCard("1001", {{"kmc", "金卡"}});
        p.addCard("1002");
        TForm_ckzl_cx *w = p.open();
        // The query filtered to kmc 金卡 selects 1001 alone, and the register opened afterwards
        // shows that same single row.
        w->form()->CheckBox8->setChecked(true);
        w->form()->ComboBox2->setEditText("金卡");
        w->BitBtn8Click();
        auto *reg = cards::openCardRegister(p.services());
        QCOMPARE(reg->grid()->rowCount(), 1);
        QCOMPARE(reg->currentCardNumber(), QStringLiteral("1001"));
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestCardQuery)
#include "test_card_query.moc"
