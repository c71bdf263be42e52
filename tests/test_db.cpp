#include "platform/db/db.h"

#include <QEventLoop>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QFile>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace platform::db;
using platform::Money;

namespace {

// A fresh database file in a temporary folder, opened, with the statements
// given run on it.
struct TempDb {
    QTemporaryDir dir;
    QString path = dir.filePath("test.db");
    Connection conn{path};

    explicit TempDb(const QStringList &schema = {})
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly); // an empty file is an empty database
        f.close();
        conn.open();
        for (const QString &sql : schema)
            exec(sql);
    }
    qint64 exec(const QString &sql, const QVariantMap &binds = {})
    {
        Query q(conn);
        q.setSql(sql);
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            q.bind(it.key(), it.value());
        return q.execSql();
    }
    qint64 count(const QString &table)
    {
        return aggregate(conn, "select count(*) from " + table).value(0).toLongLong();
    }
};

#if defined(__x86_64__)
// Whether this processor reports which parts of its register state are in
// use (XGETBV with ECX = 1) and has AVX.
bool reportsRegisterUse()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    asm volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(0xd), "c"(1));
    return (a & 4) && __builtin_cpu_supports("avx");
}

// The upper halves of the AVX registers are in use (bit 2 of XINUSE).
bool upperHalvesInUse()
{
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return lo & 4;
}

// SQL functions: dirty_upper() leaves the upper half of ymm0 in use, as
// code built for AVX that returns without clearing it does; upper_in_use()
// tells whether the upper halves are in use.
void dirtyUpper(sqlite3_context *context, int, sqlite3_value **)
{
    asm volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
    sqlite3_result_int(context, 1);
}
void upperInUse(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, upperHalvesInUse() ? 1 : 0);
}
#endif

} // namespace

class TestDb : public QObject {
    Q_OBJECT
private slots:
    void openMissingFileFailsAndCreatesNothing()
    {
        QTemporaryDir dir;
        for (const QString &path : {dir.filePath("dorvxt.dll"), dir.filePath("no/such/folder/dorvxt.dll")}) {
            Connection conn(path);
            QVERIFY_THROWS_EXCEPTION(DbError, conn.open());
            QVERIFY(!conn.isOpen());
            QVERIFY(!QFile::exists(path));
            // A statement on it fails the same way and creates nothing either.
            Query q(conn);
            q.setSql("select 1");
            QVERIFY_THROWS_EXCEPTION(DbError, q.open());
            QVERIFY(!QFile::exists(path));
        }
    }

    void openFileThatIsNotADatabaseFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("dorvxt.dll");
        const QByteArray junk = QByteArray("this is not a database file\n").repeated(200);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
        f.close();
        Connection conn(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a database"));
        try {
            conn.open();
            QFAIL("opened a file that is not a database");
        } catch (const DbError &e) {
            QCOMPARE(QString::fromStdString(e.what()), QString("数据库文件已损坏，请用备份数据恢复数据库！"));
        }
        QVERIFY(!conn.isOpen());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), junk);
    }

    void openUsesRollbackJournalAndFullSync()
    {
        TempDb db;
        QCOMPARE(aggregate(db.conn, "PRAGMA journal_mode").value(0).toString(), QString("delete"));
        QCOMPARE(aggregate(db.conn, "PRAGMA synchronous").value(0).toInt(), 2);
        // A path with blanks, '#', '?' and Chinese reaches the right file.
        const QString odd = db.dir.filePath("数据 #1?.dll");
        QVERIFY(QFile::copy(db.path, odd));
        Connection other(odd);
        other.open();
        QVERIFY(other.isOpen());
        QVERIFY(!QFile::exists(db.dir.filePath("数据 ")));
    }

    // The database's own text is for the program's log; the operator reads
    // a Chinese text only.
    void statementErrorsLogTheDatabaseText()
    {
        TempDb db;
        Query q(db.conn);
        q.setSql("insert into nosuch values (1)");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no such table: nosuch"));
        try {
            q.execSql();
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(QString::fromStdString(e.what()), QString("数据库操作失败（错误代码 1）！"));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("incomplete input"));
        q.setSql("select * from");
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        QVERIFY(!q.isOpen());
    }

    // Rows come back with the values, types and nulls the database driver
    // gives, whichever way the layer reads them; a row the database refuses
    // halfway through a list fails the whole read.
    void rowsReadAsTheDriverGivesThem()
    {
        TempDb db({"create table v (id integer primary key, x)"});
        const QStringList values{"null", "42", "-9223372036854775808", "2.5", "1e300", "''", "'正常'",
                                 "'emoji 😀 and é'", "'a' || char(0) || 'b'", "x'00ff10'", "x''", "'  blanks  '"};
        for (const QString &value : values)
            db.exec("insert into v (x) values (" + value + ")");

        Query q(db.conn);
        q.setSql("select id, x from v order by id");
        q.open();
        QSqlQuery plain(db.conn.database());
        QVERIFY(plain.exec("select id, x from v order by id"));
        int row = 0;
        for (; plain.next(); ++row) {
            for (int column = 0; column < 2; ++column) {
                const QVariant expected = plain.value(column);
                const QVariant got = q.valueAt(row, column);
                const QByteArray where = values[row].toUtf8() + " column " + QByteArray::number(column);
                QVERIFY2(got.metaType() == expected.metaType(), where);
                QVERIFY2(got.isNull() == expected.isNull(), where);
                QVERIFY2(got == expected, where);
                if (expected.typeId() == QMetaType::QString)
                    QVERIFY2(got.toString().isNull() == expected.toString().isNull(), where);
            }
        }
        QCOMPARE(row, int(values.size()));
        QCOMPARE(q.recordCount(), row);

        // The third row fails: nothing is read, and the database's reason is
        // logged.
        auto *handle = *static_cast<sqlite3 **>(db.conn.database().driver()->handle().data());
        const auto failAt = [](sqlite3_context *context, int, sqlite3_value **arguments) {
            if (sqlite3_value_int(arguments[0]) == 3)
                sqlite3_result_error(context, "row three refused", -1);
            else
                sqlite3_result_int(context, 1);
        };
        QCOMPARE(sqlite3_create_function_v2(handle, "fail_at", 1, SQLITE_UTF8, nullptr, failAt, nullptr, nullptr,
                                            nullptr),
                 SQLITE_OK);
        for (const QString &sql : {QString("select id, fail_at(id) from v order by id"),
                                   QString("select id, fail_at(3) from v order by id")}) {
            q.setSql(sql);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("row three refused"));
            try {
                q.open();
                QFAIL(qPrintable("no error: " + sql));
            } catch (const DbError &e) {
                QCOMPARE(QString::fromStdString(e.what()), QString("数据库操作失败（错误代码 1）！"));
            }
            QVERIFY(!q.isOpen());
        }
        QCOMPARE(aggregate(db.conn, "select count(*) from v where fail_at(id) = 1 and id < 3").value(0).toInt(), 2);
    }

    void boundValuesCarryQuotesAndPatternCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("percent") << "%" << QStringList{"a%c"};
        QTest::newRow("underscore") << "_" << QStringList{"a_c"};
        QTest::newRow("backslash") << "\\" << QStringList{"a\\c"};
        QTest::newRow("quote") << "'" << QStringList{"O'Brien", "'; drop table t; --"};
        QTest::newRow("statement text") << "'; drop table t; --" << QStringList{"'; drop table t; --"};
        QTest::newRow("letter, any case") << "I" << QStringList{"O'Brien"};
    }
    void boundValuesCarryQuotesAndPatternCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TempDb db({"create table t (id integer primary key, name text)"});
        for (const char *name : {"abc", "a%c", "a_c", "a\\c", "O'Brien", "'; drop table t; --"})
            insertRow(db.conn, "t", {{"name", name}});

        Query q(db.conn);
        q.setSql("select name from t where name like :p escape '\\' order by id");
        q.bind(":p", likePattern(typed));
        q.open();
        QStringList names;
        for (q.first(); !q.eof(); q.next())
            names << q.asString("name");
        QCOMPARE(names, found);

        // Exact comparison by position, the same text read back.
        q.setSql("select count(*) as n from t where name = ?");
        q.addBind(found.first());
        q.open();
        QCOMPARE(q.asInt("n"), 1);
        QCOMPARE(db.count("t"), 6);
    }

    void fieldsByNameIgnoreCaseAndNullReadsAsEmpty()
    {
        TempDb db({"create table card (kh text, je real, xfcs integer, yxrq text, 金额 real)"});
        db.exec("insert into card (kh) values ('A1')");
        db.exec("insert into card values ('B2', 120.5, 3, '2024-01-05 00:00:00', 7.25)");

        Query q(db.conn);
        q.setSql("select * from card where kh = :kh or kh = :kh2 order by kh");
        q.bind(":kh", QString("a1")); // text compares as stored: 'a1' is not 'A1'
        q.bind("kh2", QString("B2"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.asString("KH"), QString("B2"));
        QCOMPARE(q.asMoney("Je"), Money::fromText("120.5"));
        QCOMPARE(q.asInt("XFCS"), 3);
        QCOMPARE(q.asDateTime("yxrq"), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
        QCOMPARE(q.asMoney("金额"), Money::fromText("7.25"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.value("nosuch"));

        q.setSql("select * from card where kh = 'A1'");
        q.open();
        QVERIFY(q.value("je").isNull());
        QCOMPARE(q.asMoney("je"), Money());
        QCOMPARE(q.asDouble("je"), 0.0);
        QCOMPARE(q.asInt("xfcs"), 0);
        QCOMPARE(q.asString("yxrq"), QString(""));
        QVERIFY(!q.asDateTime("yxrq").isValid());

        // Walking the rows: eof after the last, and at once when empty.
        q.setSql("select kh from card order by kh");
        q.open();
        QStringList seen;
        for (q.first(); !q.eof(); q.next())
            seen << q.asString("kh");
        QCOMPARE(seen, (QStringList{"A1", "B2"}));
        QVERIFY_THROWS_EXCEPTION(DbError, q.value("kh"));
        q.setSql("select kh from card where 0");
        q.open();
        QVERIFY(q.isEmpty());
        QVERIFY(q.eof());
        QCOMPARE(q.fieldNames(), QStringList{"kh"});
    }

    void valuesBindInTheColumnForms()
    {
        TempDb db({"create table log (sj text, flag integer, note text)"});
        insertRow(db.conn, "log", {{"sj", QDate(2024, 1, 5)}, {"flag", true}, {"note", QString()}});
        insertRow(db.conn, "log", {{"sj", QDateTime(QDate(2024, 1, 5), QTime(9, 30, 0))}, {"note", QVariant()}});
        Query q(db.conn);
        q.setSql("select sj, flag, note, typeof(note) as t from log order by rowid");
        q.open();
        QCOMPARE(q.value("sj").toString(), QString("2024-01-05 00:00:00"));
        QCOMPARE(q.value("flag").toInt(), 1);
        QCOMPARE(q.value("t").toString(), QString("text")); // a null QString is the empty text
        q.next();
        QCOMPARE(q.value("sj").toString(), QString("2024-01-05 09:30:00"));
        QCOMPARE(q.value("t").toString(), QString("null"));

        // A date alone compares as midnight.
        q.setSql("select count(*) as n from log where sj > :d");
        q.bind(":d", QDate(2024, 1, 5));
        q.open();
        QCOMPARE(q.asInt("n"), 1);

        // One name used twice in a statement.
        q.setSql("select :x || '-' || :x as v");
        q.bind("x", QString("ab"));
        q.open();
        QCOMPARE(q.asString("v"), QString("ab-ab"));
    }

    void transactionsLeaveNothingHalfWritten()
    {
        TempDb db({"create table xf (kh text, je real)", "create table card (kh text, je real)"});
        auto post = [&] {
            insertRow(db.conn, "xf", {{"kh", "A1"}, {"je", 10.0}});
            Query q(db.conn);
            q.setSql("insert into card values (:kh, :je)");
            q.bind(":kh", QString("A1"));
            q.bind(":je", Money::fromText("10"));
            q.execSql();
            RowBuffer buf(db.conn, "card");
            buf.setValue("je", Money::fromText("20"));
            buf.post();
        };

        // A thrown error after two writes.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, transaction(db.conn, [&] {
            post();
            throw std::runtime_error("printer on fire");
        }));
        QCOMPARE(db.count("xf") + db.count("card"), 0);
        QCOMPARE(db.conn.transactionDepth(), 0);

        // An injected failure of the first, second and third write.
        for (int n = 0; n < 3; ++n) {
            db.conn.failWriteAfter(n);
            QVERIFY_THROWS_EXCEPTION(DbError, transaction(db.conn, post));
            QCOMPARE(db.count("xf") + db.count("card"), 0);
        }

        // The failure is used up: the same posting now commits whole.
        transaction(db.conn, post);
        QCOMPARE(db.count("xf"), 1);
        QCOMPARE(aggregate(db.conn, "select je from card").value(0).toDouble(), 20.0);

        // Nested: the inner part rolls back alone when the outer goes on.
        int innerDepth = -1;
        const int returned = transaction(db.conn, [&] {
            insertRow(db.conn, "xf", {{"kh", "outer"}});
            try {
                transaction(db.conn, [&] {
                    insertRow(db.conn, "xf", {{"kh", "inner"}});
                    throw DbError("inner failure");
                });
            } catch (const DbError &) {
            }
            innerDepth = db.conn.transactionDepth();
            return 7;
        });
        QCOMPARE(returned, 7);
        QCOMPARE(innerDepth, 1);
        QCOMPARE(aggregate(db.conn, "select group_concat(kh) from xf where kh <> 'A1'").value(0).toString(),
                 QString("outer"));

        // An outer failure undoes an inner part that had succeeded.
        QVERIFY_THROWS_EXCEPTION(DbError, transaction(db.conn, [&] {
            transaction(db.conn, [&] { insertRow(db.conn, "xf", {{"kh", "inner2"}}); });
            db.conn.failWriteAfter(0);
            insertRow(db.conn, "xf", {{"kh", "outer2"}});
        }));
        QCOMPARE(db.count("xf"), 2);
    }

    // A transaction begun, or a plain write made, while the event loop runs
    // inside another transaction on the same connection (a timer firing
    // during a progress dialog's processEvents or a dialog's own loop) is
    // refused in Chinese instead of joining the outer one, whose rollback
    // would undo it; made after the outer one ended it writes as ever.
    void aTransactionNeverSpansAnEventLoop()
    {
        TempDb db({"create table xf (kh text)"});
        QStringList refusals;
        const auto refused = [&](const std::function<void()> &write) {
            try {
                write();
            } catch (const TransactionSpanError &e) {
                refusals << QString::fromUtf8(e.what());
            }
        };
        const auto timerTransaction = [&] {
            refused([&] { transaction(db.conn, [&] { insertRow(db.conn, "xf", {{"kh", "timer"}}); }); });
        };
        const auto timerPlainWrite = [&] { refused([&] { insertRow(db.conn, "xf", {{"kh", "plain"}}); }); };
        const auto timerStatement = [&] { refused([&] { db.exec("insert into xf values ('statement')"); }); };
        transaction(db.conn, [&] {
            insertRow(db.conn, "xf", {{"kh", "outer"}});
            // A savepoint begun before any event ran joins as ever.
            transaction(db.conn, [&] { insertRow(db.conn, "xf", {{"kh", "inner"}}); });
            // A loop of its own (a modal dialog's): refused within it; the
            // code that opened it goes on with its savepoints afterwards.
            QEventLoop loop;
            QTimer::singleShot(0, [&] {
                timerTransaction();
                timerPlainWrite();
                loop.quit();
            });
            loop.exec();
            transaction(db.conn, [&] { insertRow(db.conn, "xf", {{"kh", "after"}}); });
            // Events processed at the transaction's own level: refused there,
            // and so is any savepoint or write of the outer one after them.
            QTimer::singleShot(0, timerTransaction);
            QTimer::singleShot(0, timerPlainWrite);
            QTimer::singleShot(0, timerStatement);
            QCoreApplication::processEvents();
            refused([&] { transaction(db.conn, [] {}); });
            refused([&] { insertRow(db.conn, "xf", {{"kh", "late"}}); });
        });
        QCOMPARE(refusals.size(), 7);
        for (const QString &text : std::as_const(refusals))
            QCOMPARE(text, QString("另一项数据库操作尚未完成，本次操作没有保存，请稍后再试一次！"));
        QCOMPARE(db.conn.transactionDepth(), 0);
        QCOMPARE(aggregate(db.conn, "select group_concat(kh) from xf").value(0).toString(),
                 QString("outer,inner,after"));

        QTimer::singleShot(0, timerTransaction);
        QTimer::singleShot(0, timerPlainWrite);
        QCoreApplication::processEvents();
        QCOMPARE(refusals.size(), 7);
        QCOMPARE(aggregate(db.conn, "select group_concat(kh) from xf").value(0).toString(),
                 QString("outer,inner,after,timer,plain"));
    }

    // A second connection (another program's reader) holding a read
    // transaction past the busy wait: the write fails with the system's own
    // text saying what to do, nothing else (the database's text is logged),
    // and writes nothing.
    void aWriteBlockedByAReaderSaysSoInChineseAndWritesNothing()
    {
        TempDb db({"create table xf (kh text)"});
        db.exec("insert into xf values ('A1')");
        db.conn.close();
        db.conn.setBusyTimeout(200);
        Connection reader(db.path);
        Query begin(reader);
        begin.setSql("begin");
        begin.execSql();
        QCOMPARE(aggregate(reader, "select count(*) from xf").value(0).toInt(), 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database is locked"));
        try {
            transaction(db.conn, [&] { insertRow(db.conn, "xf", {{"kh", "blocked"}}); });
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     QString("数据库正被其他程序使用（例如另一个程序正在读取数据），本次操作没有保存，请稍后再试一次！"));
        }
        QCOMPARE(db.conn.transactionDepth(), 0);
        begin.setSql("commit");
        begin.execSql();
        QCOMPARE(db.count("xf"), 1);

        // A constraint the table holds: said in the same way.
        db.exec("create table bm (bm text check(length(bm) <= 2))");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CHECK constraint failed"));
        try {
            db.exec("insert into bm values ('abc')");
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     QString("输入的数据不符合数据库的要求（长度超出、重复或缺少），本次操作没有保存，请检查后再试！"));
        }
    }

    void rowBufferKeepsExactlyOneRow()
    {
        TempDb db({"create table cssd (name text, jgtx real default 0, flag text)"});
        RowBuffer empty(db.conn, "cssd");
        QVERIFY(empty.isNew());
        QVERIFY(empty.value("name").isNull());
        empty.setValue("NAME", QString("first"));
        empty.post();
        QVERIFY(!empty.isNew());
        QCOMPARE(empty.asDouble("jgtx"), 0.0); // the stored row, default included
        QCOMPARE(db.count("cssd"), 1);

        RowBuffer one(db.conn, "cssd");
        QVERIFY(!one.isNew());
        QCOMPARE(one.asString("name"), QString("first"));
        one.setValue("jgtx", 2.5);
        one.post();
        one.setValue("flag", QString("false"));
        one.post();
        QCOMPARE(db.count("cssd"), 1);
        RowBuffer again(db.conn, "cssd");
        QCOMPARE(again.asString("name"), QString("first"));
        QCOMPARE(again.asDouble("jgtx"), 2.5);
        QCOMPARE(again.asString("flag"), QString("false"));

        // Unknown columns are refused; a row deleted meanwhile is an error.
        QVERIFY_THROWS_EXCEPTION(DbError, again.setValue("nosuch", 1));
        db.exec("delete from cssd");
        again.setValue("name", QString("lost"));
        QVERIFY_THROWS_EXCEPTION(DbError, again.post());
        QCOMPARE(db.count("cssd"), 0);

        // With a condition: the matching row, or a new one.
        db.exec("insert into cssd (name) values ('a'), ('b')");
        RowBuffer b(db.conn, "cssd", "name = :n", {{":n", "b"}});
        QCOMPARE(b.asString("name"), QString("b"));
        b.setValue("jgtx", 9);
        b.post();
        QCOMPARE(aggregate(db.conn, "select jgtx from cssd where name = 'a'").value(0).toDouble(), 0.0);
        QCOMPARE(aggregate(db.conn, "select jgtx from cssd where name = 'b'").value(0).toDouble(), 9.0);
    }

    void insertRowChecksColumns()
    {
        TempDb db({"create table card (id integer primary key autoincrement, kh text, je real)"});
        const qint64 id = insertRow(db.conn, "card", {{"KH", "A1"}, {"je", Money::fromText("1.5").toDatabase()}});
        QCOMPARE(aggregate(db.conn, "select kh, je from card where id = :id", {{":id", id}}),
                 (QVariantList{"A1", 1.5}));
        QVERIFY_THROWS_EXCEPTION(DbError, insertRow(db.conn, "card", {{"kh) values ('x'); --", "y"}}));
        QVERIFY_THROWS_EXCEPTION(DbError, insertRow(db.conn, "nosuch", {{"kh", "y"}}));
        QCOMPARE(db.count("card"), 1);
    }

    // Rows of one table through one prepared statement: a row naming other
    // columns is inserted all the same, the values bind in their column
    // forms, unknown columns are refused and the fault hook counts each row.
    void aRowInserterInsertsManyRows()
    {
        TempDb db({"create table card (id integer primary key autoincrement, kh text, je real, sj text)"});
        RowInserter rows(db.conn, "card");
        rows.insert({{"kh", "A1"}, {"je", 1.5}});
        rows.insert({{"kh", "A2"}, {"je", 2.5}});
        const qint64 id = rows.insert({{"KH", "A3"}, {"sj", QDate(2024, 1, 5)}});
        QCOMPARE(aggregate(db.conn, "select kh, je is null, sj from card where id = :id", {{":id", id}}),
                 (QVariantList{"A3", 1, "2024-01-05 00:00:00"}));
        QCOMPARE(aggregate(db.conn, "select group_concat(kh || '=' || je) from card where je is not null"),
                 QVariantList{"A1=1.5,A2=2.5"});
        QVERIFY_THROWS_EXCEPTION(DbError, rows.insert({{"kh) values ('x'); --", "y"}}));
        QVERIFY_THROWS_EXCEPTION(DbError, RowInserter(db.conn, "nosuch"));
        db.conn.failWriteAfter(1);
        rows.insert({{"kh", "A4"}});
        QVERIFY_THROWS_EXCEPTION(DbError, rows.insert({{"kh", "A5"}}));
        db.conn.clearWriteFault();
        QCOMPARE(db.count("card"), 4);
    }

    // A count the caller has just taken is used as given; a refresh counts
    // again.
    void lazyModelTakesAKnownCount()
    {
        TempDb db({"create table t (id integer primary key, n integer)"});
        db.exec("insert into t (n) values (1), (2), (3)");
        LazyTableModel model(db.conn);
        model.setQuery("id, n", "t where n > :n", {{":n", 0}}, "id", 5);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.value(2, "n").toInt(), 3);
        model.refresh();
        QCOMPARE(model.rowCount(), 3);
    }

    void lazyModelOverManyRows()
    {
        TempDb db({"create table big (id integer primary key, n integer, name text, grp integer)"});
        db.exec("with recursive s(i) as (select 1 union all select i + 1 from s where i < 200000) "
                "insert into big (id, n, name, grp) select i, (i * 7919) % 200003, 'row' || i, i % 2 from s");

        LazyTableModel model(db.conn);
        model.setQuery("id, n, name", "big");
        QCOMPARE(model.rowCount(), 200000);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("name"));
        QVERIFY(model.rowsFetched() <= LazyTableModel::PageSize);

        // A far row reads one more page only.
        QCOMPARE(model.data(model.index(150000, 0)).toLongLong(), 150001);
        QCOMPARE(model.value(199999, "NAME").toString(), QString("row200000"));
        QVERIFY(model.rowsFetched() <= 3 * LazyTableModel::PageSize);
        // Walking many pages keeps values right while the cache evicts.
        for (int row = 0; row < 200000; row += 7001)
            QCOMPARE(model.value(row, "id").toLongLong(), row + 1);
        QCOMPARE(model.value(0, "id").toLongLong(), 1);

        // Totals over the same filter, with bound values.
        model.setQuery("id, n, name", "big where grp = :g", {{":g", 1}});
        QCOMPARE(model.rowCount(), 100000);
        const QVariantList totals = model.aggregate("count(*), sum(id)");
        QCOMPARE(totals.value(0).toLongLong(), 100000);
        QCOMPARE(totals.value(1).toLongLong(), 100000LL * 100000LL); // sum of odd numbers 1..199999

        // Sorting only by allowed columns.
        model.setSortableColumns({"id", "n"});
        QVERIFY(model.setOrderBy("N", Qt::DescendingOrder));
        const qint64 top = model.value(0, "n").toLongLong();
        QCOMPARE(top, aggregate(db.conn, "select max(n) from big where grp = 1").value(0).toLongLong());
        QVERIFY(model.value(1, "n").toLongLong() <= top);
        for (const char *column : {"name", "n; drop table big", "n desc, (select 1)"}) {
            QVERIFY(!model.setOrderBy(column));
            QCOMPARE(model.orderColumn(), QString("n"));
        }
        model.sort(2, Qt::AscendingOrder); // a title click on a column not allowed
        QCOMPARE(model.orderColumn(), QString("n"));
        QCOMPARE(model.value(0, "n").toLongLong(), top);
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(model.value(0, "id").toLongLong(), 199999);

        // Row colours through the callback.
        model.setRowColor([&model](int row) {
            return model.value(row, "id").toLongLong() % 4 == 1 ? QColor(Qt::red) : QColor();
        });
        QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid()); // id 199999
        QCOMPARE(model.data(model.index(1, 0), Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::red)); // id 199997

        // After a write, refresh shows it.
        db.exec("delete from big where grp = 1 and id > 100");
        model.refresh();
        QCOMPARE(model.rowCount(), 50);
        QCOMPARE(model.value(0, "id").toLongLong(), 99);
    }

    // SQLite's SSE code runs at its speed only with the upper halves of the
    // AVX registers clear: a connection clears them while its statements
    // run, whatever ran before in the thread left them in use.
    void statementsRunWithTheUpperVectorHalvesClear()
    {
#if defined(__x86_64__)
        if (!reportsRegisterUse())
            QSKIP("the processor does not report which register state is in use");
        TempDb db;
        auto *handle = *static_cast<sqlite3 **>(db.conn.database().driver()->handle().data());
        QCOMPARE(sqlite3_create_function(handle, "dirty_upper", 0, SQLITE_UTF8, nullptr, dirtyUpper, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_create_function(handle, "upper_in_use", 0, SQLITE_UTF8, nullptr, upperInUse, nullptr, nullptr),
                 SQLITE_OK);
        // The first row leaves them in use; the rows from the 2000th on
        // count those that find them still in use.
        const QVariantList seen = aggregate(
            db.conn, "with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) "
                     "select sum(case when x = 1 then dirty_upper() * 0 when x >= 2000 then upper_in_use() "
                     "else 0 end), sum(x >= 2000) from c");
        QCOMPARE(seen.value(1).toInt(), 3001);
        QCOMPARE(seen.value(0).toInt(), 0);
#else
        QSKIP("x86 only");
#endif
    }

    void lazyModelRefusesABadStatementAndStaysEmpty()
    {
        TempDb db({"create table t (a integer)"});
        LazyTableModel model(db.conn);
        QVERIFY_THROWS_EXCEPTION(DbError, model.setQuery("*", "nosuch"));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        model.setQuery("*", "t");
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.fieldNames(), QStringList{"a"});
    }
};

QTEST_GUILESS_MAIN(TestDb)
#include "test_db.moc"
