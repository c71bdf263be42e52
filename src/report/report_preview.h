#pragma once
// The print preview of a report: its pages one under the other in a
// scrolling view, each laid out and painted only when it comes on screen,
// with page navigation, zoom and printing. The view keeps the laid-out pages
// on screen and two on either side of them, so a repaint or a small scroll
// lays nothing out again; pages scrolled further away are dropped at the next
// paint.

#include "report/report_render.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QList>

#include <memory>

class QComboBox;
class QLabel;
class QSpinBox;

namespace platform::report {

class PagedReport;
class Report;

// The scrolling view of the pages.
class PreviewPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PreviewPageView(PagedReport &report, QWidget *parent = nullptr);

    int pageCount() const;
    // The page whose top is nearest the top of the view (0-based).
    int currentPage() const;
    // Scrolls page `index` to the top of the view.
    void showPage(int index);

    // Zoom: 1.0 shows the paper at its size on the screen.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();

    // The pages the last paint drew, in order.
    QList<int> paintedPages() const { return m_painted; }
    // The laid-out pages held, in order: those on screen, any of their
    // two neighbours on either side laid out before, and the last page asked
    // for through pageImage() or pageTexts().
    QList<int> heldPages() const;
    // How many times a page has been laid out since the view was made.
    int layoutCount() const { return m_layouts; }
    // The image of a page as the view paints it at the current zoom; a null
    // image when the page cannot be laid out.
    QImage pageImage(int index);
    // The texts of a page as laid out for painting.
    QStringList pageTexts(int index);
    // The error of the last page that could not be laid out.
    QString lastError() const { return m_error; }

signals:
    void currentPageChanged(int index);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double dotsPerMm() const;
    QSize pageSize() const; // in pixels at the current zoom
    int pageStride() const; // page height plus the gap
    void updateScrollBars();
    // The first and last page (0-based) that fall in the view; last < first
    // when the report has no page.
    QPair<int, int> pagesOnScreen() const;

    struct HeldPage {
        int index = -1;
        Document doc; // the setup with this page alone
        QImage image; // at m_zoom; null until painted
    };
    // Page `index` laid out, kept or made now; null when it cannot be laid
    // out (lastError() says why). Drops the pages held that are off screen
    // and not neighbours of those on it.
    HeldPage *laidOut(int index);

    PagedReport &m_report;
    double m_zoom = 1.0;
    QList<HeldPage> m_held;
    QList<int> m_painted;
    QString m_error;
    int m_lastCurrent = -1;
    int m_layouts = 0;
};

// The modal preview window of a report; its print button prints through
// `source`, which outlives the window.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(std::unique_ptr<PagedReport> report, Report &source, QWidget *parent = nullptr);
    ~PreviewDialog() override;

    PreviewPageView *view() const { return m_view; }
    int pageCount() const;
    // Shows page `index` (0-based) at the top of the view.
    void showPage(int index);
    // Prints on the printer chosen in the print dialog the pages and copies
    // chosen there, with the progress and cancel of every designed print;
    // the job is written whole into a PDF first. False when the operator
    // cancelled (in the dialog or the progress) or the print failed, which
    // is then shown.
    bool print();

private:
    void updateNavigation();

    std::unique_ptr<PagedReport> m_report;
    Report &m_source;
    PreviewPageView *m_view = nullptr;
    QSpinBox *m_page = nullptr;
    QLabel *m_pages = nullptr;
    QComboBox *m_zoom = nullptr;
};

} // namespace platform::report
