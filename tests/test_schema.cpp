// The delivered databases: every table with its columns, the behaviour of each
// column type (width limits, number and date forms, keys compared without case,
// defaults of 0), the indexes and the delivered rows.
#include "platform/db/columnwidths.h"
#include "platform/db/db.h"
#include "support/fixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>
#include <QtTest>

#include <map>
#include <optional>

namespace {

// One expected column: "name:KIND" with KIND
//   T<n>  text of at most n characters    M  memo
//   L     long                            D  double
//   C     currency                        DT date and time
//   B     yes/no                          A  counter (autonumber)
// and the flags  ! refuses an empty text,  # key (never null, unique without
// regard to case),  + required,  =0 defaults to 0.
struct Column {
    // The column name as the schema declares it; columnsBehaveAsTheirType compares it, in order,
    // with table_info.
    QString name;
    // The KIND letters without flags: T, M, L, D, C, DT, B or A.
    QString kind;
    // Set only for T columns; 0 for every other kind.
    int width = 0;
    bool nonEmpty = false;
    bool key = false;
    bool required = false;
    bool zero = false;
};

struct Table {
    QString file; // under data/
    QString name;
    QList<Column> columns;
};

// Splits at the first colon. A trailing "=0" is removed first, so it must come last. The flags
// "!", "#" and "+" are then peeled from the end in any order. For example, "sl:D+=0" gives zero,
// required and kind D, and "kh:T50#!" gives nonEmpty, key, kind T and width 50.
Column parseColumn(const QString &text)
{
    Column c;
    const int colon = text.indexOf(':');
    c.name = text.left(colon);
    QString rest = text.mid(colon + 1);
    if (rest.endsWith("=0")) {
        c.zero = true;
        rest.chop(2);
    }
    while (!rest.isEmpty() && QStringLiteral("!#+").contains(rest.back())) {
        const QChar f = rest.back();
        c.nonEmpty |= f == '!';
        c.key |= f == '#';
        c.required |= f == '+';
        rest.chop(1);
    }
    // The digit check keeps a T with a width apart from other kinds. "DT" starts with D and passes
    // through whole as its kind.
    if (rest.startsWith('T') && rest.size() > 1 && rest[1].isDigit()) {
        c.kind = "T";
        c.width = rest.mid(1).toInt();
    } else {
        c.kind = rest;
    }
    return c;
}

// The expected tables, one string each: "file|table|col:KIND col:KIND ...".
const char *const kTables[] = {
    // Main database.
    "dorvxt.dll|card|zt:T20 kh:T50#! skje:C je:C zk:D skrq:DT ckr:T50 xqxf:T10 dqrq:DT gklx:T50 gkzjh:T50 "
    "gksr:DT gkdh:T50 zjxfrq:DT zjckrq:DT bz:T255 mm:T50 pic:T50 sfjc_zkk:T10 jcklx:T20 xfcs:T10 cslx:T10 "
    "sfsdck:T10 yxfcs:L xb:T8 nl:D gj:T50 zw:T20 Email:T50 zz:T50 gs:T50 sj:T30 cz:T30 hjgw:T30 kmc:T20 "
    "cwg:T10 cwgsl:L xfzje:C=0 ynjfxf:T2 mxfje:C=0 jf:D=0 zjf:D=0 ydhjf:D=0 ssjs:T2 pz1:B pz2:T50 pz3:T50 "
    "pz4:T50 pz5:T50 pz6:T50",
    "dorvxt.dll|card_xf|id:A kh:T50 ckr:T30 xfrq:DT djh:T50 xfsm:T255 xfje:C=0 ckje:C=0 jcje:C=0 czy:T20 "
    "xfrqrq:DT",
    "dorvxt.dll|card_XGJR|id:A zt:T50 kh:T50 skje:C=0 je:C=0 zk:D=0 skrq:DT ckr:T50 xqxf:T10 dqrq:DT gklx:T50 "
    "gkzjh:T50 gksr:DT gkdh:T50 zjxfrq:DT zjckrq:DT bz:T255 mm:T50 xgsj:T50 xgrr:T30 ms:T255 czy:T20 "
    "sfjc_zkk:T10 xfcs:T10 xb:T8 nl:D=0 gj:T50 zw:T20 Email:T50 zz:T50 gs:T50 sj:T30 cz:T30 hjgw:T30 kmc:T20 "
    "ssjs:T2 pz1:T50 pz2:T50 pz3:T50 pz4:T50 pz5:T50 pz6:T50",
    "dorvxt.dll|card_js|id:A kh:T50 ckr:T50 xfje:C=0 fth:T30 ksxfsj:DT jsxfsj:DT yjssj:DT tzjs:T2 xfsj:D=0 "
    "yjssj_sz:D=0 ssjs:T2",
    "dorvxt.dll|card_ssjs|id:A kh:T50 ckr:T50 fth:T30 dj:C=0 ksxfsj:DT pz1:T50 pz2:T50",
    "dorvxt.dll|cwg|id:A bm:T20 mc:T50 sfzy:T2 zjje:C=0 bz:T255 kh:T50 zyrq:DT",
    "dorvxt.dll|房台号表|bh:A hplb:T50# csy:T50 bs:T3 dj:C=0 pz1:T10 pz2:T10! pz3:T10! zt:T8",
    "dorvxt.dll|hplbb|hplb:T50 csy:T50 bs:T3",
    "dorvxt.dll|货品信息表|bm:T10# jm:T30 qm:T50 xh:T50 gg:T50 dw:T10 dj:C=0 rbdj:C=0 cshw:T30 sslb:T30 "
    "jjsx:L=0 jjxx:L=0 bz:T255 py:T15 dhjf:D=0",
    "dorvxt.dll|积分出库信息表|id:A djbh:T20 bh:L=0 rdrq:DT dwjc:T50 jsr:T20 ckmc:T30 zy:T250 czy:T20 "
    "hjsl:D=0 hjje:D=0 shbz:T20 djlx:T30",
    "dorvxt.dll|积分出库信息详表|id:A djbh:T20 rdrq:DT dwjc:T50 jsr:T20 ckmc:T30 zy:T250 bm:T30 jm:T30 "
    "xh:T50 gg:T50 dw:T10 sl:D+=0 chdj:D=0 je:D=0 hw:T50 czy:T20 rkbz:M! djlx:T30 shbz:T20",
    "dorvxt.dll|cssd|kjyy:T50 sysx:T50 xfdy:T50 xfsm:T50 krlx:T50 jsxftx:B fs:T4 sj:D=0 sjdw:T4 jgtx:D=0 "
    "zdjsjs:T2 czyyytx:T2 txyy:T255 ssjs:B ycyjsdhk:T5 ycssjsdhk:T5 ycjfxfdhk:T5 yckjcz:T5 aczcsxs:T5 "
    "tcsxsbfdhk:T5 pz1:T30 pz2:T30 pz3:T30 pz4:T50 pz5:T50 pz6:T50 pz7:T50 pz8:T50",
    "dorvxt.dll|cssd_jsxf|id:A yhmc:T50 kjyy:T50 sysx:T50 xfdy:T50 xfsm:T50 krlx:T50 ssje:T50 jets:T50 "
    "mxf:D=0 zkjd:D=0 zdzk:D=0 jsxftx:B fs:T4 sj:D=0 sjdw:T4 jgtx:D=0 zdjsjs:T2 czyyytx:T2 txyy:T255 "
    "pz1:T30 pz2:T30 pz3:T30 pz4:T50 pz5:T50 pz6:T50 pz7:T50 pz8:T50",
    "dorvxt.dll|yhzl|id:A yhmc:T50! mm:T50 bz:T255",
    "dorvxt.dll|yhqxb|id:A yhmc:T20 yhqx:T20 pd:T10",
    "dorvxt.dll|jbzl|id:A bh:T10 lx:T16 krlx:T50 xfsm:T50 gj:T50 zw:T50 hjgw:T50 kmc:T50 bz:T255",
    "dorvxt.dll|krlx|id:A bh:L=0 krlx:T50 bz:T255!",
    "dorvxt.dll|xfsm|id:A bh:L=0 xfsm:T50 bz:T255",
    "dorvxt.dll|系统信息表|yhmc:T30 sjlj:T255 ksmc:T100 tel:T50 fax:T50 dz:T150 yb:T6 bz:T200 xsdcd:T10! "
    "fkc:T20 sffs:T50 shf:T20 hpcx:T30 sfgz:T30 gzqx:T30",
    "dorvxt.dll|kjcz|ID:A cz_name:T10 cz_caption:T30 cz_user:T20 cz_cs:L=0 pz1:T30 pz2:T30",
    "dorvxt.dll|kjcz_date|ID:A cz_name:T10 cz_caption:T20 cz_user:T20 cz_cs:L=0 cz_date:DT pz1:T30 pz2:T30",
    "dorvxt.dll|kjczmxb|ID:A cz_name:T10 cz_caption:T30 cz_user:T20 cz_date:DT pz1:T30 pz2:T30",
    "dorvxt.dll|yyb|ID:A lj:T60",
    "dorvxt.dll|日期表|date1:T50 date2:T50",
    "dorvxt.dll|card_xfhz|id:A xh:L kh:T50 ckr:T50 gklx:T50 xfcs:L ckcs:L xfje:C ckje:C jcje:C",
    "dorvxt.dll|ckjr|id:A kh:T50 ckr:T50 kzje:C ckje:C hjje:C cksj:DT",
    "dorvxt.dll|sjbf|id:A bfmc:T50 bflj:T255 bfrq:DT",
    // Report catalogue.
    "report.mdb|report|id:A bbmc:T50 bblb:T50 bclj:T255 bclj01:T50 jlrq:DT sfyb:B xm1:T50 xm2:T50 bblb01:T50",
    "report.mdb|report1|id:A bz:T255",
    "report.mdb|report2|id:A bz:T255",
    "report.mdb|report3|id:A bz:T255",
    // Print buffers.
    "report_one.mdb|report_sys|ID:A date1:T20 date2:T20 date3:T20 date4:T20 date5:T20 date6:T20 date7:T20 "
    "date8:T20 yhmc:T50",
    "report_one.mdb|report_card_xf|ID:A 卡号:T50 持卡人:T50 卡中金额:C 卡类型:T20 卡类型1:T20 消费金额:C=0 "
    "卡名称:T20 折扣:D=0 客人类型:T50 实收金额:C=0 会籍顾问:T30 结存金额:C=0 消费方式:T8 消费说明:T255 "
    "单据号:T50 预付款计时:T2 预付房台号:T50 预付消费时间:D=0 实时计时:T2 积分消费:T2 每消费:C=0 积分:D=0 "
    "消费总金额:C=0 性别:T8 年龄:D=0 国籍:T50 职务:T20 生日:T20 证件号:T50 公司:T50 住址:T50 手机:T30 "
    "电话:T50 传真:T30 Email:T50 备注:T255 相片:T255 消费日期:T20",
    "report_one.mdb|report_card_zl|ID:A 卡号:T50 持卡人:T50 售卡金额:C=0 消费金额:C 会籍顾问:T30 卡类型:T20 "
    "卡类型1:T20 卡名称:T20 消费折扣:D=0 客人类型:T50 限期消费:T2 到期日期:T20 禁止实时计时消费:T2 积分消费:T2 "
    "每消费:C=0 积分:D=0 当前卡号总积分:D=0 性别:T8 年龄:D=0 国籍:T50 职务:T20 生日:T20 证件号:T50 公司:T50 "
    "住址:T50 手机:T30 电话:T50 传真:T30 Email:T50 备注:T255 相片:T255",
    "report_one.mdb|report_ckck|ID:A 卡号:T50 持卡人:T50 卡中金额:C=0 存款金额:C=0 总计金额:C=0 文本1:T20 "
    "文本2:T20 文本3:T20 文本4:T20 文本5:T20",
    "report_one.mdb|report_xftj|ID:A 卡号:T50 持卡人:T50 顾客类型:T50 消费次数:L=0 存款次数:L=0 消费总额:C=0 "
    "存款总额:C=0 余额:C=0 文本1:T20 文本2:T20 文本3:T20 文本4:T20",
    "report_one.mdb|card_xf|id:A kh:T50 ckr:T30 xfrq:DT djh:T50 xfsm:T255 xfje:C=0 ckje:C=0 jcje:C=0 "
    "czy:T20 xfrqrq:DT",
};

// Parses kTables anew on each call. parts[0] is the file, parts[1] the table, and parts[2] the
// columns in declared order. SkipEmptyParts absorbs the spaces left where the string literals were
// joined.
QList<Table> expectedTables()
{
    QList<Table> tables;
    for (const char *line : kTables) {
        const QStringList parts = QString::fromUtf8(line).split('|');
        Table t{parts[0], parts[1], {}};
        for (const QString &c : parts[2].split(' ', Qt::SkipEmptyParts))
            t.columns.append(parseColumn(c));
        tables.append(t);
    }
    return tables;
}

// A linear search by file and name. qFatal ends the whole test run if a caller names a table that
// kTables lacks.
Table expectedTable(const QString &file, const QString &name)
{
    for (const Table &t : expectedTables())
        if (t.file == file && t.name == name)
            return t;
    qFatal("no expectation for %s", qPrintable(name));
}

// Wraps an identifier in double quotes, so Chinese names and mixed-case names such as card_XGJR
// can be used in SQL.
QString quoted(const QString &name) { return '"' + name + '"'; }

// An open connection to one of the folder's databases, removed at the end.
class Db {
public:
    // Each Db registers a connection under a new name from s_count, because QSqlDatabase needs
    // distinct names for connections that exist at the same time.
    Db(const testsupport::ProgramFolder &folder, const QString &file)
        : m_name(QStringLiteral("test_schema_%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(folder.file("data/" + file));
        m_ok = db.open();
    }
    ~Db() { QSqlDatabase::removeDatabase(m_name); }
    bool isOpen() const { return m_ok; }
    // Passing false returns the registered connection without opening it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Every row of a statement, each value as text ("<null>" for null).
    QList<QStringList> rows(const QString &sql) const
    {
        QList<QStringList> out;
        QSqlQuery q(db());
        if (!q.exec(sql))
            qWarning() << sql << q.lastError().text();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << row;
        }
        return out;
    }
    // The first value of each row; QStringList::value gives an empty string for a row with no
    // values.
    QStringList column(const QString &sql) const
    {
        QStringList out;
        for (const QStringList &r : rows(sql))
            out << r.value(0);
        return out;
    }
    int count(const QString &table) const
    {
        // If the query fails, the chained value() calls fall back to an empty string and toInt
        // gives 0.
        return rows("SELECT count(*) FROM " + quoted(table)).value(0).value(0).toInt();
    }

private:
    static inline int s_count = 0;
    QString m_name;
    bool m_ok = false;
};

// Inserts one row with the given values; keys and required columns left out
// get fresh values. Returns the new row's rowid, or nothing when refused.
std::optional<qint64> insertRow(const Db &db, const Table &t, const QList<QPair<QString, QVariant>> &values,
                                QString *error = nullptr)
{
    // Shared across all calls, so the generated key texts "f1", "f2" and so on never repeat within
    // a run and never clash with earlier rows.
    static int fresh = 0;
    QList<QPair<QString, QVariant>> all = values;
    auto given = [&](const QString &name) {
        for (const auto &v : values)
            if (v.first == name)
                return true;
        return false;
    };
    // Autonumber columns and given columns are skipped. Key columns get a fresh text, and required
    // columns without a 0 default get 1. A required column with "=0", like sl, is left to its
    // default. The rest are left out, so they take their defaults or NULL.
    for (const Column &c : t.columns) {
        if (given(c.name) || c.kind == "A")
            continue;
        if (c.key)
            all.append({c.name, QStringLiteral("f%1").arg(++fresh)});
        else if (c.required && !c.zero)
            all.append({c.name, 1});
    }
    QStringList names, marks;
    for (const auto &v : all) {
        names << quoted(v.first);
        marks << "?";
    }
    QSqlQuery q(db.db());
    // With no column at all to set, the statement has to be DEFAULT VALUES; an empty column list
    // is not valid SQL.
    const QString sql = all.isEmpty()
        ? "INSERT INTO " + quoted(t.name) + " DEFAULT VALUES"
        : "INSERT INTO " + quoted(t.name) + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
    q.prepare(sql);
    for (const auto &v : all)
        q.addBindValue(v.second);
    // A refused insert gives nullopt and, if the caller asked for it, the driver's error text.
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    // With SQLite, the last insert id is the new row's rowid.
    return q.lastInsertId().toLongLong();
}

// Maps a KIND to the declared type table_info reports: T, M and DT are TEXT, D and C are REAL, and
// L, B and A fall through to INTEGER.
QString declaredType(const QString &kind)
{
    if (kind == "T" || kind == "M" || kind == "DT")
        return "TEXT";
    if (kind == "D" || kind == "C")
        return "REAL";
    return "INTEGER";
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    // The widths the windows limit their boxes to, read from the schema; a
    // table that copies another's values (an exchange line takes the goods'
    // code, names, model, size, unit and shelf) holds them whole.
    void columnWidthsFromTheSchema()
    {
        testsupport::ProgramFolder folder;
        platform::db::Connection conn(folder.file("data/dorvxt.dll"));
        // Only text columns have widths: bm and mc match T20 and T50 in kTables, while the
        // currency column zjje is absent.
        const QHash<QString, int> lockers = platform::db::columnWidths(conn, "cwg");
        QCOMPARE(lockers.value("bm"), 20);
        QCOMPARE(lockers.value("mc"), 50);
        QVERIFY(!lockers.contains("zjje"));
        // An unknown table gives an empty map.
        QVERIFY(platform::db::columnWidths(conn, "no_such_table").isEmpty());
        const QHash<QString, int> goods = platform::db::columnWidths(conn, "货品信息表");
        const QHash<QString, int> line = platform::db::columnWidths(conn, "积分出库信息详表");
        // Pairs of (line column, goods column). The exchange line's hw takes the goods' cshw.
        const QList<QPair<QString, QString>> copies{{"bm", "bm"}, {"jm", "jm"}, {"xh", "xh"},
                                                    {"gg", "gg"}, {"dw", "dw"}, {"hw", "cshw"}};
        // Each line column must be at least as wide as its source, e.g. bm T30 against the goods'
        // T10, and hw T50 against cshw T30.
        for (const auto &[to, from] : copies)
            QVERIFY2(line.value(to) >= goods.value(from), qPrintable(to));
    }

    // Every text column of the print buffers and of the catalogue holds
    // whatever fills it: each names the columns its value comes from (the
    // box it is read from is bound to them) or the longest text the program
    // writes there itself; a column not named here fails, so a new column
    // has to say where its value comes from.
    void buffersHoldWhatFillsThem()
    {
        // "column=source,source": a source is "table.column" of the main
        // database, or "#n" for a text of the program of n characters;
        // "column" alone is filled from itself (a box bound to it, a
        // catalogue merged from a file of the same schema); "column=-" is
        // never written.
        const struct {
            // The file under data/ that holds the table.
            const char *file;
            const char *table;
            // Space-separated fillings, in the form described above.
            const char *fillings;
        } buffers[] = {
            {"report_one.mdb", "report_sys",
             "date1=#10 date2=#10 date3=#10 date4=#10 date5=#10 date6=#10 date7=#10 date8=#10 yhmc=yhzl.yhmc"},
            {"report_one.mdb", "report_card_xf",
             "卡号=card.kh 持卡人=card.ckr,card_xf.ckr 卡类型=card.sfjc_zkk 卡类型1=card.xfcs,card.cslx "
             "卡名称=card.kmc 客人类型=card.gklx 会籍顾问=card.hjgw 消费方式=#4 消费说明=card_xf.xfsm "
             "单据号=card_xf.djh 预付款计时=#1 预付房台号=房台号表.hplb,card_js.fth 实时计时=#1 积分消费=#1 "
             "性别=card.xb 国籍=card.gj 职务=card.zw 生日=#10 证件号=card.gkzjh 公司=card.gs 住址=card.zz "
             "手机=card.sj 电话=card.gkdh 传真=card.cz Email=card.Email 备注=card.bz 相片=card.pic 消费日期=#10"},
            {"report_one.mdb", "report_card_zl",
             "卡号=card.kh 持卡人=card.ckr 会籍顾问=card.hjgw 卡类型=card.jcklx 卡类型1=card.xfcs,#3 "
             "卡名称=card.kmc 客人类型=card.gklx 限期消费=#1 到期日期=#10 禁止实时计时消费=#1 积分消费=#1 "
             "性别=card.xb 国籍=card.gj 职务=card.zw 生日=#10 证件号=card.gkzjh 公司=card.gs 住址=card.zz "
             "手机=card.sj 电话=card.gkdh 传真=card.cz Email=card.Email 备注=card.bz 相片=card.pic"},
            {"report_one.mdb", "report_ckck",
             "卡号=card.kh 持卡人=card.ckr 文本1=- 文本2=- 文本3=- 文本4=- 文本5=-"},
            {"report_one.mdb", "report_xftj",
             "卡号=card.kh,card_xf.kh 持卡人=card.ckr 顾客类型=card.gklx 文本1=- 文本2=- 文本3=- 文本4=-"},
            {"report_one.mdb", "card_xf", "kh=- ckr=- djh=- xfsm=- czy=-"},
            // A template file is named after its report with a number
            // before it and ".apt" after it; a name that makes it longer
            // than bclj01 is refused with its row, before any file is made.
            {"report.mdb", "report", "bbmc bblb bclj bclj01 xm1 xm2 bblb01"},
            {"report.mdb", "report1", "bz=-"},
            {"report.mdb", "report2", "bz=-"},
            {"report.mdb", "report3", "bz=-"},
        };

        testsupport::ProgramFolder folder;
        std::map<QString, platform::db::Connection> connections;
        auto widths = [&](const QString &file, const QString &table) {
            // try_emplace opens a file's connection on first use and reuses it afterwards.
            // std::map keeps the returned reference valid as more files are added.
            platform::db::Connection &conn = connections.try_emplace(file, folder.file("data/" + file)).first->second;
            return platform::db::columnWidths(conn, table);
        };
        auto widthOf = [&](const QString &file, const QString &table, const QString &column) {
            // Looks up the lower-cased name, as columnWidths keys it, and returns -1 for a column
            // that has no text width.
            return widths(file, table).value(column.toLower(), -1);
        };

        // Collects "file|table" pairs so the check after the loop can find any table of the two
        // report files that has no entry.
        QSet<QString> filesAndTables;
        for (const auto &b : buffers) {
            const QString file = QString::fromUtf8(b.file), table = QString::fromUtf8(b.table);
            filesAndTables << file + '|' + table;
            // Starts as every text column of the table. Each filling removes its column, and
            // whatever is left fails at the end.
            QStringList unnamed = widths(file, table).keys();
            for (const QString &filling : QString::fromUtf8(b.fillings).split(' ', Qt::SkipEmptyParts)) {
                const QString column = filling.section('=', 0, 0);
                const QString where = table + '.' + column;
                // removeAll must remove exactly one entry. A name that is not a text column, or
                // one named a second time, finds nothing.
                QVERIFY2(unnamed.removeAll(column.toLower()) == 1, qPrintable(where + " is no text column"));
                const int width = widthOf(file, table, column);
                // A bare column or a "=-" column only has to exist as a text column; no width is
                // compared.
                if (!filling.contains('=') || filling.endsWith("=-"))
                    continue;
                // Each source is checked separately. For example, 预付房台号 T50 is filled from
                // 房台号表.hplb T50 and card_js.fth T30, and 50 ≥ 50 and 50 ≥ 30 both hold.
                for (const QString &source : filling.section('=', 1).split(',')) {
                    int needed = 0;
                    if (source.startsWith('#')) {
                        // "#n" stands for a text of n characters, e.g. "#10" needs a width of at
                        // least 10.
                        needed = source.mid(1).toInt();
                    } else {
                        needed = widthOf("dorvxt.dll", source.section('.', 0, 0), source.section('.', 1));
                        // A source in the main database must itself be a text column there, or the
                        // lookup gives -1.
                        QVERIFY2(needed > 0, qPrintable(source + " is no text column"));
                    }
                    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 holds %2 characters, %3 fills it with %4")
                                                             .arg(where).arg(width).arg(source).arg(needed)));
                }
            }
            QVERIFY2(unnamed.isEmpty(), qPrintable(table + ": nothing says what fills " + unnamed.join(", ")));
        }
        // Every table of both files is named above.
        for (const Table &t : expectedTables())
            if (t.file != "dorvxt.dll")
                QVERIFY2(filesAndTables.contains(t.file + '|' + t.name), qPrintable(t.name));
    }

    void eachFileHoldsExactlyItsTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("main") << "dorvxt.dll";
        QTest::newRow("catalogue") << "report.mdb";
        QTest::newRow("buffers") << "report_one.mdb";
    }
    void eachFileHoldsExactlyItsTables()
    {
        QFETCH(QString, file);
        testsupport::ProgramFolder folder;
        Db db(folder, file);
        QVERIFY(db.isOpen());
        QStringList expected;
        for (const Table &t : expectedTables())
            if (t.file == file)
                expected << t.name;
        expected.sort();
        // The ESCAPE clause makes "_" literal, so only SQLite's internal sqlite_ tables are left
        // out, not user tables whose names merely contain an underscore.
        QStringList actual = db.column("SELECT name FROM sqlite_master WHERE type = 'table' "
                                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
        actual.sort();
        QCOMPARE(actual, expected);
        if (file == "dorvxt.dll") {
            // Pins the number of main tables in kTables, so dropping a line from kTables cannot
            // make both sides agree by accident.
            QCOMPARE(expected.size(), 27);
            // The exchange's audit and stock tables are not delivered.
            QVERIFY(!actual.contains("单据审核表"));
            QVERIFY(!actual.contains("库存信息表"));
        }
        // The delivered files must be in rollback-journal ("delete") mode, not WAL.
        QCOMPARE(db.column("PRAGMA journal_mode"), QStringList{"delete"});
    }

    // Column names in order and declared types, then what each column accepts
    // and refuses, and what a row inserted without values holds.
    void columnsBehaveAsTheirType_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        // One data row per table, named "file:table".
        for (const Table &t : expectedTables())
            QTest::newRow(qPrintable(t.file + ":" + t.name)) << t.file << t.name;
    }
    void columnsBehaveAsTheirType()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        const Table t = expectedTable(file, table);
        testsupport::ProgramFolder folder;
        Db db(folder, file);
        QVERIFY(db.isOpen());

        // table_info gives cid, name, type, notnull, dflt_value and pk per column. The checks
        // below read indexes 1, 2, 4 and 5.
        const QList<QStringList> info = db.rows("PRAGMA table_info(" + quoted(table) + ")");
        QStringList names, expectedNames;
        for (const QStringList &r : info)
            names << r[1];
        for (const Column &c : t.columns)
            expectedNames << c.name;
        QCOMPARE(names, expectedNames);
        // QCOMPARE above returns on a mismatch, so by here the two lists have the same length and
        // t.columns[i] is in range.
        for (int i = 0; i < info.size(); ++i) {
            const Column &c = t.columns[i];
            QVERIFY2(info[i][2] == declaredType(c.kind), qPrintable(c.name + " " + info[i][2]));
            // A "=0" column must declare the default 0; every other column must declare none.
            QVERIFY2(info[i][4] == (c.zero ? "0" : "<null>"), qPrintable(c.name + " default " + info[i][4]));
            if (c.kind == "A")
                QVERIFY2(info[i][5] == "1", qPrintable(c.name + " is not the row key"));
        }

        // Every insert and delete of this test runs in one transaction, undone by the rollback at
        // the end.
        QVERIFY(db.db().transaction());
        // The table is emptied before each probe, so earlier rows cannot clash with a key.
        auto clear = [&] { QSqlQuery(db.db()).exec("DELETE FROM " + quoted(table)); };
        auto accepts = [&](const Column &c, const QVariant &v) {
            clear();
            QString error;
            const bool ok = insertRow(db, t, {{c.name, v}}, &error).has_value();
            if (!ok)
                qWarning() << table << c.name << v << error;
            return ok;
        };
        auto refuses = [&](const Column &c, const QVariant &v) {
            clear();
            return !insertRow(db, t, {{c.name, v}}).has_value();
        };
        // A null QVariant typed as QString, bound as SQL NULL.
        const QVariant null = QVariant(QMetaType::fromType<QString>());

        // A row with nothing given: defaults of 0, everything else null.
        clear();
        const auto rowid = insertRow(db, t, {});
        QVERIFY(rowid.has_value());
        const QList<QStringList> row =
            db.rows("SELECT * FROM " + quoted(table) + " WHERE rowid = " + QString::number(*rowid));
        QCOMPARE(row.size(), 1);
        // Key and required columns received values from insertRow and autonumber columns get a
        // number, so only the remaining columns must be NULL.
        for (int i = 0; i < t.columns.size(); ++i) {
            const Column &c = t.columns[i];
            const QString v = row[0][i];
            if (c.zero)
                QVERIFY2(v == "0", qPrintable(c.name + " = " + v));
            else if (c.kind != "A" && !c.key && !c.required)
                QVERIFY2(v == "<null>", qPrintable(c.name + " = " + v));
        }

        for (const Column &c : t.columns) {
            const QByteArray where = (table + "." + c.name).toUtf8();
            if (c.kind == "A") {
                // Numbered upward; a deleted last number is not given again.
                clear();
                // b must exceed a. After b is deleted, the next number d must exceed b. SQLite's
                // plain rowid allocation (largest plus one) would give b again here.
                const auto a = insertRow(db, t, {}), b = insertRow(db, t, {});
                QVERIFY2(a && b && *b > *a, where);
                QSqlQuery(db.db()).exec("DELETE FROM " + quoted(table) + " WHERE rowid = " + QString::number(*b));
                const auto d = insertRow(db, t, {});
                QVERIFY2(d && *d > *b, where);
                continue;
            }
            // An explicit NULL must be refused by key and required columns, even those with a 0
            // default.
            if (c.key || c.required)
                QVERIFY2(refuses(c, null), where + " accepts null");
            else
                QVERIFY2(accepts(c, null), where + " refuses null");
            if (c.kind == "T") {
                // Width counts characters, not bytes.
                QVERIFY2(accepts(c, QString(c.width, QChar(0x5361))), where);
                QVERIFY2(refuses(c, QString(c.width + 1, QChar(0x5361))), where + " accepts too long a text");
            }
            if (c.kind == "T" || c.kind == "M")
                QVERIFY2(c.nonEmpty ? refuses(c, QString("")) : accepts(c, QString("")), where + " empty text");
            if (c.kind == "T") {
                // Compared without regard to case.
                QVERIFY2(accepts(c, QString("Ab")), where);
                QSqlQuery q(db.db());
                q.prepare("SELECT count(*) FROM " + quoted(table) + " WHERE " + quoted(c.name) + " = ?");
                q.addBindValue(QString("aB"));
                QVERIFY2(q.exec() && q.next() && q.value(0).toInt() == 1, where);
            }
            if (c.kind == "M")
                QVERIFY2(accepts(c, QString(1000, 'm')), where);
            if (c.kind == "L") {
                // Whole numbers as number or text are taken; a fraction or non-numeric text is
                // refused.
                QVERIFY2(accepts(c, 42) && accepts(c, QString("-7")), where);
                QVERIFY2(refuses(c, 1.5) && refuses(c, QString("abc")), where + " accepts a non-integer");
            }
            if (c.kind == "D") {
                // A double takes numeric text such as "2.5" but refuses both non-numeric and empty
                // text.
                QVERIFY2(accepts(c, 1.23456789) && accepts(c, QString("2.5")), where);
                QVERIFY2(refuses(c, QString("abc")) && refuses(c, QString("")), where + " accepts text");
            }
            if (c.kind == "C") {
                // Currency takes up to four decimals, e.g. 1234.5678, and refuses a fifth, as in
                // 1.23456.
                QVERIFY2(accepts(c, 1234.5678) && accepts(c, -0.01) && accepts(c, QString("12.50")), where);
                QVERIFY2(refuses(c, 1.23456), where + " accepts five decimals");
                QVERIFY2(refuses(c, QString("abc")) && refuses(c, QString("")), where + " accepts text");
            }
            if (c.kind == "DT") {
                // Only the full "yyyy-MM-dd hh:mm:ss" form is taken: a date without a time,
                // unpadded fields, other text and an empty string are refused.
                QVERIFY2(accepts(c, QString("2026-01-31 23:59:59")), where);
                QVERIFY2(refuses(c, QString("2026-01-31")) && refuses(c, QString("2026-1-31 1:00:00"))
                             && refuses(c, QString("abc")) && refuses(c, QString("")),
                         where + " accepts a partial date");
            }
            if (c.kind == "B") {
                // Yes/no takes only 0 and 1; 2, -1 and the text "true" are refused.
                QVERIFY2(accepts(c, 0) && accepts(c, 1), where);
                QVERIFY2(refuses(c, 2) && refuses(c, -1) && refuses(c, QString("true")), where);
            }
            if (c.key) {
                clear();
                QVERIFY2(insertRow(db, t, {{c.name, QString("Key1")}}), where);
                // A second key that differs only in case is refused as a duplicate.
                QVERIFY2(!insertRow(db, t, {{c.name, QString("kEY1")}}), where + " duplicate by case");
            }
        }
        QVERIFY(db.db().rollback());
    }

    // The refusals that the other windows rely on, with realistic values: the
    // first value is accepted, the second (after it) refused.
    void refusesWhatJetRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("accepted");
        QTest::addColumn<QVariant>("refused");
        // 3 + 17 = 20 characters, the T20 width of every operator column listed below; name21 adds
        // one more.
        const QString name20 = QString("收银员") + QString(17, QChar(0x7532));
        const QString name21 = name20 + "乙";
        const char *operatorColumns[][2] = {
            {"yhqxb", "yhmc"},        {"card_xf", "czy"},       {"card_XGJR", "czy"},
            {"kjcz", "cz_user"},      {"kjcz_date", "cz_user"}, {"kjczmxb", "cz_user"},
            {"积分出库信息表", "czy"}, {"积分出库信息详表", "czy"},
        };
        for (const auto &oc : operatorColumns)
            QTest::newRow(qPrintable(QString("operator of 21 characters in %1.%2").arg(oc[0], oc[1])))
                << QString::fromUtf8(oc[0]) << QString(oc[1]) << QVariant(name20) << QVariant(name21);
        // card.kh is flagged "!", so an empty card number is refused.
        QTest::newRow("empty card number") << "card" << "kh" << QVariant("A1") << QVariant("");
        QTest::newRow("card number differing in case") << "card" << "kh" << QVariant("A1") << QVariant("a1");
        QTest::newRow("room differing in case") << "房台号表" << "hplb" << QVariant("VIP包厢A") << QVariant("vip包厢a");
        QTest::newRow("goods code differing in case") << "货品信息表" << "bm" << QVariant("SP01") << QVariant("sp01");
        // A NULL bound explicitly bypasses sl's default of 0 and must be refused.
        QTest::newRow("exchange line without quantity")
            << "积分出库信息详表" << "sl" << QVariant(2.0) << QVariant(QMetaType::fromType<double>());
        // je is currency, and numeric text such as "100.50" is taken.
        QTest::newRow("balance that is not a number") << "card" << "je" << QVariant("100.50") << QVariant("abc");
        QTest::newRow("journal amount with five decimals") << "card_xf" << "xfje" << QVariant(1.2345) << QVariant(1.23456);
    }
    void refusesWhatJetRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QVariant, accepted);
        QFETCH(QVariant, refused);
        testsupport::ProgramFolder folder;
        Db db(folder, "dorvxt.dll");
        QVERIFY(db.isOpen());
        const Table t = expectedTable("dorvxt.dll", table);
        // The delivered rows are counted first, so only the accepted value may add a row: before +
        // 1.
        const int before = db.count(table);
        QString error;
        QVERIFY2(insertRow(db, t, {{column, accepted}}, &error), qPrintable(error));
        QVERIFY(!insertRow(db, t, {{column, refused}}));
        QCOMPARE(db.count(table), before + 1);
    }

    void queryWindowsHaveTheirIndexes()
    {
        // Each entry is file, table and the index's columns in order, comma-separated.
        const char *const indexes[][3] = {
            {"dorvxt.dll", "card_xf", "xfrq"},       {"dorvxt.dll", "card_xf", "xfrqrq"},
            {"dorvxt.dll", "card_xf", "kh,xfrqrq"},  {"dorvxt.dll", "card_xf", "ckr"},
            {"dorvxt.dll", "card_XGJR", "kh"},       {"dorvxt.dll", "card_XGJR", "ckr"},
            {"dorvxt.dll", "card_XGJR", "czy"},      {"dorvxt.dll", "card_XGJR", "xgsj"},
            {"dorvxt.dll", "card", "skrq"},          {"dorvxt.dll", "card", "dqrq"},
            {"dorvxt.dll", "card", "gksr"},          {"dorvxt.dll", "card", "zjxfrq"},
            {"dorvxt.dll", "card", "zjckrq"},        {"dorvxt.dll", "card", "zt"},
            {"dorvxt.dll", "card", "ckr"},           {"dorvxt.dll", "card", "xqxf,dqrq"},
            {"dorvxt.dll", "card", "kh"},            {"dorvxt.dll", "cwg", "bm"},
            {"dorvxt.dll", "cwg", "kh"},             {"dorvxt.dll", "积分出库信息表", "dwjc"},
            {"dorvxt.dll", "cssd_jsxf", "id"},       {"dorvxt.dll", "房台号表", "hplb"},
            {"dorvxt.dll", "货品信息表", "bm"},      {"report_one.mdb", "report_card_xf", "ID"},
            {"report_one.mdb", "report_card_zl", "ID"},
            {"dorvxt.dll", "card", "sfsdck"},        {"dorvxt.dll", "card_js", "kh"},
            {"dorvxt.dll", "card_js", "ksxfsj"},     {"dorvxt.dll", "card_js", "tzjs,ssjs,yjssj_sz"},
            {"dorvxt.dll", "积分出库信息表", "djbh"}, {"dorvxt.dll", "积分出库信息表", "rdrq"},
            {"dorvxt.dll", "积分出库信息详表", "djbh"}, {"dorvxt.dll", "积分出库信息详表", "rdrq"},
            {"dorvxt.dll", "积分出库信息表", "hjje"}, {"dorvxt.dll", "积分出库信息详表", "bm,rdrq"},
        };
        testsupport::ProgramFolder folder;
        for (const auto &ix : indexes) {
            // Each entry opens its own Db, which is removed again at the end of the iteration.
            Db db(folder, ix[0]);
            QVERIFY(db.isOpen());
            const QString table = QString::fromUtf8(ix[1]);
            QStringList found;
            // Each index of the table is turned into its columns in seqno order, e.g. "kh,xfrqrq".
            // Only the expected one has to be among them; other indexes are allowed.
            for (const QString &name : db.column("SELECT name FROM pragma_index_list('" + table + "')"))
                found << db.column("SELECT name FROM pragma_index_info('" + name + "') ORDER BY seqno").join(',');
            QVERIFY2(found.contains(ix[2]), qPrintable(table + "(" + ix[2] + ") missing; has " + found.join(' ')));
        }
    }

    void mainDatabaseDeliversItsRows()
    {
        testsupport::ProgramFolder folder;
        Db db(folder, "dorvxt.dll");
        QVERIFY(db.isOpen());

        QCOMPARE(db.rows("SELECT yhmc, mm FROM yhzl ORDER BY id"),
                 (QList<QStringList>{{"超级管理员", ""}, {"营业员", ""}}));

        // Rights of the built-in operator: n1 to n80, n22 twice, all granted.
        QStringList admin;
        // n1 to n80 with an extra n22 inserted right after the first makes 81 rows.
        for (int i = 1; i <= 80; ++i) {
            admin << QString("n%1").arg(i);
            if (i == 22)
                admin << "n22";
        }
        QCOMPARE(db.column("SELECT yhqx FROM yhqxb WHERE yhmc = '超级管理员' ORDER BY id"), admin);
        QCOMPARE(db.column("SELECT DISTINCT pd FROM yhqxb WHERE yhmc = '超级管理员'"), QStringList{"true"});

        // n1 to n100, then n001 to n0010, since i = 10 gives "n0010": 110 rows in id order.
        QStringList clerk;
        for (int i = 1; i <= 100; ++i)
            clerk << QString("n%1").arg(i);
        for (int i = 1; i <= 10; ++i)
            clerk << QString("n00%1").arg(i);
        QCOMPARE(db.column("SELECT yhqx FROM yhqxb WHERE yhmc = '营业员' ORDER BY id"), clerk);
        const QStringList granted = QString("n4 n5 n7 n8 n9 n13 n15 n16 n17 n20 n21 n24 n25 n26 n31 n33 n34 n35 "
                                            "n36 n37 n38 n39 n42 n43 n44 n46 n47 n48 n49 n50 n52 n53 n54 n55 "
                                            "n56 n57 n58 n60 n66 n001 n002 n004 n005 n006")
                                        .split(' ');
        // 44 granted plus the 66 refused below make up the clerk's 110 rows.
        QCOMPARE(granted.size(), 44);
        // COLLATE BINARY overrides the column's case-blind comparison, so only the exact
        // lower-case texts are counted.
        QCOMPARE(db.column("SELECT yhqx FROM yhqxb WHERE yhmc = '营业员' AND pd = 'true' COLLATE BINARY "
                           "ORDER BY id"),
                 granted);
        QCOMPARE(db.column("SELECT count(*) FROM yhqxb WHERE yhmc = '营业员' AND pd = 'false' COLLATE BINARY"),
                 QStringList{"66"});
        QCOMPARE(db.count("yhqxb"), 81 + 110);

        // The single cssd row, compared position by position in the column order of kTables.
        QCOMPARE(db.rows("SELECT * FROM cssd"),
                 (QList<QStringList>{{"false", "<null>", "false", "", "", "0", "<null>", "0", "<null>", "0",
                                      "<null>", "<null>", "<null>", "0", "false", "false", "false", "false",
                                      "false", "true", "磁卡消费小票", "保存好小票，以备查询。", "", "<null>",
                                      "<null>", "<null>", "<null>", "<null>"}}));
        QCOMPARE(db.rows("SELECT yhmc, jsxftx, fs, sj, sjdw, jgtx, zdjsjs, czyyytx, txyy FROM cssd_jsxf "
                         "ORDER BY id"),
                 (QList<QStringList>{{"超级管理员", "0", "提前", "5", "分钟", "3", "否", "是", ""},
                                     {"营业员", "0", "提前", "5", "分钟", "1", "否", "是", ""}}));

        // Each list read as the rows whose list column is not empty, in bh order.
        const QList<QPair<QString, QStringList>> lists = {
            {"krlx", {"固定客户"}},
            {"xfsm", {"现金", "代金券", "储值卡", "其它"}},
            {"gj", {"中国"}},
            {"zw", {"经理", "前台"}},
            {"kmc", {"会员卡", "储值卡", "贵宾卡", "金卡", "银卡"}},
        };
        for (const auto &l : lists) {
            // Each list is read from the rows where its own column is not empty.
            QCOMPARE(db.column("SELECT " + l.first + " FROM jbzl WHERE " + l.first + " <> '' ORDER BY bh"),
                     l.second);
            QStringList numbers;
            for (int i = 1; i <= l.second.size(); ++i)
                numbers << QString::number(i);
            // bh restarts at 1 for every list, in id order.
            QCOMPARE(db.column("SELECT bh FROM jbzl WHERE " + l.first + " <> '' ORDER BY id"), numbers);
        }
        QCOMPARE(db.column("SELECT count(*) FROM jbzl WHERE hjgw <> ''"), QStringList{"1"});
        // 1 + 4 + 1 + 2 + 5 list rows plus the single hjgw row make 14.
        QCOMPARE(db.count("jbzl"), 14);

        const QList<QStringList> venue = db.rows("SELECT yhmc, ksmc FROM 系统信息表");
        QCOMPARE(venue.size(), 1);
        QCOMPARE(venue[0][0], QString("超级管理员"));
        // The venue name only has to be present; its text is not compared.
        QVERIFY(!venue[0][1].isEmpty() && venue[0][1] != "<null>");

        // Apart from the six tables with delivered rows, every main table is delivered empty.
        for (const Table &t : expectedTables())
            if (t.file == "dorvxt.dll"
                && !QStringList{"yhzl", "yhqxb", "cssd", "cssd_jsxf", "jbzl", "系统信息表"}.contains(t.name))
                QVERIFY2(db.count(t.name) == 0, qPrintable(t.name + " is not delivered empty"));
    }

    void reportDatabasesDeliverTheirRows()
    {
        testsupport::ProgramFolder folder;
        Db catalogue(folder, "report.mdb");
        QVERIFY(catalogue.isOpen());
        const QList<QStringList> expected = {
            {"xfywybpj.apt", "消费业务样本票据", "消费业务票据"},
            {"hyzldyyb.apt", "会员资料打印样本", "会员资料打印"},
            {"hyzlbbdyyb1.apt", "会员资料报表打印样本一", "会员资料报表打印"},
            {"hyzlbbdyyb2.apt", "会员资料报表打印样本二", "会员资料报表打印"},
            {"hyzlbbdyyb3.apt", "会员资料报表打印样本三", "会员资料报表打印"},
            {"hyzlbbdyyb4.apt", "会员资料报表打印样本四", "会员资料报表打印"},
            {"hyzlbbdyyb5.apt", "会员资料报表分类样本五-按状态", "会员资料报表打印"},
            {"hyzlbbdyyb6.apt", "会员资料报表分类样本六-卡名称", "会员资料报表打印"},
            {"hyxfbbdyyb1.apt", "会员消费报表打印样本一", "会员消费报表打印"},
            {"hyxfbbdyyb2.apt", "会员消费报表分类样本二-按卡号", "会员消费报表打印"},
            {"hyxfbbdyyb3.apt", "会员消费报表分类样本三-按消费说明", "会员消费报表打印"},
            {"hyxfbbdyyb4.apt", "会员消费报表分类样本四-按操作员", "会员消费报表打印"},
            {"hyxfbbdyyb5.apt", "会员消费报表分类样本五-按消费日期", "会员消费报表打印"},
            {"hyxftjbbdyyb.apt", "会员消费统计报表打印样本", "会员消费统计报表打印"},
            {"cyjrbbdyyb.apt", "操作记录报表打印样本", "操作记录报表打印"},
            {"yjsxfjrbbdyyb.apt", "预计时消费记录报表打印样本", "预计时消费记录报表"},
            {"syjsxfjrbbdyyb1.apt", "所有计时消费记录报表打印样本一", "所有计时消费记录报表"},
            {"syjsxfjrbbdyyb2.apt", "所有计时消费记录分类打印样本二", "所有计时消费记录报表"},
            {"jfdhdjbb.apt", "积分兑换单据报表", "积分兑换报表"},
            {"jfdhmxbb.apt", "积分兑换明细报表", "积分兑换明细报表"},
            {"jfdhd.apt", "积分兑换单", "积分兑换单打印"},
            {"spzlmxbb.apt", "商品资料明细报表", "商品资料明细报表"},
            {"cwgmxybbb1.apt", "储物柜明细样本报表一", "储物柜明细报表"},
            {"cwgmxybbb2.apt", "储物柜明细样本报表二", "储物柜明细报表"},
            {"ckxxdyyb.apt", "存款信息打印样本", "存款信息打印"},
            {"czxxdyyb.apt", "冲帐信息打印样本", "冲帐信息打印"},
            {"cyjrbbfldyyb1.apt", "操作记录报表分类打印样本一-按操作员", "操作记录报表打印"},
            {"cyjrbbfldyyb2.apt", "操作记录报表分类打印样本二-按卡号", "操作记录报表打印"},
        };
        // 28 catalogue rows in id order: template file, report name and report group.
        QCOMPARE(catalogue.rows("SELECT bclj01, bbmc, bblb FROM report ORDER BY id"), expected);
        // Every row shares the same folder and the same sfyb value, so DISTINCT gives a single
        // row.
        QCOMPARE(catalogue.rows("SELECT DISTINCT bclj, sfyb FROM report"),
                 (QList<QStringList>{{"report\\", "1"}}));
        // Every row carries a jlrq value.
        QCOMPARE(catalogue.column("SELECT count(*) FROM report WHERE jlrq IS NULL"), QStringList{"0"});
        for (const char *t : {"report1", "report2", "report3"})
            QCOMPARE(catalogue.count(t), 0);

        Db buffers(folder, "report_one.mdb");
        QVERIFY(buffers.isOpen());
        // report_sys holds a single row; all other print buffers are delivered empty.
        QCOMPARE(buffers.rows("SELECT date1, date2, date3, date4, date5, date6, date7, date8, yhmc FROM report_sys"),
                 (QList<QStringList>{{"0000-00-00", "0000-00-00", "", "", "", "", "", "", "超级管理员"}}));
        for (const char *t : {"report_card_xf", "report_card_zl", "report_ckck", "report_xftj", "card_xf"})
            QVERIFY2(buffers.count(QString::fromUtf8(t)) == 0, t);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
