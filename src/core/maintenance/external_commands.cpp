#include "core/maintenance/external_commands.h"

#include "core/apptitle.h"
#include "core/mainwindow/form_main.h"
#include "platform/db/dbfile.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/system/library.h"
#include "platform/system/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <stdexcept>

#include <sys/stat.h>

namespace core {

namespace {

using platform::Paths;

// The exports of the dialog libraries: result slot (neither read nor
// written), the caller's main window, the caption as UTF-8 text.
using LibraryDialog = void (*)(void *resultSlot, void *owner, const char *caption);

QString setting(const QString &section, const QString &key)
{
    return platform::IniFile(Paths::inProgram(QStringLiteral("korvanta.ini"))).readString(section, key).trimmed();
}

// Loads the library from the program folder, calls the export and unloads
// the library again, whether the call went well or not. Throws with the
// system's error text.
void callLibrary(Tform_main &main, const QString &file, const char *exportName, const QString &caption)
{
    platform::SharedLibrary library;
    if (!library.load(Paths::inProgram(file)))
        throw std::runtime_error(library.errorString().toStdString());
    const auto dialog = library.function<LibraryDialog>(exportName);
    if (!dialog)
        throw std::runtime_error(library.errorString().toStdString());
    char resultSlot[1] = {0};
    const QByteArray text = caption.toUtf8();
    dialog(resultSlot, static_cast<QWidget *>(&main), text.constData());
}

void libraryCommand(Tform_main &main, const QString &item, const QString &file, const char *exportName,
                    const QString &caption, const QString &failure)
{
    main.recordUse(item);
    try {
        callLibrary(main, file, exportName, caption);
    } catch (...) {
        platform::dialogs().information(failure + QStringLiteral("\n错误:") + platform::currentExceptionText(),
                                        QStringLiteral("提示"));
    }
}

// The staged restore's file as it is now: a new staging puts a new file
// (another inode) in place.
struct StagedFile {
    bool exists = false;
    quint64 inode = 0;
    qint64 modified = 0;
    bool operator==(const StagedFile &) const = default;
};

StagedFile stagedFile()
{
    struct stat st;
    const QByteArray path = QFile::encodeName(platform::dbfile::stagedRestore(Paths::programFolder()));
    if (::stat(path.constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void openAddress(const QString &address)
{
    // No address is built in: an empty setting opens nothing.
    if (!address.isEmpty())
        platform::Shell::openAddress(address);
}

} // namespace

void installExternalCommands(Tform_main &main)
{
    Tform_main *m = &main;
    main.registerCommand(QStringLiteral("N15"), [m] {
        libraryCommand(*m, QStringLiteral("N15"), QStringLiteral("libSalvik.so"), "showsjbf", QStringLiteral("数据备份..."),
                       QStringLiteral("调用【") + applicationTitle() + QStringLiteral("】数据备份信息出错！"));
    });
    main.registerCommand(QStringLiteral("N16"), [m] {
        const StagedFile before = stagedFile();
        libraryCommand(*m, QStringLiteral("N16"), QStringLiteral("libSalvik.so"), "showsjhf", QStringLiteral("数据恢复..."),
                       QStringLiteral("调用【") + applicationTitle() + QStringLiteral("】数据恢复信息出错！"));
        // A restore staged now replaces the database at the close: the
        // program closes at once, after "恢复数据成功…" was acknowledged, as
        // after a data initialization (no exit question, no backup
        // reminder), so that nothing written meanwhile is lost with it.
        const StagedFile after = stagedFile();
        if (after.exists && !(before == after)) {
            m->Label_main()->setText(QStringLiteral("OK"));
            m->close();
        }
    });
    main.registerCommand(QStringLiteral("N29"), [m] {
        libraryCommand(*m, QStringLiteral("N29"), QStringLiteral("libVerlix.so"), "showcalendar", QStringLiteral("关于..."),
                       QStringLiteral("关于【") + applicationTitle() + QStringLiteral("】系统版本信息调用出错！"));
    });
    main.registerCommand(QStringLiteral("N18"), [m] {
        m->recordUse(QStringLiteral("N18"));
        const QString command = setting(QStringLiteral("jsq"), QStringLiteral("计算器"));
        if (command.isEmpty() || !platform::Shell::startCommand(command))
            platform::dialogs().information(command.isEmpty()
                                                ? QStringLiteral("没有设置计算器程序，请在korvanta.ini的[jsq]中设置！")
                                                : QStringLiteral("无法启动计算器程序：") + command,
                                            QStringLiteral("提示"));
    });
    main.registerCommand(QStringLiteral("N28"), [m] {
        m->recordUse(QStringLiteral("N28"));
        const QString help = Paths::inProgram(QStringLiteral("cardhelp.chm"));
        if (QFileInfo(help).isFile()) {
            platform::Shell::openDocument(help);
            return;
        }
        platform::dialogs().beep();
        if (platform::dialogs().question(
                QStringLiteral("帮助文件不存在，你可以从Tessaro网站上下载并复制到软件安装目录下即可，"
                               "你现在就登录Tessaro网站下载吗?"),
                QStringLiteral("询问")))
            openAddress(setting(QStringLiteral("bzxz"), QStringLiteral("帮助下载地址")));
    });
    main.registerCommand(QStringLiteral("N27"), [m] {
        m->recordUse(QStringLiteral("N27"));
        openAddress(setting(QStringLiteral("wz"), QStringLiteral("网站地址")));
    });
}

} // namespace core
