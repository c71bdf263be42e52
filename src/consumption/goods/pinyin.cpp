#include "consumption/goods/pinyin.h"

#include <QStringEncoder>

namespace consumption {

namespace {
struct Range {
    int first;
    int last;
    char letter;
};
// The GB2312 first-level characters are ordered by pinyin: each letter owns
// one run of codes. X runs up to the last character before Y (53688).
constexpr Range kRanges[] = {
    {45217, 45252, 'A'}, {45253, 45760, 'B'}, {45761, 46317, 'C'}, {46318, 46825, 'D'},
    {46826, 47009, 'E'}, {47010, 47296, 'F'}, {47297, 47613, 'G'}, {47614, 48118, 'H'},
    {48119, 49061, 'J'}, {49062, 49323, 'K'}, {49324, 49895, 'L'}, {49896, 50370, 'M'},
    {50371, 50613, 'N'}, {50614, 50621, 'O'}, {50622, 50905, 'P'}, {50906, 51386, 'Q'},
    {51387, 51445, 'R'}, {51446, 52217, 'S'}, {52218, 52697, 'T'}, {52698, 52979, 'W'},
    {52980, 53688, 'X'}, {53689, 54480, 'Y'}, {54481, 55289, 'Z'},
};
} // namespace

QChar GetPyInitial(unsigned char b1, unsigned char b2)
{
    const int code = b1 * 256 + b2;
    for (const Range &r : kRanges) {
        if (code >= r.first && code <= r.last)
            return QChar::fromLatin1(r.letter);
    }
    return QChar();
}

QString GetPyInitials(const QString &text)
{
    QString result;
    QStringEncoder gb("GB18030");
    // Character by character (a pair of surrogates is one), so that a
    // one-byte character never shifts the pairs of the characters after it.
    for (qsizetype i = 0; i < text.size() && result.size() < kPyInitialsLength; ++i) {
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            length = 2;
        const QByteArray bytes = gb.encode(QStringView(text).mid(i, length));
        i += length - 1;
        if (bytes.size() != 2)
            continue;
        const QChar letter = GetPyInitial(uchar(bytes.at(0)), uchar(bytes.at(1)));
        if (!letter.isNull())
            result.append(letter);
    }
    return result;
}

} // namespace consumption
