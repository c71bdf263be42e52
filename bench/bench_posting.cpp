// Times the posting of a card consumption on a large venue: writeCardConsumption
// (as the consumption window runs it), and the consumption window itself from
// the key that saves to the success box, beside the same statements run through
// the SQLite C API, prepared once, in one transaction, on the same file and
// connection settings (rollback journal, synchronous=FULL). The second is the
// floor that no posting can beat. The two sides alternate, one posting each,
// so that the disk and the caches treat them alike.
//
//   bench_posting [--db FILE] [--postings N] [--window-postings N]
// The window part runs on X (an Xvfb of its own when no DISPLAY is set).
// Without --db, build/bench/venue-posting.dll (100,000 cards, 5,000,000
// journal rows) is used, generated first when missing.
#include "benchutil.h"
#include "mainprogram.h"
#include "querybench.h"
#include "consumption/counter/form_ckywcl.h"
#include "core/services.h"
#include "ui_form_ckywcl.h"
#include "consumption/counter/consumption_posting.h"
#include "platform/values/datetext.h"
#include "platform/db/db.h"
#include "platform/values/money.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <ctime>
#include <unistd.h>
#include <vector>

using platform::Money;

namespace {

using bench::die;
using bench::run;

// One posting's input, the same for both sides.
struct Input {
    // One posting's card, amount and time; consumptionOf turns it into the record that either side
    // posts.
    QString card;
    Money received;
    QDateTime now;
};

// Builds the record with a fixed holder, description and operator. The bill number "B<n>" differs
// for every n. Points are earned at pointsPerStep per stepAmount received, so Floor::post adds
// received / 100 to zjf; for example, 250 received adds 2.5.
consumption::CardConsumption consumptionOf(const Input &in, int n)
{
    consumption::CardConsumption x;
    x.cardNumber = in.card;
    x.holder = QStringLiteral("张三");
    x.billNumber = QStringLiteral("B%1").arg(n);
    x.description = QStringLiteral("储值卡");
    x.operatorName = QStringLiteral("营业员");
    x.received = in.received;
    x.receivedText = in.received.toText2();
    x.payment = consumption::Payment::StoredValue;
    x.earnPoints = true;
    x.pointsPerStep = 1;
    x.stepAmount = Money::fromInt(100);
    x.now = in.now;
    return x;
}

// The floor: the posting's statements through the C API.
class Floor {
public:
    // Opens an existing file read-write without creating it, with the same journal and sync
    // settings as the posting under test. A 5000 ms busy timeout lets it wait out the other
    // connection on the same file. Every statement is prepared once here, and the card's column
    // positions are looked up by name, so a missing column ends the bench before any timing.
    explicit Floor(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            die("cannot open " + file);
        exec("pragma journal_mode = delete");
        exec("pragma synchronous = full");
        sqlite3_busy_timeout(m_db, 5000);
        m_begin = prepare("begin immediate");
        m_commit = prepare("commit");
        m_card = prepare("select * from card where kh = ?1");
        m_journal = prepare("insert into card_xf (czy, ckr, djh, jcje, kh, xfje, xfrq, xfrqrq, xfsm) "
                            "values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        m_log = prepare("insert into card_XGJR (zt, kh, skrq, zjxfrq, zjckrq, ckr, gklx, gkzjh, gksr, gkdh, "
                        "xqxf, dqrq, bz, sfjc_zkk, xfcs, je, zk, czy, xgsj, xgrr, ms) "
                        "values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
                        "?18, ?19, ?20, ?21)");
        m_update = prepare("update card set je = ?1, zjf = ?2, xfzje = ?3, zjxfrq = ?4, pz4 = ?5, yxfcs = ?6 "
                           "where kh = ?7");
        // A prepared statement already reports its result columns, so the card's columns are known
        // without stepping the select. Names are lowercased so that column() matches regardless of
        // the table's spelling.
        for (int i = 0; i < sqlite3_column_count(m_card); ++i)
            m_columns.push_back(QString::fromUtf8(sqlite3_column_name(m_card, i)).toLower());
        // Resolves each copied column to its position in "select * from card", in kCopied order.
        for (size_t i = 0; i < std::size(kCopied); ++i)
            m_copied[i] = column(kCopied[i]);
        m_je = column("je");
        m_zk = column("zk");
        m_zjf = column("zjf");
        m_xfzje = column("xfzje");
        m_yxfcs = column("yxfcs");
    }
    // Every statement is finalized before the connection is closed, since sqlite3_close refuses a
    // connection that still has unfinalized statements.
    ~Floor()
    {
        for (sqlite3_stmt *s : {m_begin, m_commit, m_card, m_journal, m_log, m_update})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    // Runs one posting as a single transaction: begin immediate takes the write lock before the
    // card is read, then the journal insert, the log insert and the card update run in that order
    // before the commit. The card row stays current until the log row has copied its columns.
    void post(const consumption::CardConsumption &x)
    {
        step(m_begin);
        const QByteArray kh = x.cardNumber.toUtf8();
        // SQLITE_STATIC binds kh without a copy, so kh must outlive the select. It does: m_card is
        // reset near the end of this method while kh is still in scope.
        sqlite3_bind_text(m_card, 1, kh.constData(), int(kh.size()), SQLITE_STATIC);
        if (sqlite3_step(m_card) != SQLITE_ROW)
            die("no card " + x.cardNumber);
        // The new balance is the old one minus the amount, rounded to two places. For example, je
        // 500.00 with 123.00 received gives 377.00.
        const Money before = Money::fromDatabase(sqlite3_column_double(m_card, m_je));
        const Money after = (before - x.received).round2();
        const double zjf = sqlite3_column_double(m_card, m_zjf)
                           + x.received.toDouble() * x.pointsPerStep / x.stepAmount.toDouble();
        const Money xfzje = Money::fromDatabase(sqlite3_column_double(m_card, m_xfzje)) + x.received;
        // yxfcs counts the card's uses and goes up by one per posting.
        const qint64 uses = sqlite3_column_int64(m_card, m_yxfcs) + 1;
        // The time is written in four text forms: full date-time, date only, log time and the pz4
        // form.
        const QByteArray now = platform::datetext::toDatabase(x.now).toString().toUtf8();
        const QByteArray today = platform::datetext::toDatabase(x.now.date()).toString().toUtf8();
        const QByteArray logTime = platform::datetext::logTimeText(x.now).toUtf8();
        const QByteArray pz4 = platform::datetext::dateTimeText(x.now).toUtf8();
        const QByteArray holder = x.holder.toUtf8(), bill = x.billNumber.toUtf8(),
                         description = x.description.toUtf8(), op = x.operatorName.toUtf8();
        const QByteArray ms = (QStringLiteral("卡号为【") + x.cardNumber + QStringLiteral("】的客户消费金额为【")
                               + x.receivedText + QStringLiteral("】元"))
                                  .toUtf8();
        const QByteArray word = QStringLiteral("持卡储值消费").toUtf8();

        // text() returns the Floor so that several text bindings chain on one line; each one
        // copies its bytes (SQLITE_TRANSIENT).
        text(m_journal, 1, op).text(m_journal, 2, holder).text(m_journal, 3, bill);
        sqlite3_bind_double(m_journal, 4, after.toDouble());
        text(m_journal, 5, kh);
        sqlite3_bind_double(m_journal, 6, x.received.toDouble());
        text(m_journal, 7, now).text(m_journal, 8, today).text(m_journal, 9, description);
        step(m_journal);

        // The log row copies the card as it stood.
        for (size_t i = 0; i < std::size(kCopied); ++i)
            sqlite3_bind_value(m_log, int(i) + 1, sqlite3_column_value(m_card, m_copied[i]));
        // The 15 copied columns take ?1 to ?15, and the six values after them take ?16 to ?21. For
        // example, k + 1 = 16 is je before the posting and k + 6 = 21 is ms.
        const int k = int(std::size(kCopied));
        sqlite3_bind_double(m_log, k + 1, before.toDouble());
        sqlite3_bind_double(m_log, k + 2, sqlite3_column_double(m_card, m_zk));
        text(m_log, k + 3, op).text(m_log, k + 4, logTime).text(m_log, k + 5, word).text(m_log, k + 6, ms);
        step(m_log);
        // The card select is reset only here, after the log row has bound its copied values from
        // the current row.
        sqlite3_reset(m_card);

        sqlite3_bind_double(m_update, 1, after.toDouble());
        sqlite3_bind_double(m_update, 2, zjf);
        sqlite3_bind_double(m_update, 3, xfzje.toDouble());
        text(m_update, 4, today).text(m_update, 5, pz4);
        sqlite3_bind_int64(m_update, 6, uses);
        text(m_update, 7, kh);
        step(m_update);
        // sqlite3_changes reports the rows changed by the last statement, the update. Anything but
        // one row means the card was not found by kh.
        if (sqlite3_changes(m_db) != 1)
            die("the card update changed no row");
        step(m_commit);
    }

private:
    // Runs a statement with no result rows and ends the bench with SQLite's message on any error.
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            die(QString("%1: %2").arg(sql, sqlite3_errmsg(m_db)));
    }
    // A length of -1 reads the SQL to its terminating NUL. SQLITE_PREPARE_PERSISTENT marks the
    // statement as long-lived, since each one is reused for every posting.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            die(QString("%1: %2").arg(sql, sqlite3_errmsg(m_db)));
        return st;
    }
    // Linear search over the lowercased column names; the names passed in are lowercase.
    int column(const char *name) const
    {
        const auto it = std::find(m_columns.begin(), m_columns.end(), QString::fromLatin1(name));
        if (it == m_columns.end())
            die(QString("card has no column %1").arg(name));
        return int(it - m_columns.begin());
    }
    Floor &text(sqlite3_stmt *st, int at, const QByteArray &value)
    {
        sqlite3_bind_text(st, at, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Accepts SQLITE_ROW as well as SQLITE_DONE, so a statement that yields a row does not count
    // as a failure. Resetting and clearing the bindings leaves the statement ready for the next
    // posting with no stale parameters. The card select does not go through here.
    void step(sqlite3_stmt *st)
    {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            die(QString("%1: %2").arg(QString::fromUtf8(sqlite3_sql(st)), sqlite3_errmsg(m_db)));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

    // The card columns the log row copies, in the order of its statement.
    static constexpr const char *kCopied[] = {"zt",  "kh",   "skrq", "zjxfrq", "zjckrq", "ckr",      "gklx", "gkzjh",
                                              "gksr", "gkdh", "xqxf", "dqrq",   "bz",     "sfjc_zkk", "xfcs"};

    sqlite3 *m_db = nullptr;
    // One position per kCopied name, filled by the constructor.
    int m_copied[std::size(kCopied)] = {};
    int m_je = 0, m_zk = 0, m_zjf = 0, m_xfzje = 0, m_yxfcs = 0;
    sqlite3_stmt *m_begin = nullptr, *m_commit = nullptr, *m_card = nullptr, *m_journal = nullptr,
                 *m_log = nullptr, *m_update = nullptr;
    std::vector<QString> m_columns;
};

// Sorts a copy. An odd count gives the middle element and an even count gives the mean of the two
// middle ones: {3, 1, 4, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Takes the element at index floor(p × size) of the sorted copy, clamped to the last. With 200
// values and p = 0.9, that is index 180; p = 1 clamps to index 199.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

// The boxes of the window postings: the success box ends a posting's time
// (seconds from the key that saved); any other box is a failure.
class PostingDialogs : public bench::FailingDialogs {
public:
    // The success box is recognised by its ending text, and its time is taken from app.sinceKey().
    // success stays at -1 until a success box is seen, so main resets it before each key.
    explicit PostingDialogs(bench::Application &app) : m_app(app) {}
    platform::DialogAnswer show(const platform::MessageRequest &request) override
    {
        if (!request.text.endsWith(QStringLiteral("的客户消费成功！")))
            return bench::FailingDialogs::show(request);
        success = m_app.sinceKey();
        return platform::DialogAnswer::Ok;
    }
    double success = -1;

private:
    bench::Application &m_app;
};

// Times the two postings side by side first, then posting through the consumption window. Exits
// with 0 when both bars hold and 2 otherwise.
int main(int argc, char *argv[])
{
    bench::desktopByDefault();
    bench::Application app(argc, argv);
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    QString db = bench + "/venue-posting.dll";
    int postings = 200;
    int windowPostings = 21;
    const QStringList args = app.arguments();
    // A bad count parses as 0 and is raised to 1. Any unknown or incomplete argument ends with the
    // usage line.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == "--postings" && i + 1 < args.size())
            postings = std::max(1, args[++i].toInt());
        else if (args[i] == "--window-postings" && i + 1 < args.size())
            windowPostings = std::max(1, args[++i].toInt());
        else
            die("usage: bench_posting [--db FILE] [--postings N] [--window-postings N]");
    }
    // Generates the venue with these sizes when the file is missing.
    bench::ensureVenue(db, {"--cards", "100000", "--journal", "5000000"});

    // Both sides post on one working copy, so the venue stays as generated.
    const QString work = bench + "/posting-run";
    // A working copy from an earlier run is removed, so each run starts from the venue as
    // generated.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString file = work + "/dorvxt.dll";
    if (!run("cp", {db, file}))
        die("cannot copy " + db);

    // This connection carries writeCardConsumption. The row counts are read before any posting, so
    // they describe the copied venue.
    platform::db::Connection conn(file);
    conn.open();
    const QVariantList counts = platform::db::aggregate(
        conn, "select (select count(*) from card), (select count(*) from card_xf), (select count(*) from card_XGJR)");
    QStringList cards;
    {
        platform::db::Query q(conn);
        // Ordering by kh keeps the list, and so the seeded draws, the same from run to run.
        q.setSql("select kh from card where zt = '正常' order by kh");
        q.open();
        for (q.first(); !q.eof(); q.next())
            cards << q.asString("kh");
    }
    if (cards.isEmpty())
        die("the venue has no usable card");
    // A second connection on the same file, independent of conn.
    Floor floor(file);

    // A fixed seed gives the same sequence of cards and amounts on every run.
    std::mt19937_64 rng(20261213);
    const QDateTime start(QDate(2025, 1, 2), QTime(9, 0));
    // Draws a card and an amount of (100 to 30099) × 100 units. The time moves on by one minute
    // per n, so every posting on either side has its own time and bill number.
    auto input = [&](int n) {
        return Input{cards[int(rng() % quint64(cards.size()))], Money::fromUnits(qint64(100 + rng() % 30000) * 100),
                     start.addSecs(60 * n)};
    };

    // A few postings each before timing: statements prepared, caches filled.
    int n = 0;
    // Five untimed postings per side, alternating as in the timed loop.
    for (int i = 0; i < 5; ++i) {
        consumption::writeCardConsumption(conn, consumptionOf(input(n), n));
        ++n;
        floor.post(consumptionOf(input(n), n));
        ++n;
    }
    ::sync();

    // Wall times and thread processor times, in milliseconds, one entry per side per round.
    std::vector<double> ours, base, oursCpu, baseCpu;
    QList<double> loads;
    QElapsedTimer t;
    // Processor time of the calling thread in milliseconds, so that other processes' work is not
    // counted.
    auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    // Each round prepares two distinct postings, a for writeCardConsumption and b for the floor,
    // before either is timed.
    for (int i = 0; i < postings; ++i) {
        const auto a = consumptionOf(input(n), n);
        ++n;
        const auto b = consumptionOf(input(n), n);
        ++n;
        // Alternate which side goes first.
        for (int side = 0; side < 2; ++side) {
            // In even rounds the first side is ours; in odd rounds the floor goes first. For i =
            // 1, side 0 gives (true) == (false), so the floor posts first.
            if ((side == 0) == (i % 2 == 0)) {
                const double c0 = cpu();
                t.start();
                consumption::writeCardConsumption(conn, a);
                ours.push_back(double(t.nsecsElapsed()) / 1e6);
                oursCpu.push_back(cpu() - c0);
            } else {
                const double c0 = cpu();
                t.start();
                floor.post(b);
                base.push_back(double(t.nsecsElapsed()) / 1e6);
                baseCpu.push_back(cpu() - c0);
            }
        }
        // Samples the load average in rounds 0, 10, 20 and so on: 20 samples for 200 postings.
        if (i % 10 == 0)
            loads << bench::loadAverage();
    }

    const double mo = median(ours), mb = median(base);
    std::printf("\nDatabase %s: %s cards, %s journal rows, %s log rows, %.1f MB\n", qPrintable(db),
                qPrintable(counts.value(0).toString()), qPrintable(counts.value(1).toString()),
                qPrintable(counts.value(2).toString()), double(QFileInfo(file).size()) / 1e6);
    std::printf("%d postings each, alternating which side posts first, %s\n\n", postings,
                qPrintable(bench::loadText(loads)));
    // Both vectors get one entry per round, so equal indices pair the two sides of the same round.
    const double perRound = bench::medianOfRatios(QList<double>(ours.begin(), ours.end()),
                                                  QList<double>(base.begin(), base.end()));
    std::printf("%-44s %10s %10s %8s %11s %8s\n", "measure", "ours", "floor", "ratio", "ratio/round", "bar");
    // The 1.5 bar is checked against the per-round ratio, not the ratio of the medians.
    std::printf("%-44s %8.3fms %8.3fms %8.3f %11.3f %8s %s\n", "posting: writeCardConsumption / C API, median", mo,
                mb, mo / mb, perRound, "<= 1.50", perRound <= 1.5 ? "ok" : "MISSED");
    std::printf("%-44s %8.3fms %8.3fms %8.3f\n", "posting, 10th percentile", percentile(ours, 0.1),
                percentile(base, 0.1), percentile(ours, 0.1) / percentile(base, 0.1));
    std::printf("%-44s %8.3fms %8.3fms %8.3f\n", "posting, 90th percentile", percentile(ours, 0.9),
                percentile(base, 0.9), percentile(ours, 0.9) / percentile(base, 0.9));
    std::printf("%-44s %8.3fms %8.3fms %8.3f\n", "processor time of a posting, median", median(oursCpu),
                median(baseCpu), median(oursCpu) / median(baseCpu));
    std::printf("(ratio: of the medians; ratio/round: the median of each round's ours / floor, a round being\n"
                " one posting of each side; the bars hold ratio/round)\n");

    // Closed before the program opens the same file for the window part.
    conn.close();

    // Through the window, as the operator posts: the consumption window
    // opened by its key (F12) on the program logged in on the working copy;
    // the card looked up and the amount typed (untimed), then Enter on 保存,
    // timed to the success box and on to the last frame that changed the
    // window; beside it the floor posting a consumption of the same card and
    // amount. Cards with a password, too small a balance, a use limit, a lock
    // or an expiry would stop at a box: the cards posted here have none.
    QStringList plainCards;
    {
        // The filters leave out cards the comment above says would stop at a box.
        platform::db::Connection c(file);
        c.open();
        platform::db::Query q(c);
        q.setSql("select kh from card where zt = '正常' and je >= 100 and coalesce(trim(pz2), '') <> '是' "
                 "and (coalesce(sfjc_zkk, '') <> '计次卡' or xfcs = '不限次') and coalesce(sfsdck, '') <> '是' "
                 "and (coalesce(xqxf, '') <> '是' or dqrq >= date('now')) order by kh");
        q.open();
        for (q.first(); !q.eof(); q.next())
            plainCards << q.asString("kh");
        c.close();
    }
    if (plainCards.isEmpty())
        die("the venue has no card the window posts without a box");
    // Every message box from here on goes to PostingDialogs.
    PostingDialogs dialogs(app);
    platform::setDialogs(&dialogs);
    double toBox = 0, toFrame = 0, floorMs = 0, perRoundBox = 0, firstBox = 0, firstFloor = 0;
    QList<double> windowLoads;
    {
        // Scoped so that the program and its window are gone before the working folder is removed.
        bench::MainProgram program(file, work + "/folder");
        core::Services &services = program.services();
        consumption::TForm_ckywcl *window = nullptr;
        // The widget to wait on: the consumption window once it is known, the program's page
        // before that.
        auto page = [&]() -> QWidget * { return window ? static_cast<QWidget *>(window) : program.page(); };
        app.pressAndWait(bench::keyboard(), QKeyCombination(Qt::Key_F12), page);
        window = services.keptWindow<consumption::TForm_ckywcl>();
        if (!window || !window->isVisible())
            die("F12 did not open the consumption window");
        if (!bench::waitUntil([&] { return window->isActiveWindow(); }))
            die("the consumption window did not become active");
        QList<double> boxes, frames, floors;
        // Cards and amounts keep drawing from the same seeded generator, with amounts of (100 to
        // 5099) × 100 units.
        for (int i = 0; i < windowPostings; ++i) {
            const QString card = plainCards[int(rng() % quint64(plainCards.size()))];
            const Money amount = Money::fromUnits(qint64(100 + rng() % 5000) * 100);
            // The card lookup and the amount are set up untimed, then focus goes to the save
            // button and the window settles before the key.
            auto *ui = window->form();
            ui->Edit1->setText(card);
            window->Button1Click();
            ui->Edit4->setText(amount.toText2());
            window->RecomputeReceived();
            ui->BitBtn2->setFocus();
            app.settle(page);
            // The floor posts the same card and amount at the current time, timed in seconds like
            // the window's figures. n++ keeps its bill number distinct.
            auto postFloor = [&] {
                QElapsedTimer f;
                f.start();
                floor.post(consumptionOf(Input{card, amount, QDateTime::currentDateTime()}, n++));
                floors << double(f.nsecsElapsed()) / 1e9;
            };
            // In odd rounds the floor posts before the key and in even rounds after it, so neither
            // side always comes first.
            if (i % 2 == 1)
                postFloor();
            dialogs.success = -1;
            const bench::KeyRound r = app.pressAndWait(bench::keyboard(), QKeyCombination(Qt::Key_Return), page);
            // No success box means the key did not finish a posting.
            if (dialogs.success < 0)
                die("the posting through the window showed no success box");
            boxes << dialogs.success;
            // r.last is the time to the last frame that changed the window.
            frames << r.last;
            if (i % 2 == 0)
                postFloor();
            windowLoads << bench::loadAverage();
        }
        // The first round is printed on its own, apart from the medians.
        firstBox = boxes.first();
        firstFloor = floors.first();
        toBox = bench::medianOf(boxes);
        toFrame = bench::medianOf(frames);
        floorMs = bench::medianOf(floors);
        // boxes and floors have one entry per round in the same order, so the ratios pair the two
        // sides of each round.
        perRoundBox = bench::medianOfRatios(boxes, floors);
    }
    std::printf("\n%-44s %10s %10s %8s %11s\n", "through the consumption window (F12, Enter)", "window",
                "floor", "ratio", "ratio/round");
    // The figures are in seconds and printed in milliseconds.
    std::printf("%-44s %8.3fms %8.3fms %8.3f %11.3f\n", "key on 保存 to the success box, median", toBox * 1e3,
                floorMs * 1e3, toBox / floorMs, perRoundBox);
    std::printf("%-44s %8.3fms\n", "key on 保存 to the window's last frame", toFrame * 1e3);
    std::printf("%-44s %8.3fms %8.3fms %8.3f\n", "the first posting, to the success box", firstBox * 1e3,
                firstFloor * 1e3, firstBox / firstFloor);
    // A bar only on what an operator waits for: a floor over 100 ms.
    const bool windowBar = floorMs > bench::kBarFloor, windowMet = !windowBar || perRoundBox <= 1.3;
    // When the floor's median is not above bench::kBarFloor, no bar applies and windowMet is true.
    std::printf("(%d postings through the window, alternating with the floor, %s; bar: %s)\n", windowPostings,
                qPrintable(bench::loadText(windowLoads)),
                !windowBar ? "none, the floor is under 100 ms" : windowMet ? "1.3 x the floor, ok" : "1.3 x the floor, MISSED");

    // The working copy, with every posting made on it, is removed.
    QDir(work).removeRecursively();
    // Exit status 2 when either bar is missed.
    return perRound <= 1.5 && windowMet ? 0 : 2;
}
