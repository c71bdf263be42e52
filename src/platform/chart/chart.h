#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QPainter;

namespace platform::chart {

enum class SeriesKind { Line, Bar, Point };

// One value of a series with the label of its place on the horizontal axis and
// its own colour.
struct ChartPoint {
    double value = 0;
    QString label;
    QColor color;
};

struct Series {
    SeriesKind kind = SeriesKind::Line;
    QString name;
    bool showValues = false; // the value written above each point
    QList<ChartPoint> points;
};

// A small chart: bar, line and point series over one axis of text labels,
// flat or with depth (3D), a title on top and a legend on the right that lists
// the points of the first series that has any, with their values and their
// share of its total. The same painting serves the screen, a printer and an
// image.
class Chart : public QWidget {
    Q_OBJECT
public:
    explicit Chart(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }

    // Adds a series; returns its index.
    int addSeries(SeriesKind kind, const QString &name, bool showValues = false);
    int seriesCount() const { return int(m_series.size()); }
    const Series &series(int index) const { return m_series.at(index); }
    void addPoint(int series, double value, const QString &label, const QColor &color);
    // Removes the points of every series (the series stay).
    void clearSeries();

    void setView3D(bool on);
    bool view3D() const { return m_view3D; }

    // The legend's lines: "value  share%  label" for each point it lists.
    QStringList legendLines() const;

    void paint(QPainter &painter, const QRectF &area) const;
    QImage image(const QSize &size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList categories() const;

    QString m_title;
    QList<Series> m_series;
    bool m_view3D = false;
};

} // namespace platform::chart
