/*
 * Makes a verified copy of a database file as a backup, and stages a checked copy of a backup for
 * a restore. Each copy goes first to a temporary path. A Removal guard deletes that path on every
 * exit until the copy has been checked and moved into place. backupDatabase copies under a read
 * transaction, checks the copy, and renames it onto a target that must not yet exist. stageRestore
 * checks the copy against the main tables as well.
 */
#include "backup/backupcopy.h"

#include "platform/db/dbfile.h"
#include "platform/files/files.h"
#include "platform/ui/copyprogress.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace backup {

namespace {

// The name is the target plus the platform's temporary suffix and six characters drawn from the 62
// letters and digits.
QString temporaryBeside(const QString &target)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    return target + platform::files::temporarySuffix() + tag;
}

// Removes the file on every way out unless kept.
struct Removal {
    QString path;
    bool keep = false;
    ~Removal()
    {
        if (!keep && !path.isEmpty())
            QFile::remove(path);
    }
};

} // namespace

void backupDatabase(QWidget *window, const QString &database, const QString &target)
{
    // QFileInfo::exists follows links, so a dangling link would report false; isSymLink catches
    // that case.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw platform::FileError(QStringLiteral("文件“%1”已经存在").arg(target));
    const QString temporary = temporaryBeside(target);
    Removal removal{temporary};
    try {
        {
            // The inner block ends the read transaction as soon as the copy is written, before the
            // slower check runs.
            const platform::dbfile::ReadTransaction readOnly(database);
            platform::ui::copy(window, database, temporary);
        }
        const QString problem = platform::dbfile::checkDatabaseFile(temporary);
        if (!problem.isEmpty())
            throw platform::FileError(QStringLiteral("备份文件校验失败：") + problem);
        platform::dbfile::renameWithoutReplacing(temporary, target);
    } catch (const platform::FileError &e) {
        // The operator chose the target: the failure names it, not the
        // temporary files it is written through (the copy's own included).
        static const QRegularExpression copySuffix(QStringLiteral("(\\.part-[A-Za-z0-9]{6})?"));
        QString message = e.message();
        // Any temporary path in the message, with or without the copy's own ".part-" plus six
        // characters, becomes the target path.
        message.replace(QRegularExpression(QRegularExpression::escape(temporary) + copySuffix.pattern()), target);
        throw platform::FileError(message);
    }
    // The copy now lives at the target, so the guard must not remove anything.
    removal.keep = true;
}

QString stageRestore(QWidget *window, const QString &backupFile, const QString &programFolder)
{
    const QString checked = platform::dbfile::restoreBeingChecked(programFolder);
    Removal removal{checked};
    // If the copy throws or the check fails, the guard deletes the partial copy.
    platform::ui::copy(window, backupFile, checked);
    const QString problem = platform::dbfile::checkDatabaseFile(checked, platform::dbfile::mainTables());
    if (!problem.isEmpty())
        return problem;
    platform::files::replaceFile(checked, platform::dbfile::stagedRestore(programFolder));
    removal.keep = true;
    return {};
}

} // namespace backup
