#pragma once
// Lays a report out into pages once, then paints those pages on a printer,
// a PDF file or images. Layout resolves every expression; painting only draws.

#include "report/report_data.h"
#include "report/report_template.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPageRanges>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPaintDevice;
class QPainter;
class QTextLayout;
class QPrinter;

namespace platform::report {

class ReportData;

// One thing drawn on a page; rect in millimetres from the paper's top-left
// corner (a line runs from rect.topLeft() to rect.bottomRight()). A text is
// drawn only inside its rect.
struct DisplayItem {
    ItemType type = ItemType::Text;
    QRectF rect;
    QString text;        // text items: the resolved text; pictures: the file
    int font = -1;       // index into Document::fonts
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    bool wrap = false;
    bool frame = false;
    double lineWidth = 0.2;
    bool keepAspect = true;
    BandKind band = BandKind::Detail; // where the item came from
    int group = -1;
};

struct Page {
    QList<DisplayItem> items;
};

struct Document {
    QString title;
    Paper paper = Paper::A4;
    Orientation orientation = Orientation::Portrait;
    double width = 210, height = 297; // mm, as the page is seen (oriented)
    QList<FontSpec> fonts;
    QList<Page> pages;

    int pageCount() const { return int(pages.size()); }
    // The texts of a page in the order they were laid out.
    QStringList texts(int page) const;
};

struct LayoutOptions {
    // Folder that picture names refer to, with a trailing '/'; empty means the
    // program folder's pic/.
    QString pictureFolder;
    // Stop after this many pages (0: lay out everything). For previews that
    // need only the first pages; rows are then not fetched beyond what the
    // data set already holds, and [PAGES] counts the pages laid out.
    int maxPages = 0;
    // Told how far the read and the layout have come, at the first row and
    // then every 50 ms or so (by the time gone, however long a row takes);
    // returning false cancels the layout (it then fails with "报表已取消").
    Progress progress;
};

// Which pages a print or PDF holds, and how often: the pages whose numbers
// (from 1) `pages` holds, all of them when it is empty; each `copies` times,
// the chosen pages one run after the other when `collate`, otherwise each
// page its copies in a row. A choice that holds no page of the report fails
// with a message and writes nothing.
struct PageChoice {
    QPageRanges pages;
    int copies = 1;
    bool collate = true;
};

// The choice made on a printer in a print dialog: its page range, copies and
// collation.
PageChoice pageChoiceOf(const QPrinter &printer);

// Lays out the template over the data. Fails (nullopt and error) when the
// template is unsound or names what the data does not hold.
std::optional<Document> layout(const Template &t, const ReportData &data, QString *error,
                               const LayoutOptions &options = {});

// Lays the template out and paints each page as soon as it is laid out,
// holding one page at a time, so that memory stays flat however many rows
// the data holds (a continuous-paper template is laid out whole first). A
// failure or a cancel through options.progress paints nothing further; a PDF
// cut short is removed. A print is written whole into a temporary PDF and
// sent to the printer only when complete: a failed or cancelled print sends
// nothing. A PDF's text reads back the characters printed.
bool printReportToDefaultPrinter(const Template &t, const ReportData &data, QString *error,
                                 const LayoutOptions &options = {});
// The same on a printer chosen by the operator (a print dialog's), with the
// pages and copies of `choice`: the job is written whole into a PDF first
// and sent only when complete, as one copy (the copies are in the PDF).
bool printReportOn(const Template &t, const ReportData &data, QPrinter &printer, QString *error,
                   const LayoutOptions &options = {}, const PageChoice &choice = {});
bool writeReportPdf(const Template &t, const ReportData &data, const QString &path, QString *error,
                    const LayoutOptions &options = {}, const PageChoice &choice = {});

// A report whose pages are laid out one at a time, on demand: prepare()
// reads the groups and sums and finds every page break by one forward pass
// that keeps no page content; page() then lays out one page alone, reading
// only the rows it shows. The template is copied; the data must outlive it.
class PagedReport {
public:
    static std::unique_ptr<PagedReport> prepare(const Template &t, const ReportData &data, QString *error,
                                                const LayoutOptions &options = {});
    ~PagedReport();
    PagedReport(const PagedReport &) = delete;
    PagedReport &operator=(const PagedReport &) = delete;

    const Template &templ() const;
    const ReportData &data() const;
    // Paper, size, title and fonts; no pages.
    const Document &setup() const;
    int pageCount() const;
    // Page `index` (0-based) laid out; nullopt and the error when it fails.
    std::optional<Page> page(int index, QString *error = nullptr);
    // The page as a document of its own (setup() with that one page), for
    // paintPage() and renderPage().
    std::optional<Document> pageDocument(int index, QString *error = nullptr);

private:
    struct State;
    explicit PagedReport(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// Sets paper size, orientation and full-page painting on a printer.
void preparePrinter(const Document &doc, QPrinter &printer);
// Paints on the default printer without a dialog (through a temporary PDF,
// as above); fails with a message and prints nothing when no printer is
// installed.
bool printToDefaultPrinter(const Document &doc, QString *error);
bool writePdf(const Document &doc, const QString &path, QString *error);
QImage renderPage(const Document &doc, int page, double dpi = 96);
// Paints one page through a painter whose device units are pixels at the
// given resolution (dots per millimetre).
void paintPage(const Document &doc, int page, QPainter &painter, double dotsPerMmX, double dotsPerMmY);

// The faces a text item is drawn in. Han and the rest outside the Western
// code page: the item's family, with Han it lacks from Noto Sans CJK SC,
// whose Latin letters and digits are drawn to stand with its ideographs on
// one baseline (which is why the templates name it). The Western characters:
// the same family, or for a Noto CJK family another region's face with the
// same Latin glyphs, so that a print system rewriting the job through
// PostScript (cups-pdf) keeps the two sets apart and the text reads back.
QFont fontOf(const FontSpec &f);
QFont latinFontOf(const FontSpec &f);
// Gives the layout (its text already set) those faces. For a painter on
// `device` that draws `dotsPerMm` of its units to the millimetre, the faces
// are resolved for that device at the size that keeps a point 1/72 inch on
// paper, whatever the device's resolution (a printer's, a PDF's, an image's
// or the screen's at any zoom); without a device, at the screen's.
void setTextFaces(QTextLayout &layout, const FontSpec &f, const QPaintDevice *device = nullptr,
                  double dotsPerMm = 0);

// A value as text under an item format ("0.00", "#,##0.00", "yyyy-MM-dd", or
// empty for the plain form). Numbers round half away from zero.
QString formatValue(const QVariant &value, const QString &format);

} // namespace platform::report
