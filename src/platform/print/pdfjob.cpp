#include "platform/print/pdfjob.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QLoggingCategory>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <cstring>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcPrint, "korvanta.print", QtInfoMsg)

// Radicals (CJK Radicals Supplement, Kangxi Radicals) to the ideograph with
// the same glyph, read from the faces Han is drawn with.
const QHash<char16_t, char16_t> &radicalMap()
{
    static const QHash<char16_t, char16_t> map = [] {
        QHash<char16_t, char16_t> m;
        QString ideographs;
        for (char16_t u = 0x3400; u <= 0x4DBF; ++u)
            ideographs += QChar(u);
        for (char16_t u = 0x4E00; u <= 0x9FFF; ++u)
            ideographs += QChar(u);
        QString radicals;
        for (char16_t u = 0x2E80; u <= 0x2FDF; ++u)
            radicals += QChar(u);
        for (const char *family : {"Noto Sans CJK SC", "Noto Serif CJK SC"}) {
            QFont font;
            font.setFamily(QString::fromLatin1(family));
            const QRawFont raw = QRawFont::fromFont(font);
            if (!raw.isValid() || raw.familyName() != font.family())
                continue;
            const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
            QHash<quint32, char16_t> ideographOfGlyph;
            for (qsizetype i = 0; i < glyphs.size() && i < ideographs.size(); ++i)
                if (glyphs[i] && !ideographOfGlyph.contains(glyphs[i]))
                    ideographOfGlyph.insert(glyphs[i], ideographs.at(i).unicode());
            const QList<quint32> shared = raw.glyphIndexesForString(radicals);
            for (qsizetype i = 0; i < shared.size() && i < radicals.size(); ++i) {
                const auto it = ideographOfGlyph.constFind(shared[i]);
                if (shared[i] && it != ideographOfGlyph.constEnd() && !m.contains(radicals.at(i).unicode()))
                    m.insert(radicals.at(i).unicode(), *it);
            }
        }
        return m;
    }();
    return map;
}

// The ideograph that shares its glyph with a radical; the radical itself
// when none does.
char16_t ideographOfRadical(char16_t radical) { return radicalMap().value(radical, radical); }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The code of a four-digit <XXXX> at p (p at '<'), or -1.
int codeAt(const char *p, const char *end)
{
    if (end - p < 6 || p[0] != '<' || p[5] != '>')
        return -1;
    int v = 0;
    for (int i = 1; i <= 4; ++i) {
        const int h = hexValue(p[i]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

void writeCode(char *p, int code)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 4; i >= 1; --i) {
        p[i] = digits[code & 0xF];
        code >>= 4;
    }
}

// The name a glyph should have in place of `code`, or -1 to keep it.
int repaired(int code)
{
    if (code == 0x09)
        return 0x20;
    if (code >= 0x2E80 && code <= 0x2FDF) {
        const char16_t ideograph = ideographOfRadical(char16_t(code));
        if (ideograph != code)
            return ideograph;
    }
    return -1;
}

void repairCode(char *p, char *end, int *changed)
{
    const int code = codeAt(p, end);
    const int to = code < 0 ? -1 : repaired(code);
    if (to >= 0) {
        writeCode(p, to);
        ++*changed;
    }
}

// Skips blanks; returns the next non-blank position.
char *skipBlanks(char *p, char *end)
{
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
        ++p;
    return p;
}

// One bfrange section [p, end): entries "<lo> <hi> <dst>" or "<lo> <hi> [<d>...]".
// A range of several glyphs onto consecutive codes is kept: its names follow
// from the first.
void repairRanges(char *p, char *end, int *changed)
{
    for (;;) {
        p = skipBlanks(p, end);
        const int lo = codeAt(p, end);
        if (lo < 0)
            return;
        p = skipBlanks(p + 6, end);
        const int hi = codeAt(p, end);
        if (hi < 0)
            return;
        p = skipBlanks(p + 6, end);
        if (p < end && *p == '[') {
            ++p;
            for (;;) {
                p = skipBlanks(p, end);
                if (p >= end || *p == ']')
                    break;
                if (codeAt(p, end) < 0)
                    return;
                repairCode(p, end, changed);
                p += 6;
            }
            ++p;
        } else {
            if (codeAt(p, end) < 0)
                return;
            if (lo == hi)
                repairCode(p, end, changed);
            p += 6;
        }
    }
}

// One bfchar section: entries "<src> <dst>".
void repairChars(char *p, char *end, int *changed)
{
    for (;;) {
        p = skipBlanks(p, end);
        if (codeAt(p, end) < 0)
            return;
        p = skipBlanks(p + 6, end);
        if (codeAt(p, end) < 0)
            return;
        repairCode(p, end, changed);
        p += 6;
    }
}

char *find(char *from, char *end, const char *what)
{
    const size_t n = std::strlen(what);
    for (char *p = from; end - p >= qsizetype(n);) {
        p = static_cast<char *>(std::memchr(p, what[0], size_t(end - p)));
        if (!p || end - p < qsizetype(n))
            return nullptr;
        if (std::memcmp(p, what, n) == 0)
            return p;
        ++p;
    }
    return nullptr;
}

// Calls repair(s, e) for each section of [begin, end) that runs from an
// `open` word to its `close` word, s and e bounding what lies between.
template <class Repair>
void forEachSection(char *begin, char *end, const char *open, const char *close, Repair repair)
{
    for (char *s = find(begin, end, open); s; s = find(s, end, open)) {
        s += std::strlen(open);
        char *const e = find(s, end, close);
        if (!e)
            break;
        repair(s, e);
        s = e;
    }
}

// The names put right in one text map [begin, end): from "begincmap" to its
// "endcmap". The number of names changed.
int repairMap(char *begin, char *end)
{
    int changed = 0;
    forEachSection(begin, end, "beginbfrange", "endbfrange", [&](char *s, char *e) { repairRanges(s, e, &changed); });
    forEachSection(begin, end, "beginbfchar", "endbfchar", [&](char *s, char *e) { repairChars(s, e, &changed); });
    return changed;
}

constexpr qint64 kBlock = 1 << 20;

// The offset of the first `what` in the file at or after `from` into *found
// (-1 when there is none), reading a block at a time into `block`. False
// when the file cannot be read.
bool findInFile(QFile &file, qint64 size, qint64 from, const char *what, QByteArray &block, qint64 *found)
{
    const qint64 n = qint64(std::strlen(what));
    *found = -1;
    for (qint64 at = from; size - at >= n; at += block.size() - (n - 1)) {
        const qint64 want = qMin<qint64>(block.size(), size - at);
        if (!file.seek(at) || file.read(block.data(), want) != want)
            return false;
        if (const char *p = find(block.data(), block.data() + want, what)) {
            *found = at + (p - block.constData());
            return true;
        }
        if (want < block.size())
            break;
    }
    return true;
}

// Why the print system turned a job away, in the system's words, with what
// the operator can do about it; the print system's own text goes to the log.
QString refusalText(ipp_status_t status, const QString &printer)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return QStringLiteral("打印机“%1”现在不接受打印作业，请在打印机设置中让它接受作业后再打印！").arg(printer);
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return QStringLiteral("打印机“%1”已被停用，请在打印机设置中启用它后再打印！").arg(printer);
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("找不到打印机“%1”，请检查打印机设置后再打印！").arg(printer);
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("没有使用打印机“%1”的权限，请检查打印机设置！").arg(printer);
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return QStringLiteral("无法连接打印服务，请确认打印服务已经启动后再打印！");
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return QStringLiteral("打印机“%1”正忙，请稍后再打印！").arg(printer);
    default:
        return QStringLiteral("打印机“%1”拒绝了打印作业（错误代码 0x%2），请检查打印机后再打印！")
            .arg(printer)
            .arg(unsigned(status), 4, 16, QLatin1Char('0'));
    }
}

} // namespace

bool repairPdfTextLayer(const QString &path, QString *error)
{
    // The file is read in blocks and each text map on its own, and only the
    // maps that change are written back: a long report's PDF is never held
    // (nor mapped) whole.
    const auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("%1 PDF 文件 %2").arg(QString::fromUtf8(what), path);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.size() == 0)
        return fail("无法读取");
    const qint64 size = file.size();
    QByteArray block(qsizetype(kBlock), Qt::Uninitialized);
    QByteArray map;
    // Each text map: "begincmap" ... "endcmap", uncompressed as Qt writes it.
    qint64 at = 0;
    for (;;) {
        qint64 cmap = -1;
        if (!findInFile(file, size, at, "begincmap", block, &cmap))
            return fail("无法读取");
        if (cmap < 0)
            break;
        qint64 stop = -1;
        if (!findInFile(file, size, cmap, "endcmap", block, &stop))
            return fail("无法读取");
        if (stop < 0)
            break;
        map.resize(qsizetype(stop - cmap));
        if (!file.seek(cmap) || file.read(map.data(), map.size()) != map.size())
            return fail("无法读取");
        if (repairMap(map.data(), map.data() + map.size()) > 0
            && (!file.seek(cmap) || file.write(map.constData(), map.size()) != map.size()))
            return fail("无法写入");
        at = stop;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail("无法写入");
    return true;
}

bool printPdfFile(const QString &path, const QString &printerName, const QString &title, const QString &mediaKey,
                  bool landscape, QString *error)
{
    cups_option_t *options = nullptr;
    int count = 0;
    if (!mediaKey.isEmpty())
        count = cupsAddOption("media", mediaKey.toUtf8().constData(), count, &options);
    if (landscape)
        count = cupsAddOption("landscape", "true", count, &options);
    // The print system takes the printer's own name, without an instance.
    const QByteArray printer = printerName.section(QLatin1Char('/'), 0, 0).toUtf8();
    const int job = cupsPrintFile(printer.constData(), QFile::encodeName(path).constData(),
                                  title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0) {
        const ipp_status_t status = cupsLastError();
        qCWarning(lcPrint, "printing %s on %s: %s (IPP status 0x%04x)", qUtf8Printable(title),
                  qUtf8Printable(printerName), cupsLastErrorString(), unsigned(status));
        if (error)
            *error = refusalText(status, printerName);
        return false;
    }
    return true;
}

bool writePdfFile(const QString &path, const QPageLayout &layout, const QString &title, int resolution,
                  const PdfPainter &paint, QString *error)
{
    bool ok = false;
    QString why;
    {
        QPdfWriter writer(path);
        writer.setResolution(resolution);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Korvanta"));
        writer.setPageLayout(layout);
        QPainter p;
        if (p.begin(&writer)) {
            ok = paint(writer, p, &why);
            p.end();
        }
    }
    if (ok)
        ok = repairPdfTextLayer(path, &why);
    if (!ok && error)
        *error = why.isEmpty() ? QStringLiteral("无法写入 PDF 文件 %1").arg(path) : why;
    return ok;
}

bool printThroughPdf(const QPrinter &printer, const std::function<bool(const QString &path, QString *error)> &write,
                     QString *error)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error)
            *error = QStringLiteral("无法创建打印用的临时文件");
        return false;
    }
    const QString path = dir.filePath(QStringLiteral("print.pdf"));
    if (!write(path, error))
        return false;
    const QPageLayout layout = printer.pageLayout();
    return printPdfFile(path, printer.printerName(), printer.docName(), layout.pageSize().key(),
                        layout.orientation() == QPageLayout::Landscape, error);
}

} // namespace platform
