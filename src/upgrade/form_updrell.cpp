/*
 * Runs an upgrade window that fetches files from one of two FTP sites, checks each against a
 * signature downloaded beside it, copies them from bak/ into the program folder and merges offered
 * report catalogue rows into the installed report database. Each button command goes through
 * runCommand, which marks the window busy, disables the other controls and always disconnects when
 * the command ends. Closing the window while busy only sets a cancel flag, which stopIfCancelled
 * turns into a Cancelled exception at the next check point. An upgrade reads path prefixes from
 * path.txt, then a file list from cell.txt, downloads and verifies every listed name, and installs
 * only when no signature failed.
 */
#include "upgrade/form_updrell.h"

#include "ui_form_updrell.h"

#include "platform/db/db.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/system/shell.h"
#include "platform/ui/copyprogress.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "upgrade/names.h"
#include "upgrade/signature.h"
#include "upgrade/sitesettings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace upgrade {

namespace {

QString inProgram(const QString &relative) { return platform::Paths::inProgram(relative); }
// Downloaded files land in bak/ under the program folder; install() and mergeCatalogue() copy them
// from there.
QString inBak(const QString &name) { return platform::Paths::inProgram(QStringLiteral("bak/") + name); }

// Removes a file and the signature downloaded beside it, which never
// outlives its file.
void removeQuietly(const QString &path)
{
    // Both removals ignore their result, so a file that is already absent is not an error.
    QFile::remove(path);
    QFile::remove(path + signature::suffix());
}

// The run stops at this point (a missing list file, a failed merge).
struct Stop {
};

// The operator closed the window while the command ran.
struct Cancelled {
};

// Reads the value under section zxgx; versionCheck compares two of these as plain strings, and
// upgradeRun shows this value after a run that was not stopped.
QString installedVersion(const QString &iniPath)
{
    return platform::IniFile(iniPath).readString(QStringLiteral("zxgx"), QStringLiteral("最新更新"));
}

} // namespace

// Reads the whole file as UTF-8, turns CRLF and lone CR into LF and splits on LF; one trailing
// empty line is dropped so a final newline adds no entry. Example: "a\r\nb\r\n" gives ["a", "b"],
// while "a\n\nb" keeps its middle empty line, which callers skip. An open failure throws
// FileError.
QStringList readListFile(const QString &path)
{
    QFile file(path);
    // Cleared first, so a zero afterwards means the open failed without a system error code and
    // the fallback text is chosen.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        // The system's words in the box, Qt's text in the log.
        const int err = errno;
        qWarning("opening %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        throw platform::FileError(QStringLiteral("无法打开文件“%1”：%2")
                                      .arg(QDir::toNativeSeparators(path),
                                           err != 0 ? platform::files::systemErrorText(err)
                                                    : QStringLiteral("文件无法读取")),
                                  err);
    }
    QString text = QString::fromUtf8(file.readAll());
    // CRLF must be replaced before lone CR; the other order would turn each CRLF into two newlines
    // and put an empty line between every pair of lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

Tform_updrell::Tform_updrell(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Tform_updrell>())
{
    ui->setupUi(this);
    setWindowTitle(platform::applicationTitle());
    QPalette green = ui->Label1->palette();
    green.setColor(QPalette::WindowText, Qt::darkGreen);
    ui->Label1->setPalette(green);
    // Buttons 1 and 2 run their handlers inside platform::guarded; button 3 only closes the
    // window.
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn2Click(); }); });
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // The window's events run while a transfer runs, so that 取消 and the
    // close box can end it; the other commands are disabled meanwhile.
    m_ftp.setProgress([] { QCoreApplication::processEvents(); });
}

Tform_updrell::~Tform_updrell() = default;

// The key file against which every downloaded file and template signature is verified.
QString Tform_updrell::publicKeyFile() { return inProgram(QStringLiteral("upgrade.pub")); }

QStringList Tform_updrell::logLines() const
{
    const QString text = ui->Memo1->toPlainText();
    // An empty memo gives an empty list rather than a list holding one empty string.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void Tform_updrell::log(const QString &line)
{
    ui->Memo1->appendPlainText(line);
    // User input is excluded, so the new line is painted during long steps without letting clicks
    // run here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Plain passwords are sealed before the window appears; a SettingsRefused shows an error box, the
// window is never shown and false is returned. Notices are logged only after show().
bool Tform_updrell::start()
{
    QStringList notices;
    try {
        notices = SiteSettings::sealPlainPasswords();
    } catch (const SettingsRefused &e) {
        platform::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    show();
    showNotices(notices);
    return true;
}

void Tform_updrell::showNotices(const QStringList &notices)
{
    if (notices.isEmpty())
        return;
    for (const QString &line : notices)
        log(line);
    platform::dialogs().information(notices.join(QLatin1Char('\n')), QStringLiteral("提示"));
}

// Failures collect as one string with a slash before each name, e.g. x.exe and y.dll give
// "/x.exe/y.dll", later shown with a trailing failure text. Empty names are ignored.
void Tform_updrell::addFailure(const QString &name)
{
    if (!name.isEmpty())
        m_failures += QLatin1Char('/') + name;
}

void Tform_updrell::showCounter(int done, int total)
{
    ui->Label2->setText(QString::number(done) + QLatin1Char('/') + QString::number(total));
}

// Clears the failure state and removes leftovers of earlier runs, the list files, the offered ini
// and the report databases in both folders, so a stale cell.txt or path.txt can never be read when
// this run's download of it fails. bak/ is then created if absent.
void Tform_updrell::prepare()
{
    m_failures.clear();
    m_signatureFailed = false;
    ui->Label1->setVisible(false);
    for (const QString &path : {inProgram(QStringLiteral("cell.txt")), inProgram(QStringLiteral("path.txt")),
                                inBak(QStringLiteral("qvbqxx.ini")), inBak(QStringLiteral("report.mdb")),
                                inBak(QStringLiteral("report_one.mdb")), inProgram(QStringLiteral("report.mdb")),
                                inProgram(QStringLiteral("report_one.mdb"))})
        removeQuietly(path);
    QDir().mkpath(inProgram(QStringLiteral("bak")));
    ui->Memo1->clear();
}

bool Tform_updrell::connectToSite()
{
    // RadioButton2 selects the Netcom site; anything else selects Telecom.
    const SiteChoice choice = ui->RadioButton2->isChecked() ? SiteChoice::Netcom : SiteChoice::Telecom;
    bool passwordUnreadable = false;
    const platform::ftp::Site site = SiteSettings::site(choice, &passwordUnreadable);
    // Timeouts are applied before the connection is tried.
    m_ftp.setTimeouts(SiteSettings::timeouts());
    log(QStringLiteral("正在和升级服务器取得连接..."));
    if (passwordUnreadable) {
        // Never a login with an empty password in place of the stored one.
        const QString text = SiteSettings::unreadablePasswordText(choice);
        log(text);
        platform::dialogs().appMessage(text);
        return false;
    }
    try {
        m_ftp.connectTo(site);
        // A cancel during the blocking connect ends the run here, before any further log line or
        // message box.
        stopIfCancelled();
        log(QStringLiteral("服务器连接成功,正在取得升级路径文件..."));
        if (!m_ftp.connected()) {
            platform::dialogs().appMessage(QStringLiteral("网络错误或服务器已断开！"));
            return false;
        }
    } catch (const std::exception &) {
        // In the catch too, a cancelled connect surfaces as Cancelled instead of the network error
        // box.
        stopIfCancelled();
        platform::dialogs().appMessage(QStringLiteral("网络错误或服务器已断开,无法进行智能升级！"));
        return false;
    }
    return true;
}

// txt/path_cell.txt lists remote locations of the path file; each non-empty one is downloaded to
// the same path.txt and a failed transfer is passed over silently. Returns false only when the
// local list cannot be read, after an information box.
bool Tform_updrell::downloadPathFile(const QString &successLine)
{
    QStringList remotes;
    try {
        remotes = readListFile(inProgram(QStringLiteral("txt/path_cell.txt")));
    } catch (const platform::FileError &) {
        platform::dialogs().information(
            QStringLiteral("升级路径文件已丢失,无法进行智能升级,请与软件开发商联系!"), QStringLiteral("提示"));
        return false;
    }
    for (const QString &remote : std::as_const(remotes)) {
        stopIfCancelled();
        log(QStringLiteral("正在下载升级路径文件..."));
        try {
            // An empty line is skipped after its log line has already been written.
            if (remote.isEmpty())
                continue;
            m_ftp.download(remote, inProgram(QStringLiteral("path.txt")));
            log(successLine);
        } catch (const std::exception &) {
        }
    }
    stopIfCancelled();
    return true;
}

// Both target and signature are cleared first and recorded in m_downloaded before any transfer, so
// a cancel also removes partly written files. A failed file download records a failure and returns
// false without marking a signature failure; a failed signature download or a bad verification
// removes both files and sets m_signatureFailed, which later blocks installation.
bool Tform_updrell::fetchVerified(const QString &prefix, const QString &name)
{
    const QString target = inBak(name);
    const QString sig = target + signature::suffix();
    removeQuietly(target);
    removeQuietly(sig);
    m_downloaded << target << sig;
    try {
        m_ftp.download(prefix + name, target);
    } catch (const std::exception &) {
        // A transfer aborted by a cancel becomes Cancelled here rather than a recorded failure.
        stopIfCancelled();
        addFailure(name);
        removeQuietly(target);
        return false;
    }
    bool good = false;
    try {
        m_ftp.download(prefix + name + signature::suffix(), sig);
        good = signature::verifyBeside(publicKeyFile(), name, target);
    } catch (const std::exception &) {
        stopIfCancelled();
        good = false;
    }
    if (!good) {
        removeQuietly(target);
        removeQuietly(sig);
        log(QStringLiteral("文件【") + name + QStringLiteral("】签名校验失败！"));
        addFailure(name);
        m_signatureFailed = true;
    }
    return good;
}

// Copies each acceptable name from bak/ into the program folder, except the program's own file,
// which BitBtn2Click hands to Uptrin instead. A failed copy is passed over after hiding the
// progress bar; the counter advances for every line, skipped or not.
void Tform_updrell::install(const QStringList &lines)
{
    const int total = int(lines.size());
    showCounter(0, total);
    ui->Label2->setVisible(true);
    int done = 0;
    for (const QString &line : lines) {
        const QString name = serverName(line);
        if (!name.isEmpty() && isAcceptableFileName(name)) {
            log(QStringLiteral("正在升级 ") + name + QStringLiteral("..."));
            if (name != ownProgramName()) {
                try {
                    platform::ui::copy(this, inBak(name), inProgram(name));
                } catch (const std::exception &) {
                    ui->ProgressBar1->setVisible(false);
                }
            }
        }
        showCounter(++done, total);
    }
    ui->Label2->setVisible(false);
}

void Tform_updrell::mergeCatalogue()
{
    // Its destructor removes the report databases from both folders on every exit, including the
    // early return and any exception.
    struct Cleanup {
        ~Cleanup()
        {
            for (const QString &path : {inProgram(QStringLiteral("report_one.mdb")), inProgram(QStringLiteral("report.mdb")),
                                        inBak(QStringLiteral("report.mdb")), inBak(QStringLiteral("report_one.mdb"))})
                removeQuietly(path);
        }
    } cleanup;

    // The optional report_one.mdb goes to the buffer database; a failed copy is ignored.
    if (QFileInfo::exists(inBak(QStringLiteral("report_one.mdb")))) {
        try {
            platform::ui::copy(this, inBak(QStringLiteral("report_one.mdb")), platform::Paths::reportBufferDatabase());
        } catch (const std::exception &) {
        }
    }
    // Without an offered report.mdb there is nothing to merge.
    if (!QFileInfo::exists(inBak(QStringLiteral("report.mdb"))))
        return;

    log(QStringLiteral("正在升级报表库文件..."));
    platform::db::Connection offered(inBak(QStringLiteral("report.mdb")));
    platform::db::Connection installed(platform::Paths::reportDatabase());
    platform::db::Query rows(offered);
    // Ordered by rowid so accepted rows are inserted in the offered order.
    rows.setSql(QStringLiteral("select bbmc, bblb, bclj, bclj01, jlrq, sfyb, xm1, xm2, bblb01 from report order by rowid"));
    rows.open();

    const QStringList columns = {QStringLiteral("bbmc"), QStringLiteral("bblb"), QStringLiteral("bclj"),
                                 QStringLiteral("bclj01"), QStringLiteral("jlrq"), QStringLiteral("sfyb"),
                                 QStringLiteral("xm1"), QStringLiteral("xm2"), QStringLiteral("bblb01")};
    // The templates first, with their logs and copy progress: the event loop
    // runs there, so no transaction is open yet.
    QList<QVariantMap> accepted;
    for (rows.first(); !rows.eof(); rows.next()) {
        // bclj01 names the template file; a refused name is logged, counted as a failure and its
        // row dropped.
        const QString name = serverName(rows.asString(QStringLiteral("bclj01")));
        if (!isAcceptableTemplateName(name)) {
            log(refusedNameText(name));
            addFailure(name);
            continue;
        }
        removeQuietly(inProgram(name)); // a template the installation placed in the program folder
        const QString templatePath = inProgram(QStringLiteral("report/") + name);
        // A template already present in report/ is kept as it is and its row still merged; only a
        // new one needs a valid signature beside it in bak/, and one that fails verification or
        // copying drops its row.
        if (!QFileInfo::exists(templatePath)) {
            try {
                if (!signature::verifyBeside(publicKeyFile(), name, inBak(name)))
                    continue;
                platform::ui::copy(this, inBak(name), templatePath);
            } catch (const std::exception &) {
                continue;
            }
        }
        QVariantMap values;
        for (const QString &column : columns)
            values.insert(column, rows.value(column));
        // The name as serverName returned it replaces the raw column value.
        values.insert(QStringLiteral("bclj01"), name);
        accepted.append(values);
    }
    // Then the rows, in one transaction that runs no event loop.
    platform::db::transaction(installed, [&] {
        for (const QVariantMap &values : std::as_const(accepted)) {
            try {
                // Each row gets its own nested transaction, so a failing insert drops that row
                // alone.
                platform::db::transaction(installed, [&] {
                    const QVariantMap key = {{QStringLiteral("bblb"), values.value(QStringLiteral("bblb"))},
                                             {QStringLiteral("bclj01"), values.value(QStringLiteral("bclj01"))}};
                    const QVariantList found = platform::db::aggregate(
                        installed, QStringLiteral("select count(*) from report where bblb = :bblb and bclj01 = :bclj01"),
                        key);
                    // A row whose bblb and bclj01 pair already exists is skipped, so merging the
                    // same catalogue twice adds no duplicates.
                    if (!found.isEmpty() && found.first().toLongLong() > 0)
                        return;
                    platform::db::insertRow(installed, QStringLiteral("report"), values);
                });
            } catch (const platform::db::TransactionSpanError &) {
                throw; // the whole merge is refused, not this row alone
            } catch (const std::exception &) {
                // this row is passed over
            }
        }
    });
    installed.close();
    offered.close();
    log(QStringLiteral("报表库文件升级成功..."));
}

void Tform_updrell::stopIfCancelled() const
{
    // The only place Cancelled is thrown; callers place it between steps as check points.
    if (m_cancelRequested)
        throw Cancelled();
}

void Tform_updrell::closeEvent(QCloseEvent *event)
{
    // While a command runs, the close is refused and turned into a cancel request; m_ftp.cancel()
    // aborts the current transfer and runCommand closes the window once the command has unwound.
    if (m_busy) {
        m_cancelRequested = true;
        m_ftp.cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Called only after a Cancelled run: removes every file recorded by fetchVerified plus the list
// files and the offered ini.
void Tform_updrell::removeThisRunsDownloads()
{
    for (const QString &path : std::as_const(m_downloaded))
        removeQuietly(path);
    m_downloaded.clear();
    for (const QString &path : {inProgram(QStringLiteral("cell.txt")), inProgram(QStringLiteral("path.txt")),
                                inBak(QStringLiteral("qvbqxx.ini"))})
        removeQuietly(path);
}

bool Tform_updrell::runCommand(void (Tform_updrell::*command)())
{
    // A second command while one runs is refused with false.
    if (m_busy)
        return false;
    m_busy = true;
    m_cancelRequested = false;
    m_downloaded.clear();
    const QList<QWidget *> others = {ui->BitBtn1, ui->BitBtn2, ui->RadioButton1, ui->RadioButton2};
    for (QWidget *widget : others)
        widget->setEnabled(false);
    // Runs on every exit path, including a rethrown exception, so the controls are never left
    // disabled.
    const auto end = [&] {
        m_ftp.disconnect();
        m_busy = false;
        for (QWidget *widget : others)
            widget->setEnabled(true);
    };
    bool cancelled = false;
    try {
        (this->*command)();
    } catch (const Cancelled &) {
        cancelled = true;
    } catch (...) {
        end();
        throw;
    }
    // m_busy must be cleared before close(), since closeEvent refuses to close while busy.
    end();
    if (cancelled)
        removeThisRunsDownloads();
    // A command may also return normally after a cancel request, as upgradeRun does; the window
    // then closes and false is returned.
    if (!m_cancelRequested)
        return true;
    close();
    return false;
}

void Tform_updrell::BitBtn2Click()
{
    // Also returns when the run was cancelled and the window is already closing.
    if (!runCommand(&Tform_updrell::upgradeRun))
        return;
    // A refused upgrade hands nothing over either.
    if (!m_signatureFailed && QFileInfo::exists(inBak(ownProgramName()))) {
        close();
        platform::Shell::startProgram(inProgram(QStringLiteral("Uptrin")));
    }
}

void Tform_updrell::upgradeRun()
{
    prepare();
    connectToSite();
    stopIfCancelled();
    ui->Label1->setText(QStringLiteral("升级中,请等待..."));
    ui->Label1->setVisible(true);

    bool stopped = false;
    try {
        if (downloadPathFile(QStringLiteral("升级路径文件下载成功，开始下载升级目录文件..."))) {
            // List file.
            QStringList prefixes;
            try {
                prefixes = readListFile(inProgram(QStringLiteral("path.txt")));
            } catch (const platform::FileError &) {
                throw Stop();
            }
            QString prefix;
            // prefix keeps the last line of path.txt, whether or not its download succeeded, and
            // every file below is fetched from it.
            for (const QString &line : std::as_const(prefixes)) {
                stopIfCancelled();
                prefix = line;
                log(QStringLiteral("正在下载升级目录文件..."));
                try {
                    m_ftp.download(prefix + QStringLiteral("cell.txt"), inProgram(QStringLiteral("cell.txt")));
                    log(QStringLiteral("升级目录文件下载成功，开始下载系统升级文件..."));
                } catch (const std::exception &) {
                }
            }
            stopIfCancelled();

            // Downloads.
            QStringList lines;
            try {
                lines = readListFile(inProgram(QStringLiteral("cell.txt")));
            } catch (const platform::FileError &) {
                throw Stop();
            }
            const int total = int(lines.size());
            ui->ProgressBar1->setRange(0, total);
            ui->ProgressBar1->setValue(0);
            ui->ProgressBar1->setVisible(true);
            showCounter(0, total);
            ui->Label2->setVisible(true);
            int done = 0;
            // Refused names are counted as failures but do not set m_signatureFailed, so they
            // alone do not block installation.
            for (const QString &line : std::as_const(lines)) {
                stopIfCancelled();
                const QString name = serverName(line);
                if (!name.isEmpty()) {
                    if (!isAcceptableFileName(name)) {
                        log(refusedNameText(name));
                        addFailure(name);
                    } else {
                        log(QStringLiteral("正在下载 ") + name + QStringLiteral("..."));
                        fetchVerified(prefix, name);
                    }
                }
                ui->ProgressBar1->setValue(++done);
                showCounter(done, total);
            }
            ui->ProgressBar1->setVisible(false);
            ui->Label2->setVisible(false);
            log(QStringLiteral("升级文件下载完毕,开始升级..."));
            // Nothing is installed when any file failed its signature check.
            if (m_signatureFailed)
                throw Stop();
        }

        // Installation, which a cancel no longer interrupts: it runs whole.
        stopIfCancelled();
        QStringList lines;
        try {
            lines = readListFile(inProgram(QStringLiteral("cell.txt")));
        } catch (const platform::FileError &) {
            throw Stop();
        }
        install(lines);
        mergeCatalogue();
    } catch (const Stop &) {
        stopped = true;
    } catch (const std::exception &) {
        stopped = true;
    }
    ui->ProgressBar1->setVisible(false);
    ui->Label2->setVisible(false);
    m_ftp.disconnect();
    if (m_cancelRequested)
        return; // the window closes

    if (stopped)
        ui->Label1->setText(QStringLiteral("升级无法继续..."));
    else
        ui->Label1->setText(QStringLiteral("最新更新日期: ") + installedVersion(inProgram(QStringLiteral("_qvbqxx.ini"))));

    // Failures take precedence over the success box; a stopped run without failures shows only the
    // label text.
    if (!m_failures.isEmpty()) {
        const QString text = m_failures + QStringLiteral(" 文件升级失败!");
        log(text);
        platform::dialogs().information(text, QStringLiteral("提示"));
    } else if (!stopped) {
        log(QStringLiteral("系统升级成功！"));
        platform::dialogs().information(QStringLiteral("系统升级成功！"), QStringLiteral("提示"));
    }
}

void Tform_updrell::BitBtn1Click() { runCommand(&Tform_updrell::versionCheck); }

// Compares the version value of the installed _qvbqxx.ini with the one downloaded to
// bak/qvbqxx.ini; equal strings advise against an upgrade. Every prefix in path.txt is tried and
// each success writes the same target.
void Tform_updrell::versionCheck()
{
    prepare();
    const bool connected = connectToSite();
    stopIfCancelled();
    // The box of the failed connection says it all: no second one about the
    // path file that could not be fetched.
    if (!connected)
        return;
    downloadPathFile(QStringLiteral("升级路径文件下载成功，开始下载版本信息文件..."));
    const QStringList prefixes = readListFile(inProgram(QStringLiteral("path.txt"))); // a missing file: error box
    for (const QString &prefix : prefixes) {
        stopIfCancelled();
        log(QStringLiteral("正在下载版本信息文件..."));
        try {
            m_ftp.download(prefix + QStringLiteral("_qvbqxx.ini"), inBak(QStringLiteral("qvbqxx.ini")));
            log(QStringLiteral("版本信息文件下载成功，正在校对版本信息..."));
        } catch (const std::exception &) {
        }
    }
    stopIfCancelled();
    // Disconnected before the comparison, which needs only local files.
    m_ftp.disconnect();
    const QString current = installedVersion(inProgram(QStringLiteral("_qvbqxx.ini")));
    const QString offered = installedVersion(inBak(QStringLiteral("qvbqxx.ini")));
    log(QStringLiteral("以下为校对信息..."));
    log(QStringLiteral("当前版本最新更新日期为：") + current);
    log(QStringLiteral("升级版本最新更新日期为：") + offered);
    ui->Label1->setText(current == offered ? QStringLiteral("建议：不用升级系统。")
                                           : QStringLiteral("建议：升级当前系统。"));
    ui->Label1->setVisible(true);
}

void Tform_updrell::BitBtn3Click() { close(); }

} // namespace upgrade
