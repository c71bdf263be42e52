/*
 * Exercises Money, a signed amount held as a qint64 count of ten-thousandths, along with the free
 * helpers parseNumber, roundHalfAway and plainNumberText. Each data-driven test gets its rows from
 * the matching _data slot through QFETCH. Text comes in through fromText and goes out through
 * toText2 or toPlainText, and doubles come in through fromDouble, fromDatabase or multiplication
 * by a factor. Rounding is half away from zero throughout. Unreadable input raises
 * ConversionError, and results past the qint64 range raise std::overflow_error.
 */
#include "platform/values/money.h"

#include <QtTest>

#include <limits>

using platform::ConversionError;
using platform::Money;

// Registers Money with the meta-type system so that QTest::addColumn<Money> and QFETCH(Money, ...)
// in roundingAndTexts can carry it.
Q_DECLARE_METATYPE(Money)

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("units");
        // Units are the amount times 10000: "120.5" gives 1205000 and "-3" gives -30000.
        QTest::newRow("decimal") << "120.5" << qint64(1205000);
        QTest::newRow("negative whole") << "-3" << qint64(-30000);
        QTest::newRow("blanks around") << "  7.25 " << qint64(72500);
        QTest::newRow("leading point") << ".5" << qint64(5000);
        QTest::newRow("trailing point") << "5." << qint64(50000);
        QTest::newRow("plus sign") << "+2" << qint64(20000);
        QTest::newRow("leading zeros") << "007.10" << qint64(71000);
        // Only the fifth decimal decides, half away from zero: "1.23455" becomes 12346,
        // "1.23454999" stays 12345 because its fifth digit is 4, and "-1.23455" becomes -12346.
        QTest::newRow("fifth decimal rounds up") << "1.23455" << qint64(12346);
        QTest::newRow("fifth decimal rounds down") << "1.23454999" << qint64(12345);
        QTest::newRow("negative half away") << "-1.23455" << qint64(-12346);
        QTest::newRow("tiny half") << "0.00005" << qint64(1);
        QTest::newRow("below half") << "0.000049" << qint64(0);
    }
    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, units);
        QCOMPARE(Money::fromText(text).units(), units);
    }

    void fromTextRefusesWhatIsNotAPlainNumber_data()
    {
        QTest::addColumn<QString>("text");
        // Every text here must throw from both fromText and parseNumber, so the two readers refuse
        // the same inputs: a lone sign or point, repeated points or signs, letters, exponents,
        // separators and hex prefixes.
        for (const char *t : {"", "   ", "-", ".", "-.", "1.2.3", "1-2", "abc", "12a", "1e5", "1,000", "0x10",
                              "--1"})
            QTest::newRow(t[0] ? t : "empty") << QString::fromLatin1(t);
    }
    void fromTextRefusesWhatIsNotAPlainNumber()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ConversionError, Money::fromText(text));
        QVERIFY_THROWS_EXCEPTION(ConversionError, platform::parseNumber(text));
    }

    void fromTextRefusesAmountsOutOfRange()
    {
        // Twenty nines lie past the qint64 range of units and throw. 922337203685477.5807 maps
        // exactly onto the largest qint64, so the top of the range can still be reached from text.
        QVERIFY_THROWS_EXCEPTION(ConversionError, Money::fromText("99999999999999999999"));
        QCOMPARE(Money::fromText("922337203685477.5807").units(), std::numeric_limits<qint64>::max());
    }

    void roundingAndTexts_data()
    {
        QTest::addColumn<Money>("value");
        QTest::addColumn<QString>("text2");
        QTest::addColumn<QString>("plain");
        // fromDouble takes the double as its shortest text reads.
        QTest::newRow("2.675") << Money::fromDouble(2.675) << "2.68" << "2.675";
        QTest::newRow("-0.005") << Money::fromDouble(-0.005) << "-0.01" << "-0.005";
        QTest::newRow("1.005") << Money::fromDouble(1.005) << "1.01" << "1.005";
        // 1.15 times 0.5 gives exactly 5750 units, so the plain text is "0.575" and toText2 rounds
        // it half away to "0.58".
        QTest::newRow("1.15 x 0.5") << Money::fromText("1.15") * 0.5 << "0.58" << "0.575";
        QTest::newRow("120.5") << Money::fromText("120.5") << "120.50" << "120.5";
        QTest::newRow("whole") << Money::fromInt(120) << "120.00" << "120";
        QTest::newRow("zero") << Money() << "0.00" << "0";
        QTest::newRow("small negative") << Money::fromText("-0.01") << "-0.01" << "-0.01";
        // -0.004 rounds to zero at two decimals and prints without a sign, while the plain text
        // keeps "-0.004".
        QTest::newRow("negative rounds to zero") << Money::fromText("-0.004") << "0.00" << "-0.004";
        QTest::newRow("ten-thousandth") << Money::fromUnits(1) << "0.00" << "0.0001";
        QTest::newRow("large") << Money::fromText("1234567.891") << "1234567.89" << "1234567.891";
        // The general float-to-text form keeps 15 significant digits.
        QTest::newRow("sixteen digits") << Money::fromText("123456789012.3456") << "123456789012.35"
                                        << "123456789012.346";
    }
    void roundingAndTexts()
    {
        QFETCH(Money, value);
        QFETCH(QString, text2);
        QFETCH(QString, plain);
        QCOMPARE(value.toText2(), text2);
        QCOMPARE(value.toPlainText(), plain);
        QCOMPARE(value.round2().toText2(), text2);
        // round2 must give whole cents, so its units are a multiple of 100; 2.675 (26750 units)
        // becomes 26800.
        QCOMPARE(value.round2().units() % 100, 0);
    }

    void arithmeticIsExact()
    {
        // fromDouble reads the shortest text of the double, so 0.1 and 0.2 become 1000 and 2000
        // units and sum to exactly 0.3. A thousand additions of 0.01 likewise land exactly on 10.
        QCOMPARE(Money::fromDouble(0.1) + Money::fromDouble(0.2), Money::fromText("0.3"));
        Money sum;
        for (int i = 0; i < 1000; ++i)
            sum += Money::fromDouble(0.01);
        QCOMPARE(sum, Money::fromInt(10));
        QCOMPARE(Money::fromInt(5) - Money::fromText("5.01"), Money::fromText("-0.01"));
        QVERIFY(Money::fromText("-0.01") < Money());
        QCOMPARE(-Money::fromText("2.5"), Money::fromText("-2.5"));
    }

    void multiplyByDecimalFactor_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("product");
        QTest::newRow("half") << "1.15" << 0.5 << "0.575";
        QTest::newRow("discount") << "100" << 0.85 << "85";
        QTest::newRow("tenth") << "100" << 0.1 << "10";
        // Products are rounded to a ten-thousandth: 19.99 × 0.333 = 6.65667, whose fifth decimal 7
        // lifts it to 6.6567.
        QTest::newRow("rounded to a ten-thousandth") << "19.99" << 0.333 << "6.6567";
        // 0.0001 × 0.5 is exactly half a unit and rounds away from zero, to 0.0001 here and to
        // -0.0001 in the next row.
        QTest::newRow("half a ten-thousandth away from zero") << "0.0001" << 0.5 << "0.0001";
        QTest::newRow("negative half a ten-thousandth") << "-0.0001" << 0.5 << "-0.0001";
        QTest::newRow("negative factor") << "10" << -0.15 << "-1.5";
        QTest::newRow("large factor") << "2.5" << 1e6 << "2500000";
        QTest::newRow("tiny factor") << "1000" << 1e-30 << "0";
    }
    void multiplyByDecimalFactor()
    {
        QFETCH(QString, amount);
        QFETCH(double, factor);
        QFETCH(QString, product);
        QCOMPARE((Money::fromText(amount) * factor).toPlainText(), product);
    }

    void databaseBoundary()
    {
        QCOMPARE(Money::fromDatabase(QVariant()), Money());
        QCOMPARE(Money::fromDatabase(QVariant(QMetaType(QMetaType::Double))), Money());
        QCOMPARE(Money::fromDatabase(QString()), Money());
        QCOMPARE(Money::fromDatabase(QString("  ")), Money());
        QCOMPARE(Money::fromDatabase(QString("7.25")), Money::fromText("7.25"));
        QCOMPARE(Money::fromDatabase(qlonglong(3)), Money::fromInt(3));
        QCOMPARE(Money::fromDatabase(120.5), Money::fromText("120.5"));
        // For each of these amounts, toDatabase yields a Double variant, and reading that back
        // through fromDatabase gives the identical Money.
        for (const char *t : {"1234567.8901", "-0.0001", "0.3", "99999999.9999"}) {
            const Money m = Money::fromText(t);
            const QVariant v = m.toDatabase();
            QCOMPARE(v.typeId(), QMetaType::Double);
            QCOMPARE(Money::fromDatabase(v), m);
        }
    }

    void overflowIsRefused()
    {
        const Money max = Money::fromUnits(std::numeric_limits<qint64>::max());
        // Negating max gives one above the qint64 minimum, so taking away two units passes the
        // bottom of the range. Overflow raises std::overflow_error, while NaN is refused as a
        // ConversionError.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, max + Money::fromUnits(1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, -max - Money::fromUnits(2));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, max * 2.0);
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::fromDouble(1e300));
        QVERIFY_THROWS_EXCEPTION(ConversionError, Money::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    }

    void plainDoubles_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("rounded");
        QTest::addColumn<QString>("plain");
        QTest::newRow("2.675") << 2.675 << 2 << 2.68 << "2.675";
        QTest::newRow("-0.005") << -0.005 << 2 << -0.01 << "-0.005";
        QTest::newRow("0.125") << 0.125 << 2 << 0.13 << "0.125";
        QTest::newRow("half to whole") << 12.5 << 0 << 13.0 << "12.5";
        QTest::newRow("negative half to whole") << -12.5 << 0 << -13.0 << "-12.5";
        QTest::newRow("discount") << 0.85 << 2 << 0.85 << "0.85";
        QTest::newRow("whole") << 12.0 << 2 << 12.0 << "12";
        QTest::newRow("binary sum") << 0.1 + 0.2 << 2 << 0.3 << "0.3";
        // plainNumberText keeps at most 15 significant digits, so one third prints as
        // "0.333333333333333" and 0.1 + 0.2 prints as "0.3".
        QTest::newRow("hours") << 1.0 / 3.0 << 2 << 0.33 << "0.333333333333333";
    }
    void plainDoubles()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, rounded);
        QFETCH(QString, plain);
        QCOMPARE(platform::roundHalfAway(value, decimals), rounded);
        QCOMPARE(platform::plainNumberText(value), plain);
    }

    void parseNumberReadsPlainNumbers()
    {
        QCOMPARE(platform::parseNumber("  7.25 "), 7.25);
        QCOMPARE(platform::parseNumber("-3"), -3.0);
        QCOMPARE(platform::parseNumber("0.1"), 0.1);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
