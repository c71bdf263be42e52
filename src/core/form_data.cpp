#include "core/form_data.h"

#include "core/mainwindow/form_main.h"
#include "core/reports/reportdata.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/files/paths.h"

namespace core {

namespace {
TForm_data *g_module = nullptr;
}

TForm_data *Form_data() { return g_module; }
void setForm_data(TForm_data *module) { g_module = module; }

TForm_data &dataModule()
{
    if (!g_module)
        throw platform::db::DbError(QStringLiteral("数据模块尚未建立"));
    return *g_module;
}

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

TForm_data::~TForm_data()
{
    closeAll();
    if (g_module == this)
        g_module = nullptr;
}

void TForm_data::FormCreate()
{
    using platform::Paths;
    try {
        // Another running copy of the program has the database.
        if (Tform_main *mainWindow = form_main(); mainWindow && !mainWindow->holdsDatabase())
            throw platform::db::DbError(QStringLiteral("数据库正由另一个程序使用。"));
        conn.setFileName(Paths::mainDatabase());
        conn.open();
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
