/*
 * Reads and writes ini files by loading the whole file into a list of parsed lines, looking up or
 * editing those lines, and writing the list back. load() decodes the bytes and classifies each
 * line with parseLine(); findSection() and findKey() turn a section and key name into line
 * indexes, compared without case; setKey() edits the list in place; save() joins the raw lines
 * with the file's own line end and hands the bytes to replaceFile(). No state survives between
 * calls: every IniFile method loads the file again, so each call sees the file as it is on disk.
 */
#include "platform/ini/ini.h"

#include "platform/files/files.h"
#include "platform/files/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// One line of the file; save() writes back only raw, so a changed line must be rebuilt through
// parseLine() to keep its parsed fields and its text in step.
struct Line {
    enum Type { Other, Section, Key };
    QString raw;     // the line as it stands in the file, without its line end
    Type type = Other;
    QString name;    // section or key name
    QString value;   // key value
};

struct Document {
    QList<Line> lines;
    // Set to "\r\n" by load() when the file holds any CRLF; save() then ends every line with it.
    QString eol = QStringLiteral("\n");
};

// The range of lines of one section: its header line and the first line
// after it (the next header or the end of the file).
struct Range {
    int header = -1;
    int end = -1;
    bool found() const { return header >= 0; }
};

// Lines are already split at '\n', so a newline never reaches this test; a stray '\r' counts as a
// blank.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Trims only the blanks above, not every Unicode space, so for example an ideographic space stays
// part of a name or value.
QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// A blank or ';' line stays Other; a trimmed line starting with '[' is a Section named by the text
// up to the first ']', so "[ Net ] x" gives "Net"; otherwise the first '=' splits name and value,
// "  a = 1 2 " giving "a" and "1 2". A line without '=' or starting with '=' stays Other.
Line parseLine(const QString &raw)
{
    Line line;
    line.raw = raw;
    const QString t = trimBlanks(raw);
    if (t.isEmpty() || t.startsWith(u';'))
        return line;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        line.type = Line::Section;
        // close - 1 is the length between '[' and ']'; with no ']' the -1 makes mid() take the
        // rest of the line.
        line.name = trimBlanks(QStringView(t).mid(1, close < 0 ? -1 : close - 1));
        return line;
    }
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return line;
    const QString key = trimBlanks(QStringView(t).left(eq));
    if (key.isEmpty())
        return line;
    line.type = Line::Key;
    line.name = key;
    line.value = trimBlanks(QStringView(t).mid(eq + 1));
    return line;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// A UTF-8 byte-order mark is stripped, then the bytes are decoded strictly as UTF-8; a single
// invalid sequence makes the whole file decode as GB18030 instead, or in the local 8-bit encoding
// when no GB18030 codec is available.
QString decode(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (gb.isValid())
        return gb.decode(bytes);
    return QString::fromLocal8Bit(bytes);
}

enum class Load { Ok, Missing, Unreadable };

// Missing means only that the file does not exist; a file that exists but cannot be opened or read
// is Unreadable, which reads treat like Missing but writes refuse, so such a file is not replaced
// by a fresh document.
Load load(const QString &path, Document &doc, QString *error = nullptr)
{
    QFile file(path);
    if (!file.exists())
        return Load::Missing;
    // Qt's text of the failure goes to the log, the system's words to the caller.
    auto unreadable = [&] {
        // errno is captured before qWarning() can change it.
        const int err = errno;
        qWarning("reading %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        if (error)
            *error = err != 0 ? files::systemErrorText(err) : QStringLiteral("无法读取文件");
        return Load::Unreadable;
    };
    // Cleared so that a failure which sets no errno reports the generic text rather than a stale
    // code.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    const QString text = decode(bytes);
    // One CRLF anywhere is enough for the whole file to be written back with CRLF.
    if (text.contains(QLatin1String("\r\n")))
        doc.eol = QStringLiteral("\r\n");
    // Example: "a=1\r\nb=2\r\n" splits into "a=1\r", "b=2\r" and ""; the empty last piece is
    // dropped and each '\r' chopped, leaving two lines.
    QStringList raw = text.split(u'\n');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast(); // the line end of the last line
    for (QString &r : raw) {
        if (r.endsWith(u'\r'))
            r.chop(1);
        doc.lines.append(parseLine(r));
    }
    return Load::Ok;
}

// The first header with a matching name wins; the range ends at the very next header of any name,
// so a later duplicate of the section is never searched. Without a match both fields stay -1.
Range findSection(const Document &doc, const QString &section)
{
    Range r;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const Line &l = doc.lines[i];
        if (l.type != Line::Section)
            continue;
        if (r.found()) {
            r.end = i;
            return r;
        }
        if (sameName(l.name, section))
            r.header = i;
    }
    if (r.found())
        r.end = int(doc.lines.size());
    return r;
}

// With a section that was not found, header + 1 is 0 and end is -1, so the loop runs zero times
// and -1 results.
int findKey(const Document &doc, const Range &r, const QString &key)
{
    for (int i = r.header + 1; i < r.end; ++i) {
        const Line &l = doc.lines[i];
        if (l.type == Line::Key && sameName(l.name, key))
            return i;
    }
    return -1;
}

// Any failure on the way, an unreadable file included, gives nullopt, which the public reads turn
// into the caller's fallback.
std::optional<QString> lookup(const QString &path, const QString &section, const QString &key)
{
    Document doc;
    if (load(path, doc) != Load::Ok)
        return std::nullopt;
    const Range r = findSection(doc, section);
    if (!r.found())
        return std::nullopt;
    const int k = findKey(doc, r, key);
    if (k < 0)
        return std::nullopt;
    return doc.lines[k].value;
}

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw IniError(QStringLiteral("无法写入文件 %1：%2").arg(path, reason).toStdString());
}

QString errnoText(int err)
{
    return files::systemErrorText(err);
}

// Replaces the file with data: a temporary file beside it is written, synced
// and renamed over the target, then the folder is synced, so the file holds
// either its old or its new content whatever happens in between.
void replaceFile(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QString folder = info.absolutePath();

    struct stat old {};
    // The old permission bits are copied onto the temporary below, so the rewrite does not reset
    // them to the umask default.
    const bool hadFile = ::stat(target.constData(), &old) == 0;

    QByteArray temp;
    int fd = -1;
    // The random base-36 suffix and O_EXCL keep a new temporary from reusing an existing file;
    // only a name clash (EEXIST) is retried, up to 16 times, and any other error stops at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
                                 + QString::number(QRandomGenerator::global()->generate64(), 36)
                                 + QStringLiteral(".tmp"));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        fail(path, errnoText(errno));

    // Closes and removes the temporary before throwing, so a failed write leaves no stray file and
    // the target as it was.
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        fail(path, errnoText(err));
    };
    if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0)
        abandon(errno);
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // write() may take fewer bytes than asked; the loop advances by n until all of data is out
        // and retries a write interrupted by a signal.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno);
        }
        p += n;
        left -= n;
    }
    // Syncing before the rename makes the new content durable before it can replace the old file.
    if (::fsync(fd) != 0)
        abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail(path, errnoText(err));
    }
    // A rename within one folder replaces the target in one step, which is why the temporary is
    // made beside it.
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail(path, errnoText(err));
    }
    // Syncing the folder makes the rename itself durable; a failure here is not reported, as the
    // file is already in place.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Every line, the last included, gets the document's line end, and the text is encoded as UTF-8
// without a byte-order mark, even when the file was read as GB18030.
void save(const QString &path, const Document &doc)
{
    QString text;
    for (const Line &l : doc.lines) {
        text += l.raw;
        text += doc.eol;
    }
    QStringEncoder utf8(QStringEncoder::Utf8);
    replaceFile(path, utf8.encode(text));
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

} // namespace

// A name with no '/' is taken as a file in the configuration folder and marks the object so that
// writes create that folder first; any other name is used as given.
IniFile::IniFile(const QString &fileName)
    : m_path(fileName.contains(u'/') ? fileName : Paths::configFolder() + fileName)
    , m_inConfigFolder(!fileName.contains(u'/'))
{
}

QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    return lookup(m_path, section, key).value_or(fallback);
}

// Example: "0x1F" gives 31 and "42" gives 42; "-0x1F", "4.2" or "12a" fail to convert and give the
// fallback, as does a key present with an empty value.
int IniFile::readInteger(const QString &section, const QString &key, int fallback) const
{
    const std::optional<QString> text = lookup(m_path, section, key);
    if (!text || text->isEmpty())
        return fallback;
    bool ok = false;
    int value = 0;
    if (text->startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text->mid(2).toInt(&ok, 16);
    else
        value = text->toInt(&ok, 10);
    return ok ? value : fallback;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return lookup(m_path, section, key).has_value();
}

// A section that appears several times is listed once, spelled as at its first occurrence.
QStringList IniFile::sections() const
{
    Document doc;
    QStringList out;
    if (load(m_path, doc) != Load::Ok)
        return out;
    for (const Line &l : doc.lines) {
        if (l.type == Line::Section && !out.contains(l.name, Qt::CaseInsensitive))
            out.append(l.name);
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    Document doc;
    QStringList out;
    if (load(m_path, doc) != Load::Ok)
        return out;
    const Range r = findSection(doc, section);
    // r.found() in the condition yields an empty list for a missing section; keys come from the
    // first occurrence of the section only.
    for (int i = r.header + 1; r.found() && i < r.end; ++i) {
        const Line &l = doc.lines[i];
        if (l.type == Line::Key && !out.contains(l.name, Qt::CaseInsensitive))
            out.append(l.name);
    }
    return out;
}

namespace {

// Sets one key in the loaded document (see IniFile::writeString).
void setKey(const QString &path, Document &doc, const IniEntry &entry)
{
    const QString &section = entry.section;
    const QString &key = entry.key;
    const QString &value = entry.value;
    // Names must be non-blank and free of line breaks, and the key free of '=', so that the
    // written line reads back as the same key; the throw comes before anything is saved.
    if (trimBlanks(section).isEmpty() || trimBlanks(key).isEmpty() || hasLineBreak(section)
        || hasLineBreak(key) || hasLineBreak(value) || key.contains(u'='))
        fail(path, QStringLiteral("节、键或值不合法"));

    // The key is trimmed but the value is written as given, so its outer blanks stay in the file
    // while reads see it trimmed.
    const Line keyLine = parseLine(trimBlanks(key) + u'=' + value);
    const Range r = findSection(doc, section);
    if (!r.found()) {
        // A blank line separates the new section from the one before, unless the file is empty or
        // already ends with a blank line.
        if (!doc.lines.isEmpty() && !trimBlanks(doc.lines.last().raw).isEmpty())
            doc.lines.append(Line{});
        doc.lines.append(parseLine(u'[' + trimBlanks(section) + u']'));
        doc.lines.append(keyLine);
    } else if (const int k = findKey(doc, r, key); k >= 0) {
        // the key keeps the spelling it has in the file
        doc.lines[k] = parseLine(doc.lines[k].name + u'=' + value);
    } else {
        // The new key goes before the section's trailing blank lines so the gap before the next
        // header stays; example: header at 3, a key at 4, a blank at 5 and end 6 give at = 5.
        int at = r.end;
        while (at - 1 > r.header && trimBlanks(doc.lines[at - 1].raw).isEmpty())
            --at;
        doc.lines.insert(at, keyLine);
    }
}

} // namespace

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    writeStrings({{section, key, value}});
}

// A missing file counts as empty and is created; all entries are applied to the one loaded
// document before it is saved, so an invalid entry throws with the file unchanged.
void IniFile::writeStrings(const QList<IniEntry> &entries)
{
    Document doc;
    QString error;
    if (load(m_path, doc, &error) == Load::Unreadable)
        fail(m_path, error);
    for (const IniEntry &entry : entries)
        setKey(m_path, doc, entry);

    // Only the configuration folder is created; for any other path a missing folder makes the
    // temporary file, and so the write, fail.
    if (m_inConfigFolder)
        QDir().mkpath(QFileInfo(m_path).absolutePath());
    save(m_path, doc);
}

// Every duplicate of the key inside the first matching section is removed, walking backwards so
// the indexes still to be visited stay valid; the file is rewritten only when something was
// removed.
void IniFile::deleteKey(const QString &section, const QString &key)
{
    Document doc;
    QString error;
    const Load loaded = load(m_path, doc, &error);
    if (loaded == Load::Missing)
        return;
    if (loaded == Load::Unreadable)
        fail(m_path, error);
    const Range r = findSection(doc, section);
    if (!r.found())
        return;
    bool removed = false;
    for (int i = r.end - 1; i > r.header; --i) {
        const Line &l = doc.lines[i];
        if (l.type == Line::Key && sameName(l.name, key)) {
            doc.lines.removeAt(i);
            removed = true;
        }
    }
    if (removed)
        save(m_path, doc);
}

} // namespace platform
