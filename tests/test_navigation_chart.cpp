// The navigation chart: the pictures and links with the items they run
// through the main window (rights and disabled items included), the group
// labels and hover colours, the resize rule, and that it cannot be closed.
#include "core/mainwindow/form_dht.h"
#include "core/mainwindow/form_main.h"
#include "core/tabbedchildwindow.h"
#include "support/program.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QtTest>

using core::CommandGate;
using core::TForm_dht;

namespace {

// Operator used by the slots that expect every click to run its item without a refusal.
const QString kAdmin = QStringLiteral("超级管理员");

// One clickable widget of the chart: its object name, the board index (0 to 4) that must be
// selected for it to show, and the command item it runs.
struct Entry {
    const char *name;
    int group; // -1: a link
    const char *item;
};

// Some items appear twice, such as N35, N9, N7 and N23, so registerProbes and the click loop must
// cope with repeated items.
const Entry kTable[] = {
    {"Image_jhgl01", 0, "N33"}, {"Image_jhgl04", 0, "N4"},  {"Image_jhgl02", 0, "N9"},  {"Image_jhgl03", 0, "N7"},
    {"Image_xsgl01", 1, "N35"}, {"Image_xsgl05", 1, "N35"}, {"Image_xsgl04", 1, "N3"},  {"Image_xsgl02", 1, "N36"},
    {"Image_xsgl03", 1, "N38"}, {"Image_kcgl01", 2, "N52"}, {"Image_kcgl03", 2, "N13"}, {"Image_kcgl05", 2, "N5"},
    {"Image_kcgl02", 2, "N9"},  {"Image_kcgl04", 2, "N7"},  {"Image_qlgl01", 3, "N46"}, {"Image_qlgl03", 3, "N26"},
    {"Image_qlgl02", 3, "N23"}, {"Image_qlgl04", 3, "N24"}, {"Image_xtwh01", 4, "N15"}, {"Image_xtwh02", 4, "N16"},
    {"Image_xtwh03", 4, "N66"}, {"Label_ty01", -1, "N20"},  {"Label_ty02", -1, "N57"},  {"Label_ty03", -1, "N58"},
    {"Label_ty04", -1, "N21"},  {"Label_ty05", -1, "N48"},  {"Label_ty06", -1, "N23"},
};

// Empty child window returned by the probe factories, so each click on a query-window item leaves
// an instance under "probe:" plus the item.
class Probe : public core::TabbedChildWindow {};

// A stand-in handler for each of the items, replacing nothing that the main
// window already has; returns how often each ran.
std::shared_ptr<QHash<QString, int>> registerProbes(core::Tform_main &main, QStringList *alreadyThere)
{
    auto runs = std::make_shared<QHash<QString, int>>();
    for (const Entry &e : kTable) {
        const QString item = QString::fromLatin1(e.item);
        // An item the main window already serves keeps its real handler and goes into
        // alreadyThere. If a repeated entry finds an item this function has already probed, the
        // contains check keeps it off that list.
        if (main.isCommandEnabled(item)) {
            if (!runs->contains(item))
                alreadyThere->append(item);
            continue;
        }
        // Items gated as query windows need a window factory rather than a plain command. The
        // lambdas copy the shared pointer, so the counters outlive this function.
        if (main.commandGate(item) == CommandGate::QueryWindow) {
            main.registerQueryWindow(item, "probe:" + item, "probe " + item, [runs, item] {
                ++(*runs)[item];
                return new Probe;
            });
        } else {
            main.registerCommand(item, [runs, item] { ++(*runs)[item]; });
        }
        runs->insert(item, 0);
    }
    return runs;
}

QColor textColour(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

} // namespace

class TestNavigationChart : public QObject {
    Q_OBJECT
private slots:
    void installedAsTheFirstPage()
    {
        testsupport::Program p(kAdmin);
        TForm_dht *chart = core::installNavigationChart(*p.main);
        QCOMPARE(p.main->navigationChart(), chart);
        QCOMPARE(p.main->tabStrip()->tabText(0), QString("导航图"));
        QCOMPARE(chart->windowTitle(), QString("导航图"));
        auto *sub = qobject_cast<QMdiSubWindow *>(chart->parentWidget());
        QVERIFY(sub);
        // The chart's subwindow has neither a minimize nor a close button. Both the subwindow and
        // the chart refuse to close, and the chart stays registered and shown.
        QVERIFY(!(sub->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(sub->windowFlags() & Qt::WindowCloseButtonHint));
        // A close request does nothing.
        QVERIFY(!sub->close());
        QVERIFY(!chart->close());
        QCOMPARE(p.main->navigationChart(), chart);
        QVERIFY(!chart->isHidden());

        // Activating it selects its page.
        auto *other = new QWidget;
        // The second page takes tab 1 and becomes current. Activating the chart's subwindow must
        // then move the strip back to tab 0.
        p.main->showChild(other);
        p.main->addTabPage("其它", other);
        QCOMPARE(p.main->tabStrip()->currentIndex(), 1);
        p.main->clientArea()->setActiveSubWindow(sub);
        QCOMPARE(p.main->tabStrip()->currentIndex(), 0);
    }

    void everyPictureRunsItsItem()
    {
        testsupport::Program p(kAdmin);
        p.main->setCurrentOperator(kAdmin);
        QStringList alreadyThere;
        auto runs = registerProbes(*p.main, &alreadyThere);
        TForm_dht chart(*p.main);
        chart.resize(1000, 700);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));

        QStringList widgets;
        for (const Entry &e : kTable) {
            widgets << QString::fromLatin1(e.name);
            QCOMPARE(chart.commandOf(e.name), QString(e.item));
            auto *w = chart.findChild<QLabel *>(e.name);
            QVERIFY2(w, e.name);
            // A picture's board is hidden unless its group is selected, so the group is chosen
            // before the visibility check and the click. Links, with group -1, are always shown.
            if (e.group >= 0)
                chart.selectGroup(e.group);
            QVERIFY(w->isVisible());
            const QString item = QString::fromLatin1(e.item);
            const int before = runs->value(item);
            click(w);
            // Only items this test has probed are counted. Items that were already there run the
            // main window's own handler, which the test cannot count.
            if (runs->contains(item))
                QVERIFY2(runs->value(item) == before + 1, e.name);
            // Removes the probe window the click opened, so a later entry for the same item opens
            // and counts a fresh one.
            delete core::TabbedChildWindow::instance("probe:" + item);
        }
        widgets.sort();
        QStringList all = chart.commandWidgets();
        all.sort();
        QCOMPARE(all, widgets); // nothing else runs a command
        QVERIFY(p.dialogs.boxes().isEmpty());
        // The link pictures themselves are not clickable.
        const int before = runs->value("N20");
        click(chart.findChild<QLabel *>("Image_ty01"));
        QCOMPARE(runs->value("N20"), before);
    }

    void withoutTheRightOrDisabled()
    {
        testsupport::Program p(QStringLiteral("张三"));
        p.main->setCurrentOperator(QStringLiteral("张三"));
        // Leaves this operator with a single row in yhqxb, for n13.
        p.exec("delete from yhqxb where yhmc = '张三'");
        p.exec("insert into yhqxb (yhmc, yhqx, pd) values ('张三', 'n13', 'true')");
        int runs = 0;
        p.main->registerQueryWindow("N52", "probe:N52", "probe N52", [&runs] {
            ++runs;
            return new Probe;
        });
        TForm_dht chart(*p.main);
        chart.selectGroup(2);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        click(chart.findChild<QLabel *>("Image_kcgl01"));
        QCOMPARE(runs, 0);
        // N52 has a handler but is missing from the operator's row, so the click shows one warning
        // box and the handler never runs.
        QCOMPARE(p.dialogs.texts(), QStringList({"你未被授权使用此功能！"}));
        QCOMPARE(p.dialogs.lastBox().caption(), QString("警告"));

        // A picture whose item is still disabled does nothing.
        p.dialogs.clear();
        // N13 is in the row but has no handler registered, so the main window reports it disabled
        // and the click raises no dialog at all.
        QVERIFY(!p.main->isCommandEnabled("N13"));
        click(chart.findChild<QLabel *>("Image_kcgl03"));
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    void groupsAndHover()
    {
        testsupport::Program p(kAdmin);
        TForm_dht chart(*p.main);
        chart.resize(1000, 700);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        const QList<QLabel *> labels = chart.groupLabels();
        QStringList texts;
        for (QLabel *l : labels)
            texts << l->text();
        QCOMPARE(texts, QStringList({"磁卡消费", "综合管理", "查询统计", "系统设置", "系统工具"}));
        // Gives two characters per group: Y for yellow text, w for white or ? for anything else,
        // then + if the group's board is visible. "Y+w-w-w-w-" means group 0 is selected and only
        // its board shows.
        auto state = [&] {
            QString s;
            for (int i = 0; i < 5; ++i)
                s += QString(textColour(labels[i]) == QColor(Qt::yellow) ? "Y" : textColour(labels[i]) == QColor(Qt::white) ? "w" : "?") +
                     (chart.boards()[i]->isVisible() ? "+" : "-");
            return s;
        };
        QCOMPARE(state(), QString("Y+w-w-w-w-"));
        click(labels[3]);
        QCOMPARE(state(), QString("w-w-w-Y+w-"));
        for (QWidget *b : chart.boards())
            QCOMPARE(b->palette().color(QPalette::Window), QColor(Qt::white));

        // Hover on a white label, then back over the left picture.
        QTest::mouseMove(labels[0]);
        // A white label turns (39, 70, 120) under the mouse, while the selected yellow label stays
        // yellow. Moving onto the left picture turns it white again.
        QCOMPARE(textColour(labels[0]), QColor(39, 70, 120));
        QTest::mouseMove(labels[3]);
        QCOMPARE(textColour(labels[3]), QColor(Qt::yellow));
        QTest::mouseMove(chart.leftPicture(), QPoint(5, chart.leftPicture()->height() - 5));
        QCOMPARE(textColour(labels[0]), QColor(Qt::white));
        QCOMPARE(textColour(labels[3]), QColor(Qt::yellow));

        // Links: red under the mouse, black again over the background.
        QLabel *link = chart.linkLabels()[4];
        QCOMPARE(link->text(), QString("房台号设置"));
        QTest::mouseMove(link);
        QCOMPARE(textColour(link), QColor(Qt::red));
        QTest::mouseMove(chart.rightArea(), QPoint(5, 5));
        QCOMPARE(textColour(link), QColor(Qt::black));

        // A picture under the mouse is drawn scaled to its box.
        auto *picture = chart.findChild<QLabel *>("Image_qlgl02");
        QTest::mouseMove(picture);
        QVERIFY(picture->hasScaledContents());
        QTest::mouseMove(chart.boards()[3], QPoint(2, 2));
        QVERIFY(!picture->hasScaledContents());
    }

    void resizeRule_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("kept");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boardTop");
        QTest::addColumn<int>("row1");
        QTest::addColumn<int>("row2");
        // Widths under 860 become 801 with a column offset of 177, and from 860 up the width is
        // kept and the offset is 240. Heights under 500 become 458 and move the boards from 64 to
        // 14. Link rows sit at height − 97 and height − 63, or at 458 − 80 and 458 − 46 once the
        // height is raised.
        QTest::newRow("800 wide") << QSize(800, 600) << QSize(801, 600) << 177 << 64 << 600 - 97 << 600 - 63;
        QTest::newRow("859 wide") << QSize(859, 600) << QSize(801, 600) << 177 << 64 << 503 << 537;
        QTest::newRow("860 wide") << QSize(860, 500) << QSize(860, 500) << 240 << 64 << 403 << 437;
        QTest::newRow("1200 wide") << QSize(1200, 700) << QSize(1200, 700) << 240 << 64 << 603 << 637;
        QTest::newRow("400 high") << QSize(1200, 400) << QSize(1200, 458) << 240 << 14 << 458 - 80 << 458 - 46;
        QTest::newRow("499 high") << QSize(800, 499) << QSize(801, 458) << 177 << 14 << 378 << 412;
    }
    void resizeRule()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, kept);
        QFETCH(int, offset);
        QFETCH(int, boardTop);
        QFETCH(int, row1);
        QFETCH(int, row2);
        testsupport::Program p(kAdmin);
        TForm_dht chart(*p.main);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        chart.resize(asked);
        QCOMPARE(chart.size(), kept);
        QCOMPARE(chart.columnOffset(), offset);
        const int rightWidth = chart.rightArea()->width();
        QCOMPARE(rightWidth, kept.width() - 162);
        for (QWidget *b : chart.boards())
            QCOMPARE(b->pos(), QPoint((rightWidth - 505 - 20) / 2, boardTop));
        // Link pictures form two rows of three around middle. At 1200 wide, middle is (1038 − 98)
        // / 2 = 470, so with offset 240 the columns sit at 230, 470 and 710. Each label sits 37
        // right of and 4 below its picture.
        const int middle = (rightWidth - 28 - 70) / 2;
        for (int i = 0; i < 6; ++i) {
            QLabel *pic = chart.linkPictures()[i];
            QLabel *label = chart.linkLabels()[i];
            QCOMPARE(pic->pos(), QPoint(middle + (i % 3 - 1) * offset, i < 3 ? row1 : row2));
            QCOMPARE(label->pos(), pic->pos() + QPoint(37, 4));
        }
    }
};

QTEST_MAIN(TestNavigationChart)
#include "test_navigation_chart.moc"
