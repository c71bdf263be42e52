/*
 * A chart widget that draws bar, line and point series over one axis of text labels, with a title,
 * a legend and an optional depth offset. Each setter changes the data and calls update(). paint
 * does all the drawing into any painter and rectangle, so paintEvent and image share it. It lays
 * out, in order, the title, the legend box at the right, the value axis from axisRange, the
 * category slots from categories(), and then each series in the order it was added.
 */
#include "platform/chart/chart.h"

#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace platform::chart {

namespace {

// Added to the plot's top and taken from its width and height; the back wall and the grid are
// shifted by (depth, -depth).
constexpr double kDepth = 14; // the depth offset of the 3D view, in pixels

QString valueText(double value)
{
    // Twelve significant digits in 'g' form: 2.5 prints as "2.5", and 1e15 as "1e+15".
    return QString::number(value, 'g', 12);
}

// A rounded upper end for the value axis and its step.
void axisRange(double max, double *top, double *step)
{
    // A largest value of zero or below (no points, or only negatives) gives an axis from 0 to 1
    // with step 1.
    if (max <= 0) {
        *top = 1;
        *step = 1;
        return;
    }
    // The step is the first of 1, 2, 5 or 10 times a power of ten that reaches a fifth of max. For
    // max 37: raw is 7.4 and magnitude 1; 1, 2 and 5 fall short, so the step is 10 and the top is
    // ceil(3.7)*10 = 40.
    const double raw = max / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double s = magnitude;
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        s = f * magnitude;
        if (s >= raw)
            break;
    }
    // Steps below 1 are raised to 1. For max 0.3: raw 0.06 and magnitude 0.01 give a step of 0.1,
    // which is raised to 1, so the top is 1.
    if (s < 1)
        s = 1;
    *step = s;
    *top = std::ceil(max / s) * s;
    // A top equal to max moves up one step, so the largest bar never touches the top edge: max 40
    // gives step 10, top 40, then 50.
    if (*top < max + 1e-9)
        *top += s;
}

} // namespace

Chart::Chart(QWidget *parent) : QWidget(parent)
{
    // Auto-filled white background, so the widget looks like the printed or image version.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumSize(200, 150);
}

void Chart::setTitle(const QString &title)
{
    m_title = title;
    update();
}

int Chart::addSeries(SeriesKind kind, const QString &name, bool showValues)
{
    // The returned index is the series' position in m_series. addPoint expects one of these
    // indices.
    m_series.append(Series{kind, name, showValues, {}});
    update();
    return int(m_series.size()) - 1;
}

void Chart::addPoint(int series, double value, const QString &label, const QColor &color)
{
    // series must be an index returned by addSeries; points are drawn in the order they are added.
    m_series[series].points.append(ChartPoint{value, label, color});
    update();
}

void Chart::clearSeries()
{
    for (Series &s : m_series)
        s.points.clear();
    update();
}

void Chart::setView3D(bool on)
{
    m_view3D = on;
    update();
}

// Every label once, in first-seen order across the series in turn. This order fixes the horizontal
// slots, so a label first met in a later series comes after every label of earlier series.
QStringList Chart::categories() const
{
    QStringList labels;
    QSet<QString> seen;
    for (const Series &s : m_series)
        for (const ChartPoint &p : s.points)
            if (!seen.contains(p.label)) {
                seen.insert(p.label);
                labels.append(p.label);
            }
    return labels;
}

// Only the first series with points is listed, because of the break after it. The share is each
// value's whole percentage of that series' total, or 0 when the total is not positive: values 30
// and 10 give "30  75%  …" and "10  25%  …".
QStringList Chart::legendLines() const
{
    QStringList lines;
    for (const Series &s : m_series) {
        if (s.points.isEmpty())
            continue;
        double total = 0;
        for (const ChartPoint &p : s.points)
            total += p.value;
        for (const ChartPoint &p : s.points) {
            const double share = total > 0 ? p.value * 100.0 / total : 0;
            lines.append(QStringLiteral("%1  %2%  %3")
                             .arg(valueText(p.value), QString::number(share, 'f', 0), p.label));
        }
        break;
    }
    return lines;
}

void Chart::paint(QPainter &painter, const QRectF &area) const
{
    // Every return below restores first, so the caller's painter state is unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, Qt::white);
    QFont font = painter.font();
    // Metrics are taken against the painter's device, so a printer or an image gets the line
    // height of its own resolution.
    const QFontMetricsF fm(font, painter.device());
    const double lineHeight = fm.height();

    // Title.
    QRectF titleRect(area.left(), area.top() + 4, area.width(), lineHeight + 4);
    painter.setPen(Qt::blue);
    painter.drawText(titleRect, Qt::AlignCenter, m_title);

    // Legend on the right: the points of the first series with any.
    const QStringList legend = legendLines();
    // Must pick the same series that legendLines picked (the first with points), so that legend
    // line i gets the colour of that series' point i.
    const Series *legendSeries = nullptr;
    for (const Series &s : m_series)
        if (!s.points.isEmpty()) {
            legendSeries = &s;
            break;
        }
    double legendWidth = 0;
    for (const QString &line : legend)
        legendWidth = std::max(legendWidth, fm.horizontalAdvance(line));
    // Room for the colour swatch and padding is added. The whole legend is then capped at a third
    // of the width, and drawText clips longer lines.
    if (!legend.isEmpty())
        legendWidth += lineHeight + 16;
    legendWidth = std::min(legendWidth, area.width() / 3);
    if (!legend.isEmpty()) {
        // Legend rows that fit below the title, at least one; lines beyond that are not drawn.
        const int rows = std::max(1, int((area.height() - titleRect.height() - 16) / lineHeight));
        QRectF box(area.right() - legendWidth - 6, titleRect.bottom() + 8, legendWidth,
                   lineHeight * std::min<qsizetype>(rows, legend.size()) + 6);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        for (int i = 0; i < legend.size() && i < rows; ++i) {
            const double y = box.top() + 3 + i * lineHeight;
            painter.setBrush(legendSeries->points.at(i).color);
            painter.drawRect(QRectF(box.left() + 4, y + lineHeight * 0.2, lineHeight * 0.6, lineHeight * 0.6));
            painter.drawText(QRectF(box.left() + lineHeight + 6, y, box.width() - lineHeight - 8, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, legend.at(i));
        }
    }

    // Plot area.
    const double depth = m_view3D ? kDepth : 0;
    double maxValue = 0;
    for (const Series &s : m_series)
        for (const ChartPoint &p : s.points)
            maxValue = std::max(maxValue, p.value);
    double top = 1, step = 1;
    axisRange(maxValue, &top, &step);
    const double axisLabelWidth = fm.horizontalAdvance(valueText(top)) + 8;
    // Left edge after the value labels; top below the title plus the depth. The width leaves room
    // for the legend, margins and depth, and the height leaves two text lines for category labels.
    QRectF plot(area.left() + axisLabelWidth + 6, titleRect.bottom() + 8 + depth,
                area.width() - axisLabelWidth - legendWidth - 24 - depth,
                area.height() - titleRect.height() - lineHeight * 2 - 24 - depth);
    // Too small an area gets only the title and the legend.
    if (plot.width() < 10 || plot.height() < 10) {
        painter.restore();
        return;
    }
    const QPointF back(depth, -depth);

    // Walls: the back wall and, in 3D, the floor and the left wall.
    painter.setPen(Qt::gray);
    painter.setBrush(Qt::NoBrush);
    if (m_view3D) {
        painter.setBrush(QColor(235, 235, 235));
        painter.drawPolygon(QPolygonF({plot.bottomLeft(), plot.bottomRight(), plot.bottomRight() + back,
                                       plot.bottomLeft() + back}));
        painter.drawPolygon(QPolygonF({plot.topLeft(), plot.bottomLeft(), plot.bottomLeft() + back,
                                       plot.topLeft() + back}));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRect(plot.translated(back));

    // Maps 0 to the plot's bottom and top to its top edge. Since top is above every value, each
    // non-negative value lands inside the plot.
    auto yOf = [&](double v) { return plot.bottom() - v / top * plot.height(); };
    painter.setPen(Qt::black);
    // The 1e-9 tolerance keeps the last grid line at top despite rounding piling up in v += step.
    for (double v = 0; v <= top + 1e-9; v += step) {
        const double y = yOf(v);
        painter.setPen(QColor(210, 210, 210));
        painter.drawLine(QPointF(plot.left(), y) + back, QPointF(plot.right(), y) + back);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), y - lineHeight / 2, axisLabelWidth, lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, valueText(v));
    }
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());

    const QStringList labels = categories();
    const int n = int(labels.size());
    // With no points there are no categories: the walls and axes are drawn, and nothing else.
    if (n == 0) {
        painter.restore();
        return;
    }
    // Equal slots, one per category; xOf gives a slot's centre. The labels are unique, so place
    // has one entry for each.
    const double slot = plot.width() / n;
    QHash<QString, int> place;
    for (int i = 0; i < n; ++i)
        place.insert(labels.at(i), i);
    auto xOf = [&](const QString &label) { return plot.left() + slot * (place.value(label) + 0.5); };

    // Axis labels, thinned so that they do not overlap.
    double widest = 0;
    for (const QString &l : labels)
        widest = std::max(widest, fm.horizontalAdvance(l));
    // The label stride that keeps labels apart: a widest label of 50 px and a slot of 20 px give
    // ceil(56/20) = 3, so every third label is drawn.
    const int every = std::max(1, int(std::ceil((widest + 6) / slot)));
    for (int i = 0; i < n; i += every)
        painter.drawText(QRectF(plot.left() + slot * i + slot / 2 - widest / 2 - 3, plot.bottom() + 4, widest + 6,
                                lineHeight),
                         Qt::AlignCenter, labels.at(i));

    // The non-empty bar series share 70% of each slot side by side; barIndex is a series' place
    // among them. With two bar series and a 100 px slot, each bar is 35 px wide, the first
    // starting 35 px left of the centre and the second at it.
    int bars = 0;
    for (const Series &s : m_series)
        if (s.kind == SeriesKind::Bar && !s.points.isEmpty())
            ++bars;
    int barIndex = 0;
    for (const Series &s : m_series) {
        if (s.points.isEmpty())
            continue;
        switch (s.kind) {
        case SeriesKind::Bar: {
            const double width = slot * 0.7 / bars;
            for (const ChartPoint &p : s.points) {
                const double x = xOf(p.label) - slot * 0.35 + width * barIndex;
                QRectF bar(x, yOf(p.value), width, plot.bottom() - yOf(p.value));
                painter.setPen(Qt::black);
                if (m_view3D) {
                    // In 3D each bar gets a darker right face and a lighter top face, pushed back
                    // by 0.8 of the depth.
                    const QPointF d(depth * 0.8, -depth * 0.8);
                    painter.setBrush(p.color.darker(140));
                    painter.drawPolygon(QPolygonF({bar.topRight(), bar.bottomRight(), bar.bottomRight() + d,
                                                   bar.topRight() + d}));
                    painter.setBrush(p.color.lighter(130));
                    painter.drawPolygon(QPolygonF({bar.topLeft(), bar.topRight(), bar.topRight() + d,
                                                   bar.topLeft() + d}));
                }
                painter.setBrush(p.color);
                painter.drawRect(bar);
                if (s.showValues) {
                    const QString text = valueText(p.value);
                    const double w = fm.horizontalAdvance(text) + 6;
                    // The value box sits above the bar and is raised further by the 3D top face.
                    QRectF mark(bar.center().x() - w / 2, bar.top() - lineHeight - 4 - depth * 0.8, w, lineHeight);
                    painter.setBrush(QColor(255, 255, 225));
                    painter.drawRect(mark);
                    painter.drawText(mark, Qt::AlignCenter, text);
                }
            }
            ++barIndex;
            break;
        }
        case SeriesKind::Line: {
            // Segments join consecutive points in insertion order, each in its end point's colour.
            // In 3D they become ribbons pushed back like the bars.
            for (int i = 1; i < s.points.size(); ++i) {
                const QPointF a(xOf(s.points[i - 1].label), yOf(s.points[i - 1].value));
                const QPointF b(xOf(s.points[i].label), yOf(s.points[i].value));
                if (m_view3D) {
                    const QPointF d(depth * 0.8, -depth * 0.8);
                    painter.setPen(s.points[i].color.darker(130));
                    painter.setBrush(s.points[i].color);
                    painter.drawPolygon(QPolygonF({a, b, b + d, a + d}));
                } else {
                    painter.setPen(QPen(s.points[i].color, 2));
                    painter.drawLine(a, b);
                }
            }
            // A single point has no segment, so a 6 px horizontal tick marks it.
            if (s.points.size() == 1) {
                const QPointF a(xOf(s.points[0].label), yOf(s.points[0].value));
                painter.setPen(QPen(s.points[0].color, 2));
                painter.drawLine(a - QPointF(3, 0), a + QPointF(3, 0));
            }
            break;
        }
        case SeriesKind::Point: {
            // The radius is a quarter of a slot, held between 3 and 6 px.
            const double r = std::max(3.0, std::min(6.0, slot / 4));
            for (const ChartPoint &p : s.points) {
                const QPointF c(xOf(p.label), yOf(p.value));
                painter.setPen(Qt::black);
                if (m_view3D) {
                    // The gradient centre is offset up and left, so the light falls from the top
                    // left.
                    QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.5);
                    g.setColorAt(0, p.color.lighter(170));
                    g.setColorAt(1, p.color.darker(130));
                    painter.setBrush(g);
                } else {
                    painter.setBrush(p.color);
                }
                painter.drawEllipse(c, r, r);
            }
            break;
        }
        }
    }
    painter.restore();
}

QImage Chart::image(const QSize &size) const
{
    // Prefilled white; paint fills the area white again.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void Chart::paintEvent(QPaintEvent *)
{
    // The whole widget rectangle, at the widget's own size.
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

} // namespace platform::chart
