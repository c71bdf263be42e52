/*
 * Checks the password helpers. hash gives a short text with the "$a2$" prefix and a fresh salt
 * each time, and verify accepts that text only for the same password after trimming. A stored
 * value without the prefix is compared as plain text. Any text with the prefix that does not
 * decode to a valid hash matches nothing, not even itself. The legacyPlainText slot runs once for
 * each row added by legacyPlainText_data.
 */
#include "platform/values/password.h"

#include <QtTest>

using namespace platform;

class TestPassword : public QObject {
    Q_OBJECT
private slots:
    void hashIsShortSaltedAndVerifies()
    {
        const QString a = password::hash("123456");
        const QString b = password::hash("123456");
        for (const QString &h : {a, b}) {
            QVERIFY(h.startsWith("$a2$"));
            // The 50-character bound holds for both hashes, and the hash itself is printed when it
            // does not.
            QVERIFY2(h.size() <= 50, qPrintable(h));
            QVERIFY(password::isHashed(h));
        }
        // The same input giving two different texts shows that each hash carries its own salt, yet
        // both still verify below.
        QVERIFY(a != b);
        QVERIFY(password::verify(a, "123456"));
        QVERIFY(password::verify(b, "123456"));
        QVERIFY(!password::verify(a, "123457"));
        // A leading part of the password must not pass, so verify compares the whole password and
        // not a prefix of it.
        QVERIFY(!password::verify(a, "12345"));
        QVERIFY(!password::verify(a, ""));
        // the stored text itself is not the password
        QVERIFY(!password::verify(a, a));
    }

    void passwordsAreTrimmed()
    {
        // Blanks and tabs around the typed password or around the stored hash are ignored, but a
        // blank inside counts, so "08 15" differs from "0815".
        const QString h = password::hash("  0815 ");
        QVERIFY(password::verify(h, "0815"));
        QVERIFY(password::verify(h, "\t0815  "));
        QVERIFY(password::verify(" " + h + " ", "0815"));
        QVERIFY(!password::verify(h, "08 15"));

        // A password of only blanks trims to empty, yet it still yields a real hash, and that hash
        // accepts only empty input.
        const QString empty = password::hash("   ");
        QVERIFY(password::isHashed(empty));
        QVERIFY(password::verify(empty, ""));
        QVERIFY(!password::verify(empty, "0"));
        // Two hashes of passwords that both trim to empty still differ, because each draws its own
        // salt.
        QVERIFY(password::hash("") != empty);
    }

    void legacyPlainText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        QTest::newRow("right") << "1234" << "1234" << true;
        QTest::newRow("right, blanks") << " 1234 " << "1234  " << true;
        QTest::newRow("wrong") << "1234" << "1235" << false;
        QTest::newRow("prefix of it") << "1234" << "123" << false;
        QTest::newRow("longer") << "1234" << "12345" << false;
        QTest::newRow("case matters") << "abc" << "ABC" << false;
        QTest::newRow("empty, empty") << "" << "" << true;
        QTest::newRow("empty, blanks") << "" << "   " << true;
        QTest::newRow("empty, typed") << "" << "1" << false;
        QTest::newRow("set, empty typed") << "1" << "" << false;
        QTest::newRow("chinese") << "密码" << "密码" << true;
    }
    void legacyPlainText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        // Stored text without the prefix is compared as trimmed plain text, case and all. An empty
        // stored value matches only empty or blank input, and a set value never matches empty
        // input.
        QVERIFY(!password::isHashed(stored));
        QCOMPARE(password::verify(stored, typed), match);
    }

    void damagedHashMatchesNothing()
    {
        const QString h = password::hash("4711");
        // Every entry keeps the "$a2$" prefix, so isHashed still says yes. Each one is a bare or
        // empty hash, the hash cut short or lengthened, a character changed near the end, at
        // position 5 or at position 26, a character removed at 26, or text that is not base64 at
        // all.
        const QStringList damaged = {
            "$a2$",
            "$a2$$",
            h.left(h.size() - 1),
            h + "A",
            QString(h).replace(h.size() - 3, 1, h[h.size() - 3] == 'A' ? "B" : "A"),
            QString(h).replace(5, 1, h[5] == 'A' ? "B" : "A"),
            QString(h).replace(26, 1, "#"),
            QString(h).remove(26, 1),
            "$a2$!!!!!!!!!!!!!!!!!!!!!!$!!!!!!!!!!!!!!!!!!!!!!",
            "$a2$密码$密码",
        };
        for (const QString &d : damaged) {
            QVERIFY(password::isHashed(d));
            QVERIFY2(!password::verify(d, "4711"), qPrintable(d));
            // verify(d, d) failing shows that a damaged hash is not compared as plain text either.
            QVERIFY(!password::verify(d, d));
        }
    }
};

QTEST_GUILESS_MAIN(TestPassword)
#include "test_password.moc"
