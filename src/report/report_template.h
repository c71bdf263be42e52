#pragma once
// Report templates: a declarative description of a printed report, kept as
// JSON in the report/ folder under the .apt file names of the catalogue.
//
// A template is data only. It names the data sets it reads (through the
// registry of named data sets, see report_data.h), lays out bands of items
// in millimetres and refers to pictures by bare file names inside pic/.
// Nothing in it can run a statement or reach another file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::report {

class ReportData;

// Largest template file that is read at all.
inline constexpr qint64 kMaxTemplateBytes = 1024 * 1024;

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
enum class ItemType { Text, Line, Rect, Picture };
enum class Paper { A4, A5, Custom };
enum class Orientation { Portrait, Landscape };

struct FontSpec {
    QString family = QStringLiteral("Noto Sans CJK SC");
    double size = 10.0; // points
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec &) const = default;
};

// One item of a band; positions and sizes in millimetres from the band's
// top-left corner. A line runs from (x, y) to (x + w, y + h).
struct Item {
    ItemType type = ItemType::Text;
    double x = 0, y = 0, w = 30, h = 6;
    // Text items: literal text with bracketed expressions:
    //   [data set.column]   a value (the master's current row, or the first
    //                       row of any other data set)
    //   [SUM(data set.column)] [COUNT]   over the band's scope (group, page
    //                       or whole report) of the master data set
    //   [PAGE] [PAGES]      page number and page count
    //   [[                  a literal '['
    QString text;
    // Applied to the numeric or date values of the item: "0.00", "#,##0.00",
    // "0" (numbers, rounded half away from zero) or a date form such as
    // "yyyy-MM-dd HH:mm".
    QString format;
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    bool wrap = false;   // break text into lines inside the item
    bool frame = false;  // draw a frame around a text item
    double lineWidth = 0.2; // mm: lines, rectangles, frames
    // Picture items: a bare file name in pic/, or "[data set.column]" whose
    // value is a bare file name in pic/.
    QString picture;
    bool keepAspect = true;
    bool operator==(const Item &) const = default;
};

struct Band {
    double height = 10; // mm
    QList<Item> items;
    bool operator==(const Band &) const = default;
};

// A group over the master rows: a header before the first row of each run of
// equal values of `field` ("data set.column" of the master), a footer after
// its last row. Groups nest: the first group of the template is the outermost.
// With `sort` the master rows are first brought together by their values:
// a stable order by the fields of this group and of every group outside it,
// so that rows of one value form one run whatever order the data set has.
struct Group {
    QString field;
    bool sort = false;
    std::optional<Band> header;
    std::optional<Band> footer;
    bool operator==(const Group &) const = default;
};

struct PageSetup {
    Paper paper = Paper::A4;
    double width = 210, height = 297; // mm, portrait; a Custom height of 0
                                      // means one page as long as its content
                                      // (receipt rolls)
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    bool operator==(const PageSetup &) const = default;
    // Paper size in the chosen orientation, mm (height 0 for a roll).
    double pageWidth() const;
    double pageHeight() const;
    bool continuous() const { return paper == Paper::Custom && height == 0; }
};

// The kinds of band, also used to tag rendered items with their origin.
enum class BandKind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };

// Addresses one band of a template (group is the group's index for group
// headers and footers).
struct BandRef {
    BandKind kind = BandKind::Detail;
    int group = -1;
    bool operator==(const BandRef &) const = default;
};

struct Template {
    QString title;
    PageSetup page;
    QString master; // the data set that drives the detail band
    std::optional<Band> reportHeader, pageHeader, detail, pageFooter, reportFooter;
    QList<Group> groups;
    bool operator==(const Template &) const = default;

    // The band at ref, or nullptr when the template has no such band.
    Band *band(const BandRef &ref);
    const Band *band(const BandRef &ref) const;
    // Every band present, in the order they are shown in a designer.
    QList<BandRef> bands() const;

    // Reading and writing. parse() and load() refuse anything that is not a
    // well-formed template (see check()); error gets a sentence for the operator.
    static std::optional<Template> parse(const QByteArray &json, QString *error);
    static std::optional<Template> load(const QString &path, QString *error);
    QByteArray toJson() const;
    // Writes through a temporary file and a rename.
    bool save(const QString &path, QString *error) const;

    // Structure and ranges: band heights fit the page, expressions are
    // well-formed, pictures are bare names. Empty when sound.
    QString check() const;
    // Names: every data set is bound in data, every column exists in it
    // (without regard to case), sums and groups read the master. Empty when sound.
    QString checkNames(const ReportData &data) const;
};

QString bandName(BandKind kind);

// --- Expressions inside text items -----------------------------------------

struct Token {
    enum Kind { Literal, Field, Sum, Count, Page, Pages };
    Kind kind = Literal;
    QString text;    // Literal: the text
    QString dataSet; // Field, Sum
    QString column;  // Field, Sum
    bool operator==(const Token &) const = default;
};

// Splits a text item into tokens; nullopt and an error on a malformed expression.
std::optional<QList<Token>> parseText(const QString &text, QString *error);
// "[data set.column]" as a whole, for group fields and picture fields.
std::optional<Token> parseFieldRef(const QString &ref, bool bracketed, QString *error);

// A bare file name: no folder part, not "." or "..", nothing a path could use
// to leave its folder.
bool isBareFileName(const QString &name);

} // namespace platform::report
