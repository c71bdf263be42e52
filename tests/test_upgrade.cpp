// The upgrader against a real FTP server on 127.0.0.1, serving an upgrade
// prepared with the signing tool; the patch step; the site settings.
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "support/filebytes.h"
#include "support/fixture.h"
#include "support/ftp_server.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"
#include "ui_form_updrell.h"
#include "ui_form_uptrin.h"
#include "upgrade/form_updrell.h"
#include "upgrade/form_uptrin.h"
#include "upgrade/sitesettings.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <sys/stat.h>

using testsupport::FtpServer;
using testsupport::ProgramFolder;
using testsupport::readAll;
using testsupport::ScriptedDialogs;
using testsupport::writeBytes;
using upgrade::SiteChoice;
using upgrade::SiteSettings;

namespace {

// The account the test FTP servers accept. setUpSite writes this user and the password below into
// the site settings.
const QString kUser = QStringLiteral("venue");
const QString kPassword = QStringLiteral("s3cret pass");

// The signing tool is found relative to the dist folder.
QString toolPath() { return testsupport::distFolder() + QStringLiteral("../tools/upgradesign/upgradesign"); }

// The tool's error output is forwarded to the test log and its standard output discarded. Success
// needs all three: it finishes within 30 s, exits normally, and returns 0. A hang counts as
// failure.
bool runTool(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(toolPath(), arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An upgrade server's files: root/path.txt names the folder root/korvanta.
struct Upgrade {
    QTemporaryDir dir;
    QString root() const { return dir.path() + QStringLiteral("/server"); }
    // The trailing slash lets callers append a bare file name directly.
    QString folder() const { return root() + QStringLiteral("/korvanta/"); }
    QString secretKey() const { return dir.path() + QStringLiteral("/secret.key"); }
    QString publicKey() const { return dir.path() + QStringLiteral("/upgrade.pub"); }

    // Each Upgrade makes its own key pair in its own temporary folder, so tests never share keys.
    Upgrade()
    {
        QDir().mkpath(folder());
        QVERIFY(runTool({QStringLiteral("keygen"), secretKey(), publicKey()}));
    }
    void add(const QString &name, const QByteArray &bytes) { QVERIFY(writeBytes(folder() + name, bytes)); }
    // Signs every file now in the folder. Afterwards the folder holds cell.txt and a .sig beside
    // each file, which the tests below edit or remove. Anything added later stays unsigned.
    void sign() { QVERIFY(runTool({QStringLiteral("sign"), secretKey(), folder()})); }
    // A catalogue holding the given rows (bblb, bclj01).
    void addCatalogue(const QList<QPair<QString, QString>> &rows)
    {
        // The copy starts from the delivered catalogue and is written in the upgrade folder. It
        // must be made before sign() so that it is signed with the rest.
        const QString path = folder() + QStringLiteral("report.mdb");
        QVERIFY(QFile::copy(testsupport::deliveredFolder() + QStringLiteral("data/report.mdb"), path));
        // The delivered file may be read-only, and copying keeps its mode, so the copy is made
        // writable before the rows are changed.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        platform::db::Connection c(path);
        platform::db::Query q(c);
        // All delivered rows are removed, so the catalogue holds exactly the given rows.
        q.setSql(QStringLiteral("delete from report"));
        q.execSql();
        for (const auto &row : rows) {
            // Each pair gives one row: bclj is the file name under report\, and bclj01 the bare
            // name that the checks below count by.
            platform::db::insertRow(c, QStringLiteral("report"),
                                    {{QStringLiteral("bbmc"), QStringLiteral("新报表")},
                                     {QStringLiteral("bblb"), row.first},
                                     {QStringLiteral("bclj"), QStringLiteral("report\\") + row.second},
                                     {QStringLiteral("bclj01"), row.second},
                                     {QStringLiteral("jlrq"), QStringLiteral("2027-01-15 00:00:00")},
                                     {QStringLiteral("sfyb"), 0}});
        }
        c.close();
    }
};

// Installs the publisher's key and the site settings of the program folder.
void setUpSite(const ProgramFolder &folder, const Upgrade &upgrade, int port,
               const QString &password = kPassword, int timeoutSeconds = 0)
{
    // The publisher's key must sit in the program folder, because the upgrader and the patch step
    // verify signatures with it.
    QVERIFY(QFile::copy(upgrade.publicKey(), folder.file(QStringLiteral("upgrade.pub"))));
    platform::IniFile ini(SiteSettings::settingsFile());
    ini.writeString(QStringLiteral("电信站点"), QStringLiteral("主机"), QStringLiteral("127.0.0.1"));
    ini.writeString(QStringLiteral("电信站点"), QStringLiteral("端口"), QString::number(port));
    ini.writeString(QStringLiteral("电信站点"), QStringLiteral("用户"), kUser);
    // The password goes through setPassword, so it is stored sealed, never as plain text in the
    // file.
    SiteSettings::setPassword(SiteChoice::Telecom, password);
    // Time-outs are written only when positive, so by default the site uses the default time-outs.
    // One value sets both the connect and the no-progress limit.
    if (timeoutSeconds > 0) {
        ini.writeString(QStringLiteral("超时"), QStringLiteral("连接秒数"), QString::number(timeoutSeconds));
        ini.writeString(QStringLiteral("超时"), QStringLiteral("无进度秒数"), QString::number(timeoutSeconds));
    }
}

int catalogueCount(const QString &where, const QVariantMap &binds)
{
    // Counts rows in the program folder's report database. An empty aggregate result gives -1,
    // which no expected count matches.
    platform::db::Connection c(platform::Paths::reportDatabase());
    const QVariantList row = platform::db::aggregate(c, QStringLiteral("select count(*) from report where ") + where, binds);
    return row.isEmpty() ? -1 : row.first().toInt();
}

// Reads the update date from an ini file's zxgx section.
QString zxgx(const QString &path)
{
    return platform::IniFile(path).readString(QStringLiteral("zxgx"), QStringLiteral("最新更新"));
}

// Every file of a folder with its size and time of change.
QMap<QString, QString> snapshot(const QString &folder)
{
    // Maps each file's path relative to the folder to its size and modification time, including
    // hidden files and subfolders. Two equal snapshots mean nothing was added, removed or
    // rewritten.
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files.insert(QDir(folder).relativeFilePath(info.filePath()),
                     QString::number(info.size()) + QLatin1Char(' ')
                         + QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return files;
}

const QByteArray kNewZipmorn = "#!/bin/sh\necho new Zipmorn\n";
const QByteArray kNewUpdrell = "#!/bin/sh\necho new Updrell\n";
const QByteArray kTemplate = "{\"template\": \"new\"}\n";
// The offered version date is later than the program folder's own, so Label1 and the version file
// show which one is in place.
const QByteArray kVersion = "[zxgx]\r\n最新更新=2027-01-15\r\n";

} // namespace

class TestUpgrade : public QObject {
    Q_OBJECT
private slots:
    // A full upgrade: programs, the version file, a new template, a template already installed,
    // and a catalogue. It then runs the patch step that installs the new Updrell.
    void upgradeInstallsVerifiedFilesAndHandsOverToThePatchStep()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        testsupport::RecordingShell shell;
        Upgrade upgrade;
        upgrade.add(QStringLiteral("Zipmorn"), kNewZipmorn);
        upgrade.add(QStringLiteral("Updrell"), kNewUpdrell);
        upgrade.add(QStringLiteral("_qvbqxx.ini"), kVersion);
        upgrade.add(QStringLiteral("newreport.apt"), kTemplate);
        upgrade.add(QStringLiteral("hyzldyyb.apt"), "{\"template\": \"offered\"}\n");
        upgrade.addCatalogue({{QStringLiteral("测试类"), QStringLiteral("newreport.apt")},
                              {QStringLiteral("测试类二"), QStringLiteral("newreport.apt")},
                              {QStringLiteral("测试类"), QStringLiteral("hyzldyyb.apt")}});
        upgrade.sign();
        // An empty line in the list: counted, but nothing is fetched for it.
        QByteArray cell = readAll(upgrade.folder() + QStringLiteral("cell.txt"));
        // An empty line is inserted after the first line of cell.txt. It adds to the total on
        // Label2, but the check on the download log shows nothing is fetched under an empty name.
        cell.insert(cell.indexOf("\r\n") + 2, "\r\n");
        QVERIFY(writeBytes(upgrade.folder() + QStringLiteral("cell.txt"), cell));

        FtpServer server(upgrade.root(), kUser, kPassword);
        QVERIFY(server.port() > 0);
        setUpSite(folder, upgrade, server.port());

        const QString zipmorn = folder.file(QStringLiteral("Zipmorn"));
        // The mode is taken before the upgrade, so the replaced Zipmorn can be shown to keep it.
        const QFile::Permissions zipmornMode = QFile::permissions(zipmorn);
        const QByteArray oldUpdrell = readAll(folder.file(QStringLiteral("Updrell")));
        // The installed hyzldyyb.apt is read first because the upgrade offers a different one
        // under the same name, and the installed one must stay.
        const QByteArray installedTemplate = readAll(folder.file(QStringLiteral("report/hyzldyyb.apt")));
        QVERIFY(!installedTemplate.isEmpty());

        upgrade::Tform_updrell window;
        window.BitBtn2Click();

        QCOMPARE(window.failures(), QString());
        QCOMPARE(dialogs.lastBox().text(), QStringLiteral("系统升级成功！"));
        QCOMPARE(dialogs.lastBox().caption(), QStringLiteral("提示"));
        const QStringList log = window.logLines();
        for (const char *line : {"正在和升级服务器取得连接...", "服务器连接成功,正在取得升级路径文件...",
                                 "升级路径文件下载成功，开始下载升级目录文件...",
                                 "升级目录文件下载成功，开始下载系统升级文件...", "正在下载 Zipmorn...",
                                 "升级文件下载完毕,开始升级...", "正在升级 Zipmorn...", "正在升级 Updrell...",
                                 "正在升级报表库文件...", "报表库文件升级成功...", "系统升级成功！"})
            QVERIFY2(log.contains(QString::fromUtf8(line)), line);
        // This line would appear if the empty line in cell.txt had been fetched.
        QVERIFY(!log.contains(QStringLiteral("正在下载 ...")));
        QCOMPARE(window.form()->Label2->text(), QStringLiteral("7/7"));
        QCOMPARE(window.form()->Label1->text(), QStringLiteral("最新更新日期: 2027-01-15"));

        // A replaced program keeps its mode; the version file is the new one.
        QCOMPARE(readAll(zipmorn), kNewZipmorn);
        QCOMPARE(QFile::permissions(zipmorn), zipmornMode);
        QVERIFY(QFileInfo(zipmorn).isExecutable());
        QCOMPARE(zxgx(folder.file(QStringLiteral("_qvbqxx.ini"))), QStringLiteral("2027-01-15"));

        // The catalogue: a new template with its two rows sharing one file,
        // an installed template kept with its new row, no stray files.
        QCOMPARE(readAll(folder.file(QStringLiteral("report/newreport.apt"))), kTemplate);
        // Two catalogue rows name the same new file, and both are added while one template file is
        // installed.
        QCOMPARE(catalogueCount(QStringLiteral("bclj01 = :f"), {{"f", "newreport.apt"}}), 2);
        QCOMPARE(catalogueCount(QStringLiteral("bclj01 = :f and bblb = :b"), {{"f", "hyzldyyb.apt"}, {"b", "测试类"}}), 1);
        // The offered hyzldyyb.apt did not replace the installed template, although its new
        // catalogue row was added.
        QCOMPARE(readAll(folder.file(QStringLiteral("report/hyzldyyb.apt"))), installedTemplate);
        // Nothing downloaded is left in the program folder's root or in bak, and neither are the
        // catalogue and its signature.
        for (const char *stray : {"newreport.apt", "hyzldyyb.apt", "report.mdb", "bak/report.mdb", "bak/report.mdb.sig"})
            QVERIFY2(!QFileInfo::exists(folder.file(QString::fromUtf8(stray))), stray);

        // No signature stays in bak without its file.
        const QDir bak(folder.file(QStringLiteral("bak")));
        for (const QString &sig : bak.entryList({QStringLiteral("*.sig")}, QDir::Files))
            QVERIFY2(bak.exists(sig.chopped(4)), qPrintable(sig));

        // Updrell itself waits in bak for the patch step, started by full path.
        QCOMPARE(readAll(folder.file(QStringLiteral("Updrell"))), oldUpdrell);
        QCOMPARE(readAll(folder.file(QStringLiteral("bak/Updrell"))), kNewUpdrell);
        QCOMPARE(shell.starts.size(), 1);
        QCOMPARE(shell.starts.first().program, folder.file(QStringLiteral("Uptrin")));

        // The patch window stays on top and has no close button.
        upgrade::Tform_uptrin patch;
        QVERIFY(patch.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(patch.windowFlags() & Qt::WindowCloseButtonHint));
        patch.show();
        // BitBtn1Click installs bak/Updrell as an executable, shows the progress bar and hides the
        // window. The copy in bak is kept.
        patch.BitBtn1Click();
        QCOMPARE(readAll(folder.file(QStringLiteral("Updrell"))), kNewUpdrell);
        QVERIFY(QFileInfo(folder.file(QStringLiteral("Updrell"))).isExecutable());
        QVERIFY(!patch.form()->ProgressBar1->isHidden());
        QVERIFY(!patch.isVisible());
        QVERIFY(QFileInfo::exists(folder.file(QStringLiteral("bak/Updrell"))));
    }

    void patchStepRefusesAnUnsignedUpdrell()
    {
        ProgramFolder folder;
        Upgrade upgrade;
        QVERIFY(QFile::copy(upgrade.publicKey(), folder.file(QStringLiteral("upgrade.pub"))));
        const QByteArray old = readAll(folder.file(QStringLiteral("Updrell")));
        QVERIFY(writeBytes(folder.file(QStringLiteral("bak/Updrell")), kNewUpdrell));
        // A 64-byte signature that the key does not verify is enough for the patch step to keep
        // the old Updrell.
        QVERIFY(writeBytes(folder.file(QStringLiteral("bak/Updrell.sig")), QByteArray(64, 'x')));
        upgrade::Tform_uptrin patch;
        patch.BitBtn1Click();
        QCOMPARE(readAll(folder.file(QStringLiteral("Updrell"))), old);
    }

    void failedSignaturesInstallNothing()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        testsupport::RecordingShell shell;
        Upgrade upgrade;
        upgrade.add(QStringLiteral("Zipmorn"), kNewZipmorn);
        upgrade.add(QStringLiteral("_qvbqxx.ini"), kVersion);
        upgrade.add(QStringLiteral("newreport.apt"), kTemplate);
        upgrade.add(QStringLiteral("Updrell"), kNewUpdrell);
        upgrade.addCatalogue({{QStringLiteral("测试类"), QStringLiteral("newreport.apt")}});
        upgrade.sign();
        // One file changed after signing, one signature missing.
        QVERIFY(writeBytes(upgrade.folder() + QStringLiteral("Zipmorn"), kNewZipmorn + "rm -rf /\n"));
        QVERIFY(QFile::remove(upgrade.folder() + QStringLiteral("_qvbqxx.ini.sig")));

        FtpServer server(upgrade.root(), kUser, kPassword);
        QVERIFY(server.port() > 0);
        setUpSite(folder, upgrade, server.port());
        const QByteArray oldZipmorn = readAll(folder.file(QStringLiteral("Zipmorn")));
        const QByteArray oldVersion = readAll(folder.file(QStringLiteral("_qvbqxx.ini")));

        upgrade::Tform_updrell window;
        window.BitBtn2Click();

        const QStringList log = window.logLines();
        // Both faults are logged by file name, and the box lists each failed name after a slash.
        QVERIFY(log.contains(QStringLiteral("文件【Zipmorn】签名校验失败！")));
        QVERIFY(log.contains(QStringLiteral("文件【_qvbqxx.ini】签名校验失败！")));
        QVERIFY(!log.contains(QStringLiteral("正在升级 newreport.apt...")));
        QCOMPARE(window.form()->Label1->text(), QStringLiteral("升级无法继续..."));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("/Zipmorn/_qvbqxx.ini 文件升级失败!")});
        QCOMPARE(readAll(folder.file(QStringLiteral("Zipmorn"))), oldZipmorn);
        QCOMPARE(readAll(folder.file(QStringLiteral("_qvbqxx.ini"))), oldVersion);
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("bak/Zipmorn"))));
        // newreport.apt has a valid signature but is still not installed or catalogued, so one
        // failed file stops the whole installation.
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("report/newreport.apt"))));
        QCOMPARE(catalogueCount(QStringLiteral("bclj01 = :f"), {{"f", "newreport.apt"}}), 0);
        // No Uptrin start either, although the upgrade offered an Updrell.
        QVERIFY(shell.starts.isEmpty()); // no hand-over after a refused upgrade

        // Without the publisher's key every file fails.
        QVERIFY(QFile::remove(folder.file(QStringLiteral("upgrade.pub"))));
        dialogs.clear();
        window.BitBtn2Click();
        QCOMPARE(dialogs.texts(),
                 QStringList{QStringLiteral("/Updrell/Zipmorn/_qvbqxx.ini/newreport.apt/report.mdb 文件升级失败!")});
        QCOMPARE(readAll(folder.file(QStringLiteral("Zipmorn"))), oldZipmorn);
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("bak/Updrell"))));
    }

    void namesFromTheServerMustBeBareFileNames()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        testsupport::RecordingShell shell;
        Upgrade upgrade;
        upgrade.add(QStringLiteral("newreport.apt"), kTemplate);
        // Korvanta names a program file in the program folder. As a catalogue entry it must be
        // refused like a path.
        upgrade.addCatalogue({{QStringLiteral("测试类"), QStringLiteral("Korvanta")},
                              {QStringLiteral("测试类"), QStringLiteral("newreport.apt")}});
        upgrade.sign();
        // The file x lies beside the upgrade folder, so ../x would leave it, and a/b lies in a
        // subfolder.
        QVERIFY(writeBytes(upgrade.root() + QStringLiteral("/x"), "outside"));
        QVERIFY(QDir().mkpath(upgrade.folder() + QStringLiteral("a")));
        QVERIFY(writeBytes(upgrade.folder() + QStringLiteral("a/b"), "inside a folder"));
        // cell.txt is replaced after signing. It lists two names with path parts, a name the
        // server lacks, and two valid names.
        QVERIFY(writeBytes(upgrade.folder() + QStringLiteral("cell.txt"),
                           "../x\r\na/b\r\nmissing.apt\r\nnewreport.apt\r\nreport.mdb\r\n"));

        FtpServer server(upgrade.root(), kUser, kPassword);
        QVERIFY(server.port() > 0);
        setUpSite(folder, upgrade, server.port());

        upgrade::Tform_updrell window;
        window.BitBtn2Click();

        const QStringList log = window.logLines();
        for (const char *name : {"../x", "a/b", "Korvanta"})
            QVERIFY2(log.contains(QStringLiteral("文件名【%1】不合法,已拒绝！").arg(QString::fromUtf8(name))), name);
        // missing.apt is not logged as refused, but it still appears in the single failure box
        // with the refused names.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("/../x/a/b/missing.apt/Korvanta 文件升级失败!")});
        // The program Korvanta is untouched, and nothing is written outside the program folder or
        // into a subfolder a.
        QVERIFY(QFileInfo(folder.file(QStringLiteral("Korvanta"))).isExecutable());
        QVERIFY(!QFileInfo::exists(folder.path() + QStringLiteral("../x")));
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("x"))));
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("a"))));
        QCOMPARE(catalogueCount(QStringLiteral("bclj01 = :f"), {{"f", "Korvanta"}}), 0);
        // A file the server does not have leaves nothing behind.
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("bak/missing.apt"))));
        // Neither a file nor a partial download of the missing name is left in bak.
        QCOMPARE(QDir(folder.file(QStringLiteral("bak"))).entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        // The rest of the upgrade goes on.
        QCOMPARE(catalogueCount(QStringLiteral("bclj01 = :f"), {{"f", "newreport.apt"}}), 1);
        // No version file was offered, so the label keeps the program folder's own date.
        QCOMPARE(window.form()->Label1->text(), QStringLiteral("最新更新日期: 2026-12-01"));
    }

    // Either command says the connection failed in one box and nothing more.
    void connectionFailures_data()
    {
        // closed uses a port with no listener. password runs a server expecting another password.
        // silent runs a default FtpServer, which per its row name never answers.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("versionCheck");
        QTest::newRow("no server") << "closed" << false;
        QTest::newRow("wrong password") << "password" << false;
        QTest::newRow("server that never answers") << "silent" << false;
        QTest::newRow("version check, no server") << "closed" << true;
        QTest::newRow("version check, wrong password") << "password" << true;
    }
    void connectionFailures()
    {
        QFETCH(QString, kind);
        QFETCH(bool, versionCheck);
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        Upgrade upgrade;
        upgrade.add(QStringLiteral("_qvbqxx.ini"), kVersion);
        upgrade.sign();
        std::unique_ptr<FtpServer> server;
        int port = 0;
        if (kind == QLatin1String("closed")) {
            port = FtpServer::closedPort();
        } else if (kind == QLatin1String("password")) {
            server = std::make_unique<FtpServer>(upgrade.root(), kUser, QStringLiteral("another"));
            port = server->port();
        } else {
            server = std::make_unique<FtpServer>();
            port = server->port();
        }
        QVERIFY(port > 0);
        // The time-out is one second, so every failure must end well within the 15 s checked
        // below.
        setUpSite(folder, upgrade, port, kPassword, 1);

        upgrade::Tform_updrell window;
        QElapsedTimer timer;
        timer.start();
        if (versionCheck)
            window.form()->BitBtn1->click();
        else
            window.BitBtn2Click();
        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));

        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("网络错误或服务器已断开,无法进行智能升级！")});
        QCOMPARE(dialogs.lastBox().request.kind, platform::DialogKind::Plain);
        if (versionCheck) {
            // A failed version check leaves Label1 hidden and logs no comparison.
            QVERIFY(window.form()->Label1->isHidden());
            QVERIFY(!window.logLines().contains(QStringLiteral("以下为校对信息...")));
        } else {
            QCOMPARE(window.form()->Label1->text(), QStringLiteral("升级无法继续..."));
        }
        // The program folder's version file is unchanged in every case.
        QCOMPARE(zxgx(folder.file(QStringLiteral("_qvbqxx.ini"))), QStringLiteral("2026-12-01"));
    }

    // offered is the version date on the server, and advice is Label1's expected text.
    void versionCheckComparesTexts_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("advice");
        QTest::newRow("equal") << "2026-12-01" << "建议：不用升级系统。";
        QTest::newRow("older") << "2026-11-01" << "建议：升级当前系统。";
        // An older offer advises an upgrade just as a newer one does, so the check compares the
        // two date texts for equality, not for order.
        QTest::newRow("newer") << "2027-01-15" << "建议：升级当前系统。";
    }
    void versionCheckComparesTexts()
    {
        QFETCH(QString, offered);
        QFETCH(QString, advice);
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        Upgrade upgrade;
        upgrade.add(QStringLiteral("_qvbqxx.ini"), "[zxgx]\r\n最新更新=" + offered.toUtf8() + "\r\n");
        upgrade.sign();
        FtpServer server(upgrade.root(), kUser, kPassword);
        QVERIFY(server.port() > 0);
        setUpSite(folder, upgrade, server.port());

        upgrade::Tform_updrell window;
        window.BitBtn1Click();
        QCOMPARE(dialogs.texts(), QStringList());
        const QStringList log = window.logLines();
        QVERIFY(log.contains(QStringLiteral("升级路径文件下载成功，开始下载版本信息文件...")));
        QVERIFY(log.contains(QStringLiteral("版本信息文件下载成功，正在校对版本信息...")));
        QVERIFY(log.contains(QStringLiteral("当前版本最新更新日期为：2026-12-01")));
        QVERIFY(log.contains(QStringLiteral("升级版本最新更新日期为：") + offered));
        QCOMPARE(window.form()->Label1->text(), advice);
        QVERIFY(!window.form()->Label1->isHidden());
    }

    // A plain password in a settings file holding more than its keys: sealed
    // with every other line kept, or, where text in another encoding is mixed
    // into UTF-8 lines (which the reading would garble), refused in a message
    // with the file left byte for byte and the window not shown.
    void startSealsOrRefusesAnUntidySettingsFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sealed");
        const QString text = QStringLiteral("; 升级站点\n[电信站点]\n主机=127.0.0.1\n用户=venue\n密码=secret2\n\n"
                                            "[超时]\n连接秒数=30\n");
        const QByteArray utf8 = text.toUtf8();
        // GB18030 text has bytes that are not valid UTF-8, which lets the rows mix encodings
        // within one file.
        QStringEncoder gb("GB18030");
        // Two rows are sealed: a UTF-8 file with a line that is not a key, and the same text
        // written wholly in GB18030.
        QTest::newRow("a line that is not a key") << utf8 + QStringLiteral("这一行不是键\n").toUtf8() << true;
        QTest::newRow("written whole in GB18030") << QByteArray(gb.encode(text + QStringLiteral("这一行不是键\n")))
                                                   << true;
        // Two rows are refused: raw bytes that no encoding reads, and one GB18030 line appended to
        // UTF-8 lines.
        QTest::newRow("bytes that are no text") << utf8 + QByteArray("\xff\xfe\x01junk\n") << false;
        QTest::newRow("a line in GB18030") << utf8 + QByteArray(gb.encode(QStringLiteral("这一行不是键\n")))
                                            << false;
    }
    void startSealsOrRefusesAnUntidySettingsFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sealed);
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        const QString path = SiteSettings::settingsFile();
        QVERIFY(writeBytes(path, bytes));

        upgrade::Tform_updrell window;
        // start() returns whether the window may go on. On refusal it shows an error box naming
        // the file and leaves the window hidden.
        QCOMPARE(window.start(), sealed);
        if (!sealed) {
            QCOMPARE(dialogs.texts(),
                     QStringList{QStringLiteral("站点设置文件【%1】已损坏（含有无法识别的文字），其中的站点密码无法加密保存，"
                                                "智能升级不能进行！请修正或重新生成该文件。")
                                     .arg(path)});
            QCOMPARE(dialogs.lastBox().request.icon, platform::DialogIcon::Error);
            QVERIFY(!window.isVisible());
            QCOMPARE(readAll(path), bytes);
            return;
        }
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(window.isVisible());
        QVERIFY(!readAll(path).contains("secret2"));
        QCOMPARE(SiteSettings::site(SiteChoice::Telecom).password, QStringLiteral("secret2"));
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The original is read as UTF-8, or as GB18030 when that fails, while the result is read
        // as UTF-8 only. So a sealed file is rewritten as UTF-8.
        QStringList before = QString(decoder(bytes)).split(u'\n');
        if (decoder.hasError())
            before = QString(QStringDecoder("GB18030")(bytes)).split(u'\n');
        QStringList after = QString::fromUtf8(readAll(path)).split(u'\n');
        // at is above 0 because the comment line comes first. Only the password line may differ:
        // the value after its three-character key and = must be sealed, and all other lines stay
        // equal.
        const qsizetype at = before.indexOf(QStringLiteral("密码=secret2"));
        QVERIFY(at > 0 && at < after.size());
        QVERIFY(SiteSettings::isSealed(after.takeAt(at).mid(3)));
        before.removeAt(at);
        QCOMPARE(after, before);
    }

    void startSealsAPlainPassword()
    {
        ProgramFolder folder;
        platform::IniFile ini(SiteSettings::settingsFile());
        ini.writeString(QStringLiteral("电信站点"), QStringLiteral("主机"), QStringLiteral("127.0.0.1"));
        ini.writeString(QStringLiteral("电信站点"), QStringLiteral("密码"), QStringLiteral("plain-secret-42"));

        QProcess updrell;
        // The real Updrell program is started, and the test waits up to 10 s for the plain
        // password to leave the settings file.
        updrell.start(folder.program(QStringLiteral("Updrell")), {});
        QVERIFY(updrell.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!readAll(SiteSettings::settingsFile()).contains("plain-secret-42"), 10000);
        updrell.kill();
        updrell.waitForFinished(5000);

        const QString stored = ini.readString(QStringLiteral("电信站点"), QStringLiteral("密码"));
        QVERIFY(SiteSettings::isSealed(stored));
        QCOMPARE(SiteSettings::site(SiteChoice::Telecom).password, QStringLiteral("plain-secret-42"));
        // No port was written, so the site defaults to port 21.
        QCOMPARE(SiteSettings::site(SiteChoice::Telecom).port, 21);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(SiteSettings::keyFile()).constData(), &st), 0);
        // The key file is readable and writable by its owner only.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // A damaged key file (10 bytes): the start says so in the log and in a
    // message, sets it aside and seals the plain password under a new key;
    // a password sealed under the old key is reported as unreadable.
    void aDamagedKeyIsReplacedAndSaid()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        platform::IniFile ini(SiteSettings::settingsFile());
        // The Netcom password is sealed under the key that exists at this point. The key file is
        // then overwritten with a short one, so that password can no longer be opened.
        SiteSettings::setPassword(SiteChoice::Netcom, QStringLiteral("old-secret"));
        ini.writeString(QStringLiteral("电信站点"), QStringLiteral("密码"), QStringLiteral("plain-secret-42"));
        QVERIFY(QDir().mkpath(QFileInfo(SiteSettings::keyFile()).path()));
        QVERIFY(writeBytes(SiteSettings::keyFile(), "0123456789"));

        const QStringList notices = SiteSettings::sealPlainPasswords();
        QCOMPARE(notices.size(), 2);
        QVERIFY2(notices[0].startsWith(QStringLiteral("密钥文件【%1】已损坏").arg(SiteSettings::keyFile())),
                 qPrintable(notices[0]));
        QCOMPARE(notices[1], QStringLiteral("【网通站点】的密码无法用新的密钥解密，请重新设置该站点的密码！"));
        QVERIFY(!readAll(SiteSettings::settingsFile()).contains("plain-secret-42"));
        QCOMPARE(SiteSettings::site(SiteChoice::Telecom).password, QStringLiteral("plain-secret-42"));
        // A new 32-byte key replaces the damaged one, which is kept beside it with a .damaged
        // suffix.
        QCOMPARE(QFileInfo(SiteSettings::keyFile()).size(), 32);
        QCOMPARE(readAll(SiteSettings::keyFile() + ".damaged"), QByteArray("0123456789"));

        upgrade::Tform_updrell window;
        // showNotices logs each notice as its own line and shows all of them in one box, joined by
        // newlines.
        window.showNotices(notices);
        QCOMPARE(window.logLines(), notices);
        QCOMPARE(dialogs.texts(), QStringList{notices.join('\n')});
        // A second start finds nothing to say.
        QVERIFY(SiteSettings::sealPlainPasswords().isEmpty());
    }

    // A key file replaced by another key of the right size opens none of the
    // sealed passwords: it is set aside like a damaged one, the plain
    // password is sealed under the new key, and the password it cannot open
    // is never sent as an empty one.
    void aWrongKeyOfTheRightSizeCountsAsDamaged()
    {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        platform::IniFile ini(SiteSettings::settingsFile());
        ini.writeString(QStringLiteral("电信站点"), QStringLiteral("主机"), QStringLiteral("127.0.0.1"));
        SiteSettings::setPassword(SiteChoice::Telecom, kPassword);
        ini.writeString(QStringLiteral("网通站点"), QStringLiteral("密码"), QStringLiteral("plain-secret-42"));
        // A random 32-byte key has the right size but opens nothing sealed before.
        QByteArray otherKey(32, 0);
        for (char &c : otherKey)
            c = char(QRandomGenerator::global()->generate());
        QVERIFY(writeBytes(SiteSettings::keyFile(), otherKey));

        const QStringList notices = SiteSettings::sealPlainPasswords();
        QCOMPARE(notices.size(), 2);
        QVERIFY2(notices[0].startsWith(QStringLiteral("密钥文件【%1】已损坏").arg(SiteSettings::keyFile())),
                 qPrintable(notices[0]));
        QCOMPARE(notices[1], QStringLiteral("【电信站点】的密码无法用新的密钥解密，请重新设置该站点的密码！"));
        // The wrong key is set aside byte for byte, as a damaged one would be.
        QCOMPARE(readAll(SiteSettings::keyFile() + ".damaged"), otherKey);
        QCOMPARE(QFileInfo(SiteSettings::keyFile()).size(), 32);
        QVERIFY(!readAll(SiteSettings::settingsFile()).contains("plain-secret-42"));
        QCOMPARE(SiteSettings::site(SiteChoice::Netcom).password, QStringLiteral("plain-secret-42"));
        // The new key is kept at the next start.
        QVERIFY(SiteSettings::sealPlainPasswords().isEmpty());

        // The run says what is wrong instead of logging in without a password.
        ini.writeString(QStringLiteral("电信站点"), QStringLiteral("端口"), QString::number(FtpServer::closedPort()));
        ini.writeString(QStringLiteral("电信站点"), QStringLiteral("用户"), kUser);
        upgrade::Tform_updrell window;
        // The port has no listener, yet the only box names the unreadable password and no
        // successful connection is logged.
        window.BitBtn2Click();
        const QString unreadable = QStringLiteral("【电信站点】的密码无法解密，请重新设置该站点的密码！");
        QCOMPARE(dialogs.texts(), QStringList{unreadable});
        QVERIFY(window.logLines().contains(unreadable));
        QVERIFY(!window.logLines().contains(QStringLiteral("服务器连接成功,正在取得升级路径文件...")));

        // A key that opens one password is the right one: a password sealed
        // under another key leaves it in place.
        const QByteArray key = readAll(SiteSettings::keyFile());
        SiteSettings::setPassword(SiteChoice::Telecom, kPassword);
        QVERIFY(writeBytes(SiteSettings::keyFile(), otherKey));
        SiteSettings::setPassword(SiteChoice::Netcom, QStringLiteral("other"));
        QVERIFY(writeBytes(SiteSettings::keyFile(), key));
        QVERIFY(SiteSettings::sealPlainPasswords().isEmpty());
        QCOMPARE(readAll(SiteSettings::keyFile()), key);
        QCOMPARE(SiteSettings::site(SiteChoice::Telecom).password, kPassword);
    }

    // Against a server that accepts and then says nothing, with the longest
    // time-outs, 取消 or the close box ends the command at once: no message,
    // no hand-over, the window closed and the program folder as it was.
    void cancelEndsACommandOnASilentServer_data()
    {
        QTest::addColumn<bool>("versionCheck");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("upgrade, 取消") << false << false;
        QTest::newRow("upgrade, close box") << false << true;
        QTest::newRow("version check, close box") << true << true;
    }
    // The silent server and the huge time-out mean only a cancel can end the command.
    void cancelEndsACommandOnASilentServer()
    {
        QFETCH(bool, versionCheck);
        QFETCH(bool, closeBox);
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        testsupport::RecordingShell shell;
        Upgrade upgrade;
        FtpServer server;
        QVERIFY(server.port() > 0);
        setUpSite(folder, upgrade, server.port(), kPassword, 3000000);
        // An Updrell left in bak by an earlier run would be handed over.
        QVERIFY(writeBytes(folder.file(QStringLiteral("bak/Updrell")), kNewUpdrell));
        const QMap<QString, QString> before = snapshot(folder.path());

        upgrade::Tform_updrell window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool cancelledDuringCommand = false;
        // The click below runs the command inside the window, so this timer fires during the
        // command. It records busy() at that moment, then closes the window or presses 取消.
        QTimer::singleShot(300, &window, [&] {
            cancelledDuringCommand = window.busy();
            if (closeBox)
                window.windowHandle()->close();
            else
                QTest::mouseClick(window.form()->BitBtn3, Qt::LeftButton);
        });
        if (versionCheck)
            window.form()->BitBtn1->click();
        else
            window.form()->BitBtn2->click();

        // A true busy() proves the cancel arrived while the command was still running, not after
        // it had ended.
        QVERIFY(cancelledDuringCommand);
        QVERIFY(!window.busy());
        QVERIFY(!window.isVisible());
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(shell.starts.isEmpty());
        QVERIFY(window.logLines().contains(QStringLiteral("正在和升级服务器取得连接...")));
        QVERIFY(!window.logLines().contains(QStringLiteral("服务器连接成功,正在取得升级路径文件...")));
        // Equal snapshots mean the cancelled command left no file added, removed or changed.
        QCOMPARE(snapshot(folder.path()), before);
    }

    // Timeouts beyond a day are taken as a day, never overflowing into a
    // limit of a millisecond; nothing or nonsense gives the defaults.
    void timeoutsStayWithinADay_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<int>("connectMs");
        QTest::addColumn<int>("stallMs");
        QTest::newRow("3000000") << "3000000" << 86400000 << 86400000;
        // 2147484 seconds times 1000 is 2,147,484,000 ms, just over the 2,147,483,647 maximum of a
        // 32-bit int, so this value is the first that would overflow.
        QTest::newRow("2147484") << "2147484" << 86400000 << 86400000;
        QTest::newRow("45") << "45" << 45000 << 45000;
        // Zero, a negative value, or text give the defaults: 30000 ms to connect and 60000 ms
        // without progress.
        QTest::newRow("0") << "0" << 30000 << 60000;
        QTest::newRow("-5") << "-5" << 30000 << 60000;
        QTest::newRow("text") << "abc" << 30000 << 60000;
    }
    void timeoutsStayWithinADay()
    {
        QFETCH(QString, seconds);
        QFETCH(int, connectMs);
        QFETCH(int, stallMs);
        ProgramFolder folder;
        platform::IniFile ini(SiteSettings::settingsFile());
        ini.writeString(QStringLiteral("超时"), QStringLiteral("连接秒数"), seconds);
        ini.writeString(QStringLiteral("超时"), QStringLiteral("无进度秒数"), seconds);
        const platform::ftp::Timeouts t = SiteSettings::timeouts();
        QCOMPARE(t.connectMs, connectMs);
        QCOMPARE(t.stallMs, stallMs);
    }
};

QTEST_MAIN(TestUpgrade)
#include "test_upgrade.moc"
