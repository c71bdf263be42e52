// The write paths of the card operations: what each writes into the card,
// the money journal and the operation log, in one transaction.
#include "cards/ledger.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "support/fixture.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace cards;
using platform::Clock;
using platform::Money;
using platform::db::Connection;
using platform::db::DbError;
using platform::db::Query;
using testsupport::ProgramFolder;

namespace {

// Operator name passed to every writer; the log and journal rows store it in czy.
const QString kOp = QStringLiteral("营业员");

// Amounts are built from text so expected values compare as Money rather than as floating point.
Money money(const char *text)
{
    return Money::fromText(QString::fromUtf8(text));
}

// A fresh program folder and database for each test, so no rows pass from one test to another.
struct Venue {
    ProgramFolder folder;
    // Declared after folder, so folder is built first and its file path exists when the connection
    // opens.
    Connection conn{folder.file("data/dorvxt.dll")};

    // Writes one card row: the defaults below, with each key of extra replacing or adding a
    // column, as {"je", 120.5} replaces 100.
    void addCard(const QString &kh, const QVariantMap &extra = {})
    {
        QVariantMap row{{"kh", kh},
                        {"zt", QStringLiteral("正常")},
                        {"ckr", QStringLiteral("张三")},
                        {"je", 100.0},
                        {"skje", 50.0},
                        {"zk", 0.85},
                        {"skrq", QDate(2024, 1, 2)},
                        {"sfjc_zkk", QStringLiteral("计次卡")},
                        {"cslx", QStringLiteral("计次")},
                        {"xfcs", QStringLiteral("10")},
                        {"mm", QStringLiteral("$argon2id$secret-hash")},
                        {"pz2", QStringLiteral("是")}};
        // QVariantMap::insert overwrites an existing key, which is what lets extra override a
        // default.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(conn, "card", row);
    }

    qint64 count(const QString &sql, const QVariantMap &binds = {})
    {
        // The first column of the aggregate's result, read as a 64-bit count.
        return platform::db::aggregate(conn, sql, binds).value(0).toLongLong();
    }

    // One row as column -> value.
    QVariantMap row(const QString &sql)
    {
        return platform::db::firstRow(conn, sql);
    }

    // Everything the writers may touch, for comparing before and after.
    QString dump()
    {
        QString text;
        for (const char *sql : {"select * from card order by kh", "select * from card_xf order by id",
                                "select * from card_XGJR order by id"}) {
            Query q(conn);
            q.setSql(QLatin1String(sql));
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                for (const QString &name : q.fieldNames())
                    text += name + '=' + q.value(name).toString() + ';';
                text += '\n';
            }
        }
        return text;
    }
};

using Writer = std::function<void(Connection &, const QString &op)>;

} // namespace

class TestLedger : public QObject {
    Q_OBJECT
private slots:
    // A fixed clock makes every stored time predictable; cleanup restores the real one.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0))); }
    void cleanup() { Clock::reset(); }

    void refundLogsTheCardThenJournalsMinusItsBalanceAndDeletesIt()
    {
        Venue v;
        v.addCard("K1", {{"je", 120.5},
                         {"sfjc_zkk", QStringLiteral("折扣卡")},
                         {"gksr", QDate(1990, 6, 1)},
                         {"bz", QString("")}});
        // The balance is the one stored when the refund runs.
        QCOMPARE(writeRefund(v.conn, "K1", kOp), money("120.5"));

        // The card row is deleted once its log and journal rows are written.
        QCOMPARE(v.count("select count(*) from card"), 0);
        const QVariantMap log = v.row("select * from card_XGJR");
        QCOMPARE(log.value("xgrr").toString(), QStringLiteral("退卡"));
        // The sentence names the card and the balance, 120.5, as a plain number.
        QCOMPARE(log.value("ms").toString(), QStringLiteral("退掉卡号为【K1】的磁卡，磁卡余额为【120.5】元"));
        QCOMPARE(log.value("je").toDouble(), 120.5);
        QCOMPARE(log.value("zk").toDouble(), 0.85);
        QCOMPARE(log.value("zt").toString(), QStringLiteral("正常"));
        QCOMPARE(log.value("ckr").toString(), QStringLiteral("张三"));
        // Dates copied from the card come back with a zero time part.
        QCOMPARE(log.value("skrq").toString(), QStringLiteral("2024-01-02 00:00:00"));
        QCOMPARE(log.value("gksr").toString(), QStringLiteral("1990-06-01 00:00:00"));
        QVERIFY(log.value("bz").toString().isEmpty() && !log.value("bz").isNull()); // empty stays empty
        QVERIFY(log.value("dqrq").isNull());                                        // none stays none
        QVERIFY(log.value("mm").isNull());
        QVERIFY(log.value("sfjc_zkk").isNull()); // not one of the copied columns
        // skje is 0 in the log though the card held 50.
        QCOMPARE(log.value("skje").toDouble(), 0.0);
        // xgsj has two spaces between date and time, unlike the journal's xfrq below.
        QCOMPARE(log.value("xgsj").toString(), QStringLiteral("2024-03-05  14:30:00"));
        QCOMPARE(log.value("czy").toString(), kOp);

        const QVariantMap journal = v.row("select * from card_xf");
        QCOMPARE(journal.value("xfsm").toString(), QStringLiteral("退卡"));
        QCOMPARE(journal.value("kh").toString(), QStringLiteral("K1"));
        QCOMPARE(journal.value("ckr").toString(), QStringLiteral("张三"));
        // The journal takes the whole balance off: ckje is minus 120.5 and jcje, the balance left,
        // is 0.
        QCOMPARE(journal.value("ckje").toDouble(), -120.5);
        QCOMPARE(journal.value("jcje").toDouble(), 0.0);
        QCOMPARE(journal.value("xfje").toDouble(), 0.0);
        // djh is written as an empty string, not null.
        QCOMPARE(journal.value("djh").toString(), QString(""));
        QVERIFY(!journal.value("djh").isNull());
        QCOMPARE(journal.value("xfrq").toString(), QStringLiteral("2024-03-05 14:30:00"));
        // xfrqrq holds xfrq's date with the time zeroed.
        QCOMPARE(journal.value("xfrqrq").toString(), QStringLiteral("2024-03-05 00:00:00"));
        QCOMPARE(journal.value("czy").toString(), kOp);
    }

    void refundIsRefusedWhileARealTimeTimingRuns()
    {
        Venue v;
        v.addCard("K1");
        // A timing row for K1 in card_ssjs is what blocks the refund.
        platform::db::insertRow(v.conn, "card_ssjs", {{"kh", "K1"}, {"fth", "A01"}, {"ksxfsj", QDate(2024, 3, 5)}});
        const QString before = v.dump();
        try {
            writeRefund(v.conn, "K1", kOp);
            QFAIL("the refund went through");
        } catch (const CardRefused &refused) {
            // The refusal carries its notice for the operator as text.
            QCOMPARE(refused.notice(), QStringLiteral("该卡正在实时计时，请先结束计时后再退卡！"));
        }
        // Nothing in card, card_xf or card_XGJR changed.
        QCOMPARE(v.dump(), before);
        QVERIFY(hasRunningTiming(v.conn, "k1")); // card numbers compare without case
    }

    // The database keeps money as REAL, exact up to 9,999,999,999.99: a
    // deposit whose balance would pass that bound is refused with the
    // system's message and writes nothing; one that stays within it is kept
    // to the cent.
    void aBalanceBeyondTheExactBoundIsRefused()
    {
        Venue v;
        // 0.01 below the bound.
        v.addCard("K1", {{"je", 9999999999.98}});
        const QString before = v.dump();
        try {
            // 9999999999.98 + 0.02 would reach 10,000,000,000.00, past the bound.
            writeDeposit(v.conn, "K1", Money::fromText("0.02"), kOp);
            QFAIL("the deposit went through");
        } catch (const std::overflow_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("金额超出允许范围！"));
        }
        // The refused deposit left every row as it was.
        QCOMPARE(v.dump(), before);
        // 0.01 lands exactly on 9,999,999,999.99, the highest value allowed, and is stored to the
        // cent.
        QCOMPARE(writeDeposit(v.conn, "K1", Money::fromText("0.01"), kOp).toPlainText(), QString("9999999999.99"));
        QCOMPARE(v.row("select je from card").value("je").toDouble(), 9999999999.99);
    }

    // Every writer, with a write failing at each of its steps or an operator
    // name the log and journal cannot hold, leaves nothing written.
    void aFailureAnywhereLeavesNothingWritten_data()
    {
        // writes is how many writes the operation makes; the test fails each one in turn.
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<int>("writes");
        // Sale input for a new card N1; writeSale also takes the amount as text.
        const QVariantMap sale{{"kh", "N1"}, {"je", 30.0}, {"skje", 30.0}, {"ckr", "李四"}};
        QTest::newRow("sale") << Writer([=](Connection &c, const QString &op) { writeSale(c, sale, "30", op); }) << 3;
        QTest::newRow("modify") << Writer([](Connection &c, const QString &op) {
            writeModify(c, "K1", {{"bz", "vip"}}, op);
        }) << 2;
        QTest::newRow("gate modify") << Writer([](Connection &c, const QString &op) {
            writeGateModify(c, "K1", {{"kh", "K1"}, {"bz", "vip"}}, op);
        }) << 2;
        QTest::newRow("deposit") << Writer([](Connection &c, const QString &op) { writeDeposit(c, "K1", money("5"), op); })
                                 << 3;
        QTest::newRow("correction") << Writer([](Connection &c, const QString &op) {
            writeCorrection(c, "K1", money("-5"), op);
        }) << 3;
        QTest::newRow("count recharge") << Writer([](Connection &c, const QString &op) {
            writeCountRecharge(c, "K1", money("5"), 2, op);
        }) << 3;
        QTest::newRow("disable") << Writer([](Connection &c, const QString &op) { writeDisable(c, "K1", "作废", op); })
                                 << 2;
        // Re-enable runs on K2, whose state comes from its extra column; on K1, in the default
        // state, re-enable writes nothing.
        QTest::newRow("re-enable") << Writer([](Connection &c, const QString &op) { writeReenable(c, "K2", op); })
                                   << 2;
        QTest::newRow("refund") << Writer([](Connection &c, const QString &op) { writeRefund(c, "K1", op); }) << 3;
    }

    void aFailureAnywhereLeavesNothingWritten()
    {
        QFETCH(Writer, writer);
        QFETCH(int, writes);
        Venue v;
        v.addCard("K1");
        v.addCard("K2", {{"zt", QStringLiteral("挂失")}});
        const QString before = v.dump();
        // A 21-character operator name does not fit the log and journal, so the writer throws
        // DbError and nothing stays written.
        QVERIFY_THROWS_EXCEPTION(DbError, writer(v.conn, QString(21, QChar(u'操'))));
        QCOMPARE(v.dump(), before);
        // For each n from 0 to writes-1 the fault is set with n, the writer throws DbError and the
        // dump is unchanged; deposit, for example, runs with 0, 1 and 2.
        for (int n = 0; n < writes; ++n) {
            v.conn.failWriteAfter(n);
            QVERIFY_THROWS_EXCEPTION(DbError, writer(v.conn, kOp));
            v.conn.clearWriteFault();
            QCOMPARE(v.dump(), before);
        }
        // No transaction is left open after all the failures.
        QCOMPARE(v.conn.transactionDepth(), 0);

        // The operation makes exactly that many writes.
        v.conn.failWriteAfter(writes);
        // With the fault set at writes the writer completes, so it makes no more writes than that.
        writer(v.conn, kOp);
        v.conn.clearWriteFault();
        QVERIFY(v.dump() != before);
        // Each writer adds exactly one log row.
        QCOMPARE(v.count("select count(*) from card_XGJR"), 1);
    }

    // The card change, the journal row and the sentence of each account
    // operation; balances in sentences are plain numbers.
    void accountOperationsWriteCardJournalAndSentence()
    {
        Venue v;
        v.addCard("K1", {{"je", 100.0}});
        // 100 + 20.5 = 120.5, returned as the new balance.
        QCOMPARE(writeDeposit(v.conn, "K1", money("20.5"), kOp), money("120.5"));
        QVariantMap card = v.row("select * from card where kh = 'K1'");
        QCOMPARE(card.value("je").toDouble(), 120.5);
        // A deposit stamps zjckrq with today's date.
        QCOMPARE(card.value("zjckrq").toString(), QStringLiteral("2024-03-05 00:00:00"));
        QVariantMap journal = v.row("select * from card_xf order by id desc limit 1");
        QCOMPARE(journal.value("xfsm").toString(), QStringLiteral("磁卡存款"));
        QCOMPARE(journal.value("ckje").toDouble(), 20.5);
        // ckje holds the amount, jcje the balance after it.
        QCOMPARE(journal.value("jcje").toDouble(), 120.5);
        QVariantMap log = v.row("select * from card_XGJR order by id desc limit 1");
        QCOMPARE(log.value("xgrr").toString(), QStringLiteral("存款"));
        QCOMPARE(log.value("ms").toString(), QStringLiteral("卡号为【K1】的磁卡存款，存款后磁卡余额为【120.5】元"));
        QCOMPARE(log.value("je").toDouble(), 120.5);
        QCOMPARE(log.value("zjckrq").toString(), QStringLiteral("2024-03-05 00:00:00"));

        // An amount with three decimals is rounded once: the journal and the
        // balance hold the same value.
        Money balanceBefore;
        // 0.555 rounds to 0.56 once, and 120.5 + 0.56 = 121.06; the optional last argument
        // receives the balance before, 120.5.
        QCOMPARE(writeDeposit(v.conn, "K1", money("0.555"), kOp, &balanceBefore), money("121.06"));
        QCOMPARE(balanceBefore, money("120.5"));
        QCOMPARE(v.row("select ckje from card_xf order by id desc limit 1").value("ckje").toDouble(), 0.56);

        v.addCard("K2", {{"je", 15.0}});
        // 15 + (-20) = -5: a correction may leave the balance below zero.
        QCOMPARE(writeCorrection(v.conn, "K2", money("-20"), kOp), money("-5"));
        card = v.row("select * from card where kh = 'K2'");
        QCOMPARE(card.value("je").toDouble(), -5.0);
        QVERIFY(card.value("zjckrq").isNull()); // a correction is no deposit
        journal = v.row("select * from card_xf order by id desc limit 1");
        QCOMPARE(journal.value("xfsm").toString(), QStringLiteral("磁卡冲帐"));
        QCOMPARE(journal.value("ckje").toDouble(), -20.0);
        QCOMPARE(journal.value("jcje").toDouble(), -5.0);
        QCOMPARE(v.row("select ms from card_XGJR order by id desc limit 1").value("ms").toString(),
                 QStringLiteral("卡号为【K2】的磁卡冲帐，冲帐后磁卡余额为【-5】元"));

        v.addCard("K3", {{"je", 20.0}, {"xfcs", "10"}, {"yxfcs", 4}});
        // Money 20 + 50 = 70; uses "10" + 5 = "15", returned as text.
        const CountRecharge r = writeCountRecharge(v.conn, "K3", money("50"), 5, kOp);
        QCOMPARE(r.balance, money("70"));
        QCOMPARE(r.uses, QStringLiteral("15"));
        card = v.row("select * from card where kh = 'K3'");
        QCOMPARE(card.value("xfcs").toString(), QStringLiteral("15"));
        // yxfcs, 4, is left as it was.
        QCOMPARE(card.value("yxfcs").toInt(), 4);
        QCOMPARE(card.value("cslx").toString(), QStringLiteral("计次"));
        QCOMPARE(card.value("zjckrq").toString(), QStringLiteral("2024-03-05 00:00:00"));
        journal = v.row("select * from card_xf order by id desc limit 1");
        QCOMPARE(journal.value("xfsm").toString(), QStringLiteral("磁卡冲次"));
        QCOMPARE(journal.value("ckje").toDouble(), 50.0);
        QCOMPARE(journal.value("jcje").toDouble(), 70.0);
        QCOMPARE(v.row("select ms from card_XGJR order by id desc limit 1").value("ms").toString(),
                 QStringLiteral("卡号为【K3】的磁卡冲次，冲次后磁卡次数为【15】次"));

        // Allowed uses that are no number stop the recharge before it writes.
        v.addCard("K4", {{"xfcs", QStringLiteral("不限次")}});
        const QString before = v.dump();
        // K4's xfcs is text that is no number, so the conversion throws before any write.
        QVERIFY_THROWS_EXCEPTION(platform::ConversionError, writeCountRecharge(v.conn, "K4", money("5"), 1, kOp));
        QCOMPARE(v.dump(), before);
    }

    void disableAndReenableWriteTheStateAndTheirLogRows()
    {
        Venue v;
        v.addCard("K1", {{"je", 120.5}, {"zt", QStringLiteral("挂失")}});
        // The reason, leading space included, becomes the new state and the log's xgrr.
        writeDisable(v.conn, "K1", QStringLiteral(" 作废"), kOp);
        QCOMPARE(v.row("select zt from card").value("zt").toString(), QStringLiteral(" 作废"));
        QVariantMap log = v.row("select * from card_XGJR order by id desc limit 1");
        QCOMPARE(log.value("xgrr").toString(), QStringLiteral(" 作废"));
        // The sentence begins with the reason as given, space and all.
        QCOMPARE(log.value("ms").toString(), QStringLiteral(" 作废卡号为【K1】的磁卡记录，磁卡余额为【120.5】元"));
        QCOMPARE(log.value("zt").toString(), QStringLiteral(" 作废"));

        // Returns true when the card's state was set back.
        QVERIFY(writeReenable(v.conn, "K1", kOp));
        QCOMPARE(v.row("select zt from card").value("zt").toString(), QStringLiteral("正常"));
        log = v.row("select * from card_XGJR order by id desc limit 1");
        QCOMPARE(log.value("xgrr").toString(), QStringLiteral("解禁"));
        QCOMPARE(log.value("ms").toString(), QStringLiteral("解禁卡号为【K1】的磁卡记录，磁卡余额为【120.5】元"));
        QCOMPARE(log.value("zt").toString(), QStringLiteral("正常"));

        // A card in state 正常 is left alone.
        const QString before = v.dump();
        QVERIFY(!writeReenable(v.conn, "K1", kOp));
        QCOMPARE(v.dump(), before);

        // A reason longer than the state holds is refused by the database.
        QVERIFY_THROWS_EXCEPTION(DbError, writeDisable(v.conn, "K1", QString(21, QChar(u'因')), kOp));
        QCOMPARE(v.dump(), before);

        // An unknown card number is refused with CardRefused, also before any write.
        QVERIFY_THROWS_EXCEPTION(CardRefused, writeDisable(v.conn, "NONE", "作废", kOp));
        QCOMPARE(v.dump(), before);
    }

    void saleWritesTheCardItsLogRowFromTheWindowAndTheJournal()
    {
        Venue v;
        // The window's values for a new card; neither zt nor skrq is among them.
        const QVariantMap card{{"kh", "S1"},          {"skje", 80.0},
                               {"je", 100.5},         {"zk", 0.9},
                               {"ckr", "王五"},       {"ssjs", "否"},
                               {"xqxf", "是"},        {"dqrq", QDate(2024, 4, 4)},
                               {"hjgw", "小李"},      {"kmc", "金卡"},
                               {"jcklx", "月卡"},     {"cslx", "不限次"},
                               {"xfcs", "不限次"},    {"sfjc_zkk", "计次卡"},
                               {"pz2", "是"},         {"mm", "$argon2id$hash-of-password"},
                               {"pic", "S1.jpg"},     {"ynjfxf", "否"}};
        // The amount goes in as text, "100.50", apart from je.
        writeSale(v.conn, card, "100.50", kOp);

        const QVariantMap stored = v.row("select * from card");
        // The state is filled with the default, and skrq with today's date.
        QCOMPARE(stored.value("zt").toString(), QStringLiteral("正常"));
        QCOMPARE(stored.value("skrq").toString(), QStringLiteral("2024-03-05 00:00:00"));
        // The card row keeps mm as given.
        QCOMPARE(stored.value("mm").toString(), QStringLiteral("$argon2id$hash-of-password"));

        const QVariantMap log = v.row("select * from card_XGJR");
        QCOMPARE(log.value("xgrr").toString(), QStringLiteral("售卡"));
        // The sentence uses the amount text as passed, "100.50", while the log's je holds 100.5.
        QCOMPARE(log.value("ms").toString(), QStringLiteral("售出卡号为【S1】的磁卡，磁卡金额为【100.50】元"));
        QCOMPARE(log.value("zt").toString(), QStringLiteral("正常"));
        QCOMPARE(log.value("skrq").toString(), QStringLiteral("2024-03-05 00:00:00"));
        QCOMPARE(log.value("skje").toDouble(), 80.0);
        QCOMPARE(log.value("je").toDouble(), 100.5);
        QCOMPARE(log.value("kmc").toString(), QStringLiteral("金卡"));
        QCOMPARE(log.value("dqrq").toString(), QStringLiteral("2024-04-04 00:00:00"));
        QVERIFY(log.value("mm").isNull());
        QVERIFY(log.value("xfcs").isNull()); // a sale's row carries the window's columns only
        QVERIFY(log.value("gksr").isNull()); // no birthday given

        const QVariantMap journal = v.row("select * from card_xf");
        QCOMPARE(journal.value("xfsm").toString(), QStringLiteral("购卡消费"));
        QCOMPARE(journal.value("ckr").toString(), QStringLiteral("王五"));
        QCOMPARE(journal.value("ckje").toDouble(), 100.5);
        // For a sale ckje and jcje both equal the amount.
        QCOMPARE(journal.value("jcje").toDouble(), 100.5);

        // The same number again is refused and writes nothing.
        const QString before = v.dump();
        // A second sale of S1 fails in the database and the dump is unchanged.
        QVERIFY_THROWS_EXCEPTION(DbError, writeSale(v.conn, card, "1", kOp));
        QCOMPARE(v.dump(), before);
    }

    void modifyLogsTheStoredRowOrTheSavedValues()
    {
        Venue v;
        v.addCard("K1", {{"je", 99.5}, {"zjxfrq", QDate(2024, 3, 1)}, {"gkdh", "123"}});
        // The stored-row form: the log row is taken from the card after the change.
        writeModify(v.conn, "K1", {{"ckr", "赵六"}, {"nl", 30}}, kOp);
        QVariantMap log = v.row("select * from card_XGJR order by id desc limit 1");
        QCOMPARE(log.value("ms").toString(), QStringLiteral("修改卡号为【K1】的磁卡记录，磁卡余额为【99.5】元"));
        QCOMPARE(log.value("ckr").toString(), QStringLiteral("赵六"));
        // gkdh, never passed to writeModify, is in the log because it comes from the stored row.
        QCOMPARE(log.value("gkdh").toString(), QStringLiteral("123"));
        QCOMPARE(log.value("nl").toDouble(), 0.0); // the stored-row form does not log the age

        // The gate form logs the values the window saved, nl included, and fills zt, skrq and
        // zjxfrq from the card.
        writeGateModify(v.conn, "K1", {{"kh", "K1"}, {"je", 99.5}, {"ckr", "孙七"}, {"nl", 31}, {"mm", "$argon2id$x"}},
                        kOp);
        log = v.row("select * from card_XGJR order by id desc limit 1");
        // Its sentence prints je 99.5 with two decimals, "99.50".
        QCOMPARE(log.value("ms").toString(), QStringLiteral("修改卡号为【K1】的磁卡，磁卡金额为【99.50】元"));
        QCOMPARE(log.value("ckr").toString(), QStringLiteral("孙七"));
        QCOMPARE(log.value("nl").toDouble(), 31.0);
        QCOMPARE(log.value("zt").toString(), QStringLiteral("正常"));
        QCOMPARE(log.value("skrq").toString(), QStringLiteral("2024-01-02 00:00:00"));
        QCOMPARE(log.value("zjxfrq").toString(), QStringLiteral("2024-03-01 00:00:00"));
        QVERIFY(log.value("gkdh").isNull()); // not among the values the window saved
        QVERIFY(log.value("mm").isNull());
        // The card itself takes the new mm; only the log leaves it out.
        QCOMPARE(v.row("select mm from card").value("mm").toString(), QStringLiteral("$argon2id$x"));
    }

    void noLogRowEverCarriesThePassword()
    {
        Venue v;
        v.addCard("K1", {{"zt", QStringLiteral("挂失")}});
        // One call of each of the nine writers, all succeeding: K1 starts in its extra state so
        // re-enable writes, and the refund comes last because it deletes the card.
        writeSale(v.conn, {{"kh", "S1"}, {"je", 1.0}, {"mm", "$argon2id$s"}}, "1", kOp);
        writeModify(v.conn, "K1", {{"mm", "$argon2id$m"}}, kOp);
        writeGateModify(v.conn, "K1", {{"mm", "$argon2id$g"}}, kOp);
        writeDeposit(v.conn, "K1", money("1"), kOp);
        writeCorrection(v.conn, "K1", money("1"), kOp);
        writeCountRecharge(v.conn, "K1", money("1"), 1, kOp);
        writeReenable(v.conn, "K1", kOp);
        writeDisable(v.conn, "K1", "作废", kOp);
        writeRefund(v.conn, "K1", kOp);
        // Nine writers, nine log rows.
        QCOMPARE(v.count("select count(*) from card_XGJR"), 9);
        QCOMPARE(v.count("select count(*) from card_XGJR where mm is not null"), 0);
        // Appending with the password given still leaves it out.
        appendLogRow(v.conn, {{"kh", "S1"}, {"MM", "$argon2id$s"}}, "x", "y", kOp, Clock::now());
        // Even given under the key "MM", the password column stays null.
        QCOMPARE(v.count("select count(*) from card_XGJR where mm is not null"), 0);
    }
};

QTEST_GUILESS_MAIN(TestLedger)
#include "test_ledger.moc"
