#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

// Texts of dates and times. The short date is yyyy-MM-dd, the long time
// HH:mm:ss; a DateTime column holds "yyyy-MM-dd HH:mm:ss", always whole.
namespace platform::datetext {

// "yyyy-MM-dd"
QString dateText(const QDate &date);
// "HH:mm:ss"
QString timeText(const QTime &time);
// "yyyy-MM-dd HH:mm:ss": the DateTime column form and the status-bar clock.
QString dateTimeText(const QDateTime &dateTime);
QString dateTimeText(const QDate &date, const QTime &time);
// "yyyy-MM-dd  HH:mm:ss" (two blanks): the time of an operation-log row.
QString logTimeText(const QDateTime &dateTime);

// Reads "yyyy-MM-dd", optionally followed by one or two blanks and
// "HH:mm" or "HH:mm:ss"; surrounding blanks are ignored and month, day and
// the time's parts may have one digit. A date alone is midnight. Anything
// else, or a date or time that does not exist, yields nothing.
std::optional<QDateTime> parseDateTime(const QString &text);
// The same, as a date and a time of day, without making a QDateTime of them
// (which works out the local time's offset from UTC): for showing a value.
struct DateAndTime {
    QDate date;
    QTime time;
};
std::optional<DateAndTime> parseDateAndTime(QStringView text);
std::optional<QDate> parseDate(const QString &text);
// The same, throwing ConversionError for a text that is not a date and time.
QDateTime toDateTime(const QString &text);
QDate toDate(const QString &text);

// The value bound for a DateTime column; a date alone binds midnight. An
// invalid value binds NULL.
QVariant toDatabase(const QDateTime &dateTime);
QVariant toDatabase(const QDate &date);
// A DateTime column's value; NULL, the empty text and an unreadable text give
// an invalid QDateTime ("no date").
QDateTime fromDatabase(const QVariant &value);
// Its date and time of day; nothing where fromDatabase gives no date.
std::optional<DateAndTime> partsFromDatabase(const QVariant &value);

// The 14-digit number yyyymmddhhmmss, e.g. 20240105143000.
double toNumber14(const QDateTime &dateTime);
// Its inverse; a number that is not such a date and time gives an invalid
// QDateTime.
QDateTime fromNumber14(double number);

} // namespace platform::datetext
