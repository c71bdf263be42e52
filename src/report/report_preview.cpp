/*
 * Shows a paged report as one vertical column of pages, laying out and painting only those near
 * the view, inside a window with page navigation, zoom and printing. PreviewPageView maps the
 * vertical scroll value to pages by a fixed stride, page height plus gap, and keeps a short list
 * of laid-out pages with cached images, dropping far ones on each lookup. PreviewDialog owns the
 * PagedReport and the view and keeps its page box and zoom box in step with the view's signals.
 * Printing goes to the source Report after a print dialog shown through execModal.
 */
#include "report/report_preview.h"

#include "platform/ui/dialogs.h"
#include "report/report.h"
#include "report/report_modal.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform::report {

namespace {
constexpr int kGap = 12;      // pixels between pages and around them
constexpr int kNeighbours = 2; // laid-out pages kept above and below those on screen
// setZoom clamps every zoom, from buttons, presets or typed text, into this range.
constexpr double kMinZoom = 0.1, kMaxZoom = 5.0;
} // namespace

// --- the view -----------------------------------------------------------------

PreviewPageView::PreviewPageView(PagedReport &report, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_report(report)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    updateScrollBars();
}

int PreviewPageView::pageCount() const
{
    return m_report.pageCount();
}

double PreviewPageView::dotsPerMm() const
{
    // Logical dots per inch over 25.4 millimetres per inch, times the zoom; for example 96 dpi at
    // zoom 1 gives about 3.78 pixels per millimetre. The vertical dpi serves both axes.
    return m_zoom * logicalDpiY() / 25.4;
}

QSize PreviewPageView::pageSize() const
{
    const Document &d = m_report.setup();
    // Rounded up so the image covers the whole page: 210 mm at 3.78 px/mm is 793.7, giving 794
    // pixels.
    return QSize(int(std::ceil(d.width * dotsPerMm())), int(std::ceil(d.height * dotsPerMm())));
}

int PreviewPageView::pageStride() const
{
    // Page n's top lies at n * stride + kGap in scroll coordinates, which currentPage, showPage,
    // pagesOnScreen and paintEvent all rely on.
    return pageSize().height() + kGap;
}

void PreviewPageView::updateScrollBars()
{
    const QSize page = pageSize();
    // Computed in 64 bits so a long report times the stride cannot overflow before it is bounded
    // below.
    const qint64 height = qint64(pageCount()) * pageStride() + kGap;
    const int width = page.width() + 2 * kGap;
    const QSize view = viewport()->size();
    // A scroll bar's range is an int: at most about two thousand million
    // pixels, some hundred thousand pages at the largest zoom.
    verticalScrollBar()->setRange(0, int(qBound<qint64>(0, height - view.height(), qint64(INT_MAX))));
    verticalScrollBar()->setPageStep(view.height());
    // The content is a page plus a gap on each side; when the viewport is wider the range is zero.
    horizontalScrollBar()->setRange(0, qMax(0, width - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
}

int PreviewPageView::currentPage() const
{
    if (pageCount() == 0)
        return 0;
    const int top = verticalScrollBar()->value();
    // Adding half a stride picks the page whose top is nearest the scroll value: with a stride of
    // 1000, a value of 600 gives (600 + 500) / 1000 = page 1.
    return qBound(0, (top + pageStride() / 2) / pageStride(), pageCount() - 1);
}

void PreviewPageView::showPage(int index)
{
    if (pageCount() == 0)
        return;
    index = qBound(0, index, pageCount() - 1);
    // Scrolls so the gap above the page is at the top of the view.
    verticalScrollBar()->setValue(int(qMin<qint64>(qint64(index) * pageStride(), INT_MAX)));
    viewport()->update();
}

void PreviewPageView::setZoom(double zoom)
{
    zoom = qBound(kMinZoom, zoom, kMaxZoom);
    // Changes this small are ignored, so nothing is repainted and no zoomChanged is sent.
    if (std::abs(zoom - m_zoom) < 1e-6)
        return;
    // Read before m_zoom changes, since the current page depends on the stride, which depends on
    // the zoom; showPage then returns to it at the new scale.
    const int page = currentPage();
    m_zoom = zoom;
    for (HeldPage &h : m_held)
        h.image = QImage(); // painted again at the new size
    updateScrollBars();
    showPage(page);
    emit zoomChanged(m_zoom);
}

void PreviewPageView::fitWidth()
{
    const Document &d = m_report.setup();
    // A floor of 50 pixels keeps a tiny viewport from giving a near-zero zoom; the zoom is the
    // space available over the page's width in pixels at zoom 1.
    const double available = qMax(50, viewport()->width() - 2 * kGap);
    setZoom(available / (d.width * logicalDpiY() / 25.4));
}

void PreviewPageView::fitPage()
{
    const Document &d = m_report.setup();
    const double w = qMax(50, viewport()->width() - 2 * kGap);
    const double h = qMax(50, viewport()->height() - 2 * kGap);
    const double dpmm = logicalDpiY() / 25.4;
    // The smaller ratio fits the whole page in both directions.
    setZoom(qMin(w / (d.width * dpmm), h / (d.height * dpmm)));
}

QPair<int, int> PreviewPageView::pagesOnScreen() const
{
    const int count = pageCount();
    if (count == 0)
        return {0, -1};
    const int stride = pageStride();
    const qint64 top = verticalScrollBar()->value();
    // The page holding the top edge: with a stride of 1000 and a value of 2500, (2500 - 12) / 1000
    // is page 2.
    const int first = int(qBound<qint64>(0, (top - kGap) / stride, qint64(count) - 1));
    // The last page whose top is above the view's bottom.
    const qint64 below = top + viewport()->height() - kGap;
    // Subtracting one leaves out a page whose top falls exactly on the bottom edge; the result
    // never goes below first. With a value of 0 and a 700-pixel view, below is 688 and last is
    // page 0.
    const int last = int(qBound<qint64>(qint64(first), below > 0 ? (below - 1) / stride : 0, qint64(count) - 1));
    return {first, last};
}

PreviewPageView::HeldPage *PreviewPageView::laidOut(int index)
{
    // Pages scrolled away, beyond the neighbours of those on screen, go; the
    // page asked for stays whatever its place.
    const auto [first, last] = pagesOnScreen();
    m_held.removeIf([&](const HeldPage &h) {
        return h.index != index && (h.index < first - kNeighbours || h.index > last + kNeighbours);
    });
    for (HeldPage &h : m_held)
        if (h.index == index)
            return &h;
    QString error;
    auto doc = m_report.pageDocument(index, &error);
    // Counts every layout asked of the report, failures included; a page found in m_held adds
    // nothing.
    ++m_layouts;
    if (!doc) {
        // Kept so paintEvent can write the reason on the blank page.
        m_error = error;
        return nullptr;
    }
    // The pointer points into m_held, and a later call may remove or append entries, so callers
    // use it before calling laidOut again.
    m_held.append(HeldPage{index, std::move(*doc), QImage()});
    return &m_held.last();
}

QList<int> PreviewPageView::heldPages() const
{
    QList<int> out;
    for (const HeldPage &h : m_held)
        out << h.index;
    // m_held is in the order pages were laid out, not by index.
    std::sort(out.begin(), out.end());
    return out;
}

QImage PreviewPageView::pageImage(int index)
{
    HeldPage *h = laidOut(index);
    if (!h)
        return {};
    if (h->image.isNull())
        h->image = renderPage(h->doc, 0, dotsPerMm() * 25.4);
    return h->image;
}

QStringList PreviewPageView::pageTexts(int index)
{
    const HeldPage *h = laidOut(index);
    return h ? h->doc.texts(0) : QStringList();
}

void PreviewPageView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().dark());
    // Filled with the pages drawn in this paint only.
    m_painted.clear();
    const int count = pageCount();
    if (count == 0)
        return;
    const QSize page = pageSize();
    const int stride = pageStride();
    const qint64 top = verticalScrollBar()->value();
    const int left = kGap - horizontalScrollBar()->value()
                     + qMax(0, (viewport()->width() - page.width() - 2 * kGap) / 2);
    const auto [first, last] = pagesOnScreen();
    for (int i = first; i <= last; ++i) {
        const qint64 y = qint64(i) * stride + kGap - top;
        const QRect target(left, int(y), page.width(), page.height());
        // Only pages that touch the area to repaint are laid out and drawn.
        if (!target.intersects(event->rect()))
            continue;
        // Drawn first so the page covers it except for a 3-pixel strip at right and bottom.
        p.fillRect(target.translated(3, 3), Qt::black); // the paper's shadow
        const QImage image = pageImage(i);
        if (image.isNull()) {
            // A page that failed to lay out shows as white paper with the last error.
            p.fillRect(target, Qt::white);
            p.drawText(target, Qt::AlignCenter, m_error);
        } else {
            p.drawImage(target.topLeft(), image);
        }
        m_painted << i;
    }
    const int current = currentPage();
    // Sent only on a change; scrollContentsBy checks the same m_lastCurrent, so one move gives one
    // signal.
    if (current != m_lastCurrent) {
        m_lastCurrent = current;
        emit currentPageChanged(current);
    }
}

void PreviewPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The viewport's size sets both scroll ranges and page steps.
    updateScrollBars();
}

void PreviewPageView::scrollContentsBy(int, int)
{
    // The whole viewport is repainted instead of moving pixels, because paintEvent places every
    // page from the scroll values.
    viewport()->update();
    const int current = currentPage();
    if (current != m_lastCurrent) {
        m_lastCurrent = current;
        emit currentPageChanged(current);
    }
}

// --- the window ---------------------------------------------------------------

PreviewDialog::PreviewDialog(std::unique_ptr<PagedReport> report, Report &source, QWidget *parent)
    : QDialog(parent)
    , m_report(std::move(report))
    , m_source(source)
{
    const Document &setup = m_report->setup();
    setWindowTitle(QStringLiteral("打印预览") + (setup.title.isEmpty() ? QString() : " - " + setup.title));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(900, 700);

    m_view = new PreviewPageView(*m_report, this);
    auto *bar = new QToolBar(this);

    QAction *firstPage = bar->addAction(QStringLiteral("首页"));
    QAction *previous = bar->addAction(QStringLiteral("上一页"));
    m_page = new QSpinBox(bar);
    // At least 1 so the box keeps a valid range for a report with no pages.
    m_page->setRange(1, qMax(1, pageCount()));
    // valueChanged then comes when typing ends, not for each digit.
    m_page->setKeyboardTracking(false);
    bar->addWidget(m_page);
    m_pages = new QLabel(QStringLiteral(" / %1 ").arg(pageCount()), bar);
    bar->addWidget(m_pages);
    QAction *next = bar->addAction(QStringLiteral("下一页"));
    QAction *lastPage = bar->addAction(QStringLiteral("末页"));
    bar->addSeparator();
    QAction *zoomOut = bar->addAction(QStringLiteral("缩小"));
    m_zoom = new QComboBox(bar);
    m_zoom->setEditable(true);
    for (int percent : {25, 50, 75, 100, 125, 150, 200, 300, 400})
        m_zoom->addItem(QStringLiteral("%1%").arg(percent));
    bar->addWidget(m_zoom);
    QAction *zoomIn = bar->addAction(QStringLiteral("放大"));
    QAction *fitWidth = bar->addAction(QStringLiteral("适合宽度"));
    QAction *fitPage = bar->addAction(QStringLiteral("整页"));
    bar->addSeparator();
    QAction *printAction = bar->addAction(QStringLiteral("打印"));
    QAction *closeAction = bar->addAction(QStringLiteral("关闭"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);

    connect(firstPage, &QAction::triggered, this, [this] { showPage(0); });
    connect(previous, &QAction::triggered, this, [this] { showPage(m_view->currentPage() - 1); });
    connect(next, &QAction::triggered, this, [this] { showPage(m_view->currentPage() + 1); });
    connect(lastPage, &QAction::triggered, this, [this] { showPage(pageCount() - 1); });
    connect(m_page, &QSpinBox::valueChanged, this, [this](int page) {
        // The box counts from 1 and the view from 0; an unchanged page does not scroll.
        if (page - 1 != m_view->currentPage())
            showPage(page - 1);
    });
    // Each step is 25 percent; setZoom clamps the result.
    connect(zoomIn, &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    connect(zoomOut, &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    connect(fitWidth, &QAction::triggered, m_view, &PreviewPageView::fitWidth);
    connect(fitPage, &QAction::triggered, m_view, &PreviewPageView::fitPage);
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        // Takes "150%" or "150"; text that does not parse, or a value of zero or below, is
        // replaced by the current zoom through updateNavigation.
        const double percent = m_zoom->currentText().remove(QLatin1Char('%')).trimmed().toDouble(&ok);
        if (ok && percent > 0)
            m_view->setZoom(percent / 100.0);
        else
            updateNavigation();
    });
    connect(m_zoom, &QComboBox::activated, this, [this](int index) {
        m_view->setZoom(m_zoom->itemText(index).remove(QLatin1Char('%')).toDouble() / 100.0);
    });
    connect(printAction, &QAction::triggered, this, [this] { print(); });
    connect(closeAction, &QAction::triggered, this, &QDialog::reject);
    connect(m_view, &PreviewPageView::currentPageChanged, this, [this] { updateNavigation(); });
    connect(m_view, &PreviewPageView::zoomChanged, this, [this] { updateNavigation(); });
    updateNavigation();
}

PreviewDialog::~PreviewDialog()
{
    // Left to Qt, the view as a child would be deleted in the QWidget destructor, after m_report
    // is already freed.
    delete m_view; // before the report it reads
    m_view = nullptr;
}

int PreviewDialog::pageCount() const
{
    return m_report->pageCount();
}

void PreviewDialog::showPage(int index)
{
    m_view->showPage(index);
    updateNavigation();
}

void PreviewDialog::updateNavigation()
{
    // The blockers keep these updates from firing the boxes' own handlers back into the view.
    const QSignalBlocker blockPage(m_page);
    m_page->setValue(m_view->currentPage() + 1);
    const QSignalBlocker blockZoom(m_zoom);
    // Shown rounded to a whole percent.
    m_zoom->setEditText(QStringLiteral("%1%").arg(std::lround(m_view->zoom() * 100)));
}

bool PreviewDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(m_report->setup(), printer);
    QPrintDialog dialog(&printer, this);
    // What a print honours: a range of pages and the copies, collated or
    // not, on a printer of the print system.
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
                      | QAbstractPrintDialog::PrintShowPageSize);
    // Pages from 1 to the page count, at least 1.
    dialog.setMinMax(1, qMax(1, pageCount()));
    if (execModal(dialog) != QDialog::Accepted)
        return false;
    // The print runs on the source report, not on the paged report shown in the view.
    if (m_source.printOn(printer))
        return true;
    const QString why = m_source.errorString();
    // A cancelled print is shown as information, any other failure as an error, with a general
    // message when no reason is given.
    if (m_source.wasCancelled())
        platform::dialogs().information(why);
    else
        platform::dialogs().error(why.isEmpty() ? QStringLiteral("打印失败") : why);
    return false;
}

} // namespace platform::report
