/*
 * Keeps amounts as a signed 64-bit count of units with four decimal places, and converts text,
 * doubles and database values into that count exactly. Every input first becomes a Decimal (sign,
 * digit string, power of ten), built from the text or from the shortest round-trip text of a
 * double. It is then scaled and rounded half away from zero in 128-bit integers, so range checks
 * come before narrowing. Arithmetic throws on overflow instead of wrapping, and the renderers
 * rebuild text from the units. roundHalfAway, plainNumberText and parseNumber use the same decimal
 * machinery for plain doubles.
 */
#include "platform/values/money.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform {

namespace {

using Int128 = __int128;

// Bounds for narrowing the 128-bit intermediates back into units.
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

// A decimal number: (negative ? -1 : 1) * digits * 10^exponent.
struct Decimal {
    bool negative = false;
    // "0" makes a default Decimal zero; parsers clear it before appending digits.
    std::string digits = "0";
    int exponent = 0;
};

// Callers pass at most 38, which still fits in Int128.
Int128 pow10(int n)
{
    Int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

std::string toDigits(Int128 v)
{
    // Used on magnitudes only: a zero gets "0", and a positive value gets its digits in order.
    if (v == 0)
        return "0";
    std::string s;
    while (v > 0) {
        s.insert(s.begin(), char('0' + int(v % 10)));
        v /= 10;
    }
    return s;
}

// The shortest decimal text that reads back as the same double.
Decimal decimalOf(double value)
{
    char buf[64];
    // Scientific format without a precision gives the shortest text that reads back as the same
    // double. For 123.45 that is "1.2345e+02": digits "12345" with 4 fraction digits and exponent
    // 2 make exponent -2, that is 12345·10^-2.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view text(buf, std::size_t(res.ptr - buf));
    Decimal d;
    std::size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    d.digits.clear();
    int fraction = 0;
    bool inFraction = false;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            inFraction = true;
            continue;
        }
        d.digits += text[i];
        if (inFraction)
            ++fraction;
    }
    int exp10 = 0;
    if (i < text.size())
        std::from_chars(text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0), text.data() + text.size(), exp10);
    d.exponent = exp10 - fraction;
    return d;
}

// The plain-number syntax: blanks, an optional sign, digits with at most one
// decimal point, at least one digit.
bool parseDecimal(const QString &text, Decimal &d)
{
    // Accepts "+.5" (digits "5", exponent -1) and "007" (leading zeros kept). It refuses "", ".",
    // "1e3" and a second point, which falls to the non-digit branch.
    const QString t = text.trimmed();
    int i = 0;
    d = Decimal{};
    d.digits.clear();
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        d.negative = t[i] == '-';
        ++i;
    }
    bool point = false;
    int fraction = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            d.digits += char(c.unicode());
            if (point)
                ++fraction;
        } else {
            return false;
        }
    }
    if (d.digits.empty())
        return false;
    d.exponent = -fraction;
    return true;
}

// d * 10^decimals rounded to an integer half away from zero; false when the
// magnitude reaches 10^37.
bool toScaled(const Decimal &d, int decimals, Int128 &out)
{
    // Keeping the magnitude under 10^37 leaves room for one more multiplication by 10 within
    // Int128.
    static const Int128 limit = pow10(37);
    long k = long(d.exponent) + decimals;
    std::string_view keep = d.digits;
    bool roundUp = false;
    // A negative k means digits are dropped, and only the first dropped digit decides the
    // rounding. 1.23456 to 4 places gives digits "123456", k -1, dropped '6', so 12346. 0.00005
    // gives keep "" with '5' dropped, so 1 unit. When more digits are dropped than exist, the
    // result is 0.
    if (k < 0) {
        const std::size_t drop = std::size_t(-k);
        if (drop > keep.size()) {
            out = 0;
            return true;
        }
        roundUp = keep[keep.size() - drop] >= '5';
        keep = keep.substr(0, keep.size() - drop);
        k = 0;
    }
    Int128 v = 0;
    for (char c : keep) {
        if (v > limit / 10)
            return false;
        v = v * 10 + (c - '0');
    }
    // Stops scaling once v is zero, so zero never fails the range check.
    for (; k > 0 && v != 0; --k) {
        if (v > limit / 10)
            return false;
        v *= 10;
    }
    if (roundUp)
        ++v;
    out = d.negative ? -v : v;
    return true;
}

std::int64_t toUnits(Int128 v)
{
    // Narrowing to units throws overflow_error instead of truncating.
    if (v > Int64Max || v < Int64Min)
        throw std::overflow_error("金额超出允许范围！");
    return std::int64_t(v);
}

// At most 15 significant digits, no trailing zeros, plain unless the number
// is very large or very small (then "1.5E20", "1E-6").
QString renderPlain(Decimal d)
{
    std::string &s = d.digits;
    // Leading zeros are stripped. Beyond 15 digits the number is rounded at the 15th, and a carry
    // runs through trailing nines: sixteen nines become "1" followed by fifteen zeros. Trailing
    // zeros are then folded into the exponent.
    std::size_t lead = s.find_first_not_of('0');
    if (lead == std::string::npos)
        return QStringLiteral("0");
    s.erase(0, lead);
    if (s.size() > 15) {
        const std::size_t drop = s.size() - 15;
        const bool up = s[15] >= '5';
        s.resize(15);
        d.exponent += int(drop);
        if (up) {
            int i = int(s.size()) - 1;
            while (i >= 0 && s[std::size_t(i)] == '9')
                s[std::size_t(i--)] = '0';
            if (i < 0)
                s.insert(s.begin(), '1');
            else
                ++s[std::size_t(i)];
        }
    }
    while (s.size() > 1 && s.back() == '0') {
        s.pop_back();
        ++d.exponent;
    }
    // sciExp is the power of ten of the first digit: digits "15" with exponent 19 give 20, so
    // "1.5E20". Digits "5" with exponent -3 give point -2, so "0.005".
    const int sciExp = d.exponent + int(s.size()) - 1;
    std::string out = d.negative ? "-" : "";
    if (sciExp >= 15 || sciExp < -5) {
        out += s[0];
        if (s.size() > 1)
            out += "." + s.substr(1);
        out += "E" + std::to_string(sciExp);
    } else if (d.exponent >= 0) {
        out += s + std::string(std::size_t(d.exponent), '0');
    } else {
        const int point = int(s.size()) + d.exponent;
        if (point > 0)
            out += s.substr(0, std::size_t(point)) + "." + s.substr(std::size_t(point));
        else
            out += "0." + std::string(std::size_t(-point), '0') + s;
    }
    return QString::fromStdString(out);
}

[[noreturn]] void notANumber(const QString &text)
{
    throw ConversionError(QStringLiteral("【%1】不是有效的数字！").arg(text).toStdString());
}

Decimal decimalOfUnits(std::int64_t units)
{
    Decimal d;
    d.negative = units < 0;
    // Int128 lets the most negative units be negated without overflow; exponent -4 marks the four
    // decimal places.
    Int128 mag = units;
    if (mag < 0)
        mag = -mag;
    d.digits = toDigits(mag);
    d.exponent = -4;
    return d;
}

} // namespace

Money Money::fromInt(std::int64_t whole)
{
    // The product is formed in 128 bits, so toUnits can detect a whole amount too large for the
    // units.
    return Money(toUnits(Int128(whole) * Scale));
}

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw ConversionError("不是有效的数字！");
    Int128 v;
    // Going through the shortest text makes 0.1 exactly 1000 units, not the tail of its binary
    // value. NaN and infinities raise ConversionError, while too large a value raises
    // overflow_error.
    if (!toScaled(decimalOf(value), 4, v))
        throw std::overflow_error("金额超出允许范围！");
    return Money(toUnits(v));
}

Money Money::fromText(const QString &text)
{
    Decimal d;
    if (!parseDecimal(text, d))
        notANumber(text);
    Int128 v;
    // Both bad syntax and an out-of-range value are raised as ConversionError naming the text.
    if (!toScaled(d, 4, v) || v > Int64Max || v < Int64Min)
        throw ConversionError(QStringLiteral("【%1】超出允许范围！").arg(text).toStdString());
    return Money(std::int64_t(v));
}

Money Money::fromDatabase(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return Money();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        return fromInt(value.toLongLong());
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return Money();
        return fromText(text);
    }
    default:
        return fromDouble(value.toDouble());
    }
}

double Money::toDouble() const
{
    // Exact only up to the precision of a double, about 15 significant digits.
    return double(m_units) / double(Scale);
}

Money Money::storableLimit()
{
    return fromUnits(std::int64_t(999999999999) * 100); // 9,999,999,999.99
}

bool Money::isStorable() const
{
    const std::int64_t limit = storableLimit().units();
    // The range is symmetric around zero.
    return m_units <= limit && m_units >= -limit;
}

QVariant Money::toDatabase() const
{
    // The value is bound as a double and refused beyond the storable limit.
    if (!isStorable())
        throw std::overflow_error("金额超出允许范围！");
    return QVariant(toDouble());
}

Money Money::round2() const
{
    Int128 mag = m_units;
    const bool negative = mag < 0;
    if (negative)
        mag = -mag;
    // Rounds the magnitude to a multiple of 100 units, half away from zero: 12345 units gives
    // 12300, and 12350 gives 12400.
    Int128 q = mag / 100;
    if (mag % 100 >= 50)
        ++q;
    q *= 100;
    return Money(toUnits(negative ? -q : q));
}

QString Money::toPlainText() const
{
    return renderPlain(decimalOfUnits(m_units));
}

QString Money::toText2() const
{
    // After round2 the division is exact: 12350 units give 12400, that is 124 hundredths, shown as
    // "1.24".
    Int128 hundredths = round2().m_units / 100;
    const bool negative = hundredths < 0;
    if (negative)
        hundredths = -hundredths;
    std::string out = negative ? "-" : "";
    out += toDigits(hundredths / 100) + ".";
    const int frac = int(hundredths % 100);
    out += char('0' + frac / 10);
    out += char('0' + frac % 10);
    return QString::fromStdString(out);
}

Money Money::operator+(Money other) const
{
    std::int64_t r;
    // A GCC/Clang builtin that reports overflow instead of wrapping.
    if (__builtin_add_overflow(m_units, other.m_units, &r))
        throw std::overflow_error("金额超出允许范围！");
    return Money(r);
}

Money Money::operator-(Money other) const
{
    std::int64_t r;
    if (__builtin_sub_overflow(m_units, other.m_units, &r))
        throw std::overflow_error("金额超出允许范围！");
    return Money(r);
}

Money Money::operator-() const
{
    // Goes through subtraction, so negating the most negative amount throws.
    return Money() - *this;
}

Money Money::operator*(double factor) const
{
    if (!std::isfinite(factor))
        throw ConversionError("不是有效的数字！");
    // The factor is taken as its shortest decimal. For 1.5 that is digits "15" and exponent -1, so
    // 10001 units give 150015, divided by 10 with the remainder rounded up to 15002.
    const Decimal f = decimalOf(factor);
    // The shortest text of a double has at most 17 digits, so the product
    // stays below 2^63 * 10^17 < 2^120.
    Int128 m = 0;
    for (char c : f.digits)
        m = m * 10 + (c - '0');
    Int128 mag = m_units;
    if (mag < 0)
        mag = -mag;
    Int128 p = mag * m;
    if (f.exponent >= 0) {
        for (int k = 0; k < f.exponent && p != 0; ++k) {
            // Each multiplication by 10 checks first, since a product above the int64 range could
            // never narrow anyway.
            if (p > Int64Max)
                throw std::overflow_error("金额超出允许范围！");
            p *= 10;
        }
    } else if (-f.exponent > 37) {
        // The product stays below 2^120, about 1.3·10^36, so dividing by more than 10^37 always
        // rounds to zero.
        p = 0;
    } else {
        const Int128 div = pow10(-f.exponent);
        Int128 q = p / div;
        if (2 * (p % div) >= div)
            ++q;
        p = q;
    }
    const bool negative = (m_units < 0) != f.negative;
    return Money(toUnits(negative ? -p : p));
}

double roundHalfAway(double value, int decimals)
{
    // Infinite or NaN values, and values too large to scale, come back unchanged.
    if (!std::isfinite(value))
        return value;
    Int128 v;
    // Goes through the shortest text, so a double printed as 2.675 rounds to 2.68. The result is
    // rebuilt as digits with a negative exponent ("268e-2") and read back as the nearest double. A
    // zero result is +0.0, even for negative input.
    if (!toScaled(decimalOf(value), decimals, v))
        return value;
    if (v == 0)
        return 0.0;
    std::string text = v < 0 ? "-" + toDigits(-v) : toDigits(v);
    text += "e" + std::to_string(-decimals);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

QString plainNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return renderPlain(decimalOf(value));
}

double parseNumber(const QString &text)
{
    Decimal d;
    if (!parseDecimal(text, d))
        notANumber(text);
    // Builds digits with an exponent and lets from_chars pick the nearest double. When from_chars
    // reports an error, such as a value beyond the double range, a ConversionError naming the text
    // is thrown.
    std::string s = (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent);
    double result = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), result);
    if (res.ec != std::errc())
        throw ConversionError(QStringLiteral("【%1】超出允许范围！").arg(text).toStdString());
    // A negative zero such as "-0" comes back as +0.0.
    return result == 0 ? 0.0 : result;
}

} // namespace platform
