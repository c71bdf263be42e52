// The keyboard line's record of keys and its repeat rule, without an X
// server: sequences of focus reports, keys of the record and keys reported to
// the program's windows, and where each key goes.
#include "platform/ui/keyrecord.h"

#include <QtTest>

using platform::keyline::KeyRecord;
using platform::keyline::RepeatRule;
using platform::keyline::Stroke;
using W = KeyRecord::Window;
using D = KeyRecord::Detail;

namespace {

// One step: "in P Nonlinear", "out Root None", "raw 10v", "raw 10v@7 dev 3",
// "rep 10^", "expire". A key is its code, v pressed or ^ released, and its
// server time after @ (1 when not given); the record's device is 2 unless
// given.
struct Step {
    QString text;
};

// Only "P" and "Root" are matched by name; every other name, such as the "WM" the rows use, maps
// to WindowManager.
W windowOf(const QString &name)
{
    return name == "P" ? W::Program : name == "Root" ? W::Root : W::WindowManager;
}

// The name's position in the list becomes the Detail value, so "Nonlinear" gives D(3) and "None"
// gives D(7); the list has to stay in the enum's order.
D detailOf(const QString &name)
{
    static const QStringList names{"Ancestor",         "Virtual", "Inferior",    "Nonlinear",
                                   "NonlinearVirtual", "Pointer", "PointerRoot", "None"};
    const qsizetype at = names.indexOf(name);
    // An unknown name stops the whole run through qFatal instead of failing one row.
    if (at < 0)
        qFatal("no detail %s", qPrintable(name));
    return D(at);
}

Stroke strokeOf(const QString &text)
{
    // Worked example: "10v@7" splits into "10v" and "7", a press of code 10 at time 7; "36^" has
    // no '@', so its time is 1.
    const QStringList parts = text.split('@');
    const QString key = parts.at(0);
    Stroke s;
    // Any last character other than 'v' counts as a release, and chopped(1) drops that character
    // before the number is read.
    s.press = key.endsWith('v');
    // The number is cut to eight bits, so a code above 255 would wrap; the rows use small codes.
    s.code = uint8_t(key.chopped(1).toUInt());
    s.time = parts.size() > 1 ? parts.at(1).toUInt() : 1;
    return s;
}

QString keyName(const Stroke &s)
{
    // The time is left out, so "11v@2" shows in the fates as "11v".
    return QString::number(s.code) + (s.press ? "v" : "^");
}

// Where each key went, in order: W the program's window had it, L the line
// took it from the record, O another program's, D a copy dropped.
QString run(const QStringList &steps, KeyRecord::Holder start = KeyRecord::Holder::Program)
{
    // Each call of run builds a fresh record, starting from Holder::Program unless another start
    // is given.
    KeyRecord record(start);
    QStringList fates;
    // Called after every step so that keys the record gives up on are logged as L before the
    // step's own fate; the row "raw 10v, raw 10^, rep 10^" therefore reads "L10v W10^".
    const auto taken = [&] {
        for (const Stroke &s : record.overdue())
            fates << "L" + keyName(s);
    };
    for (const QString &step : steps) {
        const QStringList w = step.split(' ');
        if (w[0] == "in" || w[0] == "out") {
            if (w[0] == "in")
                record.focusIn(windowOf(w[1]), detailOf(w[2]));
            else
                record.focusOut(windowOf(w[1]), detailOf(w[2]));
        } else if (w[0] == "raw") {
            const Stroke s = strokeOf(w[1]);
            // The device is the fourth word, after "dev", or 2 when absent. A result other than
            // Taken or NotOurs means the key waits for its report, and nothing is logged until a
            // report or overdue() settles it.
            const KeyRecord::Raw what = record.raw(s, w.size() > 3 ? w[3].toInt() : 2);
            taken();
            if (what == KeyRecord::Raw::Taken)
                fates << "L" + keyName(s);
            else if (what == KeyRecord::Raw::NotOurs)
                fates << "O" + keyName(s);
        } else if (w[0] == "rep") {
            const Stroke s = strokeOf(w[1]);
            // The state given is 0; a true return means the report copies a key the line already
            // took, logged D, and false a key for the program's window, logged W.
            const bool copy = record.reported(s, 0);
            taken();
            fates << (copy ? "D" : "W") + keyName(s);
        } else if (w[0] == "expire") {
            // In the row "raw 10v, expire" the expiry hands 10v back through overdue(), giving
            // "L10v" and leaving nothing expected.
            record.expire();
            taken();
        } else {
            qFatal("no step %s", qPrintable(step));
        }
    }
    // Marks a record still waiting for a report at the end, as in the row with "raw 10v" alone.
    if (record.expecting())
        fates << "expecting";
    return fates.join(' ');
}

} // namespace

class TestKeyRecord : public QObject {
    Q_OBJECT

private slots:
    void whereEachKeyGoes_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("fates");
        QTest::newRow("typed into the program's window")
            << QStringList{"in P Nonlinear", "raw 10v", "rep 10v", "raw 10^", "rep 10^"} << "W10v W10^";
        // After "out P Ancestor" the keys 11v, 11^ and even 10^, whose press the program had, go
        // to the line until "in P Nonlinear" returns the keyboard.
        QTest::newRow("a window hides to its frame, the next window takes the keyboard")
            << QStringList{"raw 10v",  "rep 10v",  "out P Ancestor", "raw 11v",  "raw 11^",
                           "raw 10^",  "in P Nonlinear", "raw 12v", "rep 12v"}
            << "W10v L11v L11^ L10^ W12v";
        QTest::newRow("the keyboard given to no window")
            << QStringList{"out P Nonlinear", "in Root None", "raw 11v", "raw 11^"} << "L11v L11^";
        QTest::newRow("the keyboard given to the root itself")
            << QStringList{"out P Ancestor", "in Root Inferior", "raw 11v"} << "L11v";
        QTest::newRow("the window manager's own window")
            << QStringList{"out P Nonlinear", "in WM Nonlinear", "raw 11v"} << "L11v";
        // With a focus-out and no focus-in, the keys belong to another program and are logged O
        // without waiting for a report.
        QTest::newRow("another program holds the keyboard")
            << QStringList{"out P Nonlinear", "raw 11v", "raw 11^", "in P Nonlinear", "raw 12v", "rep 12v"}
            << "O11v O11^ W12v";
        QTest::newRow("another program after no window and after the window manager")
            << QStringList{"out P Nonlinear", "in Root None", "out Root None", "raw 11v",
                           "in WM Nonlinear", "out WM Nonlinear", "raw 12v"}
            << "O11v O12v";
        QTest::newRow("from no window to the program")
            << QStringList{"out Root None", "in P Nonlinear", "raw 11v", "rep 11v"} << "W11v";
        QTest::newRow("from one window of the program to the next")
            << QStringList{"out P Nonlinear", "in P Nonlinear", "raw 11v", "rep 11v"} << "W11v";
        QTest::newRow("a report that never comes is taken before the next key")
            << QStringList{"raw 10v", "raw 10^", "rep 10^"} << "L10v W10^";
        QTest::newRow("a report that never comes is taken when its time is up")
            << QStringList{"raw 10v", "expire"} << "L10v";
        // 10v is at time 1; the report for 11v at time 2 shows 10v's report will not come, so 10v
        // is taken first.
        QTest::newRow("a report that skips one: the one skipped is taken before it")
            << QStringList{"raw 10v", "raw 11v@2", "rep 11v@2"} << "L10v W11v";
        // Under PointerRoot the line takes each key itself, and the report the program's window
        // gets afterwards is dropped as a copy.
        QTest::newRow("the keyboard at the pointer's window: the report of a taken key is a copy")
            << QStringList{"out P Nonlinear", "in Root PointerRoot", "raw 10v", "rep 10v", "raw 10^", "rep 10^"}
            << "L10v D10v L10^ D10^";
        // The second raw 10v at the same time from device 11 adds no key: one report settles both
        // and nothing is left expected.
        QTest::newRow("the keyboard's device reports the key once more")
            << QStringList{"raw 10v dev 3", "raw 10v dev 11", "rep 10v"} << "W10v";
        // Same code, time and device twice over still give four separate keys, each taken.
        QTest::newRow("two presses of a key at one time from one device are two keys")
            << QStringList{"out P Ancestor", "raw 10v@5", "raw 10^@5", "raw 10v@5", "raw 10^@5"}
            << "L10v L10^ L10v L10^";
        QTest::newRow("the pointer's reports and a window inside change nothing")
            << QStringList{"out P Pointer", "out P Inferior", "in Root Pointer", "raw 10v", "rep 10v"} << "W10v";
        QTest::newRow("a key reported that the record does not hold goes in")
            << QStringList{"rep 10v"} << "W10v";
        // The report of 37^ comes before its raw key; the later raw is matched to it, so it is
        // neither taken nor handed back by the expiry.
        QTest::newRow("a report ahead of its key in the record: the key is not taken again")
            << QStringList{"rep 37^", "raw 37^", "raw 10v", "rep 10v", "expire"} << "W37^ W10v";
        // Even with the keyboard astray when 37^ arrives raw, the earlier report keeps it from
        // being taken; only 38v goes to the line.
        QTest::newRow("a report ahead of its key, the keyboard astray by the time the key is recorded")
            << QStringList{"rep 37^", "out P Ancestor", "raw 37^", "raw 38v@2"} << "W37^ L38v";
        QTest::newRow("a key of the record still expected")
            << QStringList{"raw 10v"} << "expecting";
    }

    void whereEachKeyGoes()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, fates);
        QCOMPARE(run(steps), fates);
    }

    // A key taken from the record is given the modifiers held in the record
    // before it and the locks of the last key reported.
    void aTakenKeyHasTheModifiersHeld()
    {
        // Astray from the start: the first raw returns Taken, so each key here goes to the line.
        KeyRecord record(KeyRecord::Holder::Astray);
        // Indexed by key code, holding each code's modifier bits; codes not set carry none.
        std::array<uint16_t, 256> map{};
        map[50] = 0x01; // Shift
        map[64] = 0x08; // Alt
        record.setModifierMap(map);
        // Code 77 is never pressed raw; its report only sets the lock bit 0x10 that later taken
        // keys carry.
        record.reported({true, 77, 1}, 0x10); // Num Lock on
        QCOMPARE(record.raw({true, 50, 2}, 2), KeyRecord::Raw::Taken);
        // Code 50's own press is not yet held before it, so only the lock bit shows.
        QCOMPARE(record.stateOfLast(), uint16_t(0x10));
        record.raw({true, 38, 3}, 2);
        // With 50 held, 38 gets 0x01 | 0x10 = 0x11.
        QCOMPARE(record.stateOfLast(), uint16_t(0x11));
        record.raw({false, 50, 4}, 2);
        // The release of 50 still sees 50 held before it.
        QCOMPARE(record.stateOfLast(), uint16_t(0x11));
        record.raw({true, 38, 5}, 2);
        // After 50's release only the lock bit is left; code 64 is mapped but never pressed here.
        QCOMPARE(record.stateOfLast(), uint16_t(0x10));
    }

    // The times Qt is given: a quick second press is never taken for a held
    // key's repeat; a held key's repeats stay repeats.
    void repeatRule_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<uint>>("times");
        // In these rows a release that shares its key's press time is given one millisecond less,
        // 500 becoming 499, while presses keep their time.
        QTest::newRow("two quick presses at one server time")
            << QStringList{"36v@500", "36^@500", "36v@500", "36^@500"} << QList<uint>{500, 499, 500, 499};
        // Here each release comes later than the press before it, so all six times pass through
        // unchanged, 1600 and 1630 included.
        QTest::newRow("a held key repeating")
            << QStringList{"36v@1000", "36^@1600", "36v@1600", "36^@1630", "36v@1630", "36^@1700"}
            << QList<uint>{1000, 1600, 1600, 1630, 1630, 1700};
        // With no press recorded for 36, the release keeps its time.
        QTest::newRow("a release with no press before it")
            << QStringList{"36^@50"} << QList<uint>{50};
        // Another key's press between changes nothing: both releases share their presses' time 10
        // and become 9.
        QTest::newRow("another key between")
            << QStringList{"36v@10", "37v@10", "36^@10", "37^@10"} << QList<uint>{10, 10, 9, 9};
    }

    void repeatRule()
    {
        QFETCH(QStringList, keys);
        QFETCH(QList<uint>, times);
        RepeatRule rule;
        QList<uint> given;
        // One RepeatRule sees every key in order, so each result can depend on the keys before it.
        for (const QString &k : keys)
            given << rule.goesIn(strokeOf(k));
        QCOMPARE(given, times);
    }
};

QTEST_GUILESS_MAIN(TestKeyRecord)
#include "test_keyrecord.moc"
