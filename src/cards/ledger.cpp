/*
 * The card ledger: reads of card rows and the writes of every card operation, each operation
 * inside one platform::db::transaction. An operation updates, inserts or deletes in the card
 * table. It appends a row to the operation log card_XGJR and, when money moves, a row to the
 * account journal card_xf. A missing or refused card throws CardRefused with the notice a window
 * shows, and a column name the card table lacks throws DbError before anything is written. Log
 * rows copy the card as stored after the change (before it, for a refund) and never carry the
 * password column. Column names in card maps are matched without regard to case.
 */
#include "cards/ledger.h"

#include "core/form_data.h"
#include "platform/system/clock.h"
#include "platform/values/datetext.h"
#include "platform/values/password.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cards {

using platform::Clock;
using platform::db::Query;

namespace {

// The card state that reenable restores, that a sale writes and that lockers require.
const QString kNormal = QStringLiteral("正常");

// The card columns a log row copies from a stored card row.
const QStringList &storedColumns()
{
    static const QStringList columns{
        QStringLiteral("zt"),    QStringLiteral("kh"),    QStringLiteral("skrq"),  QStringLiteral("zjxfrq"),
        QStringLiteral("zjckrq"), QStringLiteral("ckr"),  QStringLiteral("gklx"),  QStringLiteral("gkzjh"),
        QStringLiteral("gksr"),  QStringLiteral("gkdh"),  QStringLiteral("xqxf"),  QStringLiteral("dqrq"),
        QStringLiteral("bz")};
    return columns;
}

// The card columns a log row takes from what a registration window saved.
const QStringList &savedColumns()
{
    static const QStringList columns{
        QStringLiteral("kh"),   QStringLiteral("skje"), QStringLiteral("je"),   QStringLiteral("zk"),
        QStringLiteral("ckr"),  QStringLiteral("gklx"), QStringLiteral("gkzjh"), QStringLiteral("gkdh"),
        QStringLiteral("ssjs"), QStringLiteral("xqxf"), QStringLiteral("dqrq"), QStringLiteral("gksr"),
        QStringLiteral("nl"),   QStringLiteral("hjgw"), QStringLiteral("kmc"),  QStringLiteral("xb"),
        QStringLiteral("gj"),   QStringLiteral("zw"),   QStringLiteral("gs"),   QStringLiteral("sj"),
        QStringLiteral("cz"),   QStringLiteral("zz"),   QStringLiteral("Email"), QStringLiteral("bz")};
    return columns;
}

// A value of a map whose keys compare without regard to case.
QVariant valueOf(const QVariantMap &map, const QString &column, bool *found = nullptr)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().compare(column, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return it.value();
        }
    }
    if (found)
        *found = false;
    return {};
}

QString khOf(const QVariantMap &card)
{
    return platform::db::textOf(valueOf(card, QStringLiteral("kh")));
}

Money balanceOf(const QVariantMap &card)
{
    return platform::db::moneyOf(valueOf(card, QStringLiteral("je")));
}

} // namespace

// The notice writeRefund throws when the card still has rows in card_ssjs.
QString runningTimingNotice()
{
    return QStringLiteral("该卡正在实时计时，请先结束计时后再退卡！");
}

// Selects the data module's card columns for one number; an empty row throws CardRefused, so
// callers can use the result without checking it.
QVariantMap readCard(Connection &conn, const QString &kh)
{
    const QVariantMap card = platform::db::firstRow(
        conn, QStringLiteral("select %1 from card where kh = :kh").arg(core::TForm_data::cardColumns()),
        {{QStringLiteral(":kh"), kh}});
    if (card.isEmpty())
        throw CardRefused(QStringLiteral("卡号为：【%1】的卡记录不存在！").arg(kh));
    return card;
}

// Any row in card_ssjs for the number counts as running timing.
bool hasRunningTiming(Connection &conn, const QString &kh)
{
    const QVariantList row = platform::db::aggregate(
        conn, QStringLiteral("select count(*) from card_ssjs where kh = :kh"), {{QStringLiteral(":kh"), kh}});
    return !row.isEmpty() && row.first().toLongLong() > 0;
}

namespace {

// Missing columns go in as null values. je and zk are written last, so they replace what the loops
// put in: je as Money in its database form, zk as a double.
template <typename ValueOf>
QVariantMap snapshotOf(ValueOf value, const QStringList &extraColumns)
{
    QVariantMap values;
    for (const QString &column : storedColumns())
        values.insert(column, value(column));
    for (const QString &column : extraColumns)
        values.insert(column, value(column));
    values.insert(QStringLiteral("je"), platform::db::moneyOf(value(QStringLiteral("je"))).toDatabase());
    values.insert(QStringLiteral("zk"), platform::db::doubleOf(value(QStringLiteral("zk"))));
    return values;
}

} // namespace

// The map version finds its columns without regard to case through valueOf.
QVariantMap snapshotValues(const QVariantMap &card, const QStringList &extraColumns)
{
    return snapshotOf([&card](const QString &column) { return valueOf(card, column); }, extraColumns);
}

QVariantMap snapshotValues(const Query &card, const QStringList &extraColumns)
{
    return snapshotOf([&card](const QString &column) { return card.value(column); }, extraColumns);
}

// Only columns the window actually saved are copied, under the log's spelling: a saved "KH" goes
// in as "kh", and a column it did not save is left out rather than logged as null.
QVariantMap windowValues(const QVariantMap &saved)
{
    QVariantMap values;
    for (const QString &column : savedColumns()) {
        bool found = false;
        const QVariant value = valueOf(saved, column, &found);
        if (found)
            values.insert(column, value);
    }
    return values;
}

namespace {

// Any key spelled "mm" in any case is removed, so no password reaches the log. The four log fields
// are inserted last and replace any same-named keys of the card.
QVariantMap logRowValues(QVariantMap row, const QString &word, const QString &sentence, const QString &op,
                         const QDateTime &time)
{
    for (auto it = row.begin(); it != row.end();) {
        if (it.key().compare(QLatin1String("mm"), Qt::CaseInsensitive) == 0)
            it = row.erase(it);
        else
            ++it;
    }
    row.insert(QStringLiteral("czy"), op);
    row.insert(QStringLiteral("xgsj"), platform::datetext::logTimeText(time));
    row.insert(QStringLiteral("xgrr"), word);
    row.insert(QStringLiteral("ms"), sentence);
    return row;
}

// xfrq holds the full time and xfrqrq only its date. ckje and jcje are written only when set, and
// are otherwise left to the table.
QVariantMap journalRowValues(const JournalRow &j)
{
    QVariantMap row{{QStringLiteral("kh"), j.kh},
                    {QStringLiteral("ckr"), j.ckr},
                    {QStringLiteral("xfrq"), platform::datetext::toDatabase(j.time)},
                    {QStringLiteral("djh"), j.djh},
                    {QStringLiteral("xfsm"), j.xfsm},
                    {QStringLiteral("xfje"), j.xfje.toDatabase()},
                    {QStringLiteral("czy"), j.czy},
                    {QStringLiteral("xfrqrq"), platform::datetext::toDatabase(j.time.date())}};
    if (j.ckje)
        row.insert(QStringLiteral("ckje"), j.ckje->toDatabase());
    if (j.jcje)
        row.insert(QStringLiteral("jcje"), j.jcje->toDatabase());
    return row;
}

} // namespace

void appendLogRow(Connection &conn, const QVariantMap &cardValues, const QString &word, const QString &sentence,
                  const QString &op, const QDateTime &time)
{
    platform::db::insertRow(conn, QStringLiteral("card_XGJR"), logRowValues(cardValues, word, sentence, op, time));
}

// djh is an empty string rather than null. Both amounts are always set here.
JournalRow accountJournalRow(const QVariant &kh, const QVariant &ckr, const QString &xfsm, Money ckje, Money jcje,
                             const QString &op, const QDateTime &time)
{
    JournalRow row;
    row.kh = kh;
    row.ckr = ckr;
    row.djh = QString(QLatin1String(""));
    row.xfsm = xfsm;
    row.ckje = ckje;
    row.jcje = jcje;
    row.czy = op;
    row.time = time;
    return row;
}

void appendJournalRow(Connection &conn, const JournalRow &j)
{
    platform::db::insertRow(conn, QStringLiteral("card_xf"), journalRowValues(j));
}

// Every key is first matched to a real column of the card table (or of the list given), without
// regard to case, and is written under that column's spelling. A key that matches none throws
// DbError before the update runs. For example {"JE": 10} becomes "je" = :v0, and the placeholders
// are numbered by position. Zero changed rows means no such card.
void updateCard(Connection &conn, const QString &kh, const QVariantMap &changes, const QString &missingNotice,
                const QStringList &cardColumns)
{
    const QString notice =
        missingNotice.isEmpty() ? QStringLiteral("卡号为：【%1】的卡记录不存在！").arg(kh) : missingNotice;
    if (changes.isEmpty()) {
        // Nothing to write: only the card's existence is checked.
        const QVariantList found = platform::db::aggregate(
            conn, QStringLiteral("select count(*) from card where kh = :kh"), {{QStringLiteral(":kh"), kh}});
        if (found.isEmpty() || found.first().toLongLong() == 0)
            throw CardRefused(notice);
        return;
    }
    const QStringList columns =
        cardColumns.isEmpty() ? platform::db::tableColumns(conn, QStringLiteral("card")) : cardColumns;
    QStringList sets;
    QVariantList values;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        QString column;
        for (const QString &real : columns) {
            if (real.size() == it.key().size() && real.compare(it.key(), Qt::CaseInsensitive) == 0) {
                column = real;
                break;
            }
        }
        if (column.isEmpty())
            throw platform::db::DbError(QStringLiteral("no such column: card.%1").arg(it.key()));
        sets << platform::db::quoteName(column) + QStringLiteral(" = :v") + QString::number(sets.size());
        values << it.value();
    }
    Query update(conn);
    update.setSql(QStringLiteral("update card set %1 where kh = :kh").arg(sets.join(QStringLiteral(", "))));
    for (int i = 0; i < values.size(); ++i)
        update.bind(QStringLiteral(":v") + QString::number(i), values[i]);
    update.bind(QStringLiteral(":kh"), kh);
    if (update.execSql() == 0)
        throw CardRefused(notice);
}

void addLock(QVariantMap &changes)
{
    changes.insert(QStringLiteral("sfsdck"), QStringLiteral("是"));
}

void lockCard(Connection &conn, const QString &kh)
{
    QVariantMap changes;
    addLock(changes);
    updateCard(conn, kh, changes);
}

// Does not go through updateCard: a missing card gives false instead of throwing.
bool unlockCard(Connection &conn, const QString &kh)
{
    Query unlock(conn);
    unlock.setSql(QStringLiteral("update card set sfsdck = '否' where kh = :kh"));
    unlock.bind(QStringLiteral(":kh"), kh);
    return unlock.execSql() > 0;
}

// json_each turns the bound array back into rows inside SQLite, so any number of card numbers
// needs only one placeholder. A number listed twice still changes its row once; the result is the
// count of changed rows.
int unlockCards(Connection &conn, const QStringList &khs)
{
    if (khs.isEmpty())
        return 0;
    // The numbers travel as one bound JSON array, however many there are.
    Query unlock(conn);
    unlock.setSql(QStringLiteral("update card set sfsdck = '否' where kh in (select value from json_each(:khs))"));
    unlock.bind(QStringLiteral(":khs"),
                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(khs)).toJson(QJsonDocument::Compact)));
    return int(unlock.execSql());
}

QString balanceText(const QVariant &je)
{
    return platform::db::moneyOf(je).toPlainText();
}

// --- the operations ---------------------------------------------------------

namespace {

// The three rows of a sale, with the statements kept for the next card of a
// batch.
class SaleWriter {
public:
    SaleWriter(Connection &conn, const QString &op)
        : m_op(op)
        , m_card(conn, QStringLiteral("card"))
        , m_log(conn, QStringLiteral("card_XGJR"))
        , m_journal(conn, QStringLiteral("card_xf"))
    {
    }

    // zt and skrq are set here whatever the row held. The log sentence shows the balance as the
    // operator typed it, while the journal records the stored je as both the deposit and the
    // resulting balance.
    void write(QVariantMap row, const QString &balanceTyped)
    {
        const QDateTime now = Clock::now();
        const QDate today = now.date();
        row.insert(QStringLiteral("zt"), kNormal);
        row.insert(QStringLiteral("skrq"), today);
        m_card.insert(row);

        const QString kh = khOf(row);
        QVariantMap values = logValues(row);
        values.insert(QStringLiteral("zt"), kNormal);
        values.insert(QStringLiteral("skrq"), today);
        m_log.insert(logRowValues(std::move(values), QStringLiteral("售卡"),
                                  QStringLiteral("售出卡号为【%1】的磁卡，磁卡金额为【%2】元").arg(kh, balanceTyped), m_op,
                                  now));

        // The balance as the card row holds it.
        const Money balance = platform::db::moneyOf(valueOf(row, QStringLiteral("je")));
        m_journal.insert(journalRowValues(accountJournalRow(kh, valueOf(row, QStringLiteral("ckr")),
                                                            QStringLiteral("购卡消费"), balance, balance, m_op,
                                                            now)));
    }

private:
    // windowValues of the row. The cards of a batch name the same columns:
    // which of the row's names each logged column takes is worked out once
    // for those names, and each card then only looks its values up.
    QVariantMap logValues(const QVariantMap &row)
    {
        if (!platform::db::namesKeys(row, m_rowKeys)) {
            m_rowKeys = row.keys();
            m_logged.clear();
            for (const QString &column : savedColumns())
                for (const QString &key : std::as_const(m_rowKeys))
                    if (key.compare(column, Qt::CaseInsensitive) == 0) {
                        m_logged.append({column, key});
                        break;
                    }
        }
        QVariantMap values;
        for (const auto &[column, key] : std::as_const(m_logged))
            values.insert(column, row.value(key));
        return values;
    }

    QString m_op;
    platform::db::RowInserter m_card;
    platform::db::RowInserter m_log;
    platform::db::RowInserter m_journal;
    QStringList m_rowKeys;
    QList<std::pair<QString, QString>> m_logged; // logged column, the row's name for it
};

} // namespace

// The card, log and journal rows of one card are written in one transaction.
void writeSale(Connection &conn, const QVariantMap &card, const QString &balanceTyped, const QString &op)
{
    platform::db::transaction(conn, [&] { SaleWriter(conn, op).write(card, balanceTyped); });
}

// All count cards go in one transaction, with cardAt called once for each index from 0 to count-1,
// in order; a count of 0 or less writes nothing.
void writeBatchSale(Connection &conn, qint64 count, const std::function<QVariantMap(qint64)> &cardAt,
                    const QString &balanceTyped, const QString &op)
{
    platform::db::transaction(conn, [&] {
        SaleWriter sale(conn, op);
        for (qint64 i = 0; i < count; ++i)
            sale.write(cardAt(i), balanceTyped);
    });
}

// When the changes carry a new kh, the card is read back under that number, since the old one no
// longer finds it. The log shows the whole stored card, not only what changed.
void writeModify(Connection &conn, const QString &kh, const QVariantMap &changes, const QString &op)
{
    platform::db::transaction(conn, [&] {
        updateCard(conn, kh, changes);
        const QVariantMap stored = readCard(conn, khOf(changes).isEmpty() ? kh : khOf(changes));
        appendLogRow(conn, snapshotValues(stored), QStringLiteral("修改"),
                     QStringLiteral("修改卡号为【%1】的磁卡记录，磁卡余额为【%2】元")
                         .arg(khOf(stored), balanceText(valueOf(stored, QStringLiteral("je")))),
                     op, Clock::now());
    });
}

// Unlike writeModify, the log is built from what the window wrote, plus the state and dates as
// stored. kh, je and skje come from the stored card when the window left them out, so a locked
// number or balance is still logged.
void writeGateModify(Connection &conn, const QString &kh, const QVariantMap &changes, const QString &op)
{
    platform::db::transaction(conn, [&] {
        updateCard(conn, kh, changes);
        const QVariantMap stored = readCard(conn, khOf(changes).isEmpty() ? kh : khOf(changes));
        QVariantMap values = windowValues(changes);
        for (const char *column : {"zt", "skrq", "zjxfrq", "zjckrq"})
            values.insert(QLatin1String(column), valueOf(stored, QLatin1String(column)));
        // What the window did not write (the locked number and balance) is
        // logged as stored.
        if (!values.contains(QStringLiteral("kh")))
            values.insert(QStringLiteral("kh"), valueOf(stored, QStringLiteral("kh")));
        for (const char *column : {"je", "skje"})
            if (!values.contains(QLatin1String(column)))
                values.insert(QLatin1String(column), platform::db::moneyOf(valueOf(stored, QLatin1String(column))).toDatabase());
        appendLogRow(conn, values, QStringLiteral("修改"),
                     QStringLiteral("修改卡号为【%1】的磁卡，磁卡金额为【%2】元").arg(khOf(stored), balanceOf(stored).toText2()), op, Clock::now());
    });
}

namespace {

// Deposit and correction: the same three writes with their own words. The
// amount is rounded once, so the journal and the balance hold the same value.
Money addToBalance(Connection &conn, const QString &kh, Money given, bool deposit, const QString &op,
                   Money *balanceBefore)
{
    const Money amount = given.round2();
    Money before;
    const Money result = platform::db::transaction(conn, [&] {
        const QVariantMap card = readCard(conn, kh);
        before = balanceOf(card);
        const Money balance = (before + amount).round2();
        QVariantMap changes{{QStringLiteral("je"), balance.toDatabase()}};
        if (deposit)
            changes.insert(QStringLiteral("zjckrq"), Clock::today());
        updateCard(conn, kh, changes);
        appendJournalRow(conn, accountJournalRow(valueOf(card, QStringLiteral("kh")), valueOf(card, QStringLiteral("ckr")),
                                                 deposit ? QStringLiteral("磁卡存款") : QStringLiteral("磁卡冲帐"), amount,
                                                 balance, op, Clock::now()));
        const QVariantMap stored = readCard(conn, kh);
        const QString sentence =
            deposit ? QStringLiteral("卡号为【%1】的磁卡存款，存款后磁卡余额为【%2】元")
                    : QStringLiteral("卡号为【%1】的磁卡冲帐，冲帐后磁卡余额为【%2】元");
        appendLogRow(conn, snapshotValues(stored), deposit ? QStringLiteral("存款") : QStringLiteral("冲帐"),
                     sentence.arg(khOf(stored), balanceText(valueOf(stored, QStringLiteral("je")))), op, Clock::now());
        return balance;
    });
    // before is set inside the transaction; balanceBefore is written only once the transaction has
    // returned.
    if (balanceBefore)
        *balanceBefore = before;
    return result;
}

} // namespace

Money writeDeposit(Connection &conn, const QString &kh, Money amount, const QString &op, Money *balanceBefore)
{
    return addToBalance(conn, kh, amount, true, op, balanceBefore);
}

Money writeCorrection(Connection &conn, const QString &kh, Money amount, const QString &op, Money *balanceBefore)
{
    return addToBalance(conn, kh, amount, false, op, balanceBefore);
}

// Uses are kept as text: xfcs "5" with 10 added is stored as plainNumberText(15). The balance is
// rounded after adding paid, while paid goes to the journal as given. The log shows xfcs as read
// back after the update.
CountRecharge writeCountRecharge(Connection &conn, const QString &kh, Money paid, double addedUses,
                                 const QString &op)
{
    return platform::db::transaction(conn, [&] {
        const QVariantMap card = readCard(conn, kh);
        CountRecharge result;
        result.balanceBefore = balanceOf(card);
        result.usesBefore = platform::db::textOf(valueOf(card, QStringLiteral("xfcs")));
        result.balance = (balanceOf(card) + paid).round2();
        result.uses =
            platform::plainNumberText(platform::db::doubleOf(valueOf(card, QStringLiteral("xfcs"))) + addedUses);
        updateCard(conn, kh,
                   {{QStringLiteral("je"), result.balance.toDatabase()},
                    {QStringLiteral("xfcs"), result.uses},
                    {QStringLiteral("zjckrq"), Clock::today()}});
        appendJournalRow(conn, accountJournalRow(valueOf(card, QStringLiteral("kh")), valueOf(card, QStringLiteral("ckr")),
                                                 QStringLiteral("磁卡冲次"), paid, result.balance, op, Clock::now()));
        const QVariantMap stored = readCard(conn, kh);
        appendLogRow(conn, snapshotValues(stored), QStringLiteral("冲次"),
                     QStringLiteral("卡号为【%1】的磁卡冲次，冲次后磁卡次数为【%2】次")
                         .arg(khOf(stored), platform::db::textOf(valueOf(stored, QStringLiteral("xfcs")))),
                     op, Clock::now());
        return result;
    });
}

// The hash is made before the transaction. pz2 set to 是 makes the card protected from now on,
// whether it was before or not. A missing card throws CardRefused from updateCard.
void writeCardPassword(Connection &conn, const QString &kh, const QString &newPassword)
{
    const QString stored = platform::password::hash(newPassword);
    platform::db::transaction(conn, [&] {
        updateCard(conn, kh, {{QStringLiteral("mm"), stored}, {QStringLiteral("pz2"), QStringLiteral("是")}});
    });
}

// Only 是 with any surrounding spaces removed counts; empty, null and anything else mean
// unprotected.
bool isPasswordProtected(const QVariantMap &card)
{
    return platform::db::textOf(valueOf(card, QStringLiteral("pz2"))).trimmed() == QStringLiteral("是");
}

// A missing card gives false; otherwise platform::password::verify compares the typed text with
// the stored mm.
bool cardPasswordMatches(Connection &conn, const QString &kh, const QString &typed)
{
    Query q(conn);
    q.setSql(QStringLiteral("select mm from card where kh = :kh"));
    q.bind(QStringLiteral(":kh"), kh);
    q.open();
    if (q.isEmpty())
        return false;
    return platform::password::verify(q.asString(QStringLiteral("mm")), typed);
}

// The reason is used three times: as the new state zt, as the log word and as the start of the log
// sentence.
void writeDisable(Connection &conn, const QString &kh, const QString &reason, const QString &op)
{
    platform::db::transaction(conn, [&] {
        updateCard(conn, kh, {{QStringLiteral("zt"), reason}});
        const QVariantMap stored = readCard(conn, kh);
        appendLogRow(conn, snapshotValues(stored), reason,
                     reason + QStringLiteral("卡号为【%1】的磁卡记录，磁卡余额为【%2】元")
                                  .arg(khOf(stored), balanceText(valueOf(stored, QStringLiteral("je")))),
                     op, Clock::now());
    });
}

// A card already 正常 returns false with nothing written, so the gate can tell the operator that it
// needed no change.
bool writeReenable(Connection &conn, const QString &kh, const QString &op)
{
    return platform::db::transaction(conn, [&] {
        const QVariantMap card = readCard(conn, kh);
        if (platform::db::textOf(valueOf(card, QStringLiteral("zt"))) == kNormal)
            return false;
        updateCard(conn, kh, {{QStringLiteral("zt"), kNormal}});
        const QVariantMap stored = readCard(conn, kh);
        appendLogRow(conn, snapshotValues(stored), QStringLiteral("解禁"),
                     QStringLiteral("解禁卡号为【%1】的磁卡记录，磁卡余额为【%2】元")
                         .arg(khOf(stored), balanceText(valueOf(stored, QStringLiteral("je")))),
                     op, Clock::now());
        return true;
    });
}

// The log and journal rows are written first, from the card as it was, because the row is then
// deleted. Example: a balance of 35.20 gives a journal amount of -35.20 and a resulting balance of
// 0. Unless the delete removes exactly one row, CardRefused is thrown.
Money writeRefund(Connection &conn, const QString &kh, const QString &op)
{
    return platform::db::transaction(conn, [&] {
        const QVariantMap card = readCard(conn, kh);
        if (hasRunningTiming(conn, kh))
            throw CardRefused(runningTimingNotice());
        const Money balance = balanceOf(card);
        appendLogRow(conn, snapshotValues(card), QStringLiteral("退卡"),
                     QStringLiteral("退掉卡号为【%1】的磁卡，磁卡余额为【%2】元").arg(khOf(card), balance.toPlainText()),
                     op, Clock::now());
        appendJournalRow(conn, accountJournalRow(valueOf(card, QStringLiteral("kh")), valueOf(card, QStringLiteral("ckr")),
                                                 QStringLiteral("退卡"), -balance, Money(), op, Clock::now()));
        Query del(conn);
        del.setSql(QStringLiteral("delete from card where kh = :kh"));
        del.bind(QStringLiteral(":kh"), kh);
        if (del.execSql() != 1)
            throw CardRefused(QStringLiteral("卡号为：【%1】的卡记录不存在！").arg(kh));
        return balance;
    });
}

// --- lockers ----------------------------------------------------------------

void writeLockerRented(Connection &conn, const QString &kh)
{
    platform::db::transaction(conn, [&] {
        Query q(conn);
        q.setSql(QStringLiteral("select coalesce(cwgsl, 0) as n from card where kh = :kh and zt = :zt"));
        q.bind(QStringLiteral(":kh"), kh);
        q.bind(QStringLiteral(":zt"), kNormal);
        q.open();
        if (q.isEmpty())
            throw CardRefused(QStringLiteral("卡号为：") + kh
                              + QStringLiteral("记录不存在,或此卡处于非正常状态，无法租用储物柜！"));
        const qint64 count = qMax<qint64>(q.asInt(QStringLiteral("n")), 0) + 1;
        updateCard(conn, kh, {{QStringLiteral("cwg"), QStringLiteral("是")}, {QStringLiteral("cwgsl"), count}});
    });
}

// A missing card or a count of 0 or less returns false with nothing written. Example: 1 becomes 0
// and clears cwg.
bool writeLockerReleased(Connection &conn, const QString &kh)
{
    return platform::db::transaction(conn, [&] {
        Query q(conn);
        q.setSql(QStringLiteral("select coalesce(cwgsl, 0) as n from card where kh = :kh"));
        q.bind(QStringLiteral(":kh"), kh);
        q.open();
        if (q.isEmpty() || q.asInt(QStringLiteral("n")) <= 0)
            return false;
        const qint64 count = q.asInt(QStringLiteral("n")) - 1;
        // The flag follows the count: empty once the last locker is released.
        updateCard(conn, kh,
                   {{QStringLiteral("cwgsl"), count},
                    {QStringLiteral("cwg"), count > 0 ? QVariant(QStringLiteral("是")) : QVariant()}});
        return true;
    });
}

// --- the operation log ----------------------------------------------------------

void writeClearLog(Connection &conn, const QString &op)
{
    platform::db::transaction(conn, [&] {
        Query erase(conn);
        erase.setSql(QStringLiteral("delete from card_XGJR"));
        erase.execSql();
        platform::db::insertRow(conn, QStringLiteral("card_XGJR"),
                                {{QStringLiteral("xgsj"), platform::datetext::dateTimeText(Clock::now())},
                                 {QStringLiteral("xgrr"), QStringLiteral("清除记录")},
                                 {QStringLiteral("zt"), QStringLiteral("正常")},
                                 {QStringLiteral("czy"), op},
                                 {QStringLiteral("ms"), QStringLiteral("操作员【%1】清除所有操作记录").arg(op)}});
    });
}

// A card is admitted when it exists and is 正常, and, when xqxf is 是, when its dqrq is valid and not
// before today. Any refusal of the card throws the caller's missingNotice. ydhjf grows by the
// points redeemed, added as a double.
void writePointsRedeemed(Connection &conn, const QString &kh, Money points, const QString &missingNotice)
{
    platform::db::transaction(conn, [&] {
        Query q(conn);
        q.setSql(QStringLiteral("select kh, zt, xqxf, dqrq, zjf, ydhjf from card where kh = :kh"));
        q.bind(QStringLiteral(":kh"), kh);
        q.open();
        bool admitted = !q.isEmpty() && q.asString(QStringLiteral("zt")) == QStringLiteral("正常");
        if (admitted && q.asString(QStringLiteral("xqxf")) == QStringLiteral("是")) {
            const QDateTime expiry = q.asDateTime(QStringLiteral("dqrq"));
            admitted = expiry.isValid() && expiry.date() >= Clock::today();
        }
        if (!admitted)
            throw CardRefused(missingNotice);
        // The points as exact as a consumption earned them (a third of a
        // point stays a third): compared as the windows show them, stored
        // without rounding.
        const double available = q.asDouble(QStringLiteral("zjf"));
        if (Money::fromDouble(available) < points)
            throw CardRefused(
                QStringLiteral("卡号为【%1】的会员卡积分不够,无法兑换当前选取商品！").arg(kh));
        double left = available - points.toDouble();
        if (Money::fromDouble(left).isZero())
            left = 0.0; // what is left is the difference of binary fractions only
        updateCard(conn, kh,
                   {{QStringLiteral("zjf"), left},
                    {QStringLiteral("ydhjf"), q.asDouble(QStringLiteral("ydhjf")) + points.toDouble()}},
                   missingNotice);
    });
}

} // namespace cards
