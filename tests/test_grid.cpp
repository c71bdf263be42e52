// The data grid: lazy fetching over a long list, footers over the listed rows, sorting
// on the grid's columns only, values by kind, row colours and the find
// dialog.
#include "platform/db/db.h"
#include "platform/ui/grid.h"
#include "support/fixture.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QtTest>

#include <sqlite3.h>

using platform::DataGrid;
using platform::GridColumn;
using platform::GridFindDialog;
using platform::db::Connection;
using platform::db::LazyTableModel;
using platform::db::LikeMatch;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

namespace {

void exec(Connection &conn, const QString &sql)
{
    platform::db::Query q(conn);
    q.setSql(sql);
    q.execSql();
}

QList<GridColumn> cardColumns()
{
    auto col = [](const char *field, const char *title, GridColumn::Kind kind = GridColumn::Kind::Text,
                  GridColumn::Footer footer = GridColumn::Footer::None) {
        GridColumn c;
        c.field = QLatin1String(field);
        c.title = QString::fromUtf8(title);
        c.kind = kind;
        c.footer = footer;
        return c;
    };
    return {col("zt", "状态", GridColumn::Kind::Text, GridColumn::Footer::Count),
            col("kh", "卡号"),
            col("je", "可消费金额", GridColumn::Kind::Money, GridColumn::Footer::Sum),
            col("skje", "售卡金额", GridColumn::Kind::Money, GridColumn::Footer::Sum),
            col("zk", "折扣", GridColumn::Kind::Number),
            col("yxfcs", "已消费次数", GridColumn::Kind::Number, GridColumn::Footer::Sum),
            col("dqrq", "到期日期", GridColumn::Kind::Date)};
}

// A venue with 100,000 cards: every tenth lost, balances cycling through
// 0.00 .. 249.75 in steps of 0.25, a sale amount of 10 each.
struct BigVenue {
    ProgramFolder folder;
    Connection conn{folder.file("data/dorvxt.dll")};
    LazyTableModel model{conn};
    DataGrid grid;

    BigVenue()
    {
        exec(conn, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                   "insert into card (kh, zt, je, skje, yxfcs) "
                   "select 'K' || printf('%06d', i), case when i % 10 = 0 then '挂失' else '正常' end, "
                   "(i % 1000) / 4.0, 10, 1 from n");
        model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq,mm", "card");
        grid.setColumns(cardColumns());
        grid.setSource(&model);
        grid.resize(900, 500);
        grid.show();
        exposed = QTest::qWaitForWindowExposed(&grid);
        grid.view()->viewport()->repaint();
    }
    bool exposed = false;
};

struct SmallVenue {
    ProgramFolder folder;
    Connection conn{folder.file("data/dorvxt.dll")};
    LazyTableModel model{conn};
    DataGrid grid;

    SmallVenue()
    {
        exec(conn, "insert into card (kh, zt, je, zk, dqrq) values "
                   "('A1', '正常', 120.5, 0.85, '2024-01-02 00:00:00'), "
                   "('A%1', '正常', -3, 1, '2024-01-02 13:45:00'), "
                   "('AB1', '挂失', null, null, null)");
        model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq", "card");
        grid.setColumns(cardColumns());
        grid.setSource(&model);
    }
};

} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private slots:
    void aLongListOpensWithAFewRowsAndItsFooterFromSql()
    {
        BigVenue v;
        QVERIFY(v.exposed);
        QVERIFY(v.grid.view()->indexAt(QPoint(5, 5)).isValid()); // rows are on screen
        QCOMPARE(v.grid.rowCount(), 100000);
        QCOMPARE(v.grid.currentRow(), 0);
        QVERIFY(v.model.rowsFetched() <= LazyTableModel::PageSize);
        QCOMPARE(v.grid.footerText("zt"), QStringLiteral("100000"));
        QCOMPARE(v.grid.footerText("je"), QStringLiteral("12487500.00"));
        QCOMPARE(v.grid.footerText("skje"), QStringLiteral("1000000.00"));
        QCOMPARE(v.grid.footerText("yxfcs"), QStringLiteral("100000"));
        QCOMPARE(v.grid.footerText("kh"), QString());

        // The last row reads its own page only.
        QVERIFY(v.grid.last());
        QCoreApplication::processEvents();
        QCOMPARE(v.grid.value("kh").toString(), QStringLiteral("K100000"));
        QVERIFY(v.model.rowsFetched() <= 3 * LazyTableModel::PageSize);

        // A filtered statement: the footer follows the same condition.
        v.model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq", "card where zt = :zt", {{":zt", QStringLiteral("挂失")}});
        QCOMPARE(v.grid.rowCount(), 10000);
        QCOMPARE(v.grid.footerText("zt"), QStringLiteral("10000"));
        // Balances of the lost cards: i % 1000 runs through 0, 10, ..., 990.
        QCOMPARE(v.grid.footerText("je"), QStringLiteral("1237500.00"));
        QVERIFY(v.model.rowsFetched() <= LazyTableModel::PageSize);
    }

    void titleClicksSortByTheGridsColumnsOnly()
    {
        BigVenue v;
        const int je = v.grid.columnOf("je");
        v.grid.titleClick(je);
        QCOMPARE(v.model.orderColumn(), QStringLiteral("je"));
        QCOMPARE(v.model.sortOrder(), Qt::AscendingOrder);
        QCOMPARE(v.grid.view()->horizontalHeader()->sortIndicatorSection(), je);
        QCOMPARE(v.grid.value(0, "je").toDouble(), 0.0);

        v.grid.titleClick(je);
        QCOMPARE(v.model.sortOrder(), Qt::DescendingOrder);
        QCOMPARE(v.grid.view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(v.grid.value(0, "je").toDouble(), 249.75);
        v.grid.titleClick(je);
        QCOMPARE(v.model.sortOrder(), Qt::AscendingOrder);

        // A field of the statement that is no column of the grid is refused.
        QVERIFY(!v.grid.sortBy("mm", Qt::AscendingOrder));
        QVERIFY(!v.model.setOrderBy("mm"));
        QVERIFY(!v.model.setOrderBy("je; drop table card"));
        QCOMPARE(v.model.orderColumn(), QStringLiteral("je"));
        QCOMPARE(v.grid.rowCount(), 100000);

        // A new statement drops the order and its marker.
        v.model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq", "card");
        QVERIFY(!v.grid.view()->horizontalHeader()->isSortIndicatorShown());
    }

    // The last row of a sorted list comes from the end: the page read in the
    // reverse order, its rows the same as reading forward would give.
    void theLastRowOfASortedListIsReadFromTheEnd()
    {
        BigVenue v;
        // A partial last page: the screen at the end shows two pages.
        exec(v.conn, "delete from card where kh > 'K099950'");
        v.model.refresh();
        QCOMPARE(v.grid.rowCount(), 99950);
        const struct {
            QString column;
            Qt::SortOrder order;
        } cases[] = {
            {QString(), Qt::AscendingOrder},   // as stored
            {"je", Qt::AscendingOrder},        // ties broken by the row
            {"je", Qt::DescendingOrder},
            {"zt", Qt::DescendingOrder},       // many ties
        };
        for (const auto &c : cases) {
            if (!c.column.isEmpty())
                QVERIFY(v.grid.sortBy(c.column, c.order));
            v.grid.first();
            const qint64 before = v.model.rowsFetched();
            QVERIFY(v.grid.last());
            QCoreApplication::processEvents();
            QVERIFY(v.model.rowsFetched() - before <= 2 * LazyTableModel::PageSize);

            // The rows at the end, as one forward statement lists them.
            const QString orderBy = c.column.isEmpty()
                                        ? QString("rowid")
                                        : c.column + (c.order == Qt::DescendingOrder ? " desc" : " asc") + ", rowid";
            QSqlQuery q(v.conn.database());
            QVERIFY(q.exec("select kh from card order by " + orderBy + " limit 300 offset 99650"));
            QStringList expected;
            while (q.next())
                expected << q.value(0).toString();
            QStringList shown;
            for (int row = 99650; row < 99950; ++row)
                shown << v.grid.value(row, "kh").toString();
            QCOMPARE(shown, expected);
        }
    }

    // The footer adds up exactly the rows the list holds, with the values
    // they show: rows and values written behind the list's back count only
    // once the list reads them, whether the footer is made by the grid that
    // made the selection, by a grid opened on it since, after a re-sort or
    // after a refresh.
    void theFooterAddsUpTheRowsTheListHolds()
    {
        SmallVenue v;
        QCOMPARE(v.grid.footerText("je"), QStringLiteral("117.50"));
        exec(v.conn, "insert into card (kh, zt, je) values ('C1', '正常', 10)");
        exec(v.conn, "update card set je = 1000, yxfcs = 7 where kh = 'A1'");
        DataGrid opened;
        opened.setColumns(cardColumns());
        opened.setSource(&v.model);
        for (DataGrid *grid : {&v.grid, &opened}) {
            QCOMPARE(grid->rowCount(), 3);
            QCOMPARE(grid->text(0, grid->columnOf("je")), QStringLiteral("120.50"));
            QCOMPARE(grid->footerText("zt"), QStringLiteral("3"));
            QCOMPARE(grid->footerText("je"), QStringLiteral("117.50"));
            QCOMPARE(grid->footerText("yxfcs"), QStringLiteral("0"));
        }
        // A re-sort reads the rows again, in the new order, as many as the
        // list holds: the footer adds up the rows it now shows.
        QVERIFY(v.grid.sortBy("je", Qt::DescendingOrder));
        QCOMPARE(v.grid.rowCount(), 3);
        QStringList shown;
        for (int row = 0; row < 3; ++row)
            shown << v.grid.text(row, v.grid.columnOf("je"));
        QCOMPARE(shown, (QStringList{"1000.00", "10.00", "-3.00"}));
        QCOMPARE(v.grid.footerText("je"), QStringLiteral("1007.00"));
        QCOMPARE(v.grid.footerText("yxfcs"), QStringLiteral("7"));
        v.grid.refreshKeepingRow();
        QCOMPARE(v.grid.rowCount(), 4);
        for (DataGrid *grid : {&v.grid, &opened}) {
            QCOMPARE(grid->footerText("zt"), QStringLiteral("4"));
            QCOMPARE(grid->footerText("je"), QStringLiteral("1007.00"));
        }
        // An empty list adds up to noughts, whatever was written since.
        v.model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq", "card where kh = 'none'");
        exec(v.conn, "insert into card (kh, zt, je) values ('none', '正常', 5)");
        DataGrid empty;
        empty.setColumns(cardColumns());
        empty.setSource(&v.model);
        for (DataGrid *grid : {&v.grid, &empty}) {
            QCOMPARE(grid->footerText("zt"), QStringLiteral("0"));
            QCOMPARE(grid->footerText("je"), QStringLiteral("0.00"));
        }
    }

    // A list longer than the dataset keeps read at once is added up in SQL:
    // over the statement while it gives as many rows as the list holds,
    // else over the list's count of rows in its order.
    void aLongListsFooterCountsTheRowsItHolds()
    {
        BigVenue v;
        const auto footerOfANewGrid = [&] {
            DataGrid grid;
            grid.setColumns(cardColumns());
            grid.setSource(&v.model);
            return QStringList{grid.footerText("zt"), grid.footerText("je"), grid.footerText("skje")};
        };
        exec(v.conn, "insert into card (kh, zt, je, skje, yxfcs) values ('Z1', '正常', 1000, 10, 1)");
        QCOMPARE(footerOfANewGrid(), (QStringList{"100000", "12487500.00", "1000000.00"}));
        // One row gone, one come: the rows the list reads now.
        exec(v.conn, "delete from card where kh = 'K000001'");
        QCOMPARE(footerOfANewGrid(), (QStringList{"100000", "12488499.75", "1000000.00"}));
    }

    // A list the dataset holds whole (3,200 rows) is added up from its rows,
    // a longer one (3,201) in SQL: both give the cents SQL gives for each
    // value, where adding the values up as doubles drifts (points of 0.1,
    // 0.7 and 0.2 add up to 1066.90000000005 so).
    void aFooterGivesTheSameCentsWhateverTheListsLength()
    {
        ProgramFolder folder;
        Connection conn(folder.file("data/dorvxt.dll"));
        exec(conn, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3201) "
                   "insert into card (kh, zt, je, skje, zjf) select 'K' || i, '正常', "
                   "case i % 3 when 0 then 0.1 when 1 then 0.7 else 2.675 end, 0.015 * (i % 7), "
                   "case i % 3 when 0 then 0.1 when 1 then 0.7 else 0.2 end from n");
        QList<GridColumn> columns = cardColumns();
        GridColumn points;
        points.field = "zjf";
        points.kind = GridColumn::Kind::Number;
        points.footer = GridColumn::Footer::Sum;
        columns << points;
        LazyTableModel model(conn);
        DataGrid grid;
        grid.setColumns(columns);
        grid.setSource(&model);
        for (const int rows : {LazyTableModel::PageSize * LazyTableModel::CachedPages, 3201}) {
            const QVariantMap binds{{":rows", rows}};
            model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq,zjf", "card where rowid <= :rows", binds);
            QCOMPARE(grid.rowCount(), rows);
            // Every value has at most three decimals: SQL adds them up
            // exactly in thousandths.
            const QVariantList exact = platform::db::aggregate(
                conn,
                "select sum(cast(round(je * 1000) as integer)), sum(cast(round(skje * 1000) as integer)), "
                "sum(cast(round(zjf * 1000) as integer)) from card where rowid <= :rows",
                binds);
            const auto money = [](const QVariant &thousandths) {
                return platform::Money::fromUnits(thousandths.toLongLong() * 10).toText2();
            };
            QCOMPARE(grid.footerText("je"), money(exact[0]));
            QCOMPARE(grid.footerText("skje"), money(exact[1]));
            QCOMPARE(grid.footerText("zjf"), platform::plainNumberText(exact[2].toLongLong() / 1000.0));
        }
        QCOMPARE(grid.footerText("zjf"), QStringLiteral("1067"));
    }

    // A page that cannot be read leaves the footer empty, however often
    // the same failure comes.
    void aFooterOverRowsThatCannotBeReadIsEmpty()
    {
        ProgramFolder folder;
        Connection conn(folder.file("data/dorvxt.dll"));
        exec(conn, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                   "insert into card (kh, zt, je) select 'K' || i, '正常', 1 from n");
        LazyTableModel model(conn);
        model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq", "card");
        exec(conn, "alter table card rename to card_gone");
        DataGrid grid;
        grid.setColumns(cardColumns());
        grid.setSource(&model);
        for (int time = 0; time < 2; ++time) {
            grid.refreshFooter();
            QCOMPARE(grid.footerText("je"), QString());
        }
    }

    // A grid nobody sees yet (a window being built on the shared list)
    // adds up the selection it is shown with, not the one the list held
    // when it was attached; the grid on screen adds up each at once.
    void aGridNotYetShownAddsUpTheSelectionItShows()
    {
        BigVenue v;
        QStringList sums;
        const QVariant handle = v.conn.database().driver()->handle();
        QVERIFY(handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0);
        sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void *context, void *, void *text) {
                const QString sql = QString::fromUtf8(static_cast<const char *>(text));
                if (sql.contains(QLatin1String("sum(")))
                    static_cast<QStringList *>(context)->append(sql);
                return 0;
            },
            &sums);

        DataGrid page;
        page.setColumns(cardColumns());
        page.setSource(&v.model);
        QVERIFY(sums.isEmpty());
        v.model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq,mm", "card where zt = :zt", {{":zt", QStringLiteral("挂失")}});
        QCOMPARE(sums.size(), 1); // the grid on screen
        page.resize(900, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(sums.size(), 2);
        for (const QString &sql : sums)
            QVERIFY2(sql.contains(QLatin1String("where")), qPrintable(sql));
        for (DataGrid *grid : {&v.grid, &page}) {
            QCOMPARE(grid->footerText("zt"), QStringLiteral("10000"));
            QCOMPARE(grid->footerText("je"), QStringLiteral("1237500.00"));
        }
        // Hidden again and given another selection: asked for its totals,
        // it adds them up then.
        page.hide();
        v.model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq,mm", "card");
        QCOMPARE(sums.size(), 3);
        QPixmap painted(page.size());
        page.render(&painted); // painting adds nothing up
        QCOMPARE(sums.size(), 3);
        QCOMPARE(page.footerText("je"), QStringLiteral("12487500.00"));
        QCOMPARE(sums.size(), 4);

        // Pages of a client area: the grid on the page behind another adds
        // up the new selection when its page comes forward.
        QMdiArea area;
        area.resize(900, 600);
        auto *behind = new DataGrid;
        behind->setColumns(cardColumns());
        behind->setSource(&v.model);
        QMdiSubWindow *back = area.addSubWindow(behind);
        auto *cover = new QWidget;
        cover->setAutoFillBackground(true);
        QMdiSubWindow *front = area.addSubWindow(cover);
        area.show();
        back->showMaximized();
        front->showMaximized();
        area.setActiveSubWindow(front);
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(behind->visibleRegion().isEmpty());
        const qsizetype before = sums.size();
        v.model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq,mm", "card where zt = :zt", {{":zt", QStringLiteral("挂失")}});
        QCOMPARE(sums.size(), before + 1); // the grid on screen only
        area.setActiveSubWindow(back);
        QTRY_COMPARE(sums.size(), before + 2);
        QCOMPARE(behind->footerText("je"), QStringLiteral("1237500.00"));
        QCOMPARE(sums.size(), before + 2);
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
    }

    void valuesAreWrittenByTheirKindAndRowsTakeTheirColour()
    {
        SmallVenue v;
        const int je = v.grid.columnOf("je"), zk = v.grid.columnOf("zk"), dqrq = v.grid.columnOf("dqrq");
        QCOMPARE(v.grid.text(0, je), QStringLiteral("120.50"));
        QCOMPARE(v.grid.text(1, je), QStringLiteral("-3.00"));
        QCOMPARE(v.grid.text(2, je), QString());
        QCOMPARE(v.grid.text(0, zk), QStringLiteral("0.85"));
        QCOMPARE(v.grid.text(0, dqrq), QStringLiteral("2024-01-02"));
        QCOMPARE(v.grid.text(1, dqrq), QStringLiteral("2024-01-02 13:45:00"));
        QCOMPARE(v.grid.footerText("je"), QStringLiteral("117.50"));

        v.grid.setRowColor([&](int row) { return row == 1 ? QColor(Qt::red) : QColor(); });
        const QAbstractItemModel *m = v.grid.view()->model();
        QCOMPARE(m->data(m->index(1, zk), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QVERIFY(!m->data(m->index(0, zk), Qt::ForegroundRole).isValid());
        // Painted, each row takes its own colour.
        v.grid.setRowColor([&](int row) { return row == 1 ? QColor(Qt::red) : row == 2 ? QColor(Qt::blue) : QColor(); });
        v.grid.resize(900, 300);
        v.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v.grid));
        v.grid.view()->clearSelection();
        v.grid.view()->setCurrentIndex({});
        const QImage painted = v.grid.view()->viewport()->grab().toImage();
        const auto hasColour = [&](int row, QRgb colour) {
            const QRect cells = v.grid.view()->visualRect(m->index(row, v.grid.columnOf("kh"))).united(
                v.grid.view()->visualRect(m->index(row, je)));
            for (int y = cells.top(); y <= cells.bottom(); ++y)
                for (int x = cells.left(); x <= cells.right(); ++x)
                    if (painted.pixel(x, y) == colour)
                        return true;
            return false;
        };
        QVERIFY(!hasColour(0, qRgb(255, 0, 0)) && !hasColour(0, qRgb(0, 0, 255)));
        QVERIFY(hasColour(1, qRgb(255, 0, 0)) && !hasColour(1, qRgb(0, 0, 255)));
        QVERIFY(hasColour(2, qRgb(0, 0, 255)) && !hasColour(2, qRgb(255, 0, 0)));

        // Numbers stand right and text left, unless the column says otherwise.
        const int kh = v.grid.columnOf("kh");
        const auto alignment = [&](int column) { return m->data(m->index(0, column), Qt::TextAlignmentRole).toInt(); };
        QCOMPARE(alignment(je), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(alignment(kh), int(Qt::AlignLeft | Qt::AlignVCenter));
        QList<platform::GridColumn> columns = v.grid.columns();
        columns[kh] = columns[kh].aligned(Qt::AlignHCenter);
        v.grid.setColumns(columns);
        QCOMPARE(alignment(kh), int(Qt::AlignCenter));
    }

    // Totals and titles are never cut: the footer's column widens to a
    // total of hundreds of millions, and a column is as wide as its title
    // with room for the sort marker.
    void totalsAndTitlesAreShownWhole()
    {
        SmallVenue v;
        exec(v.conn, "update card set je = 254650700 where kh = 'A1'");
        exec(v.conn, "update card set je = 0 where kh <> 'A1'");
        v.grid.refreshKeepingRow();
        const int je = v.grid.columnOf("je");
        QCOMPARE(v.grid.footerText("je"), QStringLiteral("254650700.00"));
        const QFontMetrics fm(v.grid.footerBar()->font());
        QVERIFY(v.grid.view()->columnWidth(je) > fm.horizontalAdvance(QStringLiteral("254650700.00")));

        QList<GridColumn> columns = cardColumns();
        columns[0].title = QStringLiteral("禁止实时计时消费");
        columns[0].width = 20;
        v.grid.setColumns(columns);
        const QFontMetrics header(v.grid.view()->horizontalHeader()->font());
        QVERIFY(v.grid.view()->columnWidth(0) > header.horizontalAdvance(columns[0].title));
    }

    // A column is at least as wide as the values of the rows on screen:
    // after a fill and a refill, and for the rows that scroll into view;
    // never narrower than the width it was given, and only the rows of one
    // screen are read.
    void valuesOnScreenAreShownWhole()
    {
        BigVenue v;
        QVERIFY(v.exposed);
        QTableView *view = v.grid.view();
        const QFontMetrics fm(view->font());
        const int kh = v.grid.columnOf("kh");
        const int zk = v.grid.columnOf("zk");
        const auto fits = [&](int column, const QString &text) {
            return view->columnWidth(column) > fm.horizontalAdvance(text);
        };
        const QString first = QStringLiteral("K000003-2024-会员储值卡-总店一号");
        const QString far = QStringLiteral("K050000-2024-会员储值卡-分店第二十号柜台");
        exec(v.conn, QStringLiteral("update card set kh = '%1' where rowid = 3").arg(first));
        exec(v.conn, QStringLiteral("update card set kh = '%1' where rowid = 50000").arg(far));
        QList<GridColumn> columns = cardColumns();
        columns[kh].width = 60;
        columns[zk].width = 300;
        v.grid.setColumns(columns);
        v.model.refresh();
        QTRY_VERIFY(fits(kh, first));
        QVERIFY(!fits(kh, far)); // off screen: not read
        QCOMPARE(view->columnWidth(zk), 300); // the width given is the least
        QVERIFY(v.model.rowsFetched() <= LazyTableModel::PageSize);

        // Scrolled to it, the long value is shown whole too.
        v.grid.setCurrentRow(49999);
        QTRY_VERIFY(fits(kh, far));
        QVERIFY(v.model.rowsFetched() <= 3 * LazyTableModel::PageSize);

        // A refill with longer values widens again.
        const QString longer = first + QStringLiteral("-补办第二张");
        exec(v.conn, QStringLiteral("update card set kh = '%1' where rowid = 1").arg(longer));
        v.model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq,mm", "card where rowid <= 10");
        QTRY_VERIFY(fits(kh, longer));
        QCOMPARE(view->columnWidth(zk), 300);
    }

    // A list longer than the window reaches the view a window at a time:
    // the view holds no more rows than the window, the bar in its place
    // spans the whole list, and the keys, the bar and the grid's own moves
    // reach any record, with the current record and its highlight kept on
    // the same record as the window moves under it.
    void aLongListIsShownThroughAWindow()
    {
        BigVenue v;
        QVERIFY(v.exposed);
        QTableView *view = v.grid.view();
        auto *bar = v.grid.findChild<QScrollBar *>(QStringLiteral("listBar"));
        QVERIFY(bar);
        QCOMPARE(v.grid.rowCount(), 100000);
        QCOMPARE(view->verticalHeader()->count(), 50000);
        QVERIFY(bar->isVisible());
        QVERIFY(!view->verticalScrollBar()->isVisible());
        const int onScreen = 50000 - view->verticalScrollBar()->maximum();
        QCOMPARE(bar->maximum(), 100000 - onScreen);

        const int kh = v.grid.columnOf("kh");
        const auto cardAt = [](int row) { return QStringLiteral("K%1").arg(row + 1, 6, 10, QLatin1Char('0')); };
        // The record the view shows at the current index and the one the
        // highlight is on are the grid's current record.
        const auto shownCurrent = [&] {
            const QModelIndexList selected = view->selectionModel()->selectedRows(kh);
            const QString current = view->currentIndex().siblingAtColumn(kh).data().toString();
            return selected.size() == 1 && selected.first().data().toString() == current ? current : QString();
        };
        const auto topCard = [&] { return view->indexAt(QPoint(2, 2)).siblingAtColumn(kh).data().toString(); };

        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(0);
        QCOMPARE(v.grid.currentRow(), 99999);
        QCOMPARE(v.grid.value("kh").toString(), cardAt(99999));
        QCOMPARE(shownCurrent(), cardAt(99999));
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::qWait(0);
        QCOMPARE(v.grid.currentRow(), 0);
        QCOMPARE(shownCurrent(), cardAt(0));
        QCOMPARE(bar->value(), 0);

        // The bar dragged far down shows the rows there; the current record
        // stays, and a key moves on from it.
        bar->setValue(80000);
        QTest::qWait(0);
        QCOMPARE(topCard(), cardAt(80000));
        QCOMPARE(v.grid.currentRow(), 0);
        QCOMPARE(v.grid.value("kh").toString(), cardAt(0));
        QTest::keyClick(view, Qt::Key_Down);
        QTest::qWait(0);
        QCOMPARE(v.grid.currentRow(), 1);
        QCOMPARE(shownCurrent(), cardAt(1));
        QCOMPARE(bar->value(), 0);

        // Record by record across the window's edges: a small window moves
        // many times on the way down and up.
        v.grid.setWindowRows(300);
        QCOMPARE(view->verticalHeader()->count(), 300);
        v.grid.setCurrentRow(99000);
        int row = v.grid.currentRow();
        QCOMPARE(row, 99000);
        QSet<int> windows;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(view, i < 20 ? Qt::Key_PageDown : Qt::Key_PageUp);
            QTest::qWait(0);
            const int now = v.grid.currentRow();
            QVERIFY(i < 20 ? now > row : now < row);
            QCOMPARE(v.grid.value("kh").toString(), cardAt(now));
            QCOMPARE(shownCurrent(), cardAt(now));
            QCOMPARE(bar->value(), v.grid.gridModel()->firstRow() + view->verticalScrollBar()->value());
            windows << v.grid.gridModel()->firstRow();
            row = now;
        }
        QVERIFY(windows.size() > 2);
        QVERIFY(v.grid.selectRecord("kh", cardAt(5)));
        QCOMPARE(shownCurrent(), cardAt(5));
        QCOMPARE(v.grid.text(70000, kh), cardAt(70000));

        // A short list is given to the view whole, with its own bar.
        v.model.setQuery("zt,kh,je,skje,zk,yxfcs,dqrq,mm", "card where rowid <= 250");
        QCOMPARE(view->verticalHeader()->count(), 250);
        QVERIFY(!bar->isVisible());
        QVERIFY(view->verticalScrollBar()->isVisible());
    }

    // Any table view gets the same: the titles and the first screen's
    // values, before and after it is shown.
    void aPlainTableViewFitsItsColumnsToo()
    {
        QStandardItemModel model(0, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("持卡人")});
        for (int i = 1; i <= 2000; ++i)
            model.appendRow({new QStandardItem(QString::number(i)), new QStandardItem(QStringLiteral("张三丰（储值卡会员）"))});
        QTableView view;
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(18);
        view.setColumnWidth(0, 10);
        view.setColumnWidth(1, 10);
        platform::fitColumnsToContents(&view);
        const QFontMetrics fm(view.font());
        QTRY_VERIFY(view.columnWidth(1) > fm.horizontalAdvance(QStringLiteral("张三丰（储值卡会员）")));
        QVERIFY(view.columnWidth(0) >= view.horizontalHeader()->sectionSizeHint(0));
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.scrollToBottom();
        const int lastNumber = view.sizeHintForIndex(model.index(1999, 0)).width();
        QVERIFY(lastNumber > view.horizontalHeader()->sectionSizeHint(0));
        QTRY_VERIFY(view.columnWidth(0) >= lastNumber);
    }

    void findNextSearchesInTheCurrentOrderWithoutFetching()
    {
        BigVenue v;
        v.grid.sortBy("je", Qt::DescendingOrder);
        const qint64 fetched = v.model.rowsFetched();
        // Balances 249.75 are the cards i % 1000 == 999, in number order.
        QVERIFY(v.grid.findNext("kh", "K050999", LikeMatch::Exact));
        QCOMPARE(v.grid.value("kh").toString(), QStringLiteral("K050999"));
        QCOMPARE(v.grid.currentRow(), 50);
        QVERIFY(!v.grid.findNext("kh", "K050999", LikeMatch::Exact)); // no further match
        QCOMPARE(v.grid.currentRow(), 50);
        QVERIFY(v.grid.findNext("kh", "K0519", LikeMatch::StartsWith));
        QCOMPARE(v.grid.value("kh").toString(), QStringLiteral("K051999"));
        QVERIFY(v.model.rowsFetched() - fetched <= LazyTableModel::PageSize);
    }

    void theFindDialogTakesTextLiterally()
    {
        SmallVenue v;
        ScriptedDialogs dialogs;
        // "%" is a character to find, not a pattern.
        dialogs.answerModal([](QDialog &d) {
            auto &find = dynamic_cast<GridFindDialog &>(d);
            find.columnBox()->setCurrentIndex(find.columnBox()->findText(QStringLiteral("卡号")));
            find.textBox()->setText("%");
            if (!find.findNext())
                return int(QDialog::Rejected);
            return find.findNext() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        v.grid.showFindDialog();
        QCOMPARE(v.grid.value("kh").toString(), QStringLiteral("A%1"));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("没有找到“%”。")});
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
