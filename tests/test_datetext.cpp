/*
 * Tests the text forms of dates and times in platform::datetext. Formatting covers date, time,
 * database and log text, where the log form puts two blanks between date and time. Parsing is
 * strict: one or two blanks and unpadded fields are accepted, everything else is refused. It also
 * checks the QVariant database round trip and a 14-digit yyyyMMddhhmmss number form. Each parse
 * case is a data row, and a refused text must be refused by all four readers alike.
 */
#include "platform/values/datetext.h"
#include "platform/values/money.h"

#include <QtTest>

namespace dt = platform::datetext;

class TestDateText : public QObject {
    Q_OBJECT
private slots:
    void texts()
    {
        // Single-digit hour, minute and second show the zero padding in every form.
        const QDateTime t(QDate(2024, 1, 5), QTime(4, 3, 9));
        QCOMPARE(dt::dateText(t.date()), QString("2024-01-05"));
        QCOMPARE(dt::timeText(t.time()), QString("04:03:09"));
        QCOMPARE(dt::dateTimeText(t), QString("2024-01-05 04:03:09"));
        QCOMPARE(dt::logTimeText(t), QString("2024-01-05  04:03:09"));
        // Short years are padded; no date or time is no text.
        QCOMPARE(dt::dateText(QDate(987, 12, 31)), QString("0987-12-31"));
        QCOMPARE(dt::dateText(QDate()), QString());
        QCOMPARE(dt::timeText(QTime()), QString());
        QCOMPARE(dt::timeText(QTime(23, 59, 59)), QString("23:59:59"));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused
        const QDateTime t(QDate(2024, 1, 5), QTime(14, 3, 9));
        const QDateTime midnight(QDate(2024, 1, 5), QTime(0, 0));
        QTest::newRow("one blank") << "2024-01-05 14:03:09" << t;
        QTest::newRow("two blanks") << "2024-01-05  14:03:09" << t;
        QTest::newRow("short parts") << "2024-1-5 14:3:9" << t;
        QTest::newRow("no seconds") << "2024-01-05 14:03" << QDateTime(t.date(), QTime(14, 3));
        // Surrounding blanks are trimmed, and a date alone reads as midnight.
        QTest::newRow("date alone is midnight") << " 2024-01-05 " << midnight;
        // Only one or two blanks may separate date and time. Three blanks, a tab or an ISO "T" are
        // refused.
        QTest::newRow("three blanks") << "2024-01-05   14:03:09" << QDateTime();
        QTest::newRow("no such day") << "2024-02-30" << QDateTime();
        QTest::newRow("no such hour") << "2024-01-05 24:00:00" << QDateTime();
        QTest::newRow("other order") << "05/01/2024" << QDateTime();
        QTest::newRow("iso T") << "2024-01-05T14:03:09" << QDateTime();
        QTest::newRow("trailing text") << "2024-01-05 14:03:09x" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        // The year needs exactly four ASCII digits and each other field at most two. Year 0000 is
        // refused despite having four digits.
        QTest::newRow("five-digit year") << "20240-01-05" << QDateTime();
        QTest::newRow("three-digit year") << "202-01-05" << QDateTime();
        QTest::newRow("three-digit month") << "2024-001-05" << QDateTime();
        QTest::newRow("three-digit second") << "2024-01-05 14:03:009" << QDateTime();
        QTest::newRow("no minutes") << "2024-01-05 14" << QDateTime();
        QTest::newRow("hour alone with colon") << "2024-01-05 14:" << QDateTime();
        QTest::newRow("tab for blank") << "2024-01-05\t14:03:09" << QDateTime();
        QTest::newRow("full-width digits") << QString::fromUtf8("２０２４-01-05") << QDateTime();
        QTest::newRow("year 0") << "0000-01-05" << QDateTime();
        // 29 February 2024 is accepted because 2024 is a leap year, unlike 2024-02-30.
        QTest::newRow("leap day") << "2024-02-29 00:00:59" << QDateTime(QDate(2024, 2, 29), QTime(0, 0, 59));
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = dt::parseDateTime(text);
        // An invalid expected value marks a refused text. parseDateTime and partsFromDatabase
        // return empty, toDateTime throws ConversionError, and fromDatabase gives an invalid
        // value.
        if (!expected.isValid()) {
            QVERIFY(!parsed);
            QVERIFY_THROWS_EXCEPTION(platform::ConversionError, dt::toDateTime(text));
            QVERIFY(!dt::fromDatabase(text).isValid());
            QVERIFY(!dt::partsFromDatabase(text));
            return;
        }
        QVERIFY(parsed);
        QCOMPARE(*parsed, expected);
        // An accepted text must give the same date and time through parts, toDate and
        // fromDatabase.
        const auto parts = dt::partsFromDatabase(text);
        QVERIFY(parts);
        QCOMPARE(parts->date, expected.date());
        QCOMPARE(parts->time, expected.time());
        QCOMPARE(dt::toDate(text), expected.date());
        QCOMPARE(dt::fromDatabase(text), expected);
    }

    void databaseForm()
    {
        const QDateTime t(QDate(2023, 12, 31), QTime(23, 59, 59));
        QCOMPARE(dt::toDatabase(t), QVariant(QString("2023-12-31 23:59:59")));
        // A date alone is stored as midnight. A null or empty value in either direction gives null
        // or invalid, never a default date.
        QCOMPARE(dt::toDatabase(t.date()), QVariant(QString("2023-12-31 00:00:00")));
        QCOMPARE(dt::fromDatabase(dt::toDatabase(t)), t);
        QVERIFY(dt::toDatabase(QDateTime()).isNull());
        QVERIFY(!dt::fromDatabase(QVariant()).isValid());
        QVERIFY(!dt::fromDatabase(QVariant(QMetaType(QMetaType::QString))).isValid());
        QVERIFY(!dt::fromDatabase(QString("")).isValid());
        // The log form reads back too.
        QCOMPARE(dt::fromDatabase(dt::logTimeText(t)), t);
    }

    void number14()
    {
        const QDateTime t(QDate(2024, 1, 5), QTime(14, 3, 9));
        // Worked example: 2024-01-05 14:03:09 becomes 20240105140309. Refused numbers include an
        // impossible day, hour 25, fractional seconds, a negative, a 16-digit value and zero.
        QCOMPARE(dt::toNumber14(t), 20240105140309.0);
        QCOMPARE(dt::fromNumber14(20240105140309.0), t);
        QCOMPARE(dt::fromNumber14(dt::toNumber14(QDateTime(QDate(1999, 12, 31), QTime(0, 0)))),
                 QDateTime(QDate(1999, 12, 31), QTime(0, 0)));
        for (double bad : {20240230000000.0, 20240105250000.0, 20240105140309.5, -1.0, 1e15, 0.0})
            QVERIFY2(!dt::fromNumber14(bad).isValid(), qPrintable(QString::number(bad, 'f', 1)));
    }
};

QTEST_GUILESS_MAIN(TestDateText)
#include "test_datetext.moc"
