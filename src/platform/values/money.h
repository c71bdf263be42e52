#pragma once
#include <QString>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <stdexcept>

namespace platform {

// A text that should hold a number (or a date) but does not. Its message is
// what the standard error box shows.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An amount of money: a 64-bit count of ten-thousandths, so that sums and
// differences are exact. Converted to and from REAL at the database boundary.
// Results that do not fit into 64 bits throw std::overflow_error.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;

    // A count of ten-thousandths, e.g. fromUnits(12345) is 1.2345.
    static constexpr Money fromUnits(std::int64_t units) { return Money(units); }
    // A whole amount, e.g. fromInt(120) is 120.
    static Money fromInt(std::int64_t whole);
    // The nearest ten-thousandth of the value as its shortest decimal text
    // reads (2.675 is 2.675, not the binary 2.67499...), half away from zero.
    // NaN and infinities throw ConversionError.
    static Money fromDouble(double value);
    // A plain number: optional blanks, an optional sign, digits with at most
    // one decimal point ("120.5", "-3", "  7.25 ", ".5"). Anything else throws
    // ConversionError. More than four decimals round half away from zero.
    static Money fromText(const QString &text);
    // A database value: NULL and the empty text read as 0.
    static Money fromDatabase(const QVariant &value);

    std::int64_t units() const { return m_units; }
    double toDouble() const;
    // A REAL of at most four decimals. The database keeps money as REAL,
    // exact only up to a bound: an amount beyond ±9,999,999,999.99 throws
    // std::overflow_error ("金额超出允许范围！") instead of being stored
    // inexactly, so a write that would store one stops before it runs.
    QVariant toDatabase() const;
    // The largest amount the database keeps exactly.
    static Money storableLimit();
    bool isStorable() const;

    // Two decimals, half away from zero.
    Money round2() const;

    // Shortest plain number text: "120.5", "120", "-0.01", "0". Like the
    // general float-to-text form it keeps at most 15 significant digits.
    QString toPlainText() const;
    // Rounded to two decimals and written with exactly two: "120.50".
    QString toText2() const;

    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator-() const;
    Money &operator+=(Money other) { return *this = *this + other; }
    Money &operator-=(Money other) { return *this = *this - other; }
    // Multiplication by a factor taken as the decimal its shortest text reads
    // (0.5, 0.85, 1.15): exact, then rounded to a ten-thousandth half away
    // from zero. 1.15 * 0.5 is 0.575, which round2() makes 0.58.
    Money operator*(double factor) const;

    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr bool operator==(Money, Money) = default;

private:
    constexpr explicit Money(std::int64_t units) : m_units(units) {}
    std::int64_t m_units = 0;
};

// Plain numbers held as doubles (points, discounts, hours).

// value rounded to `decimals` decimals, half away from zero, taking the value
// as its shortest decimal text reads (so 2.675 rounds to 2.68).
double roundHalfAway(double value, int decimals);
// Shortest plain text of a double as the general float-to-text form writes it:
// at most 15 significant digits, no trailing zeros ("0.85", "12", "-3.5").
QString plainNumberText(double value);
// A plain number as Money::fromText accepts it; anything else throws
// ConversionError.
double parseNumber(const QString &text);

} // namespace platform
