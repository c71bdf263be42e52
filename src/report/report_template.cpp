/*
 * Turns report templates to and from JSON and checks that a template can be laid out.
 * Template::parse runs a size check, the JSON parser, the Reader (which fills a Template from its
 * defaults, refusing unknown keys and wrong types) and then check(); load() feeds it a file's
 * bytes. save() runs check() first, then toJson(), and writes the file through QSaveFile.
 * checkNames() matches a checked template's field references against actual data. parseText() and
 * parseFieldRef() tokenise the bracketed expressions that both checks and the layout rely on.
 */
#include "report/report_template.h"

#include "report/report_data.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace platform::report {

namespace {

// Warnings about unreadable, unopenable or unsavable template files are logged under this
// category; messages below info level are off by default.
Q_LOGGING_CATEGORY(lcTemplate, "korvanta.report", QtInfoMsg)

const char *const kFormatMarker = "korvanta-report";
// The "version" key must be a JSON number equal to this value; a string such as "1" is refused.
constexpr int kVersion = 1;
constexpr double kMaxCoordinate = 10000; // mm
// Bounds for page width and for a nonzero page height, in mm; a height of 0 means continuous paper
// and is exempt from them.
constexpr double kMinPage = 20, kMaxPage = 2000;

// A paper name as written in JSON, with its width and height in mm in portrait.
struct PaperSize {
    Paper paper;
    const char *name;
    double w, h;
};
// page() looks papers up by name and toJson() by value. Custom carries 0×0 because its size comes
// from the template's own width and height, and check() skips it when comparing sizes.
const PaperSize kPapers[] = {
    {Paper::A4, "A4", 210, 297},
    {Paper::A5, "A5", 148, 210},
    {Paper::Custom, "custom", 0, 0},
};

// Pairs an enum value with its JSON spelling, so that one table serves both reading (choice) and
// writing (enumToString).
template <typename E>
struct EnumName {
    E value;
    const char *name;
};
const EnumName<ItemType> kItemTypes[] = {
    {ItemType::Text, "text"}, {ItemType::Line, "line"}, {ItemType::Rect, "rect"}, {ItemType::Picture, "picture"}};
const EnumName<HAlign> kHAligns[] = {{HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}};
const EnumName<VAlign> kVAligns[] = {{VAlign::Top, "top"}, {VAlign::Middle, "middle"}, {VAlign::Bottom, "bottom"}};
const EnumName<Orientation> kOrientations[] = {{Orientation::Portrait, "portrait"},
                                               {Orientation::Landscape, "landscape"}};

// Linear search of the table; a value that is missing from it yields an empty string, which
// choice() would refuse on reading it back.
template <typename E, size_t N>
QString enumToString(const EnumName<E> (&table)[N], E v)
{
    for (const auto &e : table)
        if (e.value == v)
            return QString::fromLatin1(e.name);
    return {};
}

// Reads a JSON tree into the model, refusing unknown keys and wrong types.
// The first error wins; its path names the offending key.
class Reader {
public:
    // Holds the first failure as "path：what"; it stays empty while nothing has failed, and
    // failed() tests exactly that.
    QString error;

    bool failed() const { return !error.isEmpty(); }
    // Later failures are dropped, so reading can go on with fallback values while still reporting
    // the earliest error.
    void fail(const QString &path, const QString &what)
    {
        if (error.isEmpty())
            error = path + QStringLiteral("：") + what;
    }

    // Each key of the object that is not listed records a failure at `path`, for example an item
    // with a "colour" key at items[0].
    void onlyKeys(const QJsonObject &o, const QString &path, std::initializer_list<const char *> keys)
    {
        QSet<QString> allowed;
        for (const char *k : keys)
            allowed.insert(QString::fromLatin1(k));
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.contains(it.key()))
                fail(path, QStringLiteral("未知的属性 \"%1\"").arg(it.key()));
    }

    // A non-object yields an empty object, so every later read of its keys sees them as absent and
    // returns its fallback.
    QJsonObject object(const QJsonValue &v, const QString &path)
    {
        if (!v.isObject()) {
            fail(path, QStringLiteral("应为对象"));
            return {};
        }
        return v.toObject();
    }

    // An absent key gives the fallback without error. Any other non-number, including JSON null,
    // fails and also gives the fallback.
    double number(const QJsonObject &o, const char *key, const QString &path, double fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble()) {
            fail(path + '.' + key, QStringLiteral("应为数字"));
            return fallback;
        }
        return v.toDouble();
    }

    bool boolean(const QJsonObject &o, const char *key, const QString &path, bool fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isBool()) {
            fail(path + '.' + key, QStringLiteral("应为 true 或 false"));
            return fallback;
        }
        return v.toBool();
    }

    QString string(const QJsonObject &o, const char *key, const QString &path, const QString &fallback = {})
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isString()) {
            fail(path + '.' + key, QStringLiteral("应为文本"));
            return fallback;
        }
        return v.toString();
    }

    // A non-string value turns into an empty string, so it matches no name and the message shows
    // "?". Names are matched case-sensitively.
    template <typename E, size_t N>
    E choice(const QJsonObject &o, const char *key, const QString &path, const EnumName<E> (&table)[N], E fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        const QString s = v.toString();
        for (const auto &e : table)
            if (s == QLatin1String(e.name))
                return e.value;
        fail(path + '.' + key, QStringLiteral("无效的值 \"%1\"").arg(v.isString() ? s : QStringLiteral("?")));
        return fallback;
    }

    // Starts from FontSpec's defaults; each key that is present overrides one field.
    FontSpec font(const QJsonValue &v, const QString &path)
    {
        FontSpec f;
        const QJsonObject o = object(v, path);
        onlyKeys(o, path, {"family", "size", "bold", "italic"});
        f.family = string(o, "family", path, f.family);
        f.size = number(o, "size", path, f.size);
        f.bold = boolean(o, "bold", path, f.bold);
        f.italic = boolean(o, "italic", path, f.italic);
        return f;
    }

    // Starts from Item's defaults and overrides field by field; keys that are left out keep those
    // defaults, which is what itemToJson's omissions rely on.
    Item item(const QJsonValue &v, const QString &path)
    {
        Item it;
        const QJsonObject o = object(v, path);
        onlyKeys(o, path,
                 {"type", "x", "y", "w", "h", "text", "format", "font", "align", "valign", "wrap", "frame",
                  "lineWidth", "picture", "keepAspect"});
        // "type" is required even though choice() has a fallback; the failure is recorded, but the
        // rest of the item is still read.
        if (!o.contains(QLatin1String("type")))
            fail(path, QStringLiteral("缺少 type"));
        it.type = choice(o, "type", path, kItemTypes, it.type);
        it.x = number(o, "x", path, it.x);
        it.y = number(o, "y", path, it.y);
        it.w = number(o, "w", path, it.w);
        it.h = number(o, "h", path, it.h);
        it.text = string(o, "text", path);
        it.format = string(o, "format", path);
        // Without a "font" key the item keeps its default font rather than getting an empty
        // FontSpec.
        if (o.contains(QLatin1String("font")))
            it.font = font(o.value(QLatin1String("font")), path + QStringLiteral(".font"));
        it.align = choice(o, "align", path, kHAligns, it.align);
        it.valign = choice(o, "valign", path, kVAligns, it.valign);
        it.wrap = boolean(o, "wrap", path, it.wrap);
        it.frame = boolean(o, "frame", path, it.frame);
        it.lineWidth = number(o, "lineWidth", path, it.lineWidth);
        it.picture = string(o, "picture", path);
        it.keepAspect = boolean(o, "keepAspect", path, it.keepAspect);
        return it;
    }

    // An absent or null key means no band (nullopt), which differs from a present band with no
    // items. Top-level bands use the key as their path; group bands get paths such as
    // groups[0].header.
    std::optional<Band> band(const QJsonObject &parent, const char *key, const QString &parentPath)
    {
        const QJsonValue v = parent.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        const QString path = parentPath.isEmpty() ? QString::fromLatin1(key) : parentPath + '.' + key;
        Band b;
        const QJsonObject o = object(v, path);
        onlyKeys(o, path, {"height", "items"});
        b.height = number(o, "height", path, b.height);
        const QJsonValue items = o.value(QLatin1String("items"));
        if (!items.isUndefined()) {
            if (!items.isArray()) {
                fail(path + QStringLiteral(".items"), QStringLiteral("应为数组"));
            } else {
                const QJsonArray a = items.toArray();
                // Stops reading items at the first failure, since later errors would be dropped
                // anyway.
                for (int i = 0; i < a.size() && !failed(); ++i)
                    b.items.append(item(a[i], path + QStringLiteral(".items[%1]").arg(i)));
            }
        }
        return b;
    }

    // The format marker is checked before anything else, so a foreign JSON object reports only
    // that it is not a template.
    Template templ(const QJsonObject &o)
    {
        Template t;
        onlyKeys(o, QStringLiteral("报表"),
                 {"format", "version", "title", "page", "master", "reportHeader", "pageHeader", "detail",
                  "pageFooter", "reportFooter", "groups"});
        if (o.value(QLatin1String("format")).toString() != QLatin1String(kFormatMarker)) {
            fail(QStringLiteral("format"), QStringLiteral("不是本系统的报表模板"));
            return t;
        }
        const QJsonValue ver = o.value(QLatin1String("version"));
        if (!ver.isDouble() || ver.toDouble() != kVersion)
            fail(QStringLiteral("version"), QStringLiteral("不支持的版本"));
        t.title = string(o, "title", QString());
        t.master = string(o, "master", QString());
        // Without a "page" key the template keeps PageSetup's defaults.
        if (o.contains(QLatin1String("page")))
            t.page = page(o.value(QLatin1String("page")));
        t.reportHeader = band(o, "reportHeader", {});
        t.pageHeader = band(o, "pageHeader", {});
        t.detail = band(o, "detail", {});
        t.pageFooter = band(o, "pageFooter", {});
        t.reportFooter = band(o, "reportFooter", {});
        const QJsonValue groups = o.value(QLatin1String("groups"));
        if (!groups.isUndefined()) {
            if (!groups.isArray()) {
                fail(QStringLiteral("groups"), QStringLiteral("应为数组"));
            } else {
                const QJsonArray a = groups.toArray();
                // Groups are read in array order, which is their nesting order, outermost first;
                // the index is used in the error path.
                for (int i = 0; i < a.size() && !failed(); ++i) {
                    const QString path = QStringLiteral("groups[%1]").arg(i);
                    const QJsonObject g = object(a[i], path);
                    onlyKeys(g, path, {"field", "sort", "header", "footer"});
                    Group grp;
                    grp.field = string(g, "field", path);
                    grp.sort = boolean(g, "sort", path, grp.sort);
                    grp.header = band(g, "header", path);
                    grp.footer = band(g, "footer", path);
                    t.groups.append(grp);
                }
            }
        }
        return t;
    }

    // The paper name defaults to A4. An unknown name fails and returns the PageSetup defaults
    // without reading size or margins.
    PageSetup page(const QJsonValue &v)
    {
        const QString path = QStringLiteral("page");
        PageSetup p;
        const QJsonObject o = object(v, path);
        onlyKeys(o, path, {"paper", "width", "height", "orientation", "margins"});
        const QString paperName = string(o, "paper", path, QStringLiteral("A4"));
        const PaperSize *ps = nullptr;
        for (const auto &s : kPapers)
            if (paperName == QLatin1String(s.name))
                ps = &s;
        if (!ps) {
            fail(path + QStringLiteral(".paper"), QStringLiteral("无效的纸张 \"%1\"").arg(paperName));
            return p;
        }
        p.paper = ps->paper;
        // Custom paper must state both width and height, and a missing one reads as 0. Named
        // papers may state a size, but check() later requires it to match kPapers.
        if (p.paper == Paper::Custom) {
            if (!o.contains(QLatin1String("width")) || !o.contains(QLatin1String("height")))
                fail(path, QStringLiteral("自定义纸张需要 width 和 height"));
            p.width = number(o, "width", path, 0);
            p.height = number(o, "height", path, 0);
        } else {
            p.width = number(o, "width", path, ps->w);
            p.height = number(o, "height", path, ps->h);
        }
        p.orientation = choice(o, "orientation", path, kOrientations, p.orientation);
        // Margins may be given in part; each missing side keeps PageSetup's default.
        if (o.contains(QLatin1String("margins"))) {
            const QString mp = path + QStringLiteral(".margins");
            const QJsonObject m = object(o.value(QLatin1String("margins")), mp);
            onlyKeys(m, mp, {"left", "top", "right", "bottom"});
            p.marginLeft = number(m, "left", mp, p.marginLeft);
            p.marginTop = number(m, "top", mp, p.marginTop);
            p.marginRight = number(m, "right", mp, p.marginRight);
            p.marginBottom = number(m, "bottom", mp, p.marginBottom);
        }
        return p;
    }
};

// All four font fields are always written.
QJsonObject fontToJson(const FontSpec &f)
{
    return QJsonObject{{"family", f.family}, {"size", f.size}, {"bold", f.bold}, {"italic", f.italic}};
}

// Only what differs from a fresh item is written; reading fills the rest with
// the same defaults, so a template reads back equal to what was written.
QJsonObject itemToJson(const Item &it)
{
    // Reference item used to decide which fields differ from the defaults. Type, position and size
    // are always written.
    const Item d;
    QJsonObject o;
    o["type"] = enumToString(kItemTypes, it.type);
    o["x"] = it.x;
    o["y"] = it.y;
    o["w"] = it.w;
    o["h"] = it.h;
    if (it.text != d.text)
        o["text"] = it.text;
    if (it.format != d.format)
        o["format"] = it.format;
    if (it.font != d.font)
        o["font"] = fontToJson(it.font);
    if (it.align != d.align)
        o["align"] = enumToString(kHAligns, it.align);
    if (it.valign != d.valign)
        o["valign"] = enumToString(kVAligns, it.valign);
    if (it.wrap != d.wrap)
        o["wrap"] = it.wrap;
    if (it.frame != d.frame)
        o["frame"] = it.frame;
    if (it.lineWidth != d.lineWidth)
        o["lineWidth"] = it.lineWidth;
    if (it.picture != d.picture)
        o["picture"] = it.picture;
    if (it.keepAspect != d.keepAspect)
        o["keepAspect"] = it.keepAspect;
    return o;
}

// Height and items are always written, even for a band with no items, so the band reads back as
// present.
QJsonObject bandToJson(const Band &b)
{
    QJsonArray items;
    for (const Item &it : b.items)
        items.append(itemToJson(it));
    return QJsonObject{{"height", b.height}, {"items", items}};
}

// Rejects NaN, infinities and magnitudes above kMaxCoordinate.
bool inRange(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

// Formats a size for messages with up to six significant digits: 2500.5 gives "2500.5mm", and
// 1234567 gives "1.23457e+06mm".
QString mm(double v) { return QString::number(v, 'g', 6) + QStringLiteral("mm"); }

} // namespace

// Landscape swaps the stored sizes, so A4 landscape is 297 wide. Continuous paper always uses the
// stored width; check() refuses continuous landscape.
double PageSetup::pageWidth() const
{
    return orientation == Orientation::Portrait || continuous() ? width : height;
}
// Continuous paper has no page height and reports 0. A4 landscape gives 210.
double PageSetup::pageHeight() const
{
    if (continuous())
        return 0;
    return orientation == Orientation::Portrait ? height : width;
}

// Band names used in check() messages; group bands get their 1-based group number appended there.
QString bandName(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportHeader: return QStringLiteral("报表头");
    case BandKind::PageHeader: return QStringLiteral("页头");
    case BandKind::GroupHeader: return QStringLiteral("分组头");
    case BandKind::Detail: return QStringLiteral("明细");
    case BandKind::GroupFooter: return QStringLiteral("分组尾");
    case BandKind::PageFooter: return QStringLiteral("页脚");
    case BandKind::ReportFooter: return QStringLiteral("报表尾");
    }
    return {};
}

// Forwards to the const overload; the returned pointer points into this object, which is non-const
// here.
Band *Template::band(const BandRef &ref)
{
    return const_cast<Band *>(std::as_const(*this).band(ref));
}

// Maps a present band to its address and an absent one to nullptr. A group reference outside the
// groups list also gives nullptr.
const Band *Template::band(const BandRef &ref) const
{
    auto opt = [](const std::optional<Band> &b) { return b ? &*b : nullptr; };
    switch (ref.kind) {
    case BandKind::ReportHeader: return opt(reportHeader);
    case BandKind::PageHeader: return opt(pageHeader);
    case BandKind::Detail: return opt(detail);
    case BandKind::PageFooter: return opt(pageFooter);
    case BandKind::ReportFooter: return opt(reportFooter);
    case BandKind::GroupHeader:
    case BandKind::GroupFooter:
        if (ref.group < 0 || ref.group >= groups.size())
            return nullptr;
        return opt(ref.kind == BandKind::GroupHeader ? groups[ref.group].header : groups[ref.group].footer);
    }
    return nullptr;
}

// Lists the present bands in page order. Group headers run outermost first and group footers
// innermost first: with two groups that both have a header and a footer, the order is GH0, GH1,
// Detail, GF1, GF0.
QList<BandRef> Template::bands() const
{
    QList<BandRef> out;
    auto add = [&](BandKind k, int g = -1) {
        if (band({k, g}))
            out.append({k, g});
    };
    add(BandKind::ReportHeader);
    add(BandKind::PageHeader);
    for (int g = 0; g < groups.size(); ++g)
        add(BandKind::GroupHeader, g);
    add(BandKind::Detail);
    for (int g = int(groups.size()) - 1; g >= 0; --g)
        add(BandKind::GroupFooter, g);
    add(BandKind::PageFooter);
    add(BandKind::ReportFooter);
    return out;
}

// Refuses before parsing when the bytes exceed kMaxTemplateBytes. Otherwise the steps are JSON
// syntax, top-level object, the Reader and then check(), each failure with its own message prefix.
std::optional<Template> Template::parse(const QByteArray &json, QString *error)
{
    auto refuse = [&](const QString &why) -> std::optional<Template> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (json.size() > kMaxTemplateBytes)
        return refuse(QStringLiteral("报表文件过大（超过 %1 字节）").arg(kMaxTemplateBytes));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        // The byte offset at which the JSON parser stopped goes both to the log and into the
        // user's message.
        qCWarning(lcTemplate, "report template at byte %d: %s", int(pe.offset), qUtf8Printable(pe.errorString()));
        return refuse(QStringLiteral("报表文件格式错误：第 %1 个字节处无法识别").arg(pe.offset));
    }
    if (!doc.isObject())
        return refuse(QStringLiteral("报表文件格式错误：不是本系统的报表模板"));
    Reader r;
    Template t = r.templ(doc.object());
    if (r.failed())
        return refuse(QStringLiteral("报表文件格式错误：") + r.error);
    const QString problem = t.check();
    if (!problem.isEmpty())
        return refuse(QStringLiteral("报表模板无效：") + problem);
    return t;
}

// Opens the file, reads at most kMaxTemplateBytes + 1 bytes, then hands them to parse(); it fails
// on an unopenable or oversized file without parsing.
std::optional<Template> Template::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcTemplate, "opening %s: %s", qUtf8Printable(path), qUtf8Printable(f.errorString()));
        if (error)
            *error = QStringLiteral("无法打开报表文件 %1，请检查文件是否存在、能否读取！").arg(path);
        return std::nullopt;
    }
    // Read one byte past the limit so that an over-long file is recognised
    // without reading all of it.
    const QByteArray bytes = f.read(kMaxTemplateBytes + 1);
    if (bytes.size() > kMaxTemplateBytes) {
        if (error)
            *error = QStringLiteral("报表文件过大（超过 %1 字节）：%2").arg(kMaxTemplateBytes).arg(path);
        return std::nullopt;
    }
    // Any parse failure gets the file name, without its folder, appended in parentheses to the
    // message.
    auto t = parse(bytes, error);
    if (!t && error)
        *error = *error + QStringLiteral("（%1）").arg(QFileInfo(path).fileName());
    return t;
}

// Page size and all four margins are always written, even for named papers; title and master are
// written even when empty.
QByteArray Template::toJson() const
{
    QJsonObject o;
    o["format"] = QString::fromLatin1(kFormatMarker);
    o["version"] = kVersion;
    o["title"] = title;
    o["master"] = master;
    QJsonObject p;
    // A paper value with no entry in kPapers leaves "paper" out, which page() would then read as
    // A4.
    for (const auto &s : kPapers)
        if (s.paper == page.paper)
            p["paper"] = QString::fromLatin1(s.name);
    p["width"] = page.width;
    p["height"] = page.height;
    p["orientation"] = enumToString(kOrientations, page.orientation);
    p["margins"] = QJsonObject{{"left", page.marginLeft},
                               {"top", page.marginTop},
                               {"right", page.marginRight},
                               {"bottom", page.marginBottom}};
    o["page"] = p;
    // Absent bands are left out, so they read back as nullopt.
    auto putBand = [&](const char *key, const std::optional<Band> &b) {
        if (b)
            o[QLatin1String(key)] = bandToJson(*b);
    };
    putBand("reportHeader", reportHeader);
    putBand("pageHeader", pageHeader);
    putBand("detail", detail);
    putBand("pageFooter", pageFooter);
    putBand("reportFooter", reportFooter);
    if (!groups.isEmpty()) {
        QJsonArray a;
        for (const Group &g : groups) {
            QJsonObject go{{"field", g.field}};
            // "sort" is written only when true; a missing key reads back as Group's default.
            if (g.sort)
                go["sort"] = true;
            if (g.header)
                go["header"] = bandToJson(*g.header);
            if (g.footer)
                go["footer"] = bandToJson(*g.footer);
            a.append(go);
        }
        o["groups"] = a;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Refuses a template that fails check() or whose JSON would exceed kMaxTemplateBytes, because
// load() could not read such a file back. QSaveFile replaces the file only on a successful commit,
// so a failed save leaves any old file as it was.
bool Template::save(const QString &path, QString *error) const
{
    const QString problem = check();
    if (!problem.isEmpty()) {
        if (error)
            *error = QStringLiteral("报表模板无效：") + problem;
        return false;
    }
    const QByteArray bytes = toJson();
    if (bytes.size() > kMaxTemplateBytes) {
        if (error)
            *error = QStringLiteral("报表文件过大（超过 %1 字节）").arg(kMaxTemplateBytes);
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        qCWarning(lcTemplate, "saving %s: %s", qUtf8Printable(path), qUtf8Printable(f.errorString()));
        if (error)
            *error = QStringLiteral("无法保存报表文件 %1，请检查磁盘空间及文件夹的写入权限！").arg(path);
        return false;
    }
    return true;
}

// Returns the first problem found, or an empty string. Page geometry comes first, then the master
// data set, every band and its items, the group fields, and last the band heights against the
// printable height.
QString Template::check() const
{
    const PageSetup &p = page;
    if (!std::isfinite(p.width) || p.width < kMinPage || p.width > kMaxPage)
        return QStringLiteral("纸张宽度 %1 超出范围").arg(mm(p.width));
    // A height of exactly 0 passes the range test because it stands for continuous paper; the next
    // two checks limit that case.
    if (!std::isfinite(p.height) || (p.height != 0 && (p.height < kMinPage || p.height > kMaxPage)))
        return QStringLiteral("纸张高度 %1 超出范围").arg(mm(p.height));
    if (p.height == 0 && p.paper != Paper::Custom)
        return QStringLiteral("只有自定义纸张可以不定高度");
    if (p.height == 0 && p.orientation == Orientation::Landscape)
        return QStringLiteral("不定高度的纸张不能横向打印");
    // A named paper's stored size must match its portrait size exactly: A5 with width 150 fails.
    for (const auto &s : kPapers)
        if (s.paper == p.paper && p.paper != Paper::Custom && (p.width != s.w || p.height != s.h))
            return QStringLiteral("%1 纸张的尺寸应为 %2×%3mm").arg(QLatin1String(s.name)).arg(s.w).arg(s.h);
    for (double m : {p.marginLeft, p.marginTop, p.marginRight, p.marginBottom})
        if (!std::isfinite(m) || m < 0)
            return QStringLiteral("页边距无效");
    // For example, A4 portrait with 10 mm left and right margins leaves 190 mm; less than 1 mm is
    // refused.
    const double printableW = p.pageWidth() - p.marginLeft - p.marginRight;
    if (printableW < 1)
        return QStringLiteral("左右页边距超过纸张宽度");
    const bool continuous = p.continuous();
    const double printableH = continuous ? 0 : p.pageHeight() - p.marginTop - p.marginBottom;
    if (!continuous && printableH < 1)
        return QStringLiteral("上下页边距超过纸张高度");

    // Details and groups iterate over the master data set's rows, so they cannot exist without
    // one.
    const bool needsMaster = detail.has_value() || !groups.isEmpty();
    if (needsMaster && master.trimmed().isEmpty())
        return QStringLiteral("有明细或分组时必须指定主数据集");

    // Data-set names compare case-insensitively against the master.
    auto isMaster = [&](const QString &ds) { return ds.compare(master, Qt::CaseInsensitive) == 0; };

    auto checkBand = [&](const BandRef &ref, const Band &b) -> QString {
        // Names the band in messages, with the group number counted from 1: group index 1 gives
        // the group-header name followed by 2.
        const QString where = bandName(ref.kind) + (ref.group >= 0 ? QString::number(ref.group + 1) : QString());
        if (!std::isfinite(b.height) || b.height < 0)
            return where + QStringLiteral("：高度无效");
        for (int i = 0; i < b.items.size(); ++i) {
            const Item &it = b.items[i];
            const QString at = where + QStringLiteral("第%1项：").arg(i + 1);
            if (!inRange(it.x) || !inRange(it.y) || !inRange(it.w) || !inRange(it.h))
                return at + QStringLiteral("位置或大小无效");
            // Lines may have a negative width or height, since their rect runs from one end to the
            // other and the sign gives the direction.
            if (it.type != ItemType::Line && (it.w < 0 || it.h < 0))
                return at + QStringLiteral("宽度和高度不能为负");
            if (!std::isfinite(it.font.size) || it.font.size < 1 || it.font.size > 500)
                return at + QStringLiteral("字号无效");
            if (!std::isfinite(it.lineWidth) || it.lineWidth < 0 || it.lineWidth > 50)
                return at + QStringLiteral("线宽无效");
            if (it.type == ItemType::Text) {
                QString err;
                // A text item must tokenise. Sums and counts need a master data set, and sums may
                // only add master fields.
                auto tokens = parseText(it.text, &err);
                if (!tokens)
                    return at + err;
                for (const Token &t : *tokens) {
                    if ((t.kind == Token::Sum || t.kind == Token::Count) && master.trimmed().isEmpty())
                        return at + QStringLiteral("合计和计数需要主数据集");
                    if (t.kind == Token::Sum && !isMaster(t.dataSet))
                        return at + QStringLiteral("只能对主数据集【%1】的字段合计").arg(master);
                }
            }
            if (it.type == ItemType::Picture) {
                // An empty picture is allowed and draws nothing.
                const QString pic = it.picture;
                // A picture is either a bracketed field reference, judged after trimming, or a
                // bare file name; any path is refused.
                if (pic.trimmed().startsWith('[')) {
                    QString err;
                    if (!parseFieldRef(pic, true, &err))
                        return at + err;
                } else if (!pic.isEmpty() && !isBareFileName(pic)) {
                    return at + QStringLiteral("图片必须是 pic 文件夹中的文件名：%1").arg(it.picture);
                }
            }
        }
        return {};
    };

    // bands() lists only present bands, so band(ref) is never null here.
    for (const BandRef &ref : bands()) {
        const QString err = checkBand(ref, *band(ref));
        if (!err.isEmpty())
            return err;
    }
    // Group fields are written without brackets, as data set.column, and must belong to the
    // master.
    for (int g = 0; g < groups.size(); ++g) {
        QString err;
        auto field = parseFieldRef(groups[g].field, false, &err);
        if (!field)
            return QStringLiteral("分组%1：").arg(g + 1) + err;
        if (!isMaster(field->dataSet))
            return QStringLiteral("分组%1：分组字段必须属于主数据集【%2】").arg(g + 1).arg(master);
    }

    if (!continuous) {
        // Every band that flows down the page must fit on a page between the
        // page header and the page footer, or no page could ever hold it.
        const double fixed = (pageHeader ? pageHeader->height : 0) + (pageFooter ? pageFooter->height : 0);
        if (fixed > printableH)
            return QStringLiteral("页头和页脚的高度超过了纸张的可打印高度");
        for (const BandRef &ref : bands()) {
            if (ref.kind == BandKind::PageHeader || ref.kind == BandKind::PageFooter)
                continue;
            if (band(ref)->height + fixed > printableH)
                return bandName(ref.kind) + QStringLiteral("的高度超过了纸张的可打印高度");
        }
    }
    return {};
}

// Checks that every data set and column a template names exists in `data`, returning the first one
// that is missing. It assumes check() has run: texts that do not tokenise are skipped here. Page,
// page-count, count and literal tokens need no data.
QString Template::checkNames(const ReportData &data) const
{
    auto column = [&](const QString &ds, const QString &col) -> QString {
        ReportDataSet *set = data.dataSet(ds);
        if (!set)
            return QStringLiteral("报表模板引用了不存在的数据集【%1】").arg(ds);
        if (set->columnIndex(col) < 0)
            return QStringLiteral("数据集【%1】中没有字段【%2】").arg(ds, col);
        return {};
    };
    if (!master.isEmpty() && !data.contains(master))
        return QStringLiteral("报表模板引用了不存在的数据集【%1】").arg(master);
    for (const BandRef &ref : bands()) {
        for (const Item &it : band(ref)->items) {
            if (it.type == ItemType::Text) {
                const auto tokens = parseText(it.text, nullptr);
                if (!tokens)
                    continue; // check() reports it
                for (const Token &t : *tokens) {
                    if (t.kind == Token::Field || t.kind == Token::Sum) {
                        const QString err = column(t.dataSet, t.column);
                        if (!err.isEmpty())
                            return err;
                    }
                }
            } else if (it.type == ItemType::Picture && it.picture.trimmed().startsWith('[')) {
                if (auto t = parseFieldRef(it.picture.trimmed(), true, nullptr)) {
                    const QString err = column(t->dataSet, t->column);
                    if (!err.isEmpty())
                        return err;
                }
            }
        }
    }
    for (const Group &g : groups) {
        if (auto t = parseFieldRef(g.field, false, nullptr)) {
            const QString err = column(t->dataSet, t->column);
            if (!err.isEmpty())
                return err;
        }
    }
    return {};
}

// Trims the text and, when `bracketed`, requires and strips [ ]. It splits at the first dot and
// trims both sides: "[Orders . Amount]" gives data set "Orders" and column "Amount", and "a.b.c"
// gives "a" and "b.c". A missing side or a stray bracket fails.
std::optional<Token> parseFieldRef(const QString &ref, bool bracketed, QString *error)
{
    QString s = ref.trimmed();
    if (bracketed) {
        if (!s.startsWith('[') || !s.endsWith(']')) {
            if (error)
                *error = QStringLiteral("字段应写作 [数据集.字段]：%1").arg(ref);
            return std::nullopt;
        }
        s = s.mid(1, s.size() - 2);
    }
    const int dot = s.indexOf('.');
    const QString ds = dot < 0 ? QString() : s.left(dot).trimmed();
    const QString col = dot < 0 ? QString() : s.mid(dot + 1).trimmed();
    if (ds.isEmpty() || col.isEmpty() || s.contains('[') || s.contains(']')) {
        if (error)
            *error = QStringLiteral("字段应写作 数据集.字段：%1").arg(ref);
        return std::nullopt;
    }
    Token t;
    t.kind = Token::Field;
    t.dataSet = ds;
    t.column = col;
    return t;
}

// Splits text into literals and [expression] tokens; keywords are case-insensitive. "Total:
// [SUM(Orders.Amount)] of [[x]" gives the literal "Total: ", a Sum of Orders.Amount and the
// literal " of [x]". A lone ']' outside an expression stays literal.
std::optional<QList<Token>> parseText(const QString &text, QString *error)
{
    static const QRegularExpression sumRe(QStringLiteral("^SUM\\s*\\((.*)\\)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression countRe(QStringLiteral("^COUNT\\s*(\\(\\s*\\))?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<Token> out;
    QString literal;
    // Appends pending literal text only when there is some, so adjacent expressions produce no
    // empty tokens.
    auto flush = [&] {
        if (!literal.isEmpty()) {
            out.append(Token{Token::Literal, literal, {}, {}});
            literal.clear();
        }
    };
    auto refuse = [&](const QString &why) -> std::optional<QList<Token>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text[i];
        if (c != '[') {
            literal += c;
            ++i;
            continue;
        }
        // A doubled "[[" stands for a literal '['.
        if (i + 1 < n && text[i + 1] == '[') {
            literal += '[';
            i += 2;
            continue;
        }
        // The first ']' ends the expression, so an expression cannot contain ']', and a '[' inside
        // one is refused.
        const int close = int(text.indexOf(']', i + 1));
        if (close < 0)
            return refuse(QStringLiteral("缺少 ]：%1").arg(text));
        const QString expr = text.mid(i + 1, close - i - 1).trimmed();
        if (expr.contains('['))
            return refuse(QStringLiteral("表达式中不能有 [：%1").arg(text));
        flush();
        Token t;
        // PAGE and PAGES must be the whole trimmed expression; "[page]" is accepted.
        if (expr.compare(QLatin1String("PAGE"), Qt::CaseInsensitive) == 0) {
            t.kind = Token::Page;
        } else if (expr.compare(QLatin1String("PAGES"), Qt::CaseInsensitive) == 0) {
            t.kind = Token::Pages;
        } else if (countRe.match(expr).hasMatch()) {
            t.kind = Token::Count;
        } else if (auto m = sumRe.match(expr); m.hasMatch()) {
            QString err;
            auto f = parseFieldRef(m.captured(1), false, &err);
            if (!f)
                return refuse(err);
            t = *f;
            t.kind = Token::Sum;
        } else {
            // Anything else must be a field reference; the message quotes the expression rather
            // than parseFieldRef's own wording.
            QString err;
            auto f = parseFieldRef(expr, false, &err);
            if (!f)
                return refuse(QStringLiteral("无法识别的表达式 [%1]").arg(expr));
            t = *f;
        }
        out.append(t);
        i = close + 1;
    }
    // Emits any literal text after the last expression.
    flush();
    return out;
}

// Accepts a plain file name: not empty, not "." or "..", with no slash, backslash, colon or
// control character, and no leading or trailing whitespace. "logo.png" passes; " logo.png" and
// "C:logo.png" fail.
bool isBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == '/' || c == '\\' || c == ':' || c.unicode() < 0x20)
            return false;
    return name.trimmed() == name;
}

} // namespace platform::report
