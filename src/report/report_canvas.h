#pragma once
// The designer's page: every band of the template stacked under its caption,
// its items drawn as the renderer draws them. Items are selected, dragged and
// resized with the mouse and moved with the arrow keys; a band's height
// follows its lower edge when that is dragged. Positions snap to the grid.
// The canvas holds no template of its own: it reads the designer's and hands
// every finished edit back to it, so each edit is one undoable step.

#include "report/report_template.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace platform::report {

class ReportDesigner;

class ReportCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ReportCanvas(ReportDesigner *designer, QWidget *parent = nullptr);

    // Grid step in millimetres; 0 turns snapping off.
    double gridSize() const { return m_grid; }
    void setGridSize(double mm);
    // Pixels per millimetre.
    double scale() const { return m_scale; }

    // Where things are drawn, in the canvas's own pixels (empty when absent).
    QRectF itemRect(const BandRef &band, int index) const;
    QRectF bandRect(const BandRef &band) const; // the band's body, without its caption

    // The template changed its shape: lays the bands out again.
    void templateChanged();
    // Scrolls the selection into view.
    void showSelection();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct BandBox {
        BandRef ref;
        double captionTop = 0; // mm from the canvas's origin
        double top = 0;
        double height = 0;
    };
    enum class Drag { None, Move, Resize, BandHeight };
    // Handles around an item, clockwise from the top-left corner.
    enum Handle { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

    void layoutBands();
    const BandBox *box(const BandRef &band) const;
    QRectF itemRectMm(const BandBox &b, const Item &it) const;
    QRectF toPixels(const QRectF &mm) const;
    QList<int> handlesOf(const Item &it) const;
    QPointF handlePoint(const QRectF &r, const Item &it, int handle) const;
    double snap(double v) const;
    // The item as it is drawn now: during a drag the dragged geometry.
    Item shownItem(const BandRef &band, int index) const;
    double shownHeight(const BandBox &b) const;

    ReportDesigner *m_designer;
    double m_scale;
    double m_grid = 1.0;
    double m_width = 210; // mm: the page's width
    double m_height = 0;  // mm: every band with its caption
    QList<BandBox> m_boxes;

    Drag m_drag = Drag::None;
    int m_handle = -1;
    QPointF m_pressPos;
    BandRef m_dragBand;
    int m_dragIndex = -1;
    Item m_original, m_current;
    double m_originalHeight = 0, m_currentHeight = 0;
};

} // namespace platform::report
