// Times a batch sale of 10,000 cards without a password on a venue of
// 100,000 cards: writeBatchSale (as the batch sale window runs it) beside the
// same card, log and journal rows inserted through the SQLite C API,
// prepared once, in one transaction, on the same file and connection
// settings (rollback journal, synchronous=FULL). The second is the floor no
// batch can beat. Rounds alternate which side goes first.
//
// Then the batch sale window itself, as the operator sells: opened by its key
// (Ctrl+P), the range and the registration boxes filled, Enter on 保存 timed
// to the box that counts the cards sold (the question before the sale
// answered at once), beside the floor selling as many cards. And 取消 in
// the progress dialog of a range of 3,000 cards with 密码保护, clicked with
// the mouse while the passwords are hashed: from the click to the dialog
// gone (nothing of the range is written).
//
//   bench_batchsale [--db FILE] [--cards N] [--rounds N] [--window-rounds N]
// The window part runs on X (an Xvfb of its own when no DISPLAY is set).
// Without --db, build/bench/venue-batchsale.dll (100,000 cards) is used,
// generated first when missing.
#include "benchutil.h"
#include "mainprogram.h"
#include "querybench.h"
#include "cards/form_dorv_plsk.h"
#include "ui_form_dorv_plsk.h"
#include "ui_form_dorv_sk.h"
#include "cards/ledger.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/values/datetext.h"
#include "platform/values/money.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using platform::Money;

namespace {

using bench::die;
using bench::run;

// The same operator name goes to writeBatchSale and into the floor's log and journal rows, so both
// sides write rows of the same content.
const QString kOperator = QStringLiteral("营业员");

// The card row a batch sale window writes for every card (without a
// password), the number left out.
QVariantMap saleRow()
{
    // The doubles here (zk, skje, je) are bound as REAL by Floor and every other value as text.
    // kh, pic, zt and skrq are added per card by whoever writes the row.
    return {{"sfjc_zkk", QStringLiteral("计次卡")}, {"jcklx", QStringLiteral("年卡")}, {"xfcs", QStringLiteral("不限次")},
            {"cslx", QStringLiteral("不限次")},    {"zk", 0.9},                       {"ckr", QStringLiteral("李四")},
            {"gklx", QStringLiteral("会员")},      {"gkzjh", QString("")},            {"gkdh", QString("")},
            {"hjgw", QString("")},                 {"kmc", QStringLiteral("金卡")},   {"xb", QStringLiteral("男")},
            {"gj", QString("")},                   {"zw", QString("")},               {"gs", QString("")},
            {"sj", QString("")},                   {"cz", QString("")},               {"zz", QString("")},
            {"Email", QString("")},                {"bz", QString("")},               {"pz2", QStringLiteral("否")},
            {"mm", QString("")},                   {"pz3", QStringLiteral("否")},     {"xqxf", QStringLiteral("否")},
            {"ssjs", QStringLiteral("否")},        {"ynjfxf", QStringLiteral("否")},  {"skje", 200.0},
            {"je", 100.0}};
}

// The floor: the same rows through the C API.
class Floor {
public:
    // Opens an existing file read-write without creating it, and sets the same journal and sync
    // mode as the program. The 5000 ms busy timeout makes it wait, not fail, while main's own
    // connection on the same file holds a lock.
    explicit Floor(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            die("cannot open " + file);
        exec("pragma journal_mode = delete");
        exec("pragma synchronous = full");
        sqlite3_busy_timeout(m_db, 5000);
        const QVariantMap row = saleRow();
        QStringList names, marks;
        // QVariantMap iterates in key order; names and m_values are filled in the same pass, so
        // column i and value i always match, which sell relies on when it binds m_values in order.
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << it.key();
            m_values << it.value();
        }
        // The map's 28 columns plus these four give placeholders ?1 to ?32. sell binds the four
        // last, in this order.
        names << "kh" << "pic" << "zt" << "skrq";
        for (int i = 0; i < names.size(); ++i)
            marks << QString("?%1").arg(i + 1);
        m_card = prepare(QString("insert into card (%1) values (%2)").arg(names.join(','), marks.join(',')));
        // Parameter 11 (nl) is never bound in sell, so it is NULL in every row.
        m_log = prepare("insert into card_XGJR (kh, skje, je, zk, ckr, gklx, gkzjh, gkdh, ssjs, xqxf, nl, hjgw, kmc, "
                        "xb, gj, zw, gs, sj, cz, zz, Email, bz, zt, skrq, czy, xgsj, xgrr, ms) values (?1, ?2, ?3, "
                        "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, "
                        "?23, ?24, ?25, ?26, ?27, ?28)");
        // djh and xfje are literals, leaving eight parameters to bind per card.
        m_journal = prepare("insert into card_xf (kh, ckr, xfrq, djh, xfsm, xfje, czy, xfrqrq, ckje, jcje) "
                            "values (?1, ?2, ?3, '', ?4, 0, ?5, ?6, ?7, ?8)");
    }
    // Statements are finalized before the connection is closed, since sqlite3_close refuses a
    // connection that still has unfinalized statements.
    ~Floor()
    {
        for (sqlite3_stmt *s : {m_card, m_log, m_journal})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    // Inserts cards first to first+count-1, e.g. first=1500010000, count=10000 gives
    // 1500010000..1500019999, in one transaction. begin immediate takes the write lock up front,
    // so the busy wait happens there, not mid-batch. Any failure ends the bench through die
    // without a rollback.
    void sell(qint64 first, qint64 count)
    {
        exec("begin immediate");
        // The sale date is taken once per batch; the time stamps below are taken per card.
        const QByteArray today = platform::datetext::toDatabase(platform::Clock::today()).toString().toUtf8();
        const QByteArray op = kOperator.toUtf8();
        const QByteArray normal = QStringLiteral("正常").toUtf8();
        const QByteArray holder = QStringLiteral("李四").toUtf8();
        const QByteArray word = QStringLiteral("售卡").toUtf8();
        const QByteArray kind = QStringLiteral("购卡消费").toUtf8();
        for (qint64 n = first; n < first + count; ++n) {
            const QByteArray kh = QByteArray::number(n);
            const QByteArray pic = kh + ".jpg";
            const QDateTime now = platform::Clock::now();
            int at = 1;
            for (const QVariant &v : m_values) {
                // Only Double is told apart; a value of any other type would be written as its
                // text.
                if (v.typeId() == QMetaType::Double)
                    sqlite3_bind_double(m_card, at++, v.toDouble());
                else
                    bindText(m_card, at++, v.toString().toUtf8());
            }
            bindText(m_card, at++, kh);
            bindText(m_card, at++, pic);
            bindText(m_card, at++, normal);
            bindText(m_card, at++, today);
            step(m_card);

            // The log's description embeds each card's number, so it is built per card.
            const QByteArray ms =
                QStringLiteral("售出卡号为【%1】的磁卡，磁卡金额为【100】元").arg(QString::fromLatin1(kh)).toUtf8();
            bindText(m_log, 1, kh);
            sqlite3_bind_double(m_log, 2, 200.0);
            sqlite3_bind_double(m_log, 3, 100.0);
            sqlite3_bind_double(m_log, 4, 0.9);
            bindText(m_log, 5, holder);
            for (int i = 6; i <= 22; ++i)
                if (i != 11) // the age stays empty
                    bindText(m_log, i, QByteArray(""));
            bindText(m_log, 23, normal);
            bindText(m_log, 24, today);
            bindText(m_log, 25, op);
            // xgsj gets the per-card time in the log's own text form.
            bindText(m_log, 26, platform::datetext::logTimeText(now).toUtf8());
            bindText(m_log, 27, word);
            bindText(m_log, 28, ms);
            step(m_log);

            bindText(m_journal, 1, kh);
            bindText(m_journal, 2, holder);
            // xfrq gets the full date and time; xfrqrq (bound next but one) gets only the date.
            bindText(m_journal, 3, platform::datetext::toDatabase(now).toString().toUtf8());
            bindText(m_journal, 4, kind);
            bindText(m_journal, 5, op);
            bindText(m_journal, 6, today);
            sqlite3_bind_double(m_journal, 7, 100.0);
            sqlite3_bind_double(m_journal, 8, 100.0);
            step(m_journal);
        }
        exec("commit");
    }

private:
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            die(QString("%1: %2").arg(sql, sqlite3_errmsg(m_db)));
    }
    // SQLITE_PREPARE_PERSISTENT marks the statement for long reuse, since each is stepped once per
    // card for the whole run.
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            die(QString("%1: %2").arg(sql, sqlite3_errmsg(m_db)));
        return st;
    }
    void bindText(sqlite3_stmt *st, int at, const QByteArray &value)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes; callers pass temporaries such as
        // QByteArray("") or toUtf8() results that are gone before the step.
        sqlite3_bind_text(st, at, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    void step(sqlite3_stmt *st)
    {
        // An insert finishes with SQLITE_DONE; anything else ends the bench. The reset and
        // clear_bindings let the next card start with every parameter NULL, which is what leaves
        // the age empty.
        if (sqlite3_step(st) != SQLITE_DONE)
            die(QString("%1: %2").arg(QString::fromUtf8(sqlite3_sql(st)), sqlite3_errmsg(m_db)));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_card = nullptr, *m_log = nullptr, *m_journal = nullptr;
    // Values of saleRow in map key order, bound as the first 28 parameters of m_card.
    QVariantList m_values;
};

// Takes a copy so the caller's order is kept. For an even count it averages the two middle values,
// e.g. {3,1,4,2} sorts to 1,2,3,4 and gives 2.5. Callers pass at least one value, since rounds is
// never below 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

// The boxes of the window's sale: the question is answered yes, the count
// of the cards sold ends the sale's time (seconds from the key that saved);
// any other box is a failure.
class SaleDialogs : public bench::FailingDialogs {
public:
    explicit SaleDialogs(bench::Application &app) : m_app(app) {}
    // The confirmation asked before the sale is answered Yes at once, so its wait is not in the
    // timing. The count box stores the seconds since the key that saved.
    platform::DialogAnswer show(const platform::MessageRequest &request) override
    {
        if (request.text.startsWith(QStringLiteral("你确定要售出")))
            return platform::DialogAnswer::Yes;
        if (!request.text.startsWith(QStringLiteral("此次总共销售出")))
            return bench::FailingDialogs::show(request);
        done = m_app.sinceKey();
        return platform::DialogAnswer::Ok;
    }
    // Stays -1 until the count box arrives; main resets it before each window round and treats -1
    // as a sale that never finished.
    double done = -1;

private:
    bench::Application &m_app;
};

// The cancelled sales use ranges of this size, e.g. 1500090000..1500092999, each a fresh range.
constexpr qint64 kCancelledRange = 3000;

// Sells a range of kCancelledRange cards from `first` with 密码保护 through
// the window, and clicks 取消 in its progress dialog once the passwords are
// being hashed: the seconds from the click to the dialog gone, or -1 when
// it never went.
double cancelProtectedRange(bench::Application &app, const QString &file, cards::Tform_dorv_plsk *window,
                            const std::function<QWidget *()> &page, qint64 first)
{
    // These are the same boxes the timed window rounds fill, plus CheckBox7 and Edit6, which make
    // this range one with 密码保护.
    window->rangeForm()->Edit21->setText(QString::number(first));
    window->rangeForm()->Edit20->setText(QString::number(first + kCancelledRange - 1));
    window->rangeForm()->ComboBox9->setCurrentIndex(window->rangeForm()->ComboBox9->findText("空"));
    Ui::Tform_dorv_sk *f = window->form();
    f->Edit16->setText("200");
    f->Edit2->setText("100");
    f->Edit3->setText("1");
    f->Edit4->setText("李四");
    f->CheckBox7->setChecked(true);
    f->Edit6->setText("8888");
    f->BitBtn1->setFocus();
    // Pending events are processed before Enter, so the key meets a settled window.
    app.settle(page);

    // The dialog's bar runs twice: over the numbers looked up (a few
    // milliseconds), then from 0 again over the passwords hashed (tens of
    // milliseconds a card): a dialog shown for 300 ms hashes.
    QElapsedTimer clicked, seen;
    double gone = -1;
    QTimer poll;
    poll.setInterval(5);
    // Polls every 5 ms until it has clicked once. It starts seen at the first sighting of a
    // visible progress dialog, then waits until the dialog has been shown 300 ms and its value is
    // at least 2 before clicking 取消.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clicked.isValid())
            return;
        for (QProgressDialog *d : window->findChildren<QProgressDialog *>()) {
            if (!d->isVisible())
                continue;
            if (!seen.isValid())
                seen.start();
            QPushButton *cancel = d->findChild<QPushButton *>();
            if (!cancel || seen.elapsed() < 300 || d->value() < 2)
                continue;
            // destroyed is connected before the click, so a dialog deleted right after the click
            // is still timed from it.
            QObject::connect(d, &QObject::destroyed, [&] { gone = double(clicked.nsecsElapsed()) / 1e9; });
            // The clock starts in the click's callback, so the time runs from the click being
            // sent, not from when it was scheduled.
            bench::keyboard().click(cancel->mapToGlobal(cancel->rect().center()), [&] { clicked.start(); });
            poll.stop();
            return;
        }
    });
    poll.start();
    app.pressAndWait(bench::keyboard(), QKeyCombination(Qt::Key_Return), page);
    // Stopped here as well, in case no dialog was ever clicked, so it cannot fire during later
    // rounds.
    poll.stop();
    platform::db::Connection conn(file);
    conn.open();
    // kh is compared as text. Every number from 1500000000 upward has ten digits, so the text
    // order matches the numeric order within the range.
    const QVariantList written = platform::db::aggregate(
        conn, QStringLiteral("select count(*) from card where kh >= '%1' and kh <= '%2'")
                  .arg(first)
                  .arg(first + kCancelledRange - 1));
    conn.close();
    if (written.value(0).toLongLong() != 0)
        die("a cancelled batch sale wrote cards");
    // Stays -1 when the destroyed signal never came.
    return gone;
}

int main(int argc, char *argv[])
{
    bench::desktopByDefault();
    bench::Application app(argc, argv);
    const QString bench = QStringLiteral(KORVANTA_BENCH_DIR);
    QString db = bench + "/venue-batchsale.dll";
    // A value of 0 or a non-number raises to 1 through std::max, so no list of times is ever
    // empty.
    qint64 cards = 10000;
    int rounds = 5;
    int windowRounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == "--cards" && i + 1 < args.size())
            cards = std::max<qint64>(1, args[++i].toLongLong());
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == "--window-rounds" && i + 1 < args.size())
            windowRounds = std::max(1, args[++i].toInt());
        else
            die("usage: bench_batchsale [--db FILE] [--cards N] [--rounds N] [--window-rounds N]");
    }
    // A missing venue is generated first, with 100,000 cards and 200,000 journal rows.
    bench::ensureVenue(db, {"--cards", "100000", "--journal", "200000"});

    // Every run works on a fresh copy in a folder of its own, removed at the end, so the venue
    // file is never written.
    const QString work = bench + "/batchsale-run";
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString file = work + "/dorvxt.dll";
    if (!run("cp", {db, file}))
        die("cannot copy " + db);

    platform::db::Connection conn(file);
    conn.open();
    // The count is taken before any sale, for the report.
    const QVariantList counts = platform::db::aggregate(conn, "select count(*) from card");
    // A second connection on the same file, open at the same time as conn.
    Floor floor(file);
    const QVariantMap row = saleRow();

    // Numbers far above the venue's, a fresh range for every batch.
    qint64 next = 1500000000;
    // Builds row i of the batch from saleRow, e.g. first=1500000000, i=3 gives kh 1500000003 and
    // pic 1500000003.jpg.
    auto ours = [&](qint64 first) {
        platform::db::Connection &c = conn;
        cards::writeBatchSale(
            c, cards,
            [&](qint64 i) {
                QVariantMap r = row;
                const QString kh = QString::number(first + i);
                r.insert("kh", kh);
                r.insert("pic", kh + ".jpg");
                return r;
            },
            "100", kOperator);
    };

    // One batch each before timing, of the same size.
    ours(next);
    next += cards;
    floor.sell(next, cards);
    next += cards;
    ::sync();

    std::vector<double> a, b;
    QList<double> loads;
    QElapsedTimer t;
    for (int r = 0; r < rounds; ++r) {
        for (int side = 0; side < 2; ++side) {
            // Even rounds run ours first and odd rounds run the floor first: at r=0, side 0 gives
            // true==true, which is ours; at r=1, side 0 gives true==false, which is the floor.
            if ((side == 0) == (r % 2 == 0)) {
                t.start();
                ours(next);
                a.push_back(double(t.nsecsElapsed()) / 1e6);
            } else {
                t.start();
                floor.sell(next, cards);
                b.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            // next advances after each side, so no two batches ever share card numbers.
            next += cards;
        }
        loads << bench::loadAverage();
        std::printf("round %d (%s first): ours %.1f ms, floor %.1f ms, load %.2f\n", r + 1, r % 2 ? "floor" : "ours",
                    a.back(), b.back(), loads.last());
        std::fflush(stdout);
    }

    const double ma = median(a), mb = median(b);
    std::printf("\nDatabase %s: %s cards at start, %.1f MB after the run\n", qPrintable(db),
                qPrintable(counts.value(0).toString()), double(QFileInfo(file).size()) / 1e6);
    std::printf("%lld cards a batch, %d rounds each, alternating which side runs first, %s\n\n", cards, rounds,
                qPrintable(bench::loadText(loads)));
    // The bar is judged on the median of the per-round ratios, as the printed note says.
    const double perRound = bench::medianOfRatios(QList<double>(a.begin(), a.end()), QList<double>(b.begin(), b.end()));
    std::printf("%-44s %10s %10s %8s %11s %8s\n", "measure", "ours", "floor", "ratio", "ratio/round", "bar");
    std::printf("%-44s %8.1fms %8.1fms %8.3f %11.3f %8s %s\n", "batch sale: writeBatchSale / C API, median", ma, mb,
                ma / mb, perRound, "<= 1.50", perRound <= 1.5 ? "ok" : "MISSED");
    std::printf("(ratio: of the medians; ratio/round: the median of each round's ours / floor, which the bar holds)\n");
    std::fflush(stdout);
    conn.close();

    SaleDialogs dialogs(app);
    // Installed before the main program is built, so every message box of the window goes through
    // SaleDialogs.
    platform::setDialogs(&dialogs);
    QList<double> windowSales, windowFrames, windowFloors, windowLoads, windowCancels;
    {
        bench::MainProgram program(file, work + "/folder");
        cards::Tform_dorv_plsk *window = nullptr;
        // Until the batch window is found, keys and settling go to the main program's page.
        auto page = [&]() -> QWidget * { return window ? static_cast<QWidget *>(window) : program.page(); };
        app.pressAndWait(bench::keyboard(), QKeyCombination(Qt::CTRL | Qt::Key_P), page);
        // The window is looked up among the visible top-level widgets after Ctrl+P; without one
        // the bench ends.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *batch = qobject_cast<cards::Tform_dorv_plsk *>(w); batch && batch->isVisible())
                window = batch;
        if (!window)
            die("Ctrl+P did not open the batch sale window");
        if (!bench::waitUntil([&] { return window->isActiveWindow(); }))
            die("the batch sale window did not become active");
        for (int r = 0; r < windowRounds; ++r) {
            // The window's range is reserved before sellFloor moves next, so the floor never sells
            // the window's numbers.
            const qint64 first = next;
            next += cards;
            window->rangeForm()->Edit21->setText(QString::number(first));
            window->rangeForm()->Edit20->setText(QString::number(first + cards - 1));
            window->rangeForm()->ComboBox9->setCurrentIndex(window->rangeForm()->ComboBox9->findText("空"));
            Ui::Tform_dorv_sk *f = window->form();
            f->Edit16->setText("200");
            f->Edit2->setText("100");
            f->Edit3->setText("1");
            f->Edit4->setText("李四");
            f->BitBtn1->setFocus();
            app.settle(page);
            // Times in seconds, like dialogs.done, so the two can be divided directly.
            auto sellFloor = [&] {
                QElapsedTimer f;
                f.start();
                floor.sell(next, cards);
                windowFloors << double(f.nsecsElapsed()) / 1e9;
                next += cards;
            };
            // Odd rounds sell the floor's batch before the window's, and even rounds after it.
            if (r % 2 == 1)
                sellFloor();
            dialogs.done = -1;
            const bench::KeyRound k = app.pressAndWait(bench::keyboard(), QKeyCombination(Qt::Key_Return), page);
            if (dialogs.done < 0)
                die("the sale through the window gave no count of the cards sold");
            windowSales << dialogs.done;
            // k.last is the time to the window's last frame, reported beside the time to the
            // count.
            windowFrames << k.last;
            if (r % 2 == 0)
                sellFloor();
            windowLoads << bench::loadAverage();
            std::printf("window round %d (%s first): to the count %.1f ms, floor %.1f ms, load %.2f\n", r + 1,
                        r % 2 ? "floor" : "window", windowSales.last() * 1e3, windowFloors.last() * 1e3,
                        windowLoads.last());
            std::fflush(stdout);
        }
        for (int r = 0; r < windowRounds; ++r) {
            // Each cancel round gets a fresh range, so the count of zero rows checks only its own
            // numbers.
            const double gone = cancelProtectedRange(app, file, window, page, next);
            next += kCancelledRange;
            if (gone < 0)
                die("取消 did not end the protected batch sale");
            windowCancels << gone;
            std::printf("cancel round %d: the click to the progress dialog gone %.1f ms\n", r + 1, gone * 1e3);
            std::fflush(stdout);
        }
        delete window;
    }
    const double ws = bench::medianOf(windowSales), wf = bench::medianOf(windowFloors);
    // A bar only on what an operator waits for: a floor over 100 ms.
    const double windowPerRound = bench::medianOfRatios(windowSales, windowFloors);
    // The window bar applies only when the floor's median exceeds bench::kBarFloor; with no bar
    // windowMet is true and the row shows -.
    const bool windowBar = wf > bench::kBarFloor, windowMet = !windowBar || windowPerRound <= 1.3;
    std::printf("\n%-44s %8.1fms %8.1fms %8.3f %11.3f %8s %s\n", "batch sale window: Enter on 保存 to the count",
                ws * 1e3, wf * 1e3, ws / wf, windowPerRound,
                windowBar ? "<= 1.30" : "-", !windowBar ? "" : windowMet ? "ok" : "MISSED");
    std::printf("%-44s %8.1fms\n", "  to the window's last frame", bench::medianOf(windowFrames) * 1e3);
    std::printf("(%d sales of %lld cards through the window, alternating with the floor, %s; the window\n"
                " looks up the numbers of the range sold already before the sale, with its progress bar, and\n"
                " would store photos and print after it: none are asked for here)\n",
                windowRounds, cards, qPrintable(bench::loadText(windowLoads)));
    const double cancel = bench::medianOf(windowCancels);
    // The cancel bar is 0.3 s from the click to the dialog gone.
    const bool cancelMet = cancel <= 0.3;
    std::printf("%-44s %8.1fms %30s %s\n", "取消 while hashing: the click to the dialog gone", cancel * 1e3, "<= 300",
                cancelMet ? "ok" : "MISSED");
    QDir(work).removeRecursively();
    // Status 2 when any of the three bars is missed, 0 otherwise.
    return perRound <= 1.5 && windowMet && cancelMet ? 0 : 2;
}
