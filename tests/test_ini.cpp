#include "platform/ini/ini.h"
#include "platform/files/paths.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QtTest>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

class TestIni : public QObject {
    Q_OBJECT
private slots:
    void roundTripsChineseNamesWithoutRegardToCase()
    {
        testsupport::ProgramFolder folder;
        const QString path = folder.file("card_test.ini");
        platform::IniFile ini(path);
        ini.writeString("bqxx", "版权信息", "Mirvane 磁卡  消费");
        ini.writeString("Zdjs", "JS", "T");
        ini.writeString("消费模式", "sdk", "F");
        // the same key in another case replaces the value; the key keeps its spelling
        ini.writeString("ZDJS", "js", "F");
        ini.writeString("消费模式", "SDK", "T");

        QCOMPARE(ini.readString("BQXX", "版权信息"), QString("Mirvane 磁卡  消费"));
        QCOMPARE(ini.readString("zdjs", "Js"), QString("F"));
        QCOMPARE(ini.readString("消费模式", "sdk"), QString("T"));
        QCOMPARE(ini.sections(), QStringList({"bqxx", "Zdjs", "消费模式"}));
        QCOMPARE(ini.keys("zdjs"), QStringList({"JS"}));
        QCOMPARE(QString::fromUtf8(readAll(path)),
                 QString("[bqxx]\n版权信息=Mirvane 磁卡  消费\n\n[Zdjs]\nJS=F\n\n[消费模式]\nsdk=T\n"));
        // nothing is left behind beside the file
        QCOMPARE(QDir(folder.path()).entryList({"*card_test*"}, QDir::Files | QDir::Hidden),
                 QStringList({"card_test.ini"}));
    }

    void writesSeveralKeysAllOrNone()
    {
        testsupport::ProgramFolder folder;
        const QString path = folder.file("batch.ini");
        platform::IniFile ini(path);
        ini.writeStrings({{"zdjs", "js", "T"}, {"sdsj", "sdsj", "8"}, {"ZDJS", "JS", "F"}});
        QCOMPARE(QString::fromUtf8(readAll(path)), QString("[zdjs]\njs=F\n\n[sdsj]\nsdsj=8\n"));
        // an invalid entry anywhere refuses the whole write
        QVERIFY_THROWS_EXCEPTION(platform::IniError, ini.writeStrings({{"zdjs", "js", "T"}, {"a", "b=c", "1"}}));
        QCOMPARE(ini.readString("zdjs", "js"), QString("F"));
    }

    void keepsWhatAWriteDoesNotTouch()
    {
        testsupport::ProgramFolder folder;
        const QString path = folder.file("kept.ini");
        writeAll(path, "; delivered settings\r\n"
                       "orphan=1\r\n"
                       "\r\n"
                       "[ssje]\r\n"
                       "  实收金额  =  zk  and  more  \r\n"
                       "a line without equals\r\n"
                       "; a=comment\r\n"
                       "实收金额=second\r\n"
                       "\r\n"
                       "[xqts]\r\n"
                       "消费天数=5\r\n"
                       "[SSJE]\r\n"
                       "late=hidden\r\n");
        platform::IniFile ini(path);
        QCOMPARE(ini.readString("ssje", "实收金额"), QString("zk  and  more"));
        QCOMPARE(ini.readString("ssje", "late", "none"), QString("none"));
        QCOMPARE(ini.readString("ssje", "; a", "none"), QString("none"));
        QCOMPARE(ini.keys("ssje"), QStringList({"实收金额"}));

        ini.writeString("xqts", "消费天数", "7");
        ini.writeString("ssje", "新键", "值");
        ini.writeString("tsck", "提醒窗口", "true");
        QCOMPARE(QString::fromUtf8(readAll(path)),
                 QString("; delivered settings\r\n"
                         "orphan=1\r\n"
                         "\r\n"
                         "[ssje]\r\n"
                         "  实收金额  =  zk  and  more  \r\n"
                         "a line without equals\r\n"
                         "; a=comment\r\n"
                         "实收金额=second\r\n"
                         "新键=值\r\n"
                         "\r\n"
                         "[xqts]\r\n"
                         "消费天数=7\r\n"
                         "[SSJE]\r\n"
                         "late=hidden\r\n"
                         "\r\n"
                         "[tsck]\r\n"
                         "提醒窗口=true\r\n"));

        ini.deleteKey("SSJE", "实收金额");
        QCOMPARE(ini.readString("ssje", "实收金额", "gone"), QString("gone"));
        QCOMPARE(ini.readString("ssje", "新键"), QString("值"));
        QCOMPARE(QString::fromUtf8(readAll(path)),
                 QString("; delivered settings\r\n"
                         "orphan=1\r\n"
                         "\r\n"
                         "[ssje]\r\n"
                         "a line without equals\r\n"
                         "; a=comment\r\n"
                         "新键=值\r\n"
                         "\r\n"
                         "[xqts]\r\n"
                         "消费天数=7\r\n"
                         "[SSJE]\r\n"
                         "late=hidden\r\n"
                         "\r\n"
                         "[tsck]\r\n"
                         "提醒窗口=true\r\n"));
    }

    void readsAFileInTheChineseCodePage()
    {
        testsupport::ProgramFolder folder;
        const QString path = folder.file("gb.ini");
        QStringEncoder gb("GB18030");
        QVERIFY(gb.isValid());
        writeAll(path, gb.encode(QString("[bqxx]\r\n版权信息=会员卡管理系统\r\n[path]\r\n安装路径=C:\\资料备份\\\r\n")));

        platform::IniFile ini(path);
        QCOMPARE(ini.readString("bqxx", "版权信息"), QString("会员卡管理系统"));
        QCOMPARE(ini.readString("PATH", "安装路径"), QString("C:\\资料备份\\"));

        // a write keeps the old text and leaves the file in UTF-8
        ini.writeString("bqxx", "版本", "6.0");
        QCOMPARE(QString::fromUtf8(readAll(path)),
                 QString("[bqxx]\r\n版权信息=会员卡管理系统\r\n版本=6.0\r\n[path]\r\n安装路径=C:\\资料备份\\\r\n"));
    }

    void missingThingsYieldTheFallback()
    {
        testsupport::ProgramFolder folder;
        platform::IniFile missing(folder.file("none.ini"));
        QCOMPARE(missing.readString("a", "b", "fallback"), QString("fallback"));
        QCOMPARE(missing.readInteger("a", "b", 8), 8);
        QVERIFY(missing.sections().isEmpty());
        missing.deleteKey("a", "b");
        QVERIFY(!QFile::exists(missing.path()));

        const QString path = folder.file("some.ini");
        writeAll(path, "[s]\nempty=\nn1=12\nn2= 7 \nn3=0x1F\nn4=abc\nn5=-3\nn6=3.5\n");
        platform::IniFile ini(path);
        QCOMPARE(ini.readString("other", "empty", "fb"), QString("fb"));
        QCOMPARE(ini.readString("s", "absent", "fb"), QString("fb"));
        QCOMPARE(ini.readString("s", "empty", "fb"), QString(""));
        QVERIFY(ini.hasKey("s", "EMPTY"));
        QVERIFY(!ini.hasKey("s", "absent"));
        const QList<QPair<QString, int>> numbers = {
            {"n1", 12}, {"n2", 7}, {"n3", 31}, {"n4", -1}, {"n5", -3}, {"n6", -1}, {"empty", -1}, {"absent", -1}};
        for (const auto &[key, expected] : numbers)
            QCOMPARE(ini.readInteger("s", key, -1), expected);
    }

    void bareNameLiesInTheConfigurationFolder()
    {
        testsupport::ProgramFolder folder;
        QVERIFY(QDir(folder.configFolder()).removeRecursively());
        platform::IniFile ini("path_dorvxtV6.ini");
        QCOMPARE(ini.path(), folder.configFolder() + "path_dorvxtV6.ini");
        ini.writeString("path", "安装路径", platform::Paths::programFolder());
        QCOMPARE(QString::fromUtf8(readAll(folder.configFolder() + "path_dorvxtV6.ini")),
                 QString("[path]\n安装路径=" + folder.path() + "\n"));
        QVERIFY(!QFile::exists(folder.file("path_dorvxtV6.ini")));
    }

    void aFailedWriteReportsAndKeepsTheFile()
    {
        testsupport::ProgramFolder folder;
        platform::IniFile nowhere(folder.file("no/such/folder/x.ini"));
        try {
            nowhere.writeString("a", "b", "c");
            QFAIL("a write into a missing folder succeeded");
        } catch (const platform::IniError &e) {
            // The system's words, not its own (English) text.
            QCOMPARE(QString::fromUtf8(e.what()), "无法写入文件 " + nowhere.path() + "：文件或文件夹不存在");
        }

        const QString path = folder.file("kept.ini");
        writeAll(path, "[a]\nb=c\n");
        platform::IniFile ini(path);
        QVERIFY_THROWS_EXCEPTION(platform::IniError, ini.writeString("a", "b", "line\n[evil]\nx=y"));
        QVERIFY_THROWS_EXCEPTION(platform::IniError, ini.writeString("a", "k=v", "c"));
        QCOMPARE(readAll(path), QByteArray("[a]\nb=c\n"));
    }
};

QTEST_GUILESS_MAIN(TestIni)
#include "test_ini.moc"
