// The designer's page canvas: mouse and keyboard edits in template units,
// snapping to the grid, selection shared with the tree and the form, and
// undo/redo of every kind of edit.

#include "report/report.h"
#include "report/report_canvas.h"
#include "report/report_designer.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

using namespace platform::report;

namespace {

// Bands the tests address by kind. The second field is -1 for every band named in this file,
// including the report footer passed to addBand.
const BandRef kHeader{BandKind::PageHeader, -1};
const BandRef kDetail{BandKind::Detail, -1};

// Builds a text item at (x, y) with size w by h in template units. Every other field keeps the
// Item default, so two calls with the same arguments give equal items.
Item text(double x, double y, double w, double h, const QString &s)
{
    Item it;
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = h;
    it.text = s;
    return it;
}

// Returns an equal template on every call, so a test can compare the designer's template with a
// fresh sample() to prove an undo went all the way back. It holds a 12-unit page header with one
// 60-wide text, and a 20-unit detail band with a 30 by 6 text at (10, 5) as index 0 and a 20 by 10
// rectangle at (50, 2) as index 1.
Template sample()
{
    Template t;
    t.title = "样例";
    t.master = "样例数据";
    t.pageHeader = Band{12, {text(0, 0, 60, 6, "页头")}};
    Item box;
    box.type = ItemType::Rect;
    box.x = 50;
    box.y = 2;
    box.w = 20;
    box.h = 10;
    t.detail = Band{20, {text(10, 5, 30, 6, "明细"), box}};
    return t;
}

// Delivers one mouse event synchronously with sendEvent, so the canvas has handled it when this
// returns. The left button counts as held for presses and moves and as released for the release,
// so moves between them read as a drag.
void mouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Presses at from, moves in a few steps to to, releases there.
void drag(QWidget *w, QPointF from, QPointF to)
{
    // From (0, 0) to (40, 20) the moves land at (10, 5), (20, 10), (30, 15) and (40, 20), so the
    // last move and the release fall on the same point. With from equal to to, every move has zero
    // length, which is how the tests make a plain click.
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / 4.0, Qt::NoButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton);
}

// Sends only a key press, with no release, straight to the widget, so the canvas must act on the
// press for these tests to see the edit.
void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestReportDesigner : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Each test gets its own designer over sample(), saving to t.apt in the temporary folder. The
    // grid is set to one unit so that drags land on whole units unless a test changes it.
    std::unique_ptr<ReportDesigner> designer()
    {
        auto d = std::make_unique<ReportDesigner>(sample(), m_dir.filePath("t.apt"), nullptr, m_dir.path());
        d->setGridSize(1);
        return d;
    }

    // Reads straight from the designer's current template, so later edits and undos show through.
    // The band must exist there, because the pointer from band() is indexed at once.
    const Item &item(const ReportDesigner &d, const BandRef &band, int index)
    {
        return d.templ().band(band)->items[index];
    }

private slots:
    // A placeholder wider than its item stays inside the item's box: narrow
    // columns side by side do not run into each other.
    void itemTextIsClippedToItsBox()
    {
        Template t;
        t.title = "窄列";
        // Every box is 15 units wide, narrower than its placeholder, and the right-aligned sum
        // sits at x 120 beside the footer's other box at 60. Any text that escaped its box would
        // therefore land in the gaps checked below.
        Item sum = text(120, 2, 15, 6, "[SUM(会员资料报表.skje)]");
        sum.align = HAlign::Right; // runs out to the left
        t.detail = Band{20, {text(0, 2, 15, 6, "[会员资料报表.kh]"), text(60, 2, 15, 6, "[会员资料报表.dqrq]")}};
        t.reportFooter = Band{20, {text(60, 2, 15, 6, "[会员资料报表.gkdh]"), sum}};
        ReportDesigner d(t, m_dir.filePath("narrow.apt"), nullptr, m_dir.path());
        ReportCanvas *c = d.canvas();
        c->resize(c->sizeHint());
        const QImage image = c->grab().toImage();
        // Counts pixels darker than mid-grey (qGray below 128) in the area. The area is first cut
        // to the grabbed image, so strips reaching past the canvas edge are never read outside it.
        auto ink = [&](const QRectF &area) {
            int dark = 0;
            const QRect r = area.toAlignedRect().intersected(image.rect());
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            return dark;
        };
        const double gap = 2; // pixels kept clear of the boxes' edges
        // Indexes 0 and 1 are ordered by their left edges, because the footer lists the box at 60
        // before the one at 120, while the detail lists 0 before 60.
        for (const BandRef &band : {BandRef{BandKind::Detail, -1}, BandRef{BandKind::ReportFooter, -1}}) {
            const QRectF left = c->itemRect(band, 0), right = c->itemRect(band, 1);
            const QRectF first = left.left() < right.left() ? left : right;
            const QRectF second = left.left() < right.left() ? right : left;
            // Shrinking each box by a pixel keeps its edge out of the count. Finding some ink
            // inside shows that the text was drawn at all, so the zero counts below cannot be met
            // by a blank canvas.
            QVERIFY(ink(first.adjusted(1, 1, -1, -1)) > 0);
            QVERIFY(ink(second.adjusted(1, 1, -1, -1)) > 0);
            // Between the boxes, and on either side of them, nothing is drawn.
            const QRectF between(first.right() + gap, first.top(), second.left() - first.right() - 2 * gap,
                                 first.height());
            QCOMPARE(ink(between), 0);
            // The strip right of the second box is 30 units wide. The strip left of the first box
            // is 8 units wide less the gap. Both strips have the boxes' height.
            QCOMPARE(ink(QRectF(second.right() + gap, second.top(), 30 * c->scale(), second.height())), 0);
            QCOMPARE(ink(QRectF(first.left() - 8 * c->scale(), first.top(), 8 * c->scale() - gap, first.height())), 0);
        }
    }

    void dragMovesTheItemByTheDistanceDraggedAndUndoPutsItBack()
    {
        auto d = designer();
        ReportCanvas *c = d->canvas();
        const double s = c->scale();
        // Item 0 of the detail is the 30 by 6 text at (10, 5), so its width in pixels confirms s
        // as pixels per template unit.
        const QRectF r = c->itemRect(kDetail, 0);
        QVERIFY(!r.isEmpty());
        QCOMPARE(r.width(), 30 * s);

        // Dragging 15 by 4 units from the centre moves the item from (10, 5) to (25, 9). The
        // one-unit grid leaves these whole numbers unchanged, and the size stays 30 by 6.
        drag(c, r.center(), r.center() + QPointF(15 * s, 4 * s));
        QCOMPARE(d->selectedBand(), kDetail);
        QCOMPARE(d->selectedItem(), 0);
        const Item &moved = item(*d, kDetail, 0);
        QCOMPARE(moved.x, 25.0);
        QCOMPARE(moved.y, 9.0);
        QCOMPARE(moved.w, 30.0);
        QCOMPARE(moved.h, 6.0);
        QCOMPARE(c->itemRect(kDetail, 0).topLeft(), r.topLeft() + QPointF(15 * s, 4 * s));
        // The form follows the selection and the drag.
        QCOMPARE(d->findChild<QDoubleSpinBox *>("itemLeft")->value(), 25.0);
        // One drag, one step, however many moves it took.
        QCOMPARE(d->undoStack()->count(), 1);
        QVERIFY(d->isModified());

        // The modified flag follows the undo stack: undoing back to the opening state clears it,
        // and the form and the canvas geometry return along with the template.
        QVERIFY(d->undo());
        QVERIFY(d->templ() == sample());
        QVERIFY(!d->isModified());
        QCOMPARE(d->findChild<QDoubleSpinBox *>("itemLeft")->value(), 10.0);
        QCOMPARE(c->itemRect(kDetail, 0), r);
        QVERIFY(d->redo());
        QCOMPARE(item(*d, kDetail, 0).x, 25.0);
        QCOMPARE(item(*d, kDetail, 0).y, 9.0);

        // A press without a move changes nothing and adds no step.
        drag(c, c->itemRect(kDetail, 1).center(), c->itemRect(kDetail, 1).center());
        // The zero-length drag on the rectangle only changes the selection, so the stack still
        // holds the single step from the real drag.
        QCOMPARE(d->selectedItem(), 1);
        QCOMPARE(d->undoStack()->count(), 1);
    }

    void dragsSnapToTheGrid_data()
    {
        QTest::addColumn<double>("grid");
        QTest::addColumn<QPointF>("dragMm");
        QTest::addColumn<QPointF>("expected");
        // Each expected point is the unsnapped position rounded to the nearest multiple of the
        // grid. With grid 5, the item at (10, 5) dragged 13.4 by 6.2 would reach (23.4, 11.2) and
        // lands on (25, 10). Dragged back 7.4 by 4, it would reach (2.6, 1) and lands on (5, 0).
        // Grid 0 leaves (23.4, 7.6) exactly as dragged.
        QTest::newRow("1 mm") << 1.0 << QPointF(13.4, 2.6) << QPointF(23, 8);
        QTest::newRow("5 mm") << 5.0 << QPointF(13.4, 6.2) << QPointF(25, 10);
        QTest::newRow("5 mm, back") << 5.0 << QPointF(-7.4, -4) << QPointF(5, 0);
        QTest::newRow("off") << 0.0 << QPointF(13.4, 2.6) << QPointF(23.4, 7.6);
    }

    void dragsSnapToTheGrid()
    {
        QFETCH(double, grid);
        QFETCH(QPointF, dragMm);
        QFETCH(QPointF, expected);
        auto d = designer();
        d->setGridSize(grid);
        QCOMPARE(d->gridSize(), grid);
        ReportCanvas *c = d->canvas();
        const QPointF from = c->itemRect(kDetail, 0).center();
        // The distance is given in template units and turned into pixels with the canvas scale, so
        // the rows do not depend on the zoom.
        drag(c, from, from + dragMm * c->scale());
        QCOMPARE(item(*d, kDetail, 0).x, expected.x());
        QCOMPARE(item(*d, kDetail, 0).y, expected.y());
    }

    void handlesResizeAndTheLowerEdgeSetsTheBandHeight()
    {
        auto d = designer();
        ReportCanvas *c = d->canvas();
        const double s = c->scale();
        // Select, then pull the bottom-right handle.
        const QRectF r = c->itemRect(kDetail, 0);
        // This zero-length drag is a click that selects the item; the handle is pulled only after
        // the item is selected.
        drag(c, r.center(), r.center());
        // The width grows from 30 by 7.2 to 37.2 and the height from 6 by 2.9 to 8.9, which the
        // one-unit grid rounds to 37 and 9. The top-left corner stays at (10, 5).
        drag(c, r.bottomRight(), r.bottomRight() + QPointF(7.2 * s, 2.9 * s));
        Item it = item(*d, kDetail, 0);
        QCOMPARE(it.x, 10.0);
        QCOMPARE(it.y, 5.0);
        QCOMPARE(it.w, 37.0);
        QCOMPARE(it.h, 9.0);
        // The left handle moves the left edge and keeps the right one.
        const QRectF r2 = c->itemRect(kDetail, 0);
        // Pulling the left edge 4 units right gives x 14 and width 37 - 4 = 33, so the right edge
        // stays at 47.
        drag(c, QPointF(r2.left(), r2.center().y()), QPointF(r2.left() + 4 * s, r2.center().y()));
        it = item(*d, kDetail, 0);
        QCOMPARE(it.x, 14.0);
        QCOMPARE(it.w, 33.0);
        // An edge pulled past its opposite stops there.
        const QRectF r3 = c->itemRect(kDetail, 0);
        // Pulling the bottom edge 20 units up would make the height 9 - 20 = -11. Instead the
        // height is held at 0, with the top still at 5.
        drag(c, QPointF(r3.center().x(), r3.bottom()), QPointF(r3.center().x(), r3.bottom() - 20 * s));
        QCOMPARE(item(*d, kDetail, 0).h, 0.0);
        QCOMPARE(item(*d, kDetail, 0).y, 5.0);

        // The page header's lower edge: the band grows, the detail band moves down.
        const QRectF header = c->bandRect(kHeader);
        const QRectF detailBefore = c->bandRect(kDetail);
        // The header would grow from 12 by 5.3 to 17.3, which rounds to 17. The detail band below
        // moves down by the 5 units actually added, not by the 5.3 dragged.
        drag(c, QPointF(header.center().x(), header.bottom()), QPointF(header.center().x(), header.bottom() + 5.3 * s));
        QCOMPARE(d->templ().pageHeader->height, 17.0);
        // Dragging a band edge selects the band itself, which is reported as item -1.
        QCOMPARE(d->selectedBand(), kHeader);
        QCOMPARE(d->selectedItem(), -1);
        QCOMPARE(c->bandRect(kDetail).top(), detailBefore.top() + 5 * s);

        QVERIFY(d->undo());
        QCOMPARE(d->templ().pageHeader->height, 12.0);
        // Undoing until undo() returns false unwinds every step taken in this test, and the result
        // must equal the sample.
        while (d->undo()) {
        }
        QVERIFY(d->templ() == sample());
    }

    void arrowKeysMoveTheSelectedItem()
    {
        auto d = designer();
        ReportCanvas *c = d->canvas();
        QVERIFY(d->selectItem(kDetail, 1));
        // With the one-unit grid, each arrow moves the rectangle at (50, 2) by one unit, to (51,
        // 3).
        key(c, Qt::Key_Right);
        key(c, Qt::Key_Down);
        QCOMPARE(item(*d, kDetail, 1).x, 51.0);
        QCOMPARE(item(*d, kDetail, 1).y, 3.0);
        d->setGridSize(5);
        key(c, Qt::Key_Left); // a grid step
        // A grid step moves by the grid size from where the item is, 51 - 5 = 46, rather than onto
        // the nearest multiple 45.
        QCOMPARE(item(*d, kDetail, 1).x, 46.0);
        key(c, Qt::Key_Up, Qt::ShiftModifier); // one millimetre
        QCOMPARE(item(*d, kDetail, 1).y, 2.0);
        // Each key press is its own step: two arrows with grid 1, one arrow with grid 5 and one
        // with Shift make four.
        QCOMPARE(d->undoStack()->count(), 4);
        QVERIFY(d->undo());
        QCOMPARE(item(*d, kDetail, 1).y, 3.0);
        // Delete removes it, undo brings it back in its place.
        key(c, Qt::Key_Delete);
        // Delete acts on the selected rectangle, leaving only the text in the detail band.
        QCOMPARE(d->templ().detail->items.size(), 1);
        QVERIFY(d->undo());
        // The restored item is the rectangle again, at index 1 and with the position it had when
        // deleted.
        QCOMPARE(item(*d, kDetail, 1).type, ItemType::Rect);
        QCOMPARE(item(*d, kDetail, 1).x, 46.0);
    }

    void selectionIsSharedByCanvasTreeAndForm()
    {
        auto d = designer();
        ReportCanvas *c = d->canvas();
        auto *tree = d->findChild<QTreeWidget *>("bands");
        auto *textBox = d->findChild<QLineEdit *>("itemText");
        QVERIFY(tree && textBox);

        // A click on the header's text selects it. The tree's current row shows the item's kind
        // word before its text, and the form's text box shows the text alone.
        drag(c, c->itemRect(kHeader, 0).center(), c->itemRect(kHeader, 0).center());
        QCOMPARE(d->selectedBand(), kHeader);
        QCOMPARE(d->selectedItem(), 0);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("文本 页头"));
        QCOMPARE(textBox->text(), QStringLiteral("页头"));

        // Picking in the tree moves the canvas's selection.
        QTreeWidgetItem *detail = tree->topLevelItem(1);
        // The tree's second top-level row is the detail band, after the page header, and its first
        // child is the detail's item 0.
        QCOMPARE(detail->text(0), QStringLiteral("明细"));
        tree->setCurrentItem(detail->child(0));
        QCOMPARE(d->selectedBand(), kDetail);
        QCOMPARE(d->selectedItem(), 0);
        QCOMPARE(textBox->text(), QStringLiteral("明细"));

        // A click on a band's empty space selects the band.
        const QRectF body = c->bandRect(kDetail);
        // The point three pixels inside the band's top-right corner is clear of both detail items,
        // so the click selects the band, reported as item -1.
        drag(c, QPointF(body.right() - 3, body.top() + 3), QPointF(body.right() - 3, body.top() + 3));
        QCOMPARE(d->selectedBand(), kDetail);
        QCOMPARE(d->selectedItem(), -1);
    }

    void everyEditIsUndoable()
    {
        // Each case performs one kind of edit on a designer whose detail item 0 is selected, and
        // returns whether the edit took effect.
        struct Case {
            const char *name;
            std::function<bool(ReportDesigner &)> edit;
        };
        const QList<Case> cases{
            {"property form text",
             [](ReportDesigner &d) {
                 auto *box = d.findChild<QLineEdit *>("itemText");
                 box->setText("合计");
                 // QLineEdit::setText does not emit editingFinished, so the test emits it to make
                 // the form commit the text, as leaving the box would.
                 emit box->editingFinished();
                 return d.templ().detail->items[0].text == "合计";
             }},
            {"form position",
             [](ReportDesigner &d) {
                 // The spin box commits on its value change alone, with no separate finishing
                 // signal.
                 d.findChild<QDoubleSpinBox *>("itemLeft")->setValue(33);
                 return d.templ().detail->items[0].x == 33;
             }},
            {"font", [](ReportDesigner &d) { return d.setItemFont({"Noto Sans CJK SC", 14, true, false}); }},
            {"insert item", [](ReportDesigner &d) { return d.addItem(ItemType::Line); }},
            {"delete item", [](ReportDesigner &d) { return d.deleteItem(); }},
            {"insert band", [](ReportDesigner &d) { return d.addBand({BandKind::ReportFooter, -1}); }},
            {"delete band", [](ReportDesigner &d) { return d.removeBand(kHeader); }},
            {"group", [](ReportDesigner &d) { return d.addGroup("样例数据.kh"); }},
            {"page", [](ReportDesigner &d) {
                 PageSetup p = d.templ().page;
                 p.marginLeft = 20;
                 return d.setPage(p);
             }},
        };
        // Every case starts from a fresh designer, so one edit's steps cannot leak into the next.
        // Redo must rebuild exactly the template the edit produced, not merely one that differs
        // from the sample.
        for (const Case &k : cases) {
            auto d = designer();
            QVERIFY(d->selectItem(kDetail, 0));
            QVERIFY2(k.edit(*d), k.name);
            const Template after = d->templ();
            QVERIFY2(!(after == sample()), k.name);
            QVERIFY2(d->isModified(), k.name);
            QVERIFY2(d->undo(), k.name);
            QVERIFY2(d->templ() == sample(), k.name);
            QVERIFY2(!d->isModified(), k.name);
            QVERIFY2(d->redo(), k.name);
            QVERIFY2(d->templ() == after, k.name);
        }
    }

    void undoActionsAndSaving()
    {
        auto d = designer();
        QAction *undo = nullptr, *redo = nullptr;
        // The undo and redo actions are found among the designer's actions by their shortcuts.
        for (QAction *a : d->actions()) {
            if (a->shortcuts().contains(QKeySequence("Ctrl+Z")))
                undo = a;
            if (a->shortcuts().contains(QKeySequence("Ctrl+Y")))
                redo = a;
        }
        QVERIFY(undo && redo);
        QVERIFY(undo->text().startsWith(QStringLiteral("撤销")));
        QVERIFY(redo->text().startsWith(QStringLiteral("重做")));
        // A fresh designer has nothing to undo, so the undo action starts disabled.
        QVERIFY(!undo->isEnabled());

        QVERIFY(d->selectItem(kDetail, 0));
        // moveItem(3, 0) shifts the selected item three units right, from x 10 to 13. If the move
        // is refused, errorString() gives the reason.
        QVERIFY2(d->moveItem(3, 0), qPrintable(d->errorString()));
        QVERIFY(undo->isEnabled());
        undo->trigger();
        QCOMPARE(item(*d, kDetail, 0).x, 10.0);
        redo->trigger();
        QCOMPARE(item(*d, kDetail, 0).x, 13.0);

        // Saving writes the template format; an undo after it is a change again.
        QVERIFY(d->save());
        QVERIFY(!d->isModified());
        auto saved = Template::load(d->fileName(), nullptr);
        QVERIFY(saved && *saved == d->templ());
        QVERIFY(d->undo());
        QVERIFY(d->isModified());

        // A refused edit leaves no step behind.
        const int steps = d->undoStack()->count();
        // A band height of 400 is refused, and the undo stack's count is unchanged.
        QVERIFY(!d->setBandHeight(400));
        QCOMPARE(d->undoStack()->count(), steps);
        // The hook answers No to any modal box that reject() shows, so closing the modified
        // designer does not wait for an operator. Clearing the hook afterwards keeps it out of
        // later code.
        setModalHook([](QDialog &) { return int(QMessageBox::No); });
        d->reject();
        setModalHook({});
    }
};

QTEST_MAIN(TestReportDesigner)
#include "test_report_designer.moc"
