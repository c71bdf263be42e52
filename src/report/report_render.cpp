#include "report/report_render.h"

#include "platform/files/paths.h"
#include "platform/print/pdfjob.h"
#include "platform/ui/guard.h"
#include "report/report_data.h"

#include <QCache>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace platform::report {

QStringList Document::texts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pages.size())
        return out;
    for (const DisplayItem &d : pages[page].items)
        if (d.type == ItemType::Text)
            out << d.text;
    return out;
}

namespace {

// How often a long read or layout tells its progress, in milliseconds.
constexpr qint64 kReportEveryMs = 50;

// Decimal text of v with between minDec and maxDec decimals, rounded half
// away from zero on its shortest 15-digit decimal form (so 2.675 gives 2.68,
// as the amount was typed, not as the binary double happens to fall).
QString fixedDecimal(double v, int minDec, int maxDec, bool thousands)
{
    if (!std::isfinite(v))
        return QString::number(v);
    const bool negative = v < 0;
    const QString e = QString::number(std::fabs(v), 'e', 14);
    const int ePos = int(e.indexOf('e'));
    QString digits = e.left(ePos);
    digits.remove('.');
    int point = e.mid(ePos + 1).toInt() + 1; // digits before the decimal point
    if (point <= 0) {
        digits.prepend(QString(-point, '0'));
        point = 0;
    }
    const int keep = point + maxDec;
    if (digits.size() < keep)
        digits += QString(keep - digits.size(), '0');
    if (digits.size() > keep) {
        const bool up = digits[keep] >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0) {
                digits.prepend('1');
                ++point;
            }
        }
    }
    QString intPart = digits.left(point);
    QString frac = digits.mid(point);
    while (frac.size() > minDec && frac.endsWith('0'))
        frac.chop(1);
    while (intPart.size() > 1 && intPart.startsWith('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    if (thousands)
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, ',');
    QString out = intPart;
    if (!frac.isEmpty())
        out += '.' + frac;
    bool zero = true;
    for (QChar c : out)
        if (c.isDigit() && c != '0')
            zero = false;
    if (negative && !zero)
        out.prepend('-');
    return out;
}

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Reads a number of `count` digits at text[pos]; -1 when they are not digits.
int digitsAt(const QString &text, int pos, int count)
{
    if (pos + count > text.size())
        return -1;
    int n = 0;
    for (int i = pos; i < pos + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Stored dates are 'yyyy-MM-dd HH:mm:ss'; log times may carry two blanks, and
// a date may come alone or with hours and minutes only. The value is only
// formatted, never moved between zones, so it is read as UTC: that keeps the
// clock time as written (a local time could fall into a daylight-saving gap)
// and needs no time-zone look-up for each value of a long report.
QDateTime parseStoredDateTime(const QString &raw)
{
    const QString s = raw.simplified();
    const int y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    if (y < 0 || mo < 0 || d < 0 || s[4] != '-' || s[7] != '-')
        return {};
    const QDate date(y, mo, d);
    if (!date.isValid())
        return {};
    if (s.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    if (s[10] != ' ' && s[10] != 'T')
        return {};
    const int h = digitsAt(s, 11, 2), mi = digitsAt(s, 14, 2);
    if (h < 0 || mi < 0 || s.size() < 16 || s[13] != ':')
        return {};
    int sec = 0;
    if (s.size() != 16) {
        sec = digitsAt(s, 17, 2);
        if (sec < 0 || s.size() != 19 || s[16] != ':')
            return {};
    }
    const QTime time(h, mi, sec);
    return time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

QDateTime toDateTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QString: return parseStoredDateTime(v.toString());
    default: return {};
    }
}

struct Formatter {
    enum Kind { Plain, Number, Date } kind = Plain;
    int minDec = 0, maxDec = 0;
    bool thousands = false;
    QString pattern;

    static Formatter make(const QString &f)
    {
        Formatter out;
        if (f.isEmpty())
            return out;
        bool number = true;
        for (QChar c : f)
            if (c != '0' && c != '#' && c != ',' && c != '.')
                number = false;
        if (number && f.count('.') <= 1) {
            out.kind = Number;
            const int dot = int(f.indexOf('.'));
            const QString intPart = dot < 0 ? f : f.left(dot);
            const QString frac = dot < 0 ? QString() : f.mid(dot + 1);
            out.thousands = intPart.contains(',');
            out.minDec = int(frac.count('0'));
            out.maxDec = int(frac.count('0') + frac.count('#'));
            return out;
        }
        out.kind = Date;
        out.pattern = f;
        return out;
    }

    QString plain(const QVariant &v) const
    {
        if (v.isNull() || !v.isValid())
            return {};
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: return fixedDecimal(v.toDouble(), 0, 6, false);
        case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        default: return v.toString();
        }
    }

    QString number(double d) const
    {
        if (kind == Number)
            return fixedDecimal(d, minDec, maxDec, thousands);
        return fixedDecimal(d, 0, 6, false);
    }

    QString apply(const QVariant &v) const
    {
        if (v.isNull() || !v.isValid())
            return {};
        if (kind == Number) {
            if (isNumeric(v))
                return number(v.toDouble());
            if (v.typeId() == QMetaType::QString) {
                bool ok = false;
                const double d = v.toString().trimmed().toDouble(&ok);
                if (ok)
                    return number(d);
            }
        } else if (kind == Date) {
            const QDateTime dt = toDateTime(v);
            if (dt.isValid())
                return dt.toString(pattern);
        }
        return plain(v);
    }
};

struct CField {
    ReportDataSet *set = nullptr;
    int col = -1;
    bool master = false;
};

struct CToken {
    Token::Kind kind = Token::Literal;
    QString text;
    CField field;
    int sum = -1; // index into the summed master columns
};

struct CItem {
    const Item *item = nullptr;
    QList<CToken> tokens;
    bool hasPages = false;
    bool hasAggregate = false;
    Formatter format;
    int font = -1;
    bool pictureFromField = false;
    CField pictureField;
    QString picturePath;
};

struct CBand {
    bool present = false;
    BandRef ref;
    double height = 0;
    QList<CItem> items;
};

struct Scope {
    enum Kind { Report, Group, PageScope } kind = Report;
    int level = -1;
    int instance = -1;
};

using Sums = std::vector<long double>;

class Layouter {
public:
    Layouter(const Template &t, const ReportData &data, const LayoutOptions &options)
        : m_t(t)
        , m_data(data)
        , m_maxPages(options.maxPages)
        , m_progress(options.progress)
        , m_pictures(options.pictureFolder.isEmpty() ? Paths::inProgram(QStringLiteral("pic/"))
                                                     : options.pictureFolder)
    {
        if (!m_pictures.endsWith('/'))
            m_pictures += '/';
    }

    // Checks and compiles the template and reads what the layout needs
    // before the first page: the groups and sums. False (and the error)
    // when the template is unsound, names what the data lacks, or the read
    // was cancelled.
    bool begin(QString *error)
    {
        auto refuse = [&](const QString &why) {
            if (error)
                *error = why;
            return false;
        };
        QString problem = m_t.check();
        if (!problem.isEmpty())
            return refuse(QStringLiteral("报表模板无效：") + problem);
        problem = m_t.checkNames(m_data);
        if (!problem.isEmpty())
            return refuse(problem);

        if (!m_t.master.isEmpty())
            m_master = m_data.dataSet(m_t.master);
        compile();

        const PageSetup &p = m_t.page;
        m_doc.title = m_t.title;
        m_doc.paper = p.paper;
        m_doc.orientation = p.orientation;
        m_doc.width = p.pageWidth();
        m_doc.height = p.pageHeight();
        m_continuous = p.continuous();
        m_left = p.marginLeft;
        m_top = p.marginTop;
        m_footerHeight = m_pageFooter.present ? m_pageFooter.height : 0;
        m_flowBottom = m_continuous ? 0 : p.pageHeight() - p.marginTop - p.marginBottom - m_footerHeight;
        if (m_continuous)
            m_pageReady = nullptr; // one page whose height is known at the end

        // The rows are read in order by a forward cursor, twice: once for the
        // groups and sums, once for the layout. Groups that sort have the
        // data set deliver the rows in their order (a database orders them
        // by its statement); a data set that cannot, or rows that do not
        // come in that order after all, are read into the data set first
        // and sorted here.
        m_streaming = m_master && m_maxPages <= 0;
        if (m_streaming) {
            m_held = masterColumns();
            m_slot.assign(size_t(m_master->columns().size()), -1);
            for (int i = 0; i < m_held.size(); ++i)
                m_slot[size_t(m_held[i])] = i;
            for (int g = 0; g < sortLevels(); ++g)
                m_orderKeys << m_groupFields[g];
            switch (aggregate()) {
            case Read::Done: break;
            case Read::Cancelled: return refuse(cancelledText());
            case Read::Unordered:
                m_streaming = false;
                m_orderKeys.clear();
                break;
            }
        }
        if (m_master && !m_streaming) {
            if (m_maxPages <= 0) {
                const qint64 expected = m_master->rowCount();
                const bool read = m_master->fetchAll(masterColumns(), [&](qint64 done, qint64) {
                    return report(done, 2 * expected);
                });
                if (!read)
                    return refuse(cancelledText());
            }
            m_rows = m_master->rowCount();
        }
        if (!m_streaming) {
            order();
            if (aggregate() == Read::Cancelled)
                return refuse(cancelledText());
        }
        return true;
    }

    std::optional<Document> run(QString *error)
    {
        if (!begin(error))
            return std::nullopt;
        auto refuse = [&](const QString &why) -> std::optional<Document> {
            if (error)
                *error = why;
            return std::nullopt;
        };

        // A page number out of the whole count, painted as each page is laid
        // out: the count comes from a dry run first (page breaks depend on
        // the bands alone).
        if (m_pageReady && usesPageCount()) {
            m_dry = true;
            if (!layOut())
                return refuse(cancelledText());
            m_knownPages = m_doc.pageCount();
            m_dry = false;
            m_doc.pages.clear();
            m_pageSums.clear();
            m_pageCounts.clear();
            m_deferred.clear();
            m_lastRow = -1;
        }
        if (!layOut())
            return refuse(m_failed ? m_failure : cancelledText());

        const int pages = m_doc.pageCount();
        for (const Deferred &d : m_deferred)
            resolve(d, pages);
        return std::move(m_doc);
    }

    // Pages on demand: one dry pass finds every page break and the rows each
    // page shows, keeping no page content. False when cancelled.
    bool plan(QString *error)
    {
        if (!begin(error))
            return false;
        m_paging = true;
        m_dry = true;
        m_recordRows = true;
        const bool laidOut = layOut();
        m_dry = false;
        m_recordRows = false;
        m_progress = {};
        if (!laidOut) {
            if (error)
                *error = m_failed ? m_failure : cancelledText();
            return false;
        }
        m_knownPages = m_doc.pageCount();
        m_doc.pages.clear();
        return true;
    }

    int plannedPages() const { return m_knownPages; }
    const Document &setup() const { return m_doc; }

    // Lays out page `index` alone (after plan()): the layout runs dry up to
    // it, reading only the rows that page shows.
    std::optional<Page> layOutPage(int index, QString *error)
    {
        if (!m_paging || index < 0 || index >= m_knownPages) {
            if (error)
                *error = QStringLiteral("没有第 %1 页").arg(index + 1);
            return std::nullopt;
        }
        m_doc.pages.clear();
        m_pageSums.clear();
        m_pageCounts.clear();
        m_deferred.clear();
        m_lastRow = -1;
        m_stopped = m_cancelled = m_failed = false;
        m_captured.reset();
        m_target = index;
        m_window.clear();
        m_windowFirst = 0;
        const auto [first, last] = m_pageRows[size_t(index)];
        try {
            if (m_streaming && first >= 0) {
                m_windowFirst = first;
                const size_t wanted = size_t(last - first + 1);
                const bool read = m_master->forEachRowFrom(m_orderKeys, m_held, first, [&](const QVector<QVariant> &v) {
                    m_window.push_back(v);
                    return m_window.size() < wanted;
                });
                if (!read)
                    throw std::runtime_error(QStringLiteral("报表数据已经改变，无法生成第 %1 页，请重新预览或打印！")
                                                 .arg(index + 1)
                                                 .toStdString());
            }
            layOut();
        } catch (const std::exception &) {
            m_window.clear();
            if (error)
                *error = platform::currentExceptionText();
            return std::nullopt;
        }
        m_window.clear();
        m_target = -1;
        if (!m_captured) {
            if (error)
                *error = m_failed ? m_failure : QStringLiteral("无法生成第 %1 页").arg(index + 1);
            return std::nullopt;
        }
        Page page = std::move(*m_captured);
        m_captured.reset();
        return page;
    }

    void setPageReady(std::function<bool(const Document &, int)> ready) { m_pageReady = std::move(ready); }
    // Called from the page-ready callback: the page just handed over is the
    // last one wanted, nothing further is laid out, and the run succeeds.
    void finish()
    {
        m_finished = true;
        m_stopped = true;
    }
    void failWith(const QString &why)
    {
        m_failed = true;
        m_stopped = true;
        m_failure = why;
    }

private:
    struct Deferred {
        int page;
        int item;
        const CItem *item_;
        int row;
        Scope scope;
        std::shared_ptr<const QVector<QVariant>> values; // the row, when it is read by a cursor
    };

    static QString cancelledText() { return QStringLiteral("报表已取消"); }

    // Progress over the read (the first half) and the layout (the second).
    // Called for every row; the progress itself is told at the first call
    // and then once kReportEveryMs has passed since it last was, whatever a
    // row costs, so that its dialog's 取消 is seen as soon after it is made.
    // The clock is cheap to ask; the progress (a look at the window's
    // events) is not.
    bool report(qint64 done, qint64 total)
    {
        if (!m_progress)
            return true;
        if (m_sinceReport.isValid() && m_sinceReport.elapsed() < kReportEveryMs)
            return true;
        const bool goOn = m_progress(qMin(done, total), total);
        m_sinceReport.start(); // the work has its time however long the progress took
        return goOn;
    }

    // The master's columns that the compiled bands, the groups and the sums read.
    QList<int> masterColumns() const
    {
        QList<int> out;
        auto add = [&out](int c) {
            if (c >= 0 && !out.contains(c))
                out << c;
        };
        auto addBand = [&](const CBand &b) {
            for (const CItem &ci : b.items) {
                for (const CToken &t : ci.tokens)
                    if ((t.kind == Token::Field || t.kind == Token::Sum) && t.field.master)
                        add(t.field.col);
                if (ci.pictureFromField && ci.pictureField.master)
                    add(ci.pictureField.col);
            }
        };
        for (const CBand *b : {&m_reportHeader, &m_pageHeader, &m_detail, &m_pageFooter, &m_reportFooter})
            addBand(*b);
        for (const CBand &b : m_groupHeaders)
            addBand(b);
        for (const CBand &b : m_groupFooters)
            addBand(b);
        for (int c : m_groupFields)
            add(c);
        for (int c : m_sumColumns)
            add(c);
        return out;
    }

    bool usesPageCount() const
    {
        auto has = [](const CBand &b) {
            for (const CItem &ci : b.items)
                if (ci.hasPages)
                    return true;
            return false;
        };
        bool any = has(m_reportHeader) || has(m_pageHeader) || has(m_detail) || has(m_pageFooter)
                   || has(m_reportFooter);
        for (const CBand &b : m_groupHeaders)
            any = any || has(b);
        for (const CBand &b : m_groupFooters)
            any = any || has(b);
        return any;
    }

    // The bands of one row: footers of the groups that end before it,
    // headers of those that begin with it, its detail.
    bool layOutRow(int r)
    {
        const int groups = int(m_groupFields.size());
        const int level = m_changeLevel[size_t(r)];
        if (r > 0)
            for (int g = groups - 1; g >= level; --g)
                place(m_groupFooters[g], r - 1, Scope{Scope::Group, g, m_instance[g][r - 1]}, r);
        for (int g = level; g < groups; ++g)
            place(m_groupHeaders[g], r, Scope{Scope::Group, g, m_instance[g][r]}, r);
        place(m_detail, r, Scope{}, r);
        if (m_stopped)
            return false;
        // The row counts for the page that now holds it.
        Sums &ps = m_pageSums.back();
        for (size_t k = 0; k < m_sumColumns.size(); ++k)
            ps[k] += m_values[size_t(r) * m_sumColumns.size() + k];
        ++m_pageCounts.back();
        m_lastRow = r;
        if (!report(qint64(m_rows) + r + 1, 2 * qint64(m_rows))) {
            m_cancelled = true;
            return false;
        }
        return true;
    }

    // Lays out every row; false when cancelled or a page could not be painted.
    bool layOut()
    {
        const int groups = int(m_groupFields.size());
        m_stopped = false;
        if (m_streaming && !m_dry && !m_paging && m_rows > 0) {
            // The first page's headers may show the first row: the page
            // begins once that row is read.
            m_curRow = -1;
            m_master->forEachRowFrom(m_orderKeys, m_held, 0, [&](const QVector<QVariant> &values) {
                const int r = m_curRow + 1;
                if (r >= m_rows)
                    return false;
                m_prev.swap(m_cur);
                m_cur = values;
                m_curRow = r;
                if (r == 0)
                    startPage(0);
                return layOutRow(r);
            });
            if (m_curRow < 0)
                startPage(-1);
        } else {
            startPage(m_rows > 0 ? 0 : -1);
            for (int r = 0; r < m_rows; ++r)
                if (!layOutRow(r))
                    break;
        }
        if (m_cancelled || m_failed)
            return false;
        if (m_finished)
            return true;
        if (m_rows > 0 && !m_stopped)
            for (int g = groups - 1; g >= 0; --g)
                place(m_groupFooters[g], m_rows - 1, Scope{Scope::Group, g, m_instance[g][m_rows - 1]}, -1);
        place(m_reportFooter, m_rows - 1, Scope{}, -1);
        endPage();
        return !m_cancelled && !m_failed;
    }

    void resolve(const Deferred &d, int pages)
    {
        m_snap = d.values;
        m_snapRow = d.row;
        m_doc.pages[d.page].items[d.item].text = evaluate(*d.item_, d.row, d.scope, d.page, pages);
        m_snap.reset();
    }


    CField field(const QString &dataSet, const QString &column) const
    {
        CField f;
        f.set = m_data.dataSet(dataSet);
        f.col = f.set ? f.set->columnIndex(column) : -1;
        f.master = f.set && f.set == m_master && dataSet.compare(m_t.master, Qt::CaseInsensitive) == 0;
        return f;
    }

    int fontIndex(const FontSpec &f)
    {
        const QString key = f.family + '\x1f' + QString::number(f.size) + '\x1f' + QChar(f.bold ? '1' : '0')
                            + QChar(f.italic ? '1' : '0');
        auto it = m_fontIndex.find(key);
        if (it != m_fontIndex.end())
            return *it;
        m_doc.fonts.append(f);
        const int idx = int(m_doc.fonts.size()) - 1;
        m_fontIndex.insert(key, idx);
        return idx;
    }

    int sumIndex(int column)
    {
        for (size_t k = 0; k < m_sumColumns.size(); ++k)
            if (m_sumColumns[k] == column)
                return int(k);
        m_sumColumns.push_back(column);
        return int(m_sumColumns.size()) - 1;
    }

    CBand compileBand(const BandRef &ref)
    {
        CBand cb;
        const Band *b = m_t.band(ref);
        if (!b)
            return cb;
        cb.present = true;
        cb.ref = ref;
        cb.height = b->height;
        for (const Item &it : b->items) {
            CItem ci;
            ci.item = &it;
            ci.format = Formatter::make(it.format);
            if (it.type == ItemType::Text) {
                ci.font = fontIndex(it.font);
                const QList<Token> tokens = parseText(it.text, nullptr).value_or(QList<Token>());
                for (const Token &t : tokens) {
                    CToken ct;
                    ct.kind = t.kind;
                    ct.text = t.text;
                    if (t.kind == Token::Field || t.kind == Token::Sum)
                        ct.field = field(t.dataSet, t.column);
                    if (t.kind == Token::Sum)
                        ct.sum = sumIndex(ct.field.col);
                    if (t.kind == Token::Pages)
                        ci.hasPages = true;
                    if (t.kind == Token::Sum || t.kind == Token::Count)
                        ci.hasAggregate = true;
                    ci.tokens.append(ct);
                }
            } else if (it.type == ItemType::Picture) {
                const QString pic = it.picture.trimmed();
                if (pic.startsWith('[')) {
                    const auto t = parseFieldRef(pic, true, nullptr);
                    ci.pictureFromField = true;
                    ci.pictureField = field(t->dataSet, t->column);
                } else if (!pic.isEmpty()) {
                    ci.picturePath = m_pictures + pic;
                }
            }
            cb.items.append(ci);
        }
        return cb;
    }

    void compile()
    {
        m_reportHeader = compileBand({BandKind::ReportHeader, -1});
        m_pageHeader = compileBand({BandKind::PageHeader, -1});
        m_detail = compileBand({BandKind::Detail, -1});
        m_pageFooter = compileBand({BandKind::PageFooter, -1});
        m_reportFooter = compileBand({BandKind::ReportFooter, -1});
        for (int g = 0; g < m_t.groups.size(); ++g) {
            m_groupHeaders.append(compileBand({BandKind::GroupHeader, g}));
            m_groupFooters.append(compileBand({BandKind::GroupFooter, g}));
            const auto t = parseFieldRef(m_t.groups[g].field, false, nullptr);
            m_groupFields.append(field(t->dataSet, t->column).col);
        }
    }

    // The master row shown at layout position r.
    QVariant masterValue(int r, int column) const
    {
        if (!m_streaming)
            return m_master->value(m_order.empty() ? r : m_order[size_t(r)], column);
        // Read by the cursor: the current row, the one before it (the footers
        // of the groups it ends) or a row kept for an item resolved later.
        const int slot = column >= 0 && column < int(m_slot.size()) ? m_slot[size_t(column)] : -1;
        if (slot < 0)
            return {};
        if (m_paging) {
            const qint64 at = qint64(r) - m_windowFirst;
            const QVector<QVariant> *row = at >= 0 && at < qint64(m_window.size()) ? &m_window[size_t(at)] : nullptr;
            return row && slot < row->size() ? row->at(slot) : QVariant();
        }
        const QVector<QVariant> *row = r == m_curRow ? &m_cur
                                       : r == m_curRow - 1 ? &m_prev
                                       : m_snap && r == m_snapRow ? m_snap.get()
                                                                   : nullptr;
        return row && slot < row->size() ? row->at(slot) : QVariant();
    }

    std::shared_ptr<const QVector<QVariant>> rowValues(int r) const
    {
        if (!m_streaming)
            return {};
        if (r == m_curRow)
            return std::make_shared<const QVector<QVariant>>(m_cur);
        if (r == m_curRow - 1)
            return std::make_shared<const QVector<QVariant>>(m_prev);
        return {};
    }

    // Groups that sort bring their rows together: a stable order by the
    // fields of the innermost sorting group and of the groups outside it.
    // The groups whose fields order the rows: up to the innermost sorting
    // group.
    int sortLevels() const
    {
        int levels = 0;
        for (int g = 0; g < m_t.groups.size(); ++g)
            if (m_t.groups[g].sort)
                levels = g + 1;
        return levels;
    }

    void order()
    {
        const int levels = sortLevels();
        if (levels == 0 || m_rows < 2)
            return;
        std::vector<QStringList> keys(static_cast<size_t>(m_rows));
        for (int r = 0; r < m_rows; ++r)
            for (int g = 0; g < levels; ++g)
                keys[size_t(r)] << m_master->value(r, m_groupFields[g]).toString();
        m_order.resize(size_t(m_rows));
        for (int r = 0; r < m_rows; ++r)
            m_order[size_t(r)] = r;
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const QStringList &ka = keys[size_t(a)];
            const QStringList &kb = keys[size_t(b)];
            for (int g = 0; g < levels; ++g) {
                const int c = ka[g].compare(kb[g]);
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
    }

    enum class Read { Done, Cancelled, Unordered };

    // One pass over the master rows: where each group changes, which group
    // instance each row belongs to, and the sums per group and report. Read
    // by the cursor, rows that do not come in the order of the sorting
    // groups end it as Unordered.
    Read aggregate()
    {
        const int groups = int(m_groupFields.size());
        const size_t k = m_sumColumns.size();
        m_changeLevel.clear();
        m_instance.assign(size_t(groups), {});
        m_groupSums.assign(size_t(groups), {});
        m_groupCounts.assign(size_t(groups), {});
        m_reportSums.assign(k, 0);
        m_values.clear();
        QStringList previous;
        QStringList keys;
        int r = 0;
        auto take = [&] {
            int level = r == 0 ? 0 : groups;
            for (int g = 0; r > 0 && g < groups; ++g)
                if (keys[g] != previous[g]) {
                    level = g;
                    break;
                }
            m_changeLevel.push_back(level);
            previous = keys;
            const size_t at = size_t(r) * k;
            for (int g = 0; g < groups; ++g) {
                if (level <= g) {
                    m_groupSums[size_t(g)].push_back(Sums(k, 0));
                    m_groupCounts[size_t(g)].push_back(0);
                }
                const int inst = int(m_groupCounts[size_t(g)].size()) - 1;
                m_instance[size_t(g)].push_back(inst);
                ++m_groupCounts[size_t(g)][size_t(inst)];
                for (size_t j = 0; j < k; ++j)
                    m_groupSums[size_t(g)][size_t(inst)][j] += m_values[at + j];
            }
            for (size_t j = 0; j < k; ++j)
                m_reportSums[j] += m_values[at + j];
            ++r;
        };

        if (!m_streaming) {
            m_changeLevel.reserve(size_t(m_rows));
            m_values.reserve(size_t(m_rows) * k);
            while (r < m_rows) {
                keys.clear();
                for (int g = 0; g < groups; ++g)
                    keys << masterValue(r, m_groupFields[g]).toString();
                for (size_t j = 0; j < k; ++j)
                    m_values.push_back(masterValue(r, m_sumColumns[j]).toDouble());
                take();
            }
            return Read::Done;
        }

        // Read by the cursor: the group fields and summed columns alone.
        QList<int> columns;
        auto placeOf = [&columns](int c) {
            int i = int(columns.indexOf(c));
            if (i < 0) {
                columns << c;
                i = int(columns.size()) - 1;
            }
            return i;
        };
        std::vector<int> groupAt, sumAt;
        for (int g = 0; g < groups; ++g)
            groupAt.push_back(placeOf(m_groupFields[g]));
        for (size_t j = 0; j < k; ++j)
            sumAt.push_back(placeOf(m_sumColumns[j]));
        const qint64 expected = m_master->rowCount();
        m_changeLevel.reserve(size_t(expected));
        m_values.reserve(size_t(expected) * k);
        bool cancelled = false, unordered = false;
        const int levels = int(m_orderKeys.size());
        if (!columns.isEmpty() || groups == 0) {
            if (columns.isEmpty())
                columns << (m_held.isEmpty() ? 0 : m_held.first()); // the rows are counted all the same
            const bool read = m_master->forEachRowFrom(m_orderKeys, columns, 0, [&](const QVector<QVariant> &values) {
                keys.clear();
                for (int g = 0; g < groups; ++g)
                    keys << values[groupAt[size_t(g)]].toString();
                for (int g = 0; r > 0 && g < levels; ++g) {
                    const int c = keys[g].compare(previous[g]);
                    if (c < 0)
                        unordered = true;
                    if (c != 0)
                        break;
                }
                if (unordered)
                    return false;
                for (size_t j = 0; j < k; ++j)
                    m_values.push_back(values[sumAt[j]].toDouble());
                take();
                if (!report(r, 2 * qMax<qint64>(expected, r)))
                    cancelled = true;
                return !cancelled;
            });
            unordered = unordered || !read;
        }
        m_rows = r;
        if (unordered) {
            m_rows = 0;
            return Read::Unordered;
        }
        return cancelled ? Read::Cancelled : Read::Done;
    }

    QString evaluate(const CItem &ci, int row, const Scope &scope, int page, int pages) const
    {
        QString out;
        for (const CToken &t : ci.tokens) {
            switch (t.kind) {
            case Token::Literal: out += t.text; break;
            case Token::Page: out += QString::number(page + 1); break;
            case Token::Pages: out += pages < 0 ? QString() : QString::number(pages); break;
            case Token::Field: {
                const CField &f = t.field;
                const int r = f.master ? row : 0;
                if (r >= 0 && r < (f.master ? m_rows : f.set->rowCount()))
                    out += ci.format.apply(f.master ? masterValue(r, f.col) : f.set->value(r, f.col));
                break;
            }
            case Token::Sum: out += ci.format.number(double(sum(scope, page, t.sum))); break;
            case Token::Count: out += QString::number(count(scope, page)); break; // a count is whole
            }
        }
        return out;
    }

    long double sum(const Scope &s, int page, int k) const
    {
        switch (s.kind) {
        case Scope::Report: return m_reportSums[size_t(k)];
        case Scope::Group: return m_groupSums[size_t(s.level)][size_t(s.instance)][size_t(k)];
        case Scope::PageScope: return m_pageSums[size_t(page)][size_t(k)];
        }
        return 0;
    }

    int count(const Scope &s, int page) const
    {
        switch (s.kind) {
        case Scope::Report: return m_rows;
        case Scope::Group: return m_groupCounts[size_t(s.level)][size_t(s.instance)];
        case Scope::PageScope: return m_pageCounts[size_t(page)];
        }
        return 0;
    }

    void emitBand(const CBand &b, double bandY, int row, const Scope &scope)
    {
        const int page = m_doc.pageCount() - 1;
        if (m_recordRows && row >= 0) {
            auto &rows = m_pageRows[size_t(page)];
            rows.first = rows.first < 0 ? row : qMin(rows.first, row);
            rows.second = qMax(rows.second, row);
        }
        if (m_dry || (m_paging && page != m_target))
            return; // counting pages only
        QList<DisplayItem> &items = m_doc.pages.back().items;
        for (const CItem &ci : b.items) {
            const Item &it = *ci.item;
            DisplayItem d;
            d.type = it.type;
            d.rect = QRectF(m_left + it.x, m_top + bandY + it.y, it.w, it.h);
            d.font = ci.font;
            d.align = it.align;
            d.valign = it.valign;
            d.wrap = it.wrap;
            d.frame = it.frame;
            d.lineWidth = it.lineWidth;
            d.keepAspect = it.keepAspect;
            d.band = b.ref.kind;
            d.group = b.ref.group;
            if (it.type == ItemType::Text) {
                const bool later = ci.hasPages || (ci.hasAggregate && scope.kind == Scope::PageScope);
                if (later)
                    m_deferred.push_back({page, int(items.size()), &ci, row, scope, rowValues(row)});
                else
                    d.text = evaluate(ci, row, scope, page, -1);
            } else if (it.type == ItemType::Picture) {
                if (ci.pictureFromField) {
                    const CField &f = ci.pictureField;
                    const int r = f.master ? row : 0;
                    const QString name = r >= 0 && r < (f.master ? m_rows : f.set->rowCount())
                                             ? (f.master ? masterValue(r, f.col) : f.set->value(r, f.col))
                                                   .toString()
                                                   .trimmed()
                                             : QString();
                    // A name from the data is used only when it stays inside pic/.
                    if (isBareFileName(name))
                        d.text = m_pictures + name;
                } else {
                    d.text = ci.picturePath;
                }
            }
            items.append(d);
        }
    }

    void startPage(int nextRow)
    {
        m_doc.pages.append(Page{});
        if (m_recordRows)
            m_pageRows.push_back({-1, -1});
        m_pageSums.push_back(Sums(m_sumColumns.size(), 0));
        m_pageCounts.push_back(0);
        m_y = 0;
        m_pageHasFlow = false;
        if (m_doc.pageCount() == 1 && m_reportHeader.present) {
            emitBand(m_reportHeader, m_y, nextRow, Scope{});
            m_y += m_reportHeader.height;
            m_pageHasFlow = true;
        }
        if (m_pageHeader.present) {
            emitBand(m_pageHeader, m_y, nextRow, Scope{Scope::PageScope});
            m_y += m_pageHeader.height;
        }
    }

    void endPage()
    {
        if (m_paging && m_captured)
            return; // the page wanted is done
        if (m_pageFooter.present)
            emitBand(m_pageFooter, m_continuous ? m_y : m_flowBottom, m_lastRow, Scope{Scope::PageScope});
        if (m_continuous)
            m_doc.height = m_top + m_y + m_footerHeight + m_t.page.marginBottom;
        if (m_paging && !m_dry) {
            const int page = m_doc.pageCount() - 1;
            if (page != m_target)
                return;
            for (const Deferred &d : m_deferred)
                resolve(d, m_knownPages);
            m_deferred.clear();
            m_captured = std::move(m_doc.pages[page]);
            m_doc.pages[page] = Page{};
            m_stopped = true; // nothing further is laid out
            return;
        }
        if (m_dry || !m_pageReady || m_failed)
            return;
        // The page is complete: its late items resolved, it is painted and
        // then dropped, so that only one page is ever held.
        const int page = m_doc.pageCount() - 1;
        for (const Deferred &d : m_deferred)
            resolve(d, m_knownPages);
        m_deferred.clear();
        if (!m_pageReady(m_doc, page))
            failWith(QStringLiteral("无法输出第 %1 页").arg(page + 1));
        m_doc.pages[page].items = QList<DisplayItem>();
    }

    // Places a band below what the page holds, starting a new page first when
    // it does not fit. A page that holds nothing but its header takes the
    // band whatever its height, so layout always moves on.
    void place(const CBand &b, int row, const Scope &scope, int nextRow)
    {
        if (!b.present || m_stopped)
            return;
        if (!m_continuous && m_pageHasFlow && m_y + b.height > m_flowBottom + 1e-6) {
            if (m_maxPages > 0 && m_doc.pageCount() >= m_maxPages) {
                m_stopped = true;
                return;
            }
            endPage();
            startPage(nextRow >= 0 ? nextRow : row);
        }
        emitBand(b, m_y, row, scope);
        m_y += b.height;
        m_pageHasFlow = true;
    }

    const Template &m_t;
    const ReportData &m_data;
    int m_maxPages = 0;
    Progress m_progress;
    QElapsedTimer m_sinceReport; // since the progress was last told
    bool m_stopped = false;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_failed = false;
    QString m_failure;
    bool m_dry = false;         // a run that only counts the pages
    int m_knownPages = -1;      // the page count from the dry run
    std::function<bool(const Document &, int)> m_pageReady;
    // Rows read by a cursor (m_streaming): the columns held, each field's
    // place among them, the current and the previous row, a row kept for a
    // late item.
    bool m_streaming = false;
    QList<int> m_held;
    std::vector<int> m_slot;
    QVector<QVariant> m_cur, m_prev;
    int m_curRow = -1;
    std::shared_ptr<const QVector<QVariant>> m_snap;
    int m_snapRow = -1;
    QString m_pictures;
    Document m_doc;
    ReportDataSet *m_master = nullptr;
    int m_rows = 0;
    std::vector<int> m_order; // layout position -> master row; empty: as stored

    CBand m_reportHeader, m_pageHeader, m_detail, m_pageFooter, m_reportFooter;
    QList<CBand> m_groupHeaders, m_groupFooters;
    QList<int> m_groupFields;
    QHash<QString, int> m_fontIndex;
    std::vector<int> m_sumColumns;

    std::vector<int> m_changeLevel;
    std::vector<std::vector<int>> m_instance;
    std::vector<std::vector<Sums>> m_groupSums;
    std::vector<std::vector<int>> m_groupCounts;
    Sums m_reportSums;
    std::vector<double> m_values; // rows x summed columns
    std::vector<Sums> m_pageSums;
    std::vector<int> m_pageCounts;

    bool m_continuous = false;
    double m_left = 0, m_top = 0, m_footerHeight = 0, m_flowBottom = 0;
    double m_y = 0;
    bool m_pageHasFlow = false;
    int m_lastRow = -1;
    std::vector<Deferred> m_deferred;

    // The cursor's order: the fields of the sorting groups (none: as stored).
    QList<int> m_orderKeys;
    // Pages on demand: the first and last row each page shows (recorded by
    // the planning pass), the page laid out, the rows it reads.
    bool m_paging = false;
    bool m_recordRows = false;
    int m_target = -1;
    std::vector<std::pair<int, int>> m_pageRows;
    std::optional<Page> m_captured;
    std::vector<QVector<QVariant>> m_window;
    qint64 m_windowFirst = 0;
};

} // namespace

QFont fontOf(const FontSpec &f)
{
    // Han the family lacks comes from the simplified-Chinese face, whatever
    // the locale would pick. The glyphs are the character map's own: shaping
    // swaps digits after a Latin letter for variants ("G02") that the PDF's
    // text map cannot name, so they would read back as nothing.
    QFont font;
    font.setFamilies({f.family, QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QFont latinFontOf(const FontSpec &f)
{
    // The regions of a Noto CJK family share their Latin glyphs and metrics;
    // another region's face draws them under a font name of its own.
    static const QRegularExpression cjk(
        QStringLiteral("^(Noto (?:Sans|Serif)(?: Mono)? CJK) (SC|TC|HK|JP|KR)$"));
    const QRegularExpressionMatch m = cjk.match(f.family);
    FontSpec latin = f;
    if (m.hasMatch())
        latin.family = m.captured(1) + (m.captured(2) == QLatin1String("JP") ? QStringLiteral(" SC")
                                                                             : QStringLiteral(" JP"));
    return fontOf(latin);
}

namespace {

// The characters of the Western code page (Windows-1252).
bool isWestern(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF))
        return true;
    static const QString extra = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    return extra.contains(c);
}

} // namespace

namespace {

// The font resolved for the device, its point size scaled so that it spans
// as many device units as the painter draws for that many points.
QFont forDevice(const QFont &font, const QPaintDevice *device, double dotsPerMm)
{
    if (!device || dotsPerMm <= 0)
        return font;
    QFont out(font, device);
    const int dpi = device->logicalDpiY();
    if (dpi > 0)
        out.setPointSizeF(font.pointSizeF() * dotsPerMm * 25.4 / dpi);
    return out;
}

} // namespace

void setTextFaces(QTextLayout &layout, const FontSpec &f, const QPaintDevice *device, double dotsPerMm)
{
    // Both faces for the same device: a format's font that is not resolved
    // for it would be measured at the screen's resolution.
    layout.setFont(forDevice(fontOf(f), device, dotsPerMm));
    QTextCharFormat latin;
    latin.setFont(forDevice(latinFontOf(f), device, dotsPerMm));
    QList<QTextLayout::FormatRange> ranges;
    const QString text = layout.text();
    for (qsizetype i = 0; i < text.size();) {
        qsizetype j = i;
        while (j < text.size() && isWestern(text.at(j)))
            ++j;
        if (j > i)
            ranges.append({int(i), int(j - i), latin});
        i = j + 1;
    }
    layout.setFormats(ranges);
}

namespace {

QPageSize pageSizeOf(const Document &doc)
{
    if (doc.paper == Paper::A4)
        return QPageSize(QPageSize::A4);
    if (doc.paper == Paper::A5)
        return QPageSize(QPageSize::A5);
    const bool landscape = doc.orientation == Orientation::Landscape;
    const QSizeF portrait = landscape ? QSizeF(doc.height, doc.width) : QSizeF(doc.width, doc.height);
    return QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageLayout::Orientation orientationOf(const Document &doc)
{
    return doc.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Draws display lists; fonts are made once per document and pictures read
// once per file.
class PagePainter {
public:
    explicit PagePainter(const Document &doc)
        : m_doc(doc)
    {
        m_images.setMaxCost(64 * 1024); // KiB
    }

    void paint(int index, QPainter &p, double sx, double sy)
    {
        m_dotsPerMm = sy;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (const DisplayItem &d : m_doc.pages[index].items) {
            const QRectF r(d.rect.x() * sx, d.rect.y() * sy, d.rect.width() * sx, d.rect.height() * sy);
            QPen pen(Qt::black);
            pen.setWidthF(d.lineWidth * sx);
            pen.setCosmetic(d.lineWidth <= 0);
            switch (d.type) {
            case ItemType::Text: {
                if (d.frame) {
                    p.setPen(pen);
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(r);
                }
                if (d.text.isEmpty())
                    break;
                // A text longer than its box (a long name in a narrow
                // column) is cut at the box's edges and never runs over
                // its neighbours.
                p.setPen(Qt::black);
                p.save();
                p.setClipRect(r, Qt::IntersectClip);
                drawText(p, r, d);
                p.restore();
                break;
            }
            case ItemType::Line:
                p.setPen(pen);
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ItemType::Rect:
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
                break;
            case ItemType::Picture: {
                const QImage *img = image(d.text);
                if (!img)
                    break;
                QRectF target = r;
                if (d.keepAspect && img->width() > 0 && img->height() > 0) {
                    const QSizeF s = QSizeF(img->size()).scaled(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2,
                                    s.width(), s.height());
                }
                p.drawImage(target, *img);
                break;
            }
            }
        }
        p.restore();
    }

private:
    // Lines laid out in the item's faces, each line on one baseline.
    void drawText(QPainter &p, const QRectF &r, const DisplayItem &d)
    {
        QString text = d.text;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text);
        setTextFaces(layout, d.font >= 0 ? m_doc.fonts[d.font] : FontSpec(), p.device(), m_dotsPerMm);
        QTextOption option(d.align == HAlign::Left     ? Qt::AlignLeft
                           : d.align == HAlign::Center ? Qt::AlignHCenter
                                                       : Qt::AlignRight);
        option.setWrapMode(d.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        double height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(r.width());
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        double top = r.top();
        if (d.valign == VAlign::Middle)
            top += (r.height() - height) / 2;
        else if (d.valign == VAlign::Bottom)
            top += r.height() - height;
        layout.draw(&p, QPointF(r.left(), top));
    }

    const QImage *image(const QString &path)
    {
        if (path.isEmpty() || m_missing.contains(path))
            return nullptr;
        if (const QImage *img = m_images.object(path))
            return img;
        QImage img(path);
        if (img.isNull()) {
            m_missing.insert(path);
            return nullptr;
        }
        const int cost = int(std::max<qsizetype>(1, img.sizeInBytes() / 1024));
        auto *stored = new QImage(std::move(img));
        if (!m_images.insert(path, stored, cost))
            return nullptr; // larger than the whole cache: skipped
        return m_images.object(path);
    }

    const Document &m_doc;
    double m_dotsPerMm = 0;
    QCache<QString, QImage> m_images;
    QSet<QString> m_missing;
};

// Paints the pages of a choice, as they come, on a device whose painter has
// begun. The caller goes through the report's pages passes() times: once per
// copy when the copies are collated; otherwise once, each page wanted being
// painted its copies in a row.
class ChosenPages {
public:
    ChosenPages(const PageChoice &choice, QPagedPaintDevice &device, QPainter &p)
        : m_choice(choice)
        , m_device(device)
        , m_painter(p)
        , m_copies(qMax(1, choice.copies))
        , m_sx(device.logicalDpiX() / 25.4)
        , m_sy(device.logicalDpiY() / 25.4)
    {
    }

    int passes() const { return m_choice.collate ? m_copies : 1; }
    // `page` counts from 0.
    bool wanted(int page) const { return m_choice.pages.isEmpty() || m_choice.pages.contains(page + 1); }
    bool isLast(int page) const { return !m_choice.pages.isEmpty() && page + 1 >= m_choice.pages.lastPage(); }

    bool paint(PagePainter &painter, int page)
    {
        const int times = m_choice.collate ? 1 : m_copies;
        for (int k = 0; k < times; ++k) {
            if (m_painted > 0 && !m_device.newPage())
                return false;
            painter.paint(page, m_painter, m_sx, m_sy);
            ++m_painted;
        }
        return true;
    }

    // False, with the reason, when the choice held no page of the report.
    bool check(QString *error) const
    {
        if (m_painted > 0)
            return true;
        if (error)
            *error = QStringLiteral("报表中没有所选的页");
        return false;
    }

private:
    const PageChoice &m_choice;
    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    const int m_copies;
    const double m_sx, m_sy;
    int m_painted = 0;
};

bool paintAll(const Document &doc, QPagedPaintDevice &device, QPainter &p, const PageChoice &choice,
              QString *error)
{
    PagePainter painter(doc);
    ChosenPages chosen(choice, device, p);
    for (int pass = 0; pass < chosen.passes(); ++pass)
        for (int i = 0; i < doc.pageCount(); ++i)
            if (chosen.wanted(i) && !chosen.paint(painter, i))
                return false;
    return chosen.check(error);
}

// The page set-up of a template, as a document without pages.
Document pageSetupOf(const Template &t)
{
    Document doc;
    doc.title = t.title;
    doc.paper = t.page.paper;
    doc.orientation = t.page.orientation;
    doc.width = t.page.pageWidth();
    doc.height = t.page.pageHeight();
    return doc;
}

// Lays out and paints page by page on a device that the painter has begun
// (a template on paged paper: a continuous one has its size only at the end).
// Only the pages of `choice` are painted, and the layout stops after the
// last of them; collated copies lay the report out once per copy, the
// progress counting over all of them.
bool paintStreamed(const Template &t, const ReportData &data, QPagedPaintDevice &device, QPainter &p,
                   QString *error, const LayoutOptions &options, const PageChoice &choice)
{
    ChosenPages chosen(choice, device, p);
    const int passes = chosen.passes();
    for (int pass = 0; pass < passes; ++pass) {
        LayoutOptions once = options;
        if (options.progress && passes > 1)
            once.progress = [&options, pass, passes](qint64 done, qint64 total) {
                return options.progress(pass * total + done, passes * total);
            };
        Layouter l(t, data, once);
        std::unique_ptr<PagePainter> painter;
        l.setPageReady([&](const Document &doc, int page) {
            if (!chosen.wanted(page))
                return true;
            if (!painter)
                painter = std::make_unique<PagePainter>(doc); // the fonts are known before the first page
            if (!chosen.paint(*painter, page))
                return false;
            if (chosen.isLast(page))
                l.finish();
            return true;
        });
        if (!l.run(error))
            return false;
    }
    return chosen.check(error);
}

} // namespace

struct PagedReport::State {
    Template templ;
    const ReportData *data = nullptr;
    std::unique_ptr<Layouter> layouter;
};

PagedReport::PagedReport(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

PagedReport::~PagedReport() = default;

std::unique_ptr<PagedReport> PagedReport::prepare(const Template &t, const ReportData &data, QString *error,
                                                  const LayoutOptions &options)
{
    auto state = std::make_unique<State>();
    state->templ = t;
    state->data = &data;
    LayoutOptions paged = options;
    paged.maxPages = 0;
    state->layouter = std::make_unique<Layouter>(state->templ, data, paged);
    if (!state->layouter->plan(error))
        return nullptr;
    return std::unique_ptr<PagedReport>(new PagedReport(std::move(state)));
}

const Template &PagedReport::templ() const { return m_state->templ; }
const ReportData &PagedReport::data() const { return *m_state->data; }
const Document &PagedReport::setup() const { return m_state->layouter->setup(); }
int PagedReport::pageCount() const { return m_state->layouter->plannedPages(); }

std::optional<Page> PagedReport::page(int index, QString *error)
{
    return m_state->layouter->layOutPage(index, error);
}

std::optional<Document> PagedReport::pageDocument(int index, QString *error)
{
    auto laidOut = page(index, error);
    if (!laidOut)
        return std::nullopt;
    Document doc = setup();
    doc.pages.clear();
    doc.pages.append(std::move(*laidOut));
    return doc;
}

namespace {

bool writeDocumentPdf(const Document &doc, const QString &path, QString *error, const PageChoice &choice);

// The default printer at high resolution; none (with the reason) when no
// printer is installed or it cannot be used.
std::unique_ptr<QPrinter> defaultPrinter(QString *error)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        if (error)
            *error = QStringLiteral("没有安装打印机，无法打印！");
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) {
        if (error)
            *error = QStringLiteral("打印机 %1 不可用").arg(info.printerName());
        return nullptr;
    }
    return printer;
}

// Prints on the default printer (or the one chosen) what `write` puts into a
// PDF file, through the print layer's one path for printed PDFs.
bool printThroughPdf(const Document &setup, const std::function<bool(const QString &, QString *)> &write,
                     QString *error, QPrinter *chosen = nullptr)
{
    std::unique_ptr<QPrinter> byDefault;
    if (!chosen) {
        byDefault = defaultPrinter(error);
        if (!byDefault)
            return false;
    }
    QPrinter *printer = chosen ? chosen : byDefault.get();
    preparePrinter(setup, *printer); // the printer's own name for the paper
    return platform::printThroughPdf(*printer, write, error);
}

} // namespace

bool printReportToDefaultPrinter(const Template &t, const ReportData &data, QString *error,
                                 const LayoutOptions &options)
{
    if (t.page.continuous()) { // its one page, and so its paper, has its height only at the end
        const auto doc = layout(t, data, error, options);
        return doc && printToDefaultPrinter(*doc, error);
    }
    return printThroughPdf(
        pageSetupOf(t),
        [&](const QString &path, QString *why) { return writeReportPdf(t, data, path, why, options); }, error);
}

PageChoice pageChoiceOf(const QPrinter &printer)
{
    PageChoice choice;
    if (printer.printRange() == QPrinter::PageRange)
        choice.pages = printer.pageRanges();
    choice.copies = qMax(1, printer.copyCount());
    choice.collate = printer.collateCopies();
    return choice;
}

bool printReportOn(const Template &t, const ReportData &data, QPrinter &printer, QString *error,
                   const LayoutOptions &options, const PageChoice &choice)
{
    if (printer.printerName().isEmpty()) {
        if (error)
            *error = QStringLiteral("没有安装打印机，无法打印！");
        return false;
    }
    if (t.page.continuous()) {
        const auto doc = layout(t, data, error, options);
        return doc
               && printThroughPdf(
                   *doc, [&](const QString &path, QString *why) { return writeDocumentPdf(*doc, path, why, choice); },
                   error, &printer);
    }
    return printThroughPdf(
        pageSetupOf(t),
        [&](const QString &path, QString *why) { return writeReportPdf(t, data, path, why, options, choice); },
        error, &printer);
}

namespace {

// A PDF at the page set-up's size, painted by `paint` at 600 dpi, its text
// layer put right once it is written.
bool writePdfOf(const Document &setup, const QString &path, QString *error, const platform::PdfPainter &paint)
{
    return platform::writePdfFile(path, QPageLayout(pageSizeOf(setup), orientationOf(setup), QMarginsF()),
                                  setup.title, 600, paint, error);
}

bool writeDocumentPdf(const Document &doc, const QString &path, QString *error, const PageChoice &choice)
{
    return writePdfOf(doc, path, error, [&](QPdfWriter &writer, QPainter &p, QString *why) {
        return paintAll(doc, writer, p, choice, why);
    });
}

} // namespace

bool writeReportPdf(const Template &t, const ReportData &data, const QString &path, QString *error,
                    const LayoutOptions &options, const PageChoice &choice)
{
    if (t.page.continuous()) { // its one page has its height only at the end
        const auto doc = layout(t, data, error, options);
        if (doc && writeDocumentPdf(*doc, path, error, choice))
            return true;
        QFile::remove(path);
        return false;
    }
    const bool ok = writePdfOf(pageSetupOf(t), path, error, [&](QPdfWriter &writer, QPainter &p, QString *why) {
        return paintStreamed(t, data, writer, p, why, options, choice);
    });
    if (!ok)
        QFile::remove(path); // a report cut short is no report
    return ok;
}

QString formatValue(const QVariant &value, const QString &format)
{
    return Formatter::make(format).apply(value);
}

std::optional<Document> layout(const Template &t, const ReportData &data, QString *error,
                               const LayoutOptions &options)
{
    Layouter l(t, data, options);
    return l.run(error);
}

void paintPage(const Document &doc, int page, QPainter &painter, double dotsPerMmX, double dotsPerMmY)
{
    if (page < 0 || page >= doc.pageCount())
        return;
    PagePainter(doc).paint(page, painter, dotsPerMmX, dotsPerMmY);
}

void preparePrinter(const Document &doc, QPrinter &printer)
{
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("报表") : doc.title);
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(doc));
    printer.setPageOrientation(orientationOf(doc));
}

bool printToDefaultPrinter(const Document &doc, QString *error)
{
    return printThroughPdf(doc, [&](const QString &path, QString *why) { return writePdf(doc, path, why); }, error);
}

bool writePdf(const Document &doc, const QString &path, QString *error)
{
    return writeDocumentPdf(doc, path, error, {});
}

QImage renderPage(const Document &doc, int page, double dpi)
{
    const double dpmm = dpi / 25.4;
    QImage img(QSize(int(std::ceil(doc.width * dpmm)), int(std::ceil(doc.height * dpmm))), QImage::Format_RGB32);
    if (img.isNull())
        return img;
    img.setDotsPerMeterX(int(std::lround(dpmm * 1000)));
    img.setDotsPerMeterY(int(std::lround(dpmm * 1000)));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(doc, page, p, dpmm, dpmm);
    return img;
}

} // namespace platform::report
