#pragma once
#include "platform/ftp/ftp.h"

#include <QStringList>
#include <QWidget>
#include <memory>

namespace Ui { class Tform_updrell; }

namespace upgrade {

// The window of Updrell: the choice of the upgrade site, the version check
// (BitBtn1) and the upgrade run (BitBtn2): path file, list file, downloads
// into bak (each verified against the publisher's signature), installation
// over the program folder, report catalogue merge and the hand-over of a
// downloaded Updrell to Uptrin.
class Tform_updrell : public QWidget {
    Q_OBJECT
public:
    explicit Tform_updrell(QWidget *parent = nullptr);
    ~Tform_updrell() override;

    void BitBtn1Click(); // 检测版本
    void BitBtn2Click(); // 开始升级
    void BitBtn3Click(); // 取消: closes the window, which ends a command under way

    // A command (version check or upgrade run) is under way.
    bool busy() const { return m_busy; }

    // The start of the program: seals the passwords still in plain form, then
    // shows the window and what the sealing found. A settings file that is
    // refused is said in a message and the window is not shown: false, and
    // the program ends.
    bool start();

    // What the start found about the site settings (a damaged key file, a
    // password left in plain form): each line into the log, all of them in a
    // message. Nothing when there is nothing to say.
    void showNotices(const QStringList &notices);

    // The failure list of the last command ("/a/b").
    QString failures() const { return m_failures; }
    QStringList logLines() const;
    Ui::Tform_updrell *form() const { return ui.get(); }

    // The publisher's public key, a file of the program folder.
    static QString publicKeyFile();
    // The name of this program's own file, which the run never replaces.
    static QString ownProgramName() { return QStringLiteral("Updrell"); }

protected:
    // While a command runs, closing the window (取消 or the close box) ends
    // its transfer at once; the window closes when the command has unwound.
    void closeEvent(QCloseEvent *event) override;

private:
    // Runs one command with the other buttons disabled and the window's
    // events running during its transfers. A cancelled command removes what
    // it downloaded and installs nothing; the window then closes. True when
    // the command ran and was not cancelled.
    bool runCommand(void (Tform_updrell::*command)());
    void versionCheck();
    void upgradeRun();
    // Leaves the command here when the operator cancelled it.
    void stopIfCancelled() const;
    void removeThisRunsDownloads();
    void prepare();
    // False when no connection was made (already said in a message).
    bool connectToSite();
    // Downloads the path file from each line of txt/path_cell.txt; false when
    // that list is missing.
    bool downloadPathFile(const QString &successLine);
    void log(const QString &line);
    void addFailure(const QString &name);
    // Downloads one listed file and its signature into bak and verifies it;
    // false when it failed (already listed and logged).
    bool fetchVerified(const QString &prefix, const QString &name);
    void install(const QStringList &lines);
    // The report catalogue merge; throws on an error that stops the run.
    void mergeCatalogue();
    void showCounter(int done, int total);

    std::unique_ptr<Ui::Tform_updrell> ui;
    platform::ftp::Client m_ftp;
    QString m_failures;
    bool m_signatureFailed = false;
    bool m_busy = false;
    bool m_cancelRequested = false;
    QStringList m_downloaded; // bak files written by the command under way
};

// The lines of a list file as a string list loads them: CR/LF dropped, no
// extra empty line after a final line break. Throws platform::FileError when
// the file cannot be opened.
QStringList readListFile(const QString &path);

} // namespace upgrade
