/*
 * Turns dates and times into fixed-width digit texts, and reads such texts back with a small
 * cursor-based reader. Formatting builds each text digit by digit from padded number parts.
 * Parsing moves one position `at` through the text with readNumber, skip and readBefore.
 * parseDateAndTime is the core parser; parseDateTime, parseDate, toDateTime and toDate are built
 * on it, and so are the database readers for text values. Database values are bound as the column
 * text or as a typed NULL. The 14-digit numeric form is split and rebuilt by place value.
 */
#include "platform/values/datetext.h"
#include "platform/values/money.h"


#include <cmath>

namespace platform::datetext {

namespace {

// Appends a number of at least `width` digits, zero-padded.
void appendPadded(QString &to, int number, int width)
{
    // Twelve characters hold the ten digits of any non-negative int plus the padding callers ask
    // for (at most 4). Digits are gathered least significant first and emitted in reverse, so 7
    // with width 2 appends "07".
    char digits[12];
    int n = 0;
    // A do-while, so that zero still writes one digit.
    do {
        digits[n++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (n < width)
        digits[n++] = '0';
    while (n > 0)
        to += QLatin1Char(digits[--n]);
}

// "first-second-third" with the given separator, the first part `width`
// digits at least and the others two, zero-padded.
QString threeParts(int first, int width, QLatin1Char separator, int second, int third)
{
    QString text;
    text.reserve(width + 6);
    appendPadded(text, first, width);
    text += separator;
    appendPadded(text, second, 2);
    text += separator;
    appendPadded(text, third, 2);
    return text;
}

// Reads one to `most` ASCII digits at `at`, moving past them; -1 when there
// are none or more than `most`.
int readNumber(QStringView text, qsizetype &at, int most)
{
    int value = 0;
    int count = 0;
    while (at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9')) {
        // Stops once more than `most` digits are seen, which also keeps `value` from growing past
        // what the field allows. With most 4, "20245" gives -1, and "2024-" gives 2024 with `at`
        // left on the '-'.
        if (++count > most)
            return -1;
        value = value * 10 + (text[at].unicode() - '0');
        ++at;
    }
    return count == 0 ? -1 : value;
}

// Moves past `c` only when it is there; at the end of the text or on another character it returns
// false and leaves `at` where it was.
bool skip(QStringView text, qsizetype &at, QLatin1Char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

// A number of one to `most` digits and the separator after it, moving past
// both; -1 when either is missing.
int readBefore(QStringView text, qsizetype &at, int most, QLatin1Char separator)
{
    const int value = readNumber(text, at, most);
    return value >= 0 && skip(text, at, separator) ? value : -1;
}

} // namespace

QString dateText(const QDate &date)
{
    // The padded path assumes a non-negative year of at most four digits, so other years and
    // invalid dates are left to QDate::toString.
    if (!date.isValid() || date.year() < 0 || date.year() > 9999)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return threeParts(date.year(), 4, QLatin1Char('-'), date.month(), date.day());
}

QString timeText(const QTime &time)
{
    // An invalid time gives the empty text, so dateTimeText with such a time ends in a lone blank.
    if (!time.isValid())
        return {};
    return threeParts(time.hour(), 2, QLatin1Char(':'), time.minute(), time.second());
}

QString dateTimeText(const QDateTime &dateTime)
{
    return dateTimeText(dateTime.date(), dateTime.time());
}

QString dateTimeText(const QDate &date, const QTime &time)
{
    return dateText(date) + QLatin1Char(' ') + timeText(time);
}

QString logTimeText(const QDateTime &dateTime)
{
    return dateText(dateTime.date()) + QLatin1String("  ") + timeText(dateTime.time());
}

std::optional<DateAndTime> parseDateAndTime(QStringView text)
{
    // Trimming first makes `at` count from the first non-blank character, which the four-digit
    // year check below relies on.
    text = text.trimmed();
    qsizetype at = 0;
    const int year = readBefore(text, at, 4, QLatin1Char('-'));
    // at == 5 means the year had exactly four digits plus its '-': "24-01-05" stops at 3 and is
    // refused.
    const int month = year >= 0 && at == 5 ? readBefore(text, at, 2, QLatin1Char('-')) : -1;
    // The day has no separator after it; whatever follows is checked below.
    const int day = month >= 0 ? readNumber(text, at, 2) : -1;
    if (day < 0)
        return std::nullopt;
    // QDate refuses days that do not exist, such as 2023-02-30, so these yield nothing.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (at == text.size())
        return DateAndTime{date, QTime(0, 0, 0)};
    // One or two blanks, then HH:mm or HH:mm:ss.
    int blanks = 0;
    // Counts up to three blanks, so that three or more can be told from two and refused.
    while (blanks < 3 && skip(text, at, QLatin1Char(' ')))
        ++blanks;
    if (blanks == 0 || blanks > 2)
        return std::nullopt;
    const int hour = readBefore(text, at, 2, QLatin1Char(':'));
    const int minute = hour >= 0 ? readNumber(text, at, 2) : -1;
    if (minute < 0)
        return std::nullopt;
    int second = 0;
    // Seconds are optional, but a ':' after the minutes must be followed by digits: "12:30:" is
    // refused.
    if (skip(text, at, QLatin1Char(':'))) {
        second = readNumber(text, at, 2);
        if (second < 0)
            return std::nullopt;
    }
    const QTime time(hour, minute, second);
    // Leftover characters ("12:30x") or a time out of range ("25:00") are refused.
    if (at != text.size() || !time.isValid())
        return std::nullopt;
    return DateAndTime{date, time};
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const auto parts = parseDateAndTime(text);
    if (!parts)
        return std::nullopt;
    return QDateTime(parts->date, parts->time);
}

std::optional<QDate> parseDate(const QString &text)
{
    // Uses the full parse, so a date followed by a malformed time yields nothing, not the date.
    const auto dt = parseDateTime(text);
    if (!dt)
        return std::nullopt;
    return dt->date();
}

QDateTime toDateTime(const QString &text)
{
    const auto dt = parseDateTime(text);
    if (!dt)
        throw ConversionError(QStringLiteral("【%1】不是有效的日期时间！").arg(text).toStdString());
    return *dt;
}

QDate toDate(const QString &text)
{
    const auto d = parseDate(text);
    if (!d)
        throw ConversionError(QStringLiteral("【%1】不是有效的日期！").arg(text).toStdString());
    return *d;
}

QVariant toDatabase(const QDateTime &dateTime)
{
    // A null QVariant of string type, so the binding stays text-typed while meaning NULL.
    if (!dateTime.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return dateTimeText(dateTime);
}

QVariant toDatabase(const QDate &date)
{
    if (!date.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    // A date alone is written as the full column text at midnight.
    return dateText(date) + QStringLiteral(" 00:00:00");
}

QDateTime fromDatabase(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    // A QDateTime is returned as it is, even an invalid one; text goes through the parser.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    return parseDateTime(value.toString()).value_or(QDateTime());
}

std::optional<DateAndTime> partsFromDatabase(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dateTime = value.toDateTime();
        // Unlike fromDatabase, an invalid stored QDateTime or QDate here yields nothing.
        if (!dateTime.isValid())
            return std::nullopt;
        return DateAndTime{dateTime.date(), dateTime.time()};
    }
    if (value.typeId() == QMetaType::QDate) {
        if (!value.toDate().isValid())
            return std::nullopt;
        return DateAndTime{value.toDate(), QTime(0, 0)};
    }
    return parseDateAndTime(value.toString());
}

double toNumber14(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    // Each field moves to its digit position: 2024-01-05 14:30:00 gives 2024·10^10 + 1·10^8 +
    // 5·10^6 + 14·10^4 + 30·100 + 0 = 20240105143000. This is done in qint64 because the value
    // exceeds 32 bits. For years below 10000 it stays under 2^53, so the double holds it exactly.
    const qint64 n = qint64(d.year()) * 10000000000LL + qint64(d.month()) * 100000000LL
        + qint64(d.day()) * 1000000LL + t.hour() * 10000LL + t.minute() * 100LL + t.second();
    return double(n);
}

QDateTime fromNumber14(double number)
{
    // Refuses NaN, infinities, negatives, fractions and numbers of fifteen or more digits.
    if (!std::isfinite(number) || number < 0 || number >= 1e14 || number != std::floor(number))
        return {};
    qint64 n = qint64(number);
    // Takes two digits at a time from the right: 20240105143000 gives second 0, minute 30, hour
    // 14, day 5, month 1, and leaves 2024 as the year.
    const int second = int(n % 100);
    n /= 100;
    const int minute = int(n % 100);
    n /= 100;
    const int hour = int(n % 100);
    n /= 100;
    const int day = int(n % 100);
    n /= 100;
    const int month = int(n % 100);
    n /= 100;
    const QDate date(int(n), month, day);
    const QTime time(hour, minute, second);
    // n < 1000 refuses years of fewer than four digits, so every number below 10^13 gives an
    // invalid QDateTime.
    if (!date.isValid() || !time.isValid() || n < 1000)
        return {};
    return QDateTime(date, time);
}

} // namespace platform::datetext
