#include "platform/values/datetext.h"
#include "platform/values/money.h"

#include <QRegularExpression>

#include <cmath>

namespace platform::datetext {

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString timeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString dateTimeText(const QDateTime &dateTime)
{
    return dateText(dateTime.date()) + QLatin1Char(' ') + timeText(dateTime.time());
}

QString logTimeText(const QDateTime &dateTime)
{
    return dateText(dateTime.date()) + QLatin1String("  ") + timeText(dateTime.time());
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?: {1,2}(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0, 0);
    if (m.hasCaptured(4)) {
        const int seconds = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), seconds);
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

std::optional<QDate> parseDate(const QString &text)
{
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
    if (!dateTime.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return dateTimeText(dateTime);
}

QVariant toDatabase(const QDate &date)
{
    if (!date.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return dateText(date) + QStringLiteral(" 00:00:00");
}

QDateTime fromDatabase(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    return parseDateTime(value.toString()).value_or(QDateTime());
}

double toNumber14(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    const qint64 n = qint64(d.year()) * 10000000000LL + qint64(d.month()) * 100000000LL
        + qint64(d.day()) * 1000000LL + t.hour() * 10000LL + t.minute() * 100LL + t.second();
    return double(n);
}

QDateTime fromNumber14(double number)
{
    if (!std::isfinite(number) || number < 0 || number >= 1e14 || number != std::floor(number))
        return {};
    qint64 n = qint64(number);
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
    if (!date.isValid() || !time.isValid() || n < 1000)
        return {};
    return QDateTime(date, time);
}

} // namespace platform::datetext
