// A process that posts card consumptions without pause is killed (SIGKILL)
// at random moments, again and again. After every kill the database must hold
// whole consumptions only: each card's balance is the balance after of its
// latest journal row, every journal row has its log row, its use and its
// timing row, and the totals on the card agree with the journal.
//
// The posting process is this program run again with
// "--post-loop <program folder>"; it never returns by itself.
#include "consumption/counter/consumption_posting.h"
#include "platform/db/db.h"
#include "platform/values/money.h"
#include "support/fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <unistd.h>

using platform::Money;
using platform::db::Connection;
using platform::db::Query;

namespace {

const QString kDescription = QStringLiteral("断电测试");
const Money kOpening = Money::fromInt(100000);

QString databaseOf(const QString &folder) { return folder + QStringLiteral("data/dorvxt.dll"); }

// The posting loop of the child process. Bill numbers tell how each journal
// row was paid and whether it bought a timing: "S" stored value or "C" cash,
// then "P" with a prepaid timing or "-" without, then a running number.
[[noreturn]] void postLoop(const QString &folder)
{
    Connection conn(databaseOf(folder));
    QStringList cards;
    {
        Query q(conn);
        q.setSql(QStringLiteral("select kh from card order by kh"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            cards << q.asString(QStringLiteral("kh"));
    }
    if (cards.isEmpty()) {
        std::fputs("no cards\n", stderr);
        std::_Exit(3);
    }
    QRandomGenerator rng(quint32(::getpid()));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const QDateTime base(QDate(2026, 12, 31), QTime(23, 0, 0));
    for (qint64 n = 0;; ++n) {
        consumption::CardConsumption x;
        x.cardNumber = cards[int(rng.bounded(cards.size()))];
        x.holder = QStringLiteral("持卡人");
        x.description = kDescription;
        x.operatorName = QStringLiteral("营业员");
        x.received = Money::fromUnits(qint64(rng.bounded(1, 5000)) * 100); // 0.01 to 49.99
        x.receivedText = x.received.toText2();
        x.payment = rng.bounded(5) == 0 ? consumption::Payment::Cash : consumption::Payment::StoredValue;
        x.earnPoints = rng.bounded(2) == 0;
        x.pointsPerStep = 1;
        x.stepAmount = Money::fromInt(10);
        x.now = base.addSecs(n);
        if (rng.bounded(3) == 0)
            x.prepaid = consumption::PrepaidTiming{1.5, QStringLiteral("A1"), x.now};
        x.billNumber = QStringLiteral("%1%2%3")
                           .arg(x.payment == consumption::Payment::Cash ? 'C' : 'S')
                           .arg(x.prepaid ? 'P' : '-')
                           .arg(n);
        try {
            consumption::writeCardConsumption(conn, x);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "posting failed: %s\n", e.what());
            std::_Exit(2);
        }
    }
}

struct Totals {
    int journal = 0;       // the loop's journal rows
    int begunJournals = 0; // kills that left a journal not yet synced (the database file untouched)
    int hotJournals = 0;   // kills that left a hot journal: the file may hold half a transaction
};

enum class Journal { None, Begun, Hot };

// The rollback journal beside the database: none, begun (its header still
// zero: the database file has not been touched yet) or hot (a valid header:
// the next reader must play it back).
Journal journalState(const QString &db)
{
    QFile f(db + QStringLiteral("-journal"));
    if (!f.open(QIODevice::ReadOnly))
        return Journal::None;
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    return f.read(8) == magic ? Journal::Hot : Journal::Begun;
}

} // namespace

class TestConsumptionKill : public QObject {
    Q_OBJECT
private slots:
    void killedPostingsLeaveWholeConsumptions()
    {
        testsupport::ProgramFolder folder;
        QVERIFY(folder.isValid());
        const QString db = databaseOf(folder.path());
        const QStringList cards{"K01", "K02", "K03", "K04", "K05"};
        {
            Connection conn(db);
            platform::db::transaction(conn, [&] {
                for (const QString &kh : cards) {
                    platform::db::insertRow(conn, "card",
                                            {{"kh", kh}, {"zt", "正常"}, {"je", kOpening.toDatabase()},
                                             {"zk", 0}, {"ckr", "持卡人"}, {"sfjc_zkk", "折扣卡"},
                                             {"xfcs", "不限次"}, {"yxfcs", 0}, {"xfzje", 0}, {"zjf", 0},
                                             {"sfsdck", "否"}});
                    // The sale: the first journal row of the card.
                    platform::db::insertRow(conn, "card_xf",
                                            {{"kh", kh}, {"ckr", "持卡人"}, {"xfsm", "购卡消费"},
                                             {"xfje", 0}, {"ckje", kOpening.toDatabase()},
                                             {"jcje", kOpening.toDatabase()}, {"czy", "营业员"},
                                             {"xfrq", "2026-12-01 09:00:00"}, {"xfrqrq", "2026-12-01 00:00:00"}});
                }
            });
        }

        QElapsedTimer clock;
        clock.start();
        Totals totals;
        const int kills = 30;
        for (int round = 1; round <= kills; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start(QCoreApplication::applicationFilePath(), {"--post-loop", folder.path()});
            QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
            QByteArray out;
            const QDeadlineTimer deadline(15000);
            while (!out.contains("ready\n") && child.state() == QProcess::Running && !deadline.hasExpired())
                if (child.waitForReadyRead(1000))
                    out += child.readAllStandardOutput();
            QVERIFY2(out.contains("ready\n"), child.readAllStandardError().constData());

            // Anywhere from the first statement to many postings later.
            QThread::usleep(QRandomGenerator::global()->bounded(1, 400000));
            QVERIFY2(child.state() == QProcess::Running,
                     qPrintable(QString("round %1: the loop stopped by itself: %2")
                                    .arg(round)
                                    .arg(QString::fromLocal8Bit(child.readAllStandardError()))));
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            switch (journalState(db)) {
            case Journal::None:
                break;
            case Journal::Begun:
                ++totals.begunJournals;
                break;
            case Journal::Hot:
                ++totals.hotJournals;
                break;
            }

            const QString where = QString("round %1").arg(round);
            verify(db, cards, where, totals);
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%d kills in %.1f s: %d left a begun rollback journal, %d a hot one; %d consumptions posted",
              kills, clock.elapsed() / 1000.0, totals.begunJournals, totals.hotJournals, totals.journal);
        // Postings went on between the kills, and kills landed inside
        // transactions (the loop spends nearly all its time in them).
        QVERIFY(totals.journal > 0);
        QVERIFY(totals.begunJournals + totals.hotJournals >= 1);
    }

private:
    // The invariants, read through a connection of its own, which also rolls
    // back whatever a killed transaction left in the rollback journal.
    void verify(const QString &db, const QStringList &cards, const QString &where, Totals &totals)
    {
        Connection conn(db);
        const QVariantList check = platform::db::aggregate(conn, "pragma integrity_check");
        QVERIFY2(!check.isEmpty() && check.first().toString() == "ok",
                 qPrintable(where + ": " + (check.isEmpty() ? QString() : check.first().toString())));
        // A journal the killed process had only begun (its header not yet
        // valid) owes nothing and stays until the next write; one with a valid
        // header must have been played back and removed by the reads above.
        QVERIFY2(journalState(db) != Journal::Hot, qPrintable(where + ": the rollback journal was not played back"));

        int journalRows = 0;
        for (const QString &kh : cards) {
            const QString at = where + ", card " + kh;
            Query card(conn);
            card.setSql("select je, xfzje, yxfcs, zjf from card where kh = :kh");
            card.bind(":kh", kh);
            card.open();
            QVERIFY2(card.recordCount() == 1, qPrintable(at));

            Query latest(conn);
            latest.setSql("select jcje from card_xf where kh = :kh order by id desc limit 1");
            latest.bind(":kh", kh);
            latest.open();
            QVERIFY2(!latest.isEmpty(), qPrintable(at));
            QVERIFY2(card.asMoney("je") == latest.asMoney("jcje"),
                     qPrintable(at + QString(": balance %1, latest journal row %2")
                                         .arg(card.asMoney("je").toText2(), latest.asMoney("jcje").toText2())));

            // The loop's journal rows of this card.
            Query rows(conn);
            rows.setSql("select djh, xfje, jcje from card_xf where kh = :kh and xfsm = :xfsm order by id");
            rows.bind(":kh", kh);
            rows.bind(":xfsm", kDescription);
            rows.open();
            Money balance = kOpening, spent, storedSpent;
            int prepaid = 0;
            for (rows.first(); !rows.eof(); rows.next()) {
                const QString djh = rows.asString("djh");
                const Money amount = rows.asMoney("xfje");
                spent += amount;
                if (djh.startsWith('S'))
                    balance -= amount;
                if (djh.mid(1, 1) == "P")
                    ++prepaid;
                QVERIFY2(rows.asMoney("jcje") == balance, qPrintable(at + ", bill " + djh + ": balance after"));
            }
            const int n = rows.recordCount();
            journalRows += n;

            const qint64 logRows =
                platform::db::aggregate(conn,
                                        "select count(*) from card_XGJR where kh = :kh "
                                        "and xgrr in ('持卡储值消费', '持卡现金消费')",
                                        {{":kh", kh}})
                    .first()
                    .toLongLong();
            QVERIFY2(logRows == n, qPrintable(at + QString(": %1 journal rows, %2 log rows").arg(n).arg(logRows)));
            const qint64 timingRows =
                platform::db::aggregate(conn, "select count(*) from card_js where kh = :kh", {{":kh", kh}})
                    .first()
                    .toLongLong();
            QVERIFY2(timingRows == prepaid,
                     qPrintable(at + QString(": %1 prepaid journal rows, %2 timing rows").arg(prepaid).arg(timingRows)));
            QVERIFY2(card.asInt("yxfcs") == n, qPrintable(at + ": uses"));
            QVERIFY2(card.asMoney("xfzje") == spent, qPrintable(at + ": total spent"));
            QVERIFY2(card.asMoney("je") == balance, qPrintable(at + ": balance against the journal"));
        }
        totals.journal = journalRows;
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--post-loop") == 0) {
        QCoreApplication app(argc, argv);
        postLoop(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestConsumptionKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_consumption_kill.moc"
