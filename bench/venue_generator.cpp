// Generates a large venue database for the benchmarks: a copy of the
// delivered main database filled with cards, their money journal, the
// operation log, finished timings and points-exchange bills, in one
// transaction.
//
//   venue_generator --out FILE [--template FILE] [--cards N] [--journal N]
//                   [--log N] [--timings N] [--exchange BILLS]
//                   [--exchange-lines N] [--seed N]
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Settings from the command line, with the defaults used when an option is absent. The seed fixes
// the std::mt19937_64 sequence, so the same options and the same standard library give the same
// rows. The distributions in Rng are left to the library, so another library may give other rows.
struct Options {
    std::string templ = VENUE_TEMPLATE;
    std::string out;
    long cards = 100000;
    long journal = 1500000;
    long log = 600000;
    long timings = 200000;
    long exchangeBills = 0;
    long exchangeLines = -1; // five a bill unless given
    unsigned long seed = 20240601;
};

// Ends the process through std::exit with status 1, after printing the reason with the program's
// name. Locals of main are not destroyed on the way out, so the open database is never closed and
// its transaction is never committed.
[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "venue_generator: %s\n", what.c_str());
    std::exit(1);
}

// ---------------------------------------------------------------- dates

// Seconds since 1970-01-01 00:00:00 (a venue's local time, no zone) to text.
std::string dateTime(std::int64_t secs)
{
    // Splits the seconds into whole days and the seconds of the day. Callers pass times at or
    // after kStart, or whole days (birthdays are cut to midnight), so rest is never negative.
    std::int64_t days = secs / 86400;
    std::int64_t rest = secs % 86400;
    // Civil date from a day count (proleptic Gregorian).
    days += 719468;
    // Worked case for secs 0: days becomes 719468, era 4, doe 135080, yoe 369, y 1969, doy 306, mp
    // 10, d 1 and m 1, and the month check below moves y to 1970.
    const std::int64_t era = days / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Here the year starts in March: mp 0 gives month 3, and mp 10 and 11 give months 1 and 2.
    // Those two months belong to the following calendar year, which is why y is incremented when m
    // is at most 2.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char buf[32];
    // The time comes from rest alone: rest 34200 prints as 09:30:00.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", int(y), m, d, int(rest / 3600),
                  int(rest / 60 % 60), int(rest % 60));
    return buf;
}

// Cuts secs back to its midnight but keeps the full text form, so a day prints as yyyy-mm-dd
// 00:00:00, not as the date alone.
std::string dateOnly(std::int64_t secs) { return dateTime(secs - secs % 86400); }

// The log's time text: short date, two blanks, time.
std::string logTime(std::int64_t secs)
{
    // Keeps the ten date characters and puts two blanks before the time, in place of dateTime's
    // one.
    std::string s = dateTime(secs);
    return s.substr(0, 10) + "  " + s.substr(11);
}

// yyyymmddhhmmss as a number.
double stampNumber(std::int64_t secs)
{
    // A time whose text ends in 09:30:00 becomes the fourteen-digit number yyyymmdd093000. That is
    // below 2^53, so the double holds it exactly.
    std::string s = dateTime(secs);
    std::string digits;
    for (char c : s)
        if (c >= '0' && c <= '9')
            digits += c;
    return std::strtod(digits.c_str(), nullptr);
}

// kStart and kEnd below are both multiples of kDay. Adding whole days to them therefore always
// lands on a midnight, and the card sale times and the bill days rely on that.
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kStart = 1546300800; // 2019-01-01 00:00:00
constexpr std::int64_t kEnd = 1735603200;   // 2024-12-31 00:00:00

// ---------------------------------------------------------------- people

const char *const kSurnames[] = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡", "郭",
    "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹", "彭", "曾",
    "肖", "田", "董", "袁", "潘", "于", "蒋", "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁",
    "任", "沈", "姚", "卢", "姜", "崔", "钟", "谭", "陆", "汪", "范", "金", "石", "廖", "贾", "夏",
    "欧阳", "司马", "上官"};
// Rng::pick draws from every list here uniformly. An entry listed more than once is picked that
// many times as often, empty texts included.
const char *const kGiven[] = {
    "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛", "明",
    "超", "秀", "霞", "平", "刚", "桂", "英", "华", "玉", "兰", "文", "辉", "力", "建", "国", "红",
    "鹏", "飞", "宇", "浩", "然", "欣", "怡", "佳", "琪", "子", "涵", "晨", "晓", "雪", "梅", "婷",
    "雯", "博", "昊", "俊", "凯", "帆", "嘉", "慧", "颖", "璐", "倩", "思", "睿", "泽", "轩", "航"};
const char *const kCities[] = {"北京市朝阳区", "上海市浦东新区", "广州市天河区", "深圳市南山区", "杭州市西湖区",
                               "成都市武侯区", "南京市鼓楼区", "武汉市洪山区", "西安市雁塔区", "重庆市渝中区"};
const char *const kStreets[] = {"建设路", "人民路", "解放路", "中山路", "和平街", "新华路", "长江路", "滨河大道"};
// Two of the ten entries are empty, so about one card in five has an empty company text.
const char *const kCompanies[] = {"华兴贸易有限公司", "东方电子科技", "天成建设集团", "新世纪广告", "恒通物流",
                                  "金鼎餐饮管理", "蓝海软件", "长城保险代理", "", ""};
const char *const kPositions[] = {"经理", "前台", "职员", "主管", "教师", "医生", "工程师", "自由职业"};
const char *const kCardNames[] = {"会员卡", "储值卡", "贵宾卡", "金卡", "银卡"};
const char *const kPeriods[] = {"月卡", "季卡", "半年卡", "年卡", "终身卡", "其它"};
const char *const kAdvisers[] = {"周婷", "孙浩", "陈晓雪", "刘凯"};
const char *const kOperators[] = {"超级管理员", "营业员", "前台小王", "前台小李", "收银员张敏"};
const char *const kDescriptions[] = {"现金", "代金券", "储值卡", "其它"};
const char *const kDisabled[] = {"挂失", "停用", "损坏"};
const char *const kRemarks[] = {"", "", "", "", "老客户介绍", "周末常来", "需开发票", "生日当月赠送时长"};
const char *const kGifts[] = {"保温杯", "雨伞", "毛巾", "台球杆", "扑克牌", "饮料券", "茶叶", "钥匙扣", "背包",
                              "充电宝", "水杯", "抱枕", "T恤", "帽子", "巧克力", "坚果礼盒", "电影票", "洗车券"};
const char *const kUnits[] = {"个", "把", "条", "张", "盒", "件", "只", "套"};
const char *const kBillNotes[] = {"积分兑换", "积分兑换", "会员积分兑换礼品", "生日兑换", ""};
// Nine of the twelve entries are empty, so about three exchange lines in four get no note; the
// line loop stores those as NULL.
const char *const kLineNotes[] = {"", "", "", "", "", "", "", "", "", "赠品包装", "次日取货", "缺货补发"};
// The first store is listed three times, so about three bills in four use it.
const char *const kStores[] = {"总仓", "总仓", "总仓", "前台仓"};

// Points-exchange bills: the last two years of the venue, one bill number
// sequence a day.
struct Gift {
    // These codes and texts are written once to the goods table and copied into every exchange
    // line that picks the gift. points is the price of one unit: it is the line's unit price, and
    // times the quantity it is the line's total.
    std::string bm, jm, xh, gg, dw, hw;
    std::int64_t points = 0;
};

// priceCents is charged per hour: a timing of n half hours costs priceCents * n / 2. For example,
// 8800 for three half hours gives 13200 cents.
struct Room {
    std::string name;
    std::int64_t priceCents;
};

// A card's data plus the running state that later passes change. The journal moves the balance,
// the spending, the use count and the last dates, and the bills add to exchanged. Each card row is
// written only after both passes, so it carries the final totals.
struct Card {
    std::string kh, ckr, gkzjh, gkdh, sj, zz, gs, zw, email, kmc, hjgw, jcklx, xb, bz, xfcs, cslx;
    // skrq is the sale time in seconds. Cards are generated in sale-day order; the journal, the
    // log and the bills walk them in that order.
    std::int64_t skrq = 0;
    std::int64_t saleCents = 0;
    std::int64_t balanceCents = 0;
    std::int64_t spentCents = 0;
    std::int64_t lastUse = 0, lastDeposit = 0;
    std::int64_t birthday = 0;
    // 0 leaves consumptions unchanged; 0.8 or 0.9 scales each consumption amount in the journal.
    double zk = 0;
    int age = 30;
    long uses = 0;
    std::int64_t exchanged = 0; // points given for gifts
    bool expires = false;
    // Stays at its default unless the disabling pass, about 3% of cards, replaces it.
    std::string zt = "正常";
};

class Rng {
public:
    explicit Rng(unsigned long seed) : m_gen(seed) {}
    // Both ends can be returned, so between(0, 9) yields ten values.
    std::int64_t between(std::int64_t lo, std::int64_t hi) // inclusive
    {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(m_gen);
    }
    // chance(1) is always true, because the real draw lies in [0, 1); chance(0) is never true.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_gen) < p; }
    // Takes a real array, so N is its length. A pointer argument would not compile.
    template <typename T, std::size_t N>
    const char *pick(T (&list)[N])
    {
        return list[between(0, N - 1)];
    }

private:
    std::mt19937_64 m_gen;
};

// Leading zeros are kept, so digits(rng, 4) may give 0071.
std::string digits(Rng &rng, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char('0' + rng.between(0, 9));
    return s;
}

// A surname of one or two characters, then one given character, and a second one with probability
// 0.7.
std::string personName(Rng &rng)
{
    std::string name = rng.pick(kSurnames);
    name += rng.pick(kGiven);
    if (rng.chance(0.7))
        name += rng.pick(kGiven);
    return name;
}

// ---------------------------------------------------------------- sqlite

class Db {
public:
    // Opens read-write without the create flag, so the file must already exist; main copies the
    // template there first.
    explicit Db(const std::string &path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            die("cannot open " + path + ": " + sqlite3_errmsg(m_db));
    }
    ~Db() { sqlite3_close(m_db); }
    // Takes one or more statements and ignores result rows. Any failure ends the program with the
    // SQL and the message, so callers never see an error.
    void exec(const std::string &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
            die(sql + ": " + (err ? err : "?"));
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// One prepared insert that is bound and run once for every generated row. The setters return
// *this, so a row's values can be chained in one expression.
class Stmt {
public:
    Stmt(Db &db, const std::string &sql) : m_db(db.handle())
    {
        // PERSISTENT tells SQLite the statement is kept and reused, as every insert here is, for
        // up to millions of rows.
        if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_st, nullptr) != SQLITE_OK)
            die(sql + ": " + sqlite3_errmsg(m_db));
    }
    ~Stmt() { sqlite3_finalize(m_st); }
    Stmt &text(int i, const std::string &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes. This matters where binding and run() are
        // split across statements, as in the card loop: the dateOnly temporaries are gone before
        // run() steps.
        sqlite3_bind_text(m_st, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt &money(int i, std::int64_t cents)
    {
        // Cents become a REAL in whole units: 123456 is bound as 1234.56.
        sqlite3_bind_double(m_st, i, double(cents) / 100.0);
        return *this;
    }
    Stmt &real(int i, double v)
    {
        sqlite3_bind_double(m_st, i, v);
        return *this;
    }
    Stmt &integer(int i, std::int64_t v)
    {
        sqlite3_bind_int64(m_st, i, v);
        return *this;
    }
    Stmt &null(int i)
    {
        sqlite3_bind_null(m_st, i);
        return *this;
    }
    // An insert must finish in one step. A returned row or any error ends the program with the
    // statement's text.
    void run()
    {
        if (sqlite3_step(m_st) != SQLITE_DONE)
            die(std::string(sqlite3_sql(m_st)) + ": " + sqlite3_errmsg(m_db));
        // Reset rearms the statement, and clear_bindings turns every parameter back to NULL. A
        // parameter the next row leaves unbound is therefore stored as NULL, which the card and
        // log inserts rely on for optional dates and for temporary rows.
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
};

// The tables the generator fills, whose indexes it builds at the end.
constexpr const char *kFilledTables =
    "lower(tbl_name) in ('card', 'card_xf', 'card_xgjr', 'card_js', '积分出库信息表', '积分出库信息详表')";

// Keeps the CREATE INDEX text of the filled tables so the same indexes can be rebuilt after the
// bulk inserts. "sql is not null" leaves out indexes SQLite makes itself for UNIQUE and PRIMARY
// KEY, which have no text and cannot be dropped. The lower() in kFilledTables matches names in any
// case, such as card_XGJR.
std::vector<std::string> indexStatements(Db &db)
{
    std::vector<std::string> out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       (std::string("select name, sql from sqlite_master where type = 'index' and sql is not null "
                                    "and ") + kFilledTables).c_str(),
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return out;
}

// Reads the same rows as indexStatements, so the indexes it drops are exactly those whose text was
// saved. It must therefore run after indexStatements.
void dropIndexes(Db &db)
{
    // All names are gathered and the query finalized before the first drop, so no drop runs while
    // the read of sqlite_master is still open.
    std::vector<std::string> names;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       (std::string("select name from sqlite_master where type = 'index' and sql is not null and ") +
                        kFilledTables).c_str(),
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        names.push_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string &n : names)
        db.exec("drop index \"" + n + "\"");
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the shared index i, so the loop does not read the value again as an option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                die("missing value after " + a);
            return argv[++i];
        };
        if (a == "--out")
            o.out = next();
        else if (a == "--template")
            o.templ = next();
        else if (a == "--cards")
            o.cards = std::stol(next());
        else if (a == "--journal")
            o.journal = std::stol(next());
        else if (a == "--log")
            o.log = std::stol(next());
        else if (a == "--timings")
            o.timings = std::stol(next());
        else if (a == "--exchange")
            o.exchangeBills = std::stol(next());
        else if (a == "--exchange-lines")
            o.exchangeLines = std::stol(next());
        else if (a == "--seed")
            o.seed = std::stoul(next());
        else
            die("unknown option " + a);
    }
    // Only --out is required; every other option has a default in Options.
    if (o.out.empty())
        die("usage: venue_generator --out FILE [--template FILE] [--cards N] [--journal N] [--log N] "
            "[--timings N] [--exchange BILLS] [--exchange-lines N] [--seed N]");
    // At least one card is needed because later passes index cards[0]: temporary log rows, and
    // bills dated before any sale.
    if (o.cards < 1)
        die("--cards must be at least 1");
    // -1 means five lines per bill, so --exchange 100 gives 500. Without --exchange, both counts
    // stay 0 and no goods or bills are written.
    if (o.exchangeLines < 0)
        o.exchangeLines = 5 * o.exchangeBills;
    if (o.exchangeBills < 0 || o.exchangeLines < o.exchangeBills || o.exchangeLines > 9 * o.exchangeBills)
        die("--exchange-lines must be between one and nine lines a bill");
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    const Options opt = parse(argc, argv);
    const auto started = std::chrono::steady_clock::now();

    std::error_code ec;
    // copy_file refuses an existing target by default, so an earlier output is removed first. The
    // error of a failed remove (no such file) is replaced by copy_file's own result, so only a
    // failed copy stops the run.
    std::filesystem::remove(opt.out, ec);
    std::filesystem::copy_file(opt.templ, opt.out, ec);
    if (ec)
        die("cannot copy " + opt.templ + " to " + opt.out + ": " + ec.message());

    Db db(opt.out);
    db.exec("pragma journal_mode = off"); // a fresh copy: nothing to roll back to
    // No waits for the disk. With the journal also off, a crash midway can leave the copy
    // unusable, and a rerun starts again from the template.
    db.exec("pragma synchronous = off");
    // A negative size is in KiB: 262144 KiB gives a 256 MiB page cache.
    db.exec("pragma cache_size = -262144");
    {
        sqlite3_stmt *st = nullptr;
        // limit 0 reads no row; preparing is enough to prove the table exists, so a wrong
        // --template fails before anything is written.
        if (sqlite3_prepare_v2(db.handle(), "select 1 from card_xf limit 0", -1, &st, nullptr) != SQLITE_OK)
            die("the template has no venue tables (card_xf): " + opt.templ);
        sqlite3_finalize(st);
    }
    // Indexes are built once at the end, which is much faster than keeping
    // them up to date row by row; the same statements recreate them.
    const std::vector<std::string> indexes = indexStatements(db);
    // Everything from the drop to the rebuilt indexes is one transaction, committed at the end.
    db.exec("begin");
    dropIndexes(db);

    Rng rng(opt.seed);
    // 36 rooms in three kinds (12, 16 and 8), each with an hourly price in cents. The first two
    // kinds use two-digit numbers, 01 upward.
    std::vector<Room> rooms;
    for (int i = 1; i <= 12; ++i)
        rooms.push_back({"包厢" + std::string(i < 10 ? "0" : "") + std::to_string(i), 8800});
    for (int i = 1; i <= 16; ++i)
        rooms.push_back({"台球" + std::string(i < 10 ? "0" : "") + std::to_string(i), 3000});
    for (int i = 1; i <= 8; ++i)
        rooms.push_back({"棋牌" + std::to_string(i) + "号", 5000});

    // Cards, sold evenly over the first five years.
    std::vector<Card> cards(std::size_t(opt.cards));
    // Five sixths of the span: sales stop in the last sixth, where only cards already sold are
    // used.
    const std::int64_t saleSpan = (kEnd - kStart) * 5 / 6;
    for (long i = 0; i < opt.cards; ++i) {
        Card &c = cards[std::size_t(i)];
        char kh[16];
        std::snprintf(kh, sizeof kh, "8%07ld", i + 1);
        c.kh = kh;
        c.ckr = personName(rng);
        // Takes the card's evenly spaced point, drops its time of day and adds 09:00 to 22:00.
        // Because kStart is a midnight, the cards are in day order, but cards sold on the same day
        // are not in time order among themselves.
        c.skrq = kStart + saleSpan * i / opt.cards + rng.between(9 * 3600, 22 * 3600) - (kStart + saleSpan * i / opt.cards) % kDay;
        c.age = int(rng.between(18, 68));
        // About age years plus up to 364 days before the sale, then cut to midnight.
        c.birthday = c.skrq - std::int64_t(c.age) * 365 * kDay - rng.between(0, 364) * kDay;
        c.birthday -= c.birthday % kDay;
        // 6 digits, the birthday as yyyymmdd and 4 digits: 18 characters.
        c.gkzjh = std::to_string(rng.between(110101, 650106)) + dateTime(c.birthday).substr(0, 4)
            + dateTime(c.birthday).substr(5, 2) + dateTime(c.birthday).substr(8, 2) + digits(rng, 4);
        // Eleven digits, starting with 1 and then a two-digit number from 30 to 99.
        c.sj = "1" + std::to_string(rng.between(30, 99)) + digits(rng, 8);
        c.gkdh = rng.chance(0.3) ? "0" + std::to_string(rng.between(10, 999)) + "-" + digits(rng, 8) : "";
        c.zz = std::string(rng.pick(kCities)) + rng.pick(kStreets) + std::to_string(rng.between(1, 999)) + "号";
        c.gs = rng.pick(kCompanies);
        c.zw = rng.pick(kPositions);
        c.email = rng.chance(0.4) ? "u" + digits(rng, 6) + "@example.cn" : "";
        c.kmc = rng.pick(kCardNames);
        c.hjgw = rng.pick(kAdvisers);
        c.jcklx = rng.pick(kPeriods);
        c.xb = rng.chance(0.5) ? "男" : "女";
        c.bz = rng.pick(kRemarks);
        // One card in five gets a count from 10 to 100 in steps of 10; the rest use the same text
        // in both fields.
        if (rng.chance(0.2)) {
            c.xfcs = std::to_string(rng.between(1, 10) * 10);
            c.cslx = "计次";
        } else {
            c.xfcs = "不限次";
            c.cslx = "不限次";
        }
        c.zk = rng.chance(0.3) ? (rng.chance(0.5) ? 0.9 : 0.8) : 0;
        // From 100.00 to 5000.00 in steps of 50.00; the balance starts at the sale amount.
        c.saleCents = rng.between(2, 100) * 5000;
        c.balanceCents = c.saleCents;
        c.expires = rng.chance(0.35);
    }

    // The money journal in time order: each card's sale row when it is sold,
    // between them consumptions and deposits of cards already sold.
    Stmt xf(db, "insert into card_xf (kh, ckr, xfrq, djh, xfsm, xfje, ckje, jcje, czy, xfrqrq) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    long sold = 0;
    long journalRows = 0;
    // A sale row records the sale amount as both the deposit and the balance, with 0 spent.
    auto sale = [&](Card &c) {
        xf.text(1, c.kh).text(2, c.ckr).text(3, dateTime(c.skrq)).text(4, "").text(5, "购卡消费")
            .money(6, 0).money(7, c.saleCents).money(8, c.saleCents).text(9, rng.pick(kOperators))
            .text(10, dateOnly(c.skrq)).run();
        ++journalRows;
    };
    // Row times are spread evenly over the six years, plus up to 59 s. Cards sold by t get their
    // sale rows first, so a card's sale row always comes before its other rows.
    for (long j = 0; j < opt.journal; ++j) {
        const std::int64_t t = kStart + (kEnd - kStart) * j / opt.journal + rng.between(0, 59);
        while (sold < opt.cards && cards[std::size_t(sold)].skrq <= t)
            sale(cards[std::size_t(sold++)]);
        // Times before the first sale write nothing and are not counted, so journalRows can end
        // below --journal.
        if (sold == 0)
            continue;
        Card &c = cards[std::size_t(rng.between(0, sold - 1))];
        const std::string when = dateTime(t);
        // Also deposits whenever the balance is under 20.00. A consumption therefore sees at least
        // 2000 cents, which makes balance/100 at least 20, so the range below is never empty.
        if (rng.chance(0.12) || c.balanceCents < 2000) {
            const std::int64_t in = rng.between(1, 40) * 5000;
            c.balanceCents += in;
            c.lastDeposit = t;
            xf.text(1, c.kh).text(2, c.ckr).text(3, when).text(4, "").text(5, "磁卡存款").money(6, 0)
                .money(7, in).money(8, c.balanceCents).text(9, rng.pick(kOperators)).text(10, dateOnly(t)).run();
        } else {
            // With a balance of 2500 cents: min(600, 25) is 25, so 10 to 25 hundreds plus 0 or 50,
            // which gives 1000 to 2550 cents.
            std::int64_t amount = rng.between(10, std::min<std::int64_t>(600, c.balanceCents / 100)) * 100
                + rng.between(0, 1) * 50;
            if (c.zk > 0)
                amount = (amount * std::int64_t(c.zk * 100) + 50) / 100;
            // Caps the amount at the balance, so the balance never goes negative: 2550 against
            // 2500 becomes 2500.
            amount = std::min(amount, c.balanceCents);
            c.balanceCents -= amount;
            c.spentCents += amount;
            c.lastUse = t;
            ++c.uses;
            xf.text(1, c.kh).text(2, c.ckr).text(3, when)
                .text(4, rng.chance(0.3) ? "XF" + digits(rng, 8) : "")
                .text(5, rng.pick(kDescriptions)).money(6, amount).money(7, 0).money(8, c.balanceCents)
                .text(9, rng.pick(kOperators)).text(10, dateOnly(t)).run();
        }
        ++journalRows;
    }
    // Cards sold after the last journal time, or all of them when --journal is 0, still get their
    // sale rows.
    while (sold < opt.cards)
        sale(cards[std::size_t(sold++)]);

    // Points-exchange bills over the venue's last two years (2023 and 2024):
    // each day's bills numbered from 1, one to nine lines of the gifts a
    // bill, a card with points sold by that day as the receiver; the lines
    // first, then the header with their sums, as the bill window stores them.
    long exchangeLines = 0;
    if (opt.exchangeBills > 0) {
        constexpr int kGiftCount = 300;
        constexpr std::size_t kGiftNames = sizeof kGifts / sizeof kGifts[0];
        std::vector<Gift> gifts;
        Stmt goods(db, "insert into 货品信息表 (bm, jm, qm, xh, gg, dw, cshw, dhjf) values (?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < kGiftCount; ++i) {
            Gift g;
            char bm[16];
            std::snprintf(bm, sizeof bm, "JF%04d", i + 1);
            g.bm = bm;
            // Cycles through the 18 gift names and adds a series number, so i 20 gives the third
            // name with series 2.
            g.jm = std::string(kGifts[std::size_t(i) % kGiftNames]) + std::to_string(std::size_t(i) / kGiftNames + 1) + "型";
            g.xh = "X-" + std::to_string(rng.between(10, 99));
            g.gg = std::to_string(rng.between(1, 50) * 10) + (rng.chance(0.5) ? "ml" : "g");
            g.dw = rng.pick(kUnits);
            g.hw = "A-" + digits(rng, 2);
            // From 50 to 5000 points per unit, in steps of 10.
            g.points = rng.between(5, 500) * 10;
            goods.text(1, g.bm).text(2, g.jm).text(3, g.jm + " " + g.gg).text(4, g.xh).text(5, g.gg).text(6, g.dw)
                .text(7, g.hw).integer(8, g.points).run();
            gifts.push_back(g);
        }

        const std::size_t bills = std::size_t(opt.exchangeBills);
        std::vector<int> lineCounts(bills);
        long total = 0;
        for (int &n : lineCounts)
            total += n = int(rng.between(1, 9));
        // Each pass moves one randomly chosen bill a single line toward the target, skipping bills
        // already at 9 or 1. The bounds checked in parse keep the target reachable. Example:
        // counts 4, 9, 2 (15) with target 12 end after three decrements.
        while (total != opt.exchangeLines) {
            int &n = lineCounts[std::size_t(rng.between(0, std::int64_t(bills) - 1))];
            if (total < opt.exchangeLines && n < 9) {
                ++n;
                ++total;
            } else if (total > opt.exchangeLines && n > 1) {
                --n;
                --total;
            }
        }

        Stmt header(db, "insert into 积分出库信息表 (djbh, bh, rdrq, dwjc, jsr, ckmc, zy, czy, hjsl, hjje, shbz) "
                        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '未审核')");
        Stmt line(db, "insert into 积分出库信息详表 (djbh, rdrq, dwjc, jsr, ckmc, zy, bm, jm, xh, gg, dw, sl, chdj, "
                      "je, hw, czy, rkbz, shbz) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '未审核')");
        constexpr std::int64_t kExchangeDays = 731;
        // The 731 days end at kEnd, which covers the two years named above.
        const std::int64_t firstDay = kEnd - (kExchangeDays - 1) * kDay;
        std::int64_t lastDay = -1;
        long bh = 0;
        for (std::size_t b = 0; b < bills; ++b) {
            // Bills are spread over the days in order, so bills of the same day are adjacent and
            // bh restarts at 1 on each new day. With 1462 bills, b 0 and b 1 share the first day
            // as numbers 1 and 2, and b 2 starts the next day at 1.
            const std::int64_t day = firstDay + std::int64_t(b) * kExchangeDays / std::int64_t(bills) * kDay;
            bh = day == lastDay ? bh + 1 : 1;
            lastDay = day;
            const std::string rdrq = dateTime(day);
            char djbh[32];
            // The day's text and bh as five digits: bh 2 ends the number with 00002.
            std::snprintf(djbh, sizeof djbh, "JFD-%s-%05ld", rdrq.substr(0, 10).c_str(), bh);
            // Cards are sold in their order: those sold by the day come first.
            const std::int64_t soldBy = std::partition_point(cards.begin(), cards.end(), [&](const Card &c) {
                                            return c.skrq < day + kDay;
                                        }) - cards.begin();
            // When no card is sold by that day, max(..., 1) still picks card 0.
            Card *card = &cards[std::size_t(rng.between(0, std::max<std::int64_t>(soldBy, 1) - 1))];
            // Up to eight redraws for a card sold for at least 50000 cents, the threshold the card
            // rows use for points. After eight tries the last draw is kept.
            for (int tries = 0; tries < 8 && card->saleCents < 50000; ++tries)
                card = &cards[std::size_t(rng.between(0, std::max<std::int64_t>(soldBy, 1) - 1))];
            const std::string jsr = rng.pick(kOperators);
            const std::string czy = rng.pick(kOperators);
            const std::string ckmc = rng.pick(kStores);
            const std::string zy = rng.pick(kBillNotes);
            std::int64_t quantity = 0, points = 0;
            for (int k = 0; k < lineCounts[b]; ++k) {
                const Gift &g = gifts[std::size_t(rng.between(0, kGiftCount - 1))];
                // One unit seven times in ten; otherwise two about two thirds of the time, else
                // three to five.
                const std::int64_t sl = rng.chance(0.7) ? 1 : rng.chance(0.67) ? 2 : rng.between(3, 5);
                quantity += sl;
                points += sl * g.points;
                line.text(1, djbh).text(2, rdrq).text(3, card->kh).text(4, jsr).text(5, ckmc);
                if (zy.empty())
                    line.null(6);
                else
                    line.text(6, zy);
                line.text(7, g.bm).text(8, g.jm).text(9, g.xh).text(10, g.gg).text(11, g.dw).integer(12, sl)
                    .integer(13, g.points).integer(14, sl * g.points).text(15, g.hw).text(16, czy);
                const std::string note = rng.pick(kLineNotes);
                if (note.empty())
                    line.null(17);
                else
                    line.text(17, note);
                line.run();
                ++exchangeLines;
            }
            header.text(1, djbh).integer(2, bh).text(3, rdrq).text(4, card->kh).text(5, jsr).text(6, ckmc);
            if (zy.empty())
                header.null(7);
            else
                header.text(7, zy);
            header.text(8, czy).integer(9, quantity).integer(10, points).run();
            // Cards are written only after this pass, so the total reaches the card row.
            card->exchanged += points;
        }
    }

    // A few cards are disabled.
    for (Card &c : cards)
        if (rng.chance(0.03))
            c.zt = rng.pick(kDisabled);

    // 48 parameters. Those bound only on condition (9, 14, 15 and 48) are NULL when skipped,
    // through the clear in Stmt::run.
    Stmt card(db,
              "insert into card (zt, kh, skje, je, zk, skrq, ckr, xqxf, dqrq, gklx, gkzjh, gksr, gkdh, zjxfrq, "
              "zjckrq, bz, mm, pic, sfjc_zkk, jcklx, xfcs, cslx, sfsdck, yxfcs, xb, nl, gj, zw, Email, zz, gs, "
              "sj, cz, hjgw, kmc, cwg, cwgsl, xfzje, ynjfxf, mxfje, jf, zjf, ydhjf, ssjs, pz1, pz2, pz3, pz4) "
              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Card &c : cards) {
        // A card sold for 500.00 or more gets the points values; the others get zeros and "否".
        const bool points = c.saleCents >= 50000;
        // Integer division gives one per whole 100.00 spent: 123456 cents gives 12.
        const double zjf = points ? double(c.spentCents / 10000) : 0;
        card.text(1, c.zt).text(2, c.kh).money(3, c.saleCents).money(4, c.balanceCents).real(5, c.zk)
            .text(6, dateTime(c.skrq)).text(7, c.ckr).text(8, c.expires ? "是" : "否");
        if (c.expires)
            card.text(9, dateOnly(c.skrq + 366 * kDay));
        card.text(10, "固定客户").text(11, c.gkzjh).text(12, dateTime(c.birthday)).text(13, c.gkdh);
        if (c.lastUse)
            card.text(14, dateOnly(c.lastUse));
        if (c.lastDeposit)
            card.text(15, dateOnly(c.lastDeposit));
        card.text(16, c.bz).text(17, "").text(18, c.kh + ".jpg").text(19, "计次卡").text(20, c.jcklx)
            .text(21, c.xfcs).text(22, c.cslx).text(23, "否").integer(24, c.uses).text(25, c.xb)
            .real(26, c.age).text(27, "中国").text(28, c.zw).text(29, c.email).text(30, c.zz).text(31, c.gs)
            .text(32, c.sj).text(33, "").text(34, c.hjgw).text(35, c.kmc).text(36, "").integer(37, 0)
            .money(38, c.spentCents).text(39, points ? "是" : "否").money(40, points ? 10000 : 0)
            .real(41, points ? 1 : 0).real(42, zjf).real(43, double(c.exchanged)).text(44, "否").integer(45, 0).text(46, "否")
            .text(47, "否");
        if (c.lastUse)
            card.text(48, dateTime(c.lastUse));
        card.run();
    }

    // The operation log: snapshots of cards at sales, deposits, consumptions
    // and changes of their data, in time order.
    Stmt xgjr(db,
              "insert into card_XGJR (zt, kh, skje, je, zk, skrq, ckr, xqxf, dqrq, gklx, gkzjh, gksr, gkdh, "
              "zjxfrq, zjckrq, bz, mm, xgsj, xgrr, ms, czy, sfjc_zkk, xfcs, xb, nl, gj, zw, Email, zz, gs, sj, "
              "cz, hjgw, kmc, ssjs) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Walks the cards in sale order as the journal does, counting those sold by each row's time.
    long logSold = 0;
    for (long j = 0; j < opt.log; ++j) {
        const std::int64_t t = kStart + (kEnd - kStart) * j / opt.log + rng.between(0, 59);
        while (logSold < opt.cards && cards[std::size_t(logSold)].skrq <= t)
            ++logSold;
        // A row is temporary when nobody is sold yet, or five times in a hundred. cards[0] is then
        // only a placeholder, and none of its fields are bound.
        const bool temporary = logSold == 0 || rng.chance(0.05);
        const Card &c = cards[std::size_t(temporary ? 0 : rng.between(0, logSold - 1))];
        // Whole units from 10 to 500, written into the sentence as N.00.
        const std::int64_t amountCents = rng.between(10, 500) * 100;
        const std::string amount = std::to_string(amountCents / 100) + ".00";
        std::string word, sentence;
        if (temporary) {
            word = "临时消费";
            sentence = "临时客户消费金额为【" + amount + "】元";
        } else {
            // Splits the rows 60, 20, 10 and 10 in a hundred across the four kinds.
            const std::int64_t r = rng.between(0, 99);
            if (r < 60) {
                word = "持卡储值消费";
                sentence = "卡号为【" + c.kh + "】的客户消费金额为【" + amount + "】元";
            } else if (r < 80) {
                word = "磁卡存款";
                sentence = "卡号为【" + c.kh + "】的磁卡存款【" + amount + "】元";
            } else if (r < 90) {
                word = "持卡现金消费";
                sentence = "卡号为【" + c.kh + "】的客户消费金额为【" + amount + "】元";
            } else {
                word = "修改";
                sentence = "修改卡号为【" + c.kh + "】的磁卡记录，磁卡余额为【" + amount + "】元";
            }
        }
        // Binds go by parameter number, so their order does not matter. These five are shared by
        // both kinds of row.
        xgjr.text(18, logTime(t)).text(19, word).text(20, sentence).text(21, rng.pick(kOperators)).text(17, "");
        if (temporary) {
            // A temporary row binds only a zero balance and a zero rate beyond the shared five;
            // every other column stays NULL.
            xgjr.money(4, 0).real(5, 0);
        } else {
            // The snapshot's balance is a random 0 to 2000.00, unrelated to the journal's balance.
            // The status is the final one, set by the disabling pass above.
            xgjr.text(1, c.zt).text(2, c.kh).money(3, c.saleCents).money(4, rng.between(0, 200000)).real(5, c.zk)
                .text(6, dateTime(c.skrq)).text(7, c.ckr).text(8, c.expires ? "是" : "否").text(10, "固定客户")
                .text(11, c.gkzjh).text(12, dateTime(c.birthday)).text(13, c.gkdh).text(14, dateOnly(t))
                .text(16, c.bz).text(22, "计次卡").text(23, c.xfcs).text(24, c.xb).real(25, c.age)
                .text(26, "中国").text(27, c.zw).text(28, c.email).text(29, c.zz).text(30, c.gs).text(31, c.sj)
                .text(32, "").text(33, c.hjgw).text(34, c.kmc).text(35, "否");
            if (c.expires)
                xgjr.text(9, dateOnly(c.skrq + 366 * kDay));
        }
        xgjr.run();
    }

    // Finished timings: prepaid ones and real-time ones, in time order.
    Stmt js(db, "insert into card_js (kh, ckr, xfje, fth, ksxfsj, jsxfsj, yjssj, tzjs, xfsj, yjssj_sz, ssjs) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    long jsSold = 0;
    for (long j = 0; j < opt.timings; ++j) {
        // Spread evenly like the other passes, but with up to an hour of jitter.
        const std::int64_t t = kStart + (kEnd - kStart) * j / opt.timings + rng.between(0, 3599);
        while (jsSold < opt.cards && cards[std::size_t(jsSold)].skrq <= t)
            ++jsSold;
        const Room &room = rooms[std::size_t(rng.between(0, std::int64_t(rooms.size()) - 1))];
        const bool realTime = rng.chance(0.4);
        const std::int64_t halfHours = rng.between(1, 8);
        const std::int64_t end = t + halfHours * 1800;
        // Once any card is sold, 85% of timings name a holder; the others store empty texts, not
        // NULL.
        if (jsSold > 0 && rng.chance(0.85)) {
            const Card &c = cards[std::size_t(rng.between(0, jsSold - 1))];
            js.text(1, c.kh).text(2, c.ckr);
        } else {
            js.text(1, "").text(2, "");
        }
        // The charge follows Room: 3000 for five half hours is 7500 cents. The end time fills two
        // columns, the hours are halfHours / 2 (5 gives 2.5), and the tenth value is the end time
        // as a yyyymmddhhmmss number.
        js.money(3, room.priceCents * halfHours / 2).text(4, room.name).text(5, dateTime(t)).text(6, dateTime(end))
            .text(7, dateTime(end)).text(8, "是").real(9, double(halfHours) / 2).real(10, stampNumber(end))
            .text(11, realTime ? "是" : "否").run();
    }

    // Rebuilds the dropped indexes from their saved text, inside the transaction, once every row
    // is in.
    for (const std::string &sql : indexes)
        db.exec(sql);
    db.exec("commit");
    db.exec("pragma journal_mode = delete");

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // journalRows and exchangeLines count rows actually written. The log and timing figures are
    // the requested counts, since every iteration of those loops writes a row. MB here is 10^6
    // bytes.
    std::printf("%s: %ld cards, %ld journal rows, %ld log rows, %ld timings, %ld exchange bills with %ld lines, "
                "%.1f MB, %.1f s\n",
                opt.out.c_str(), opt.cards, journalRows, opt.log, opt.timings, opt.exchangeBills, exchangeLines,
                double(std::filesystem::file_size(opt.out)) / 1e6, seconds);
    return 0;
}
