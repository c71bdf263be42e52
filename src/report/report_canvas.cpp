/*
 * Draws the designer's template as a stack of bands, each under a caption strip, in millimetres
 * scaled to screen pixels, and lets the operator select, move, resize and delete items and change
 * band heights with the mouse and keys. layoutBands turns the template into BandBox entries
 * (caption top, body top, height, all in mm), which painting and hit testing both read, so
 * templateChanged must run after every template change. A drag keeps its state on the canvas
 * (m_drag, m_original, m_current, the band heights) and only shows it. Only the release hands the
 * result to the designer, which selects the target again and sets the geometry or band height.
 * Painting gathers the items into a one-page Document for paintPage, so text and frames look as
 * they do in the rendered report.
 */
#include "report/report_canvas.h"

#include "report/report_designer.h"
#include "report/report_render.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace platform::report {

namespace {

// Pixels between the widget edge and the page; toPixels and every hit test in pixels add it.
constexpr double kOrigin = 12;      // px around the page
constexpr double kCaption = 5;      // mm: the caption strip above each band
constexpr double kHandle = 6;       // px: side of a handle square
constexpr double kEdgeGrip = 4;     // px either side of a band's lower edge
constexpr double kLineGrip = 4;     // px around a line for picking it

// Rounds millimetres to hundredths, e.g. 12.3456 gives 12.35, so values divided back from pixels
// are stored without floating-point noise.
double round2(double v) { return std::round(v * 100) / 100; }

// The band kind's name, and for a group band with a valid index also its 1-based number and field:
// group 0 on field "dept" adds "1 [dept]". An index of -1 or one past the groups adds nothing.
QString captionOf(const Template &t, const BandRef &ref)
{
    QString s = bandName(ref.kind);
    if (ref.group >= 0 && ref.group < t.groups.size())
        s += QString::number(ref.group + 1) + QStringLiteral(" [") + t.groups[ref.group].field + ']';
    return s;
}

} // namespace

// m_scale is pixels per millimetre from the logical DPI: at 96 dpi it is 96 / 25.4, about 3.78.
ReportCanvas::ReportCanvas(ReportDesigner *designer, QWidget *parent)
    : QWidget(parent)
    , m_designer(designer)
    , m_scale(logicalDpiX() / 25.4)
{
    // Strong focus lets the arrow and Delete keys reach keyPressEvent after a click. Mouse
    // tracking lets mouseMoveEvent set the cursor with no button held.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
    layoutBands();
}

// A non-finite, zero or negative size turns the grid off (0), which snap and the grid dots both
// read as no grid.
void ReportCanvas::setGridSize(double mm)
{
    m_grid = std::isfinite(mm) && mm > 0 ? mm : 0;
    update();
}

// With a 2.5 mm grid, 6.3 gives round(2.52) = 3 steps, so 7.5. With no grid the value is only
// rounded to hundredths.
double ReportCanvas::snap(double v) const
{
    if (m_grid <= 0)
        return round2(v);
    return round2(std::round(v / m_grid) * m_grid);
}

// Rebuilds the band boxes, resizes the widget so an enclosing scroll area sees the new size, then
// repaints.
void ReportCanvas::templateChanged()
{
    layoutBands();
    resize(sizeHint());
    update();
}

// Stacks the bands in template order, each one kCaption mm of caption and then its body. Heights
// 20 and 30 give caption 0 and top 5 for the first, caption 25 and top 30 for the second, and a
// total of 60 mm.
void ReportCanvas::layoutBands()
{
    const Template &t = m_designer->templ();
    m_width = t.page.pageWidth();
    m_boxes.clear();
    double y = 0;
    for (const BandRef &ref : t.bands()) {
        BandBox b;
        b.ref = ref;
        b.captionTop = y;
        b.top = y + kCaption;
        b.height = t.band(ref)->height;
        m_boxes.append(b);
        y = b.top + b.height;
    }
    m_height = y;
}

// During a band-height drag the pending change is added, so the widget grows with the band. At
// least 10 mm of page is counted, plus 40 mm of room below and kOrigin on every side. A 210 mm
// width at 3.78 px/mm gives ceil(24 + 793.8) = 818 px.
QSize ReportCanvas::sizeHint() const
{
    double height = m_height;
    if (m_drag == Drag::BandHeight)
        height += m_currentHeight - m_originalHeight;
    return QSize(int(std::ceil(2 * kOrigin + m_width * m_scale)),
                 int(std::ceil(2 * kOrigin + std::max(height, 10.0) * m_scale + 40 * m_scale)));
}

// Linear search over the laid-out boxes; null for a band that has no box.
const ReportCanvas::BandBox *ReportCanvas::box(const BandRef &band) const
{
    for (const BandBox &b : m_boxes)
        if (b.ref == band)
            return &b;
    return nullptr;
}

// Millimetres on the page to widget pixels: x = 10 mm at 3.78 px/mm gives 12 + 37.8 = 49.8 px.
QRectF ReportCanvas::toPixels(const QRectF &mm) const
{
    return QRectF(kOrigin + mm.x() * m_scale, kOrigin + mm.y() * m_scale, mm.width() * m_scale,
                  mm.height() * m_scale);
}

// An item's x counts from the page's left margin and its y from the top of its band's body.
QRectF ReportCanvas::itemRectMm(const BandBox &b, const Item &it) const
{
    const double left = m_designer->templ().page.marginLeft;
    return QRectF(left + it.x, b.top + it.y, it.w, it.h);
}

// The height being dragged replaces the stored one, so the band follows the mouse before the
// release stores anything.
double ReportCanvas::shownHeight(const BandBox &b) const
{
    if (m_drag == Drag::BandHeight && b.ref == m_dragBand)
        return m_currentHeight;
    return b.height;
}

// The item being moved or resized is shown from m_current; every other item comes straight from
// the template.
Item ReportCanvas::shownItem(const BandRef &band, int index) const
{
    if ((m_drag == Drag::Move || m_drag == Drag::Resize) && band == m_dragBand && index == m_dragIndex)
        return m_current;
    return m_designer->templ().band(band)->items[index];
}

// Returns a null rect for an unknown band or an index out of range; showSelection reads that as
// nothing to show.
QRectF ReportCanvas::itemRect(const BandRef &band, int index) const
{
    const BandBox *b = box(band);
    const Band *data = m_designer->templ().band(band);
    if (!b || !data || index < 0 || index >= data->items.size())
        return {};
    return toPixels(itemRectMm(*b, shownItem(band, index)));
}

QRectF ReportCanvas::bandRect(const BandRef &band) const
{
    const BandBox *b = box(band);
    if (!b)
        return {};
    return toPixels(QRectF(0, b->top, m_width, shownHeight(*b)));
}

// A line runs from the top-left to the bottom-right corner of its rect, whose width and height may
// be negative, so only those two ends are handles.
QList<int> ReportCanvas::handlesOf(const Item &it) const
{
    if (it.type == ItemType::Line)
        return {TopLeft, BottomRight}; // the two ends
    return {TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left};
}

// Corners come straight from the rect and edge handles sit at the middle of their edge. An unknown
// handle falls back to the top-left.
QPointF ReportCanvas::handlePoint(const QRectF &r, const Item &it, int handle) const
{
    Q_UNUSED(it);
    const double cx = r.left() + r.width() / 2, cy = r.top() + r.height() / 2;
    switch (handle) {
    case TopLeft: return r.topLeft();
    case Top: return {cx, r.top()};
    case TopRight: return {r.right(), r.top()};
    case Right: return {r.right(), cy};
    case BottomRight: return {r.right(), r.bottom()};
    case Bottom: return {cx, r.bottom()};
    case BottomLeft: return {r.left(), r.bottom()};
    case Left: return {r.left(), cy};
    }
    return r.topLeft();
}

// Scrolls the nearest enclosing QScrollArea so the centre of the selected item, or of the band
// when no item is selected, is visible with half its size plus 20 px around it.
void ReportCanvas::showSelection()
{
    QRectF r = m_designer->selectedItem() >= 0 ? itemRect(m_designer->selectedBand(), m_designer->selectedItem())
                                                : bandRect(m_designer->selectedBand());
    if (r.isNull())
        return;
    r = r.normalized();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureVisible(int(r.center().x()), int(r.center().y()), int(r.width() / 2) + 20,
                                int(r.height() / 2) + 20);
            break;
        }
    update();
}

void ReportCanvas::paintEvent(QPaintEvent *)
{
    const Template &t = m_designer->templ();
    QPainter p(this);
    p.fillRect(rect(), QColor(0x9a, 0xa3, 0xad));

    // Band positions as they are shown: a band being resized pushes the
    // bands below it.
    QList<BandBox> boxes = m_boxes;
    // A band dragged from 20 to 35 mm moves every later band down 15 mm. This happens only in the
    // local copy; m_boxes keeps the stored layout.
    double shift = 0;
    for (BandBox &b : boxes) {
        b.captionTop += shift;
        b.top += shift;
        const double h = shownHeight(b);
        shift += h - b.height;
        b.height = h;
    }
    // An empty template still gets a 10 mm white page.
    const double total = boxes.isEmpty() ? 10 : boxes.last().top + boxes.last().height;
    p.fillRect(toPixels(QRectF(0, 0, m_width, total)), Qt::white);

    const double left = t.page.marginLeft, right = m_width - t.page.marginRight;
    // Text, frames and lines go into this one-page Document, which is painted after the band
    // decorations so they lie on top. Pictures are only drawn here as labelled placeholders.
    Document doc;
    Page page;
    for (const BandBox &b : boxes) {
        const bool bandSelected = m_designer->selectedBand() == b.ref && m_designer->selectedItem() < 0;
        const QRectF caption = toPixels(QRectF(0, b.captionTop, m_width, kCaption));
        p.fillRect(caption, bandSelected ? QColor(0xb8, 0xd4, 0xf0) : QColor(0xe4, 0xe8, 0xee));
        p.setPen(QColor(0x40, 0x40, 0x40));
        QFont small = font();
        small.setPixelSize(std::max(9, int(kCaption * m_scale * 0.6)));
        p.setFont(small);
        p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, captionOf(t, b.ref));

        const QRectF body = toPixels(QRectF(0, b.top, m_width, b.height));
        // Grid dots are drawn only when they are at least 6 px apart: a 1 mm grid at 3.78 px/mm
        // gets none. The 1e-9 keeps the last dot on the right margin and band bottom despite
        // summed rounding.
        if (m_grid > 0 && m_grid * m_scale >= 6) {
            p.setPen(QColor(0xc8, 0xc8, 0xc8));
            for (double gx = 0; left + gx <= right + 1e-9; gx += m_grid)
                for (double gy = 0; gy <= b.height + 1e-9; gy += m_grid)
                    p.drawPoint(QPointF(kOrigin + (left + gx) * m_scale, kOrigin + (b.top + gy) * m_scale));
        }
        QPen margin(QColor(0x90, 0xb0, 0xd8));
        margin.setStyle(Qt::DotLine);
        p.setPen(margin);
        p.drawLine(QPointF(kOrigin + left * m_scale, body.top()), QPointF(kOrigin + left * m_scale, body.bottom()));
        p.drawLine(QPointF(kOrigin + right * m_scale, body.top()),
                   QPointF(kOrigin + right * m_scale, body.bottom()));
        QPen edge(bandSelected ? QColor(0x20, 0x60, 0xc0) : QColor(0x80, 0x80, 0x80));
        edge.setStyle(Qt::DashLine);
        p.setPen(edge);
        p.drawLine(body.bottomLeft(), body.bottomRight());

        const Band *band = t.band(b.ref);
        for (int i = 0; i < band->items.size(); ++i) {
            const Item it = shownItem(b.ref, i);
            const QRectF r = itemRectMm(b, it);
            if (it.type == ItemType::Picture) {
                QPen pen(QColor(0x60, 0x60, 0x60));
                pen.setStyle(Qt::DashLine);
                p.setPen(pen);
                p.setBrush(QColor(0xf2, 0xf2, 0xf2));
                p.drawRect(toPixels(r));
                p.setFont(small);
                p.drawText(toPixels(r), Qt::AlignCenter | Qt::TextWrapAnywhere,
                           QStringLiteral("图片 ") + it.picture);
                p.setBrush(Qt::NoBrush);
                continue;
            }
            // Unframed text gets a faint dotted outline so the operator can find it. The outline
            // is drawn directly and is not part of the Document.
            if (it.type == ItemType::Text && !it.frame) {
                QPen pen(QColor(0xc0, 0xc0, 0xc0));
                pen.setStyle(Qt::DotLine);
                p.setPen(pen);
                p.drawRect(toPixels(r));
            }
            DisplayItem d;
            d.type = it.type;
            d.rect = r;
            d.text = it.text;
            d.align = it.align;
            d.valign = it.valign;
            d.wrap = it.wrap;
            d.frame = it.frame;
            d.lineWidth = it.lineWidth;
            // Each distinct font is stored once in doc.fonts, and the item refers to it by index.
            if (it.type == ItemType::Text) {
                int f = int(doc.fonts.indexOf(it.font));
                if (f < 0) {
                    doc.fonts.append(it.font);
                    f = int(doc.fonts.size()) - 1;
                }
                d.font = f;
            }
            page.items.append(d);
        }
    }
    doc.width = m_width;
    doc.height = total;
    doc.pages.append(page);
    // The painter is moved to the page origin and clipped to the page, so items reaching past it
    // are not drawn on the grey surround.
    p.save();
    p.translate(kOrigin, kOrigin);
    p.setClipRect(QRectF(0, 0, m_width * m_scale, total * m_scale));
    paintPage(doc, 0, p, m_scale, m_scale);
    p.restore();

    // The selection and its handles.
    const int sel = m_designer->selectedItem();
    // The outline and handles use the shifted boxes, so they follow bands pushed by a height drag.
    const BandRef selBand = m_designer->selectedBand();
    const Band *band = t.band(selBand);
    if (band && sel >= 0 && sel < band->items.size()) {
        for (const BandBox &b : boxes) {
            if (!(b.ref == selBand))
                continue;
            const Item it = shownItem(selBand, sel);
            const QRectF r = toPixels(itemRectMm(b, it));
            QPen pen(QColor(0x20, 0x60, 0xc0));
            pen.setWidth(1);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // A line's selection is drawn along the line itself, its rect's diagonal.
            if (it.type == ItemType::Line)
                p.drawLine(r.topLeft(), r.bottomRight());
            else
                p.drawRect(r.normalized());
            p.setBrush(QColor(0x20, 0x60, 0xc0));
            for (int h : handlesOf(it)) {
                const QPointF c = handlePoint(r, it, h);
                p.drawRect(QRectF(c.x() - kHandle / 2, c.y() - kHandle / 2, kHandle, kHandle));
            }
        }
    }
}

// A press is tried in this order: a handle of the selected item, any item, a band's lower edge,
// then a band. So a handle wins even over another item under it, and an edge wins over the body it
// borders.
void ReportCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    const Template &t = m_designer->templ();
    m_drag = Drag::None;

    // A handle of the selected item.
    if (const Item *it = m_designer->currentItem()) {
        const BandRef ref = m_designer->selectedBand();
        const int index = m_designer->selectedItem();
        const QRectF r = itemRect(ref, index);
        for (int h : handlesOf(*it)) {
            const QPointF c = handlePoint(r, *it, h);
            // The tolerance is half a handle plus 1 px: within 4 px of the centre on each axis for
            // 6 px handles.
            if (std::abs(pos.x() - c.x()) <= kHandle / 2 + 1 && std::abs(pos.y() - c.y()) <= kHandle / 2 + 1) {
                m_drag = Drag::Resize;
                m_handle = h;
                m_dragBand = ref;
                m_dragIndex = index;
                m_original = m_current = *it;
                m_pressPos = pos;
                return;
            }
        }
    }

    // An item, the topmost first.
    for (int bi = int(m_boxes.size()) - 1; bi >= 0; --bi) {
        const BandBox &b = m_boxes[bi];
        const Band *band = t.band(b.ref);
        for (int i = int(band->items.size()) - 1; i >= 0; --i) {
            const Item &it = band->items[i];
            const QRectF r = toPixels(itemRectMm(b, it));
            bool hit;
            // The click is projected onto the segment, with u clamped to 0..1 so points beyond an
            // end measure to that end. For a line (0,0)-(10,0), a click at (15,3) gives u = 1.5,
            // clamped to 1, so the distance is about 5.83 px: no hit. A zero-length line measures
            // to its single point.
            if (it.type == ItemType::Line) {
                const QLineF line(r.topLeft(), r.bottomRight());
                const QPointF d = line.p2() - line.p1();
                const double len2 = d.x() * d.x() + d.y() * d.y();
                double u = len2 > 0 ? ((pos - line.p1()).x() * d.x() + (pos - line.p1()).y() * d.y()) / len2 : 0;
                u = std::clamp(u, 0.0, 1.0);
                const QPointF nearest = line.p1() + u * d;
                hit = QLineF(nearest, pos).length() <= kLineGrip;
            } else {
                // Normalized for negative sizes and widened by 1 px so a click on the border
                // counts.
                hit = r.normalized().adjusted(-1, -1, 1, 1).contains(pos);
            }
            if (!hit)
                continue;
            m_designer->selectItem(b.ref, i);
            m_drag = Drag::Move;
            m_dragBand = b.ref;
            m_dragIndex = i;
            m_original = m_current = it;
            m_pressPos = pos;
            update();
            return;
        }
    }

    // A band's lower edge, then the band itself.
    for (const BandBox &b : m_boxes) {
        // The lower edge in pixels; a press within kEdgeGrip of it starts a height drag.
        const double edge = kOrigin + (b.top + b.height) * m_scale;
        if (std::abs(pos.y() - edge) <= kEdgeGrip) {
            m_designer->selectBand(b.ref);
            m_drag = Drag::BandHeight;
            m_dragBand = b.ref;
            m_originalHeight = m_currentHeight = b.height;
            m_pressPos = pos;
            update();
            return;
        }
    }
    // The caption strip and body together select the band.
    for (const BandBox &b : m_boxes) {
        if (toPixels(QRectF(0, b.captionTop, m_width, kCaption + b.height)).contains(pos)) {
            m_designer->selectBand(b.ref);
            update();
            return;
        }
    }
}

void ReportCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // With no drag in progress the cursor only shows what a press would do. Later checks overwrite
    // earlier ones, so a handle beats the item body, which beats a band edge.
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        // Show what a press here would do.
        Qt::CursorShape shape = Qt::ArrowCursor;
        for (const BandBox &b : m_boxes)
            if (std::abs(pos.y() - (kOrigin + (b.top + b.height) * m_scale)) <= kEdgeGrip)
                shape = Qt::SizeVerCursor;
        if (const Item *it = m_designer->currentItem()) {
            const QRectF r = itemRect(m_designer->selectedBand(), m_designer->selectedItem());
            if (it->type != ItemType::Line && r.normalized().contains(pos))
                shape = Qt::SizeAllCursor;
            for (int h : handlesOf(*it)) {
                const QPointF c = handlePoint(r, *it, h);
                if (std::abs(pos.x() - c.x()) > kHandle / 2 + 1 || std::abs(pos.y() - c.y()) > kHandle / 2 + 1)
                    continue;
                switch (h) {
                case TopLeft:
                case BottomRight: shape = it->type == ItemType::Line ? Qt::CrossCursor : Qt::SizeFDiagCursor; break;
                case TopRight:
                case BottomLeft: shape = Qt::SizeBDiagCursor; break;
                case Top:
                case Bottom: shape = Qt::SizeVerCursor; break;
                default: shape = Qt::SizeHorCursor; break;
                }
                break;
            }
        }
        setCursor(shape);
        return;
    }
    // Offsets in mm from the press point. Each move starts again from m_original, so snapping
    // never builds up error.
    const double dx = (pos.x() - m_pressPos.x()) / m_scale;
    const double dy = (pos.y() - m_pressPos.y()) / m_scale;
    if (m_drag == Drag::Move) {
        m_current = m_original;
        m_current.x = snap(m_original.x + dx);
        m_current.y = snap(m_original.y + dy);
    } else if (m_drag == Drag::Resize) {
        const Item &o = m_original;
        Item c = o;
        const double right = o.x + o.w, bottom = o.y + o.h;
        // Left handles snap x and keep the right edge fixed; right handles snap the right edge
        // itself. With x = 10, w = 20 and a 5 mm grid, dragging the left handle by -3.2 gives x =
        // snap(6.8) = 5 and w = 25.
        if (m_handle == TopLeft || m_handle == Left || m_handle == BottomLeft) {
            c.x = snap(o.x + dx);
            c.w = round2(right - c.x);
        }
        if (m_handle == TopRight || m_handle == Right || m_handle == BottomRight)
            c.w = round2(snap(right + dx) - o.x);
        if (m_handle == TopLeft || m_handle == Top || m_handle == TopRight) {
            c.y = snap(o.y + dy);
            c.h = round2(bottom - c.y);
        }
        if (m_handle == BottomLeft || m_handle == Bottom || m_handle == BottomRight)
            c.h = round2(snap(bottom + dy) - o.y);
        // Lines keep negative sizes, since their ends may cross.
        if (c.type != ItemType::Line) {
            // An edge dragged past its opposite stops there.
            if (c.w < 0) {
                if (c.x != o.x)
                    c.x = right;
                c.w = 0;
            }
            if (c.h < 0) {
                if (c.y != o.y)
                    c.y = bottom;
                c.h = 0;
            }
        }
        m_current = c;
    } else if (m_drag == Drag::BandHeight) {
        // The height never goes below zero, and the widget is resized at each move so the bands
        // below stay in view.
        m_currentHeight = std::max(0.0, snap(m_originalHeight + dy));
        resize(sizeHint());
    }
    update();
}

void ReportCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None)
        return;
    // The drag is cleared first, so the templateChanged below lays out and paints from the
    // template rather than from the shown values.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    bool ok = true;
    if (drag == Drag::Move || drag == Drag::Resize) {
        // The item is looked up again: an undo during the drag may have taken it.
        if (!(m_current == m_original) && m_designer->selectItem(m_dragBand, m_dragIndex))
            ok = m_designer->setItemGeometry(m_current.x, m_current.y, m_current.w, m_current.h);
    } else if (drag == Drag::BandHeight && m_currentHeight != m_originalHeight) {
        if (m_designer->selectBand(m_dragBand))
            ok = m_designer->setBandHeight(m_currentHeight);
    }
    if (!ok)
        m_designer->showError();
    // Runs even when nothing changed or the designer refused, dropping any shown values.
    templateChanged();
}

// Arrows move the selected item by one grid step, e.g. 2.5 mm, or by 1 mm with Shift or with no
// grid. Delete removes the selected item, and a failure is reported through the designer.
void ReportCanvas::keyPressEvent(QKeyEvent *event)
{
    double dx = 0, dy = 0;
    // A grid step, or with Shift one millimetre.
    const double step = (event->modifiers() & Qt::ShiftModifier) || m_grid <= 0 ? 1.0 : m_grid;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Delete:
        if (m_designer->currentItem() && !m_designer->deleteItem())
            m_designer->showError();
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    // With no item selected, or during a mouse drag, an arrow key is passed to the base handling,
    // so a move cannot go under a drag's saved m_original.
    if (!m_designer->currentItem() || m_drag != Drag::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!m_designer->moveItem(dx, dy))
        m_designer->showError();
}

} // namespace platform::report
