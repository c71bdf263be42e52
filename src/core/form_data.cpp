/*
 * Holds the application's single data module, with its connections, queries and report data,
 * reached through Form_data() or dataModule(). FormCreate first checks whether the main database
 * may be opened: the lock held by the main window, the data folder's write access, the restoring
 * of the compressed database, and a read-only file. It then sets up the main queries, and only
 * after that points the report connections at their files. Each failure becomes one message.
 * closeAll closes queries, clears models and closes connections, and the destructor runs it.
 */
#include "core/form_data.h"

#include "core/reports/reportdata.h"
#include "core/windowhost.h"
#include "platform/db/dblock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace core {

namespace {
// Null until setForm_data is called; dataModule throws while it is null.
TForm_data *g_module = nullptr;

// Space, quota and file-size limits all mean the disk took no more data.
bool diskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }
bool notWritable(int err) { return err == EROFS || err == EACCES || err == EPERM; }

QString folderNotWritable(const QString &folder)
{
    return QStringLiteral("数据文件夹【%1】不可写入（磁盘只读或没有写入权限），请检查磁盘及文件夹的写入权限后再启动！")
        .arg(QDir::toNativeSeparators(folder));
}

// What keeps the main database from this program at start, in the system's
// words: the lock, the data folder, the restoring of the database at rest,
// a file that can only be read. Throws DbError with that text.
void checkDatabaseAtStart(const WindowHost *mainWindow, platform::db::Connection &conn)
{
    using platform::Paths;
    const QString folder = Paths::inProgram(QStringLiteral("data"));
    // The lock is checked only when a main window exists and does not hold the database. A lock
    // held elsewhere, or a failure with no system error, is reported as use by another program.
    if (mainWindow && !mainWindow->holdsDatabase()) {
        const platform::DatabaseLock &lock = mainWindow->databaseLock();
        const int err = lock.systemError();
        if (lock.heldElsewhere() || err == 0)
            throw platform::db::DbError(QStringLiteral("数据库正由另一个程序使用。"));
        if (notWritable(err))
            throw platform::db::DbError(folderNotWritable(folder));
        if (diskFull(err))
            throw platform::db::DbError(QStringLiteral("磁盘空间已满，无法建立数据库锁文件【%1】，请清理磁盘空间后再启动！")
                                            .arg(QDir::toNativeSeparators(lock.path())));
        throw platform::db::DbError(QStringLiteral("无法建立数据库锁文件【%1】：%2")
                                        .arg(QDir::toNativeSeparators(lock.path()),
                                             platform::files::systemErrorText(err)));
    }
    // Every write needs the folder for its journal.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0 && notWritable(errno))
        throw platform::db::DbError(folderNotWritable(folder));
    // The database at rest could not be restored: without a plain file there
    // is nothing to open; nor is there when the plain file is older than the
    // compressed one and only the disk (not a damaged stream) kept the newer
    // data from coming back, since a start on it would carry on from older
    // data and leave the newer ones behind. Both files stay as they are.
    const auto restoreKeepsNewerData = [&] {
        // Reached only when mainWindow is non-null, because the && at its call evaluates
        // mainWindow first.
        const WindowHost::DatabaseRestore &restore = mainWindow->databaseRestore();
        if (!restore.failed)
            return false;
        if (!QFileInfo(Paths::mainDatabase()).isFile())
            return true;
        // With the plain file present, the start stops only when a system error kept a newer
        // compressed file from being unpacked. A damaged stream (system error 0) lets the start go
        // on with the plain file.
        return restore.systemError != 0 && QFileInfo::exists(Paths::compressedDatabase())
               && !platform::files::modifiedAfter(Paths::mainDatabase(), Paths::compressedDatabase());
    };
    if (mainWindow && restoreKeepsNewerData()) {
        const WindowHost::DatabaseRestore &restore = mainWindow->databaseRestore();
        const QString packed = QDir::toNativeSeparators(Paths::compressedDatabase());
        if (diskFull(restore.systemError))
            throw platform::db::DbError(
                QStringLiteral("磁盘空间已满，数据库文件【%1】无法解压，请清理磁盘空间后再启动！").arg(packed));
        if (notWritable(restore.systemError))
            throw platform::db::DbError(folderNotWritable(folder));
        // A system error of 0 reaches this point only when the plain file is missing, so the
        // compressed file itself is taken as damaged.
        if (restore.systemError == 0)
            throw platform::db::DbError(
                QStringLiteral("数据库文件【%1】已损坏，无法解压，请用备份数据恢复数据库！").arg(packed));
        throw platform::db::DbError(QStringLiteral("数据库文件【%1】无法解压：%2").arg(packed, restore.error));
    }
    conn.setFileName(Paths::mainDatabase());
    conn.open();
    // The connection is closed before throwing, so it is not left open on a file it cannot write.
    if (conn.isReadOnly()) {
        conn.close();
        throw platform::db::DbError(
            QStringLiteral("数据库文件【%1】不可写入（只读文件或没有写入权限），请检查数据库文件的写入权限后再启动！")
                .arg(QDir::toNativeSeparators(Paths::mainDatabase())));
    }
}
} // namespace

TForm_data *Form_data() { return g_module; }
void setForm_data(TForm_data *module) { g_module = module; }

TForm_data &dataModule()
{
    if (!g_module)
        throw platform::db::DbError(QStringLiteral("数据模块尚未建立"));
    return *g_module;
}

// Counts the operator's rows for the right whose pd is exactly 'true' under binary collation, so
// 'True' grants nothing. An empty result or a count of zero gives false, and dataModule throws
// when no module is set.
bool operatorHoldsRight(const QString &operatorName, const QString &code)
{
    const QVariantList found = platform::db::aggregate(
        dataModule().conn,
        QStringLiteral("select count(*) from yhqxb where yhmc = :yhmc and yhqx = :yhqx "
                       "and pd = 'true' COLLATE BINARY"),
        {{QStringLiteral(":yhmc"), operatorName}, {QStringLiteral(":yhqx"), code}});
    return !found.isEmpty() && found.first().toLongLong() > 0;
}

QString TForm_data::cardColumns()
{
    return QStringLiteral(
        "zt,kh,skje,je,zk,skrq,ckr,xqxf,dqrq,gklx,gkzjh,gksr,gkdh,zjxfrq,zjckrq,bz,pic,"
        "sfjc_zkk,jcklx,xfcs,cslx,sfsdck,yxfcs,xb,nl,gj,zw,Email,zz,gs,sj,cz,hjgw,kmc,cwg,"
        "cwgsl,xfzje,ynjfxf,mxfje,jf,zjf,ydhjf,ssjs,pz1,pz2,pz3,pz4,pz5,pz6");
}

TForm_data::TForm_data(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Form_data"));
    bindReportData(*this, reportData);
    AcReport1.setData(&reportData);
    // The report's preview and designer are modal windows like any other.
    platform::report::setModalHook([](QDialog &dialog) { return platform::dialogs().execModal(dialog); });
}

// The global pointer is cleared only while it still points here, so a module set later stays
// reachable.
TForm_data::~TForm_data()
{
    closeAll();
    if (g_module == this)
        g_module = nullptr;
}

// m_mainOpen becomes true only after every main query is set, and m_reportsOpen only after the
// setup connection opens. Without a main window, the lock and restore checks are skipped, and only
// the folder and read-only checks remain.
void TForm_data::FormCreate()
{
    using platform::Paths;
    try {
        checkDatabaseAtStart(windowHost(), conn);
        ADOdorv.setQuery(cardColumns(), QStringLiteral("card"));
        ADOxfjr.setQuery(QStringLiteral("*"), QStringLiteral("card_xf"));
        ADOczjr.setQuery(QStringLiteral("*"), QStringLiteral("card_xgjr"));
        ADOcwg.setQuery(QStringLiteral("*"), QStringLiteral("cwg"));
        ADOjbzl.setQuery(QStringLiteral("*"), QStringLiteral("jbzl"));
        ADOhp.setQuery(QStringLiteral("*"), QStringLiteral("货品信息表"));
        ADOhpck_jf.setQuery(QStringLiteral("*"), QStringLiteral("积分出库信息详表"));
        ADOckcx_jf.setQuery(QStringLiteral("*"), QStringLiteral("积分出库信息表"));
        ADOksmc.clear();
        ADOksmc.setQuery(QStringLiteral("*"), QStringLiteral("系统信息表"));
        m_mainOpen = true;
    } catch (...) {
        const QString text = platform::currentExceptionText();
        platform::dialogs().information(QStringLiteral("数据库连接异常:") + text);
        return; // without the main database the report databases are not set up
    }

    try {
        // Two pairs of connections share a file; only the setup connection is opened here.
        reportConn.setFileName(Paths::reportDatabase());
        reportSetupConn.setFileName(Paths::reportDatabase());
        reportOneConn.setFileName(Paths::reportBufferDatabase());
        dateConn.setFileName(Paths::reportBufferDatabase());
        ADOreport_setup.clear();
        reportSetupConn.open();
        ADOreport_setup.setQuery(QStringLiteral("*"), QStringLiteral("report"));
        m_reportsOpen = true;
    } catch (...) {
        const QString text = platform::currentExceptionText();
        platform::dialogs().appMessage(QStringLiteral("加载报表数据出错：") + text);
    }
}

// Queries are closed first, then models cleared, then connections closed, and both open flags are
// reset.
void TForm_data::closeAll()
{
    for (platform::db::Query *q : {&ADOty, &ADOty1, &ADOty2, &ADOty3, &ADOinsert, &ADOdelete,
                                   &ADOreport, &ADOreport_one, &ADOdate})
        q->close();
    for (platform::db::LazyTableModel *m :
         {&ADOdorv, &ADOxfjr, &ADOczjr, &ADOcwg, &ADOjbzl, &ADOhp, &ADOhpck_jf, &ADOckcx_jf,
          &ADOksmc, &ADOjsxf, &ADOsyjsxf, &ADOreport_setup})
        m->clear();
    for (platform::db::Connection *c : {&conn, &reportConn, &reportSetupConn, &reportOneConn, &dateConn})
        c->close();
    m_mainOpen = false;
    m_reportsOpen = false;
}

} // namespace core
