#pragma once
#include "platform/db/db.h"
#include "report/report.h"

#include <QObject>
#include <QString>
#include <memory>

namespace core {

// The data module: the one connection to the main database, the
// general-purpose queries every window reuses, the datasets opened at start on
// the shared tables, and the report databases on connections of their own.
// Windows own no database objects; they use these.
class TForm_data : public QObject {
    Q_OBJECT
public:
    explicit TForm_data(QObject *parent = nullptr);
    ~TForm_data() override;

    // Opens everything as the program starts. Failures are reported to the
    // operator here and start-up goes on (every later operation reports its
    // own failure): "数据库连接异常:" for the main database, "加载报表数据出错："
    // for the report databases.
    void FormCreate();

    // Closes every dataset and connection (before the compressor may run).
    void closeAll();

    bool mainDatabaseOpen() const { return m_mainOpen; }
    bool reportDatabasesOpen() const { return m_reportsOpen; }

    // The main database.
    platform::db::Connection conn;

    // General-purpose queries: a user sets its own statement.
    platform::db::Query ADOty{conn};
    platform::db::Query ADOty1{conn};
    platform::db::Query ADOty2{conn};
    platform::db::Query ADOty3{conn};
    platform::db::Query ADOinsert{conn};
    platform::db::Query ADOdelete{conn};

    // Datasets on the shared tables, fetched lazily for the grids.
    platform::db::LazyTableModel ADOdorv{conn};     // cards (never the password column)
    platform::db::LazyTableModel ADOxfjr{conn};     // money journal
    platform::db::LazyTableModel ADOczjr{conn};     // card operation log
    platform::db::LazyTableModel ADOcwg{conn};      // lockers
    platform::db::LazyTableModel ADOjbzl{conn};     // basic lists
    platform::db::LazyTableModel ADOhp{conn};       // goods
    platform::db::LazyTableModel ADOhpck_jf{conn};  // points-exchange lines
    platform::db::LazyTableModel ADOckcx_jf{conn};  // points-exchange bills
    platform::db::LazyTableModel ADOksmc{conn};     // company information
    platform::db::LazyTableModel ADOjsxf{conn};     // prepaid timings
    platform::db::LazyTableModel ADOsyjsxf{conn};   // all timings

    // The report databases, each query on a connection of its own.
    platform::db::Connection reportConn;       // data/report.mdb for ADOreport
    platform::db::Connection reportSetupConn;  // data/report.mdb for ADOreport_setup
    platform::db::Connection reportOneConn;    // data/report_one.mdb for ADOreport_one
    platform::db::Connection dateConn;         // data/report_one.mdb for ADOdate
    platform::db::Query ADOreport{reportConn};
    platform::db::LazyTableModel ADOreport_setup{reportSetupConn};
    platform::db::Query ADOreport_one{reportOneConn};
    platform::db::Query ADOdate{dateConn};

    // The report component and its named data sets (core/reportdata.h).
    platform::report::ReportData reportData;
    platform::report::Report AcReport1;

    // The card columns that lists and reports read: every column of `card`
    // but the password.
    static QString cardColumns();

private:
    bool m_mainOpen = false;
    bool m_reportsOpen = false;
};

// The one data module of the running program (null before it is created):
// for the few places that go on without one. Statements use dataModule().
TForm_data *Form_data();
void setForm_data(TForm_data *module);
// The data module for a statement to run on; throws DbError while there is
// none.
TForm_data &dataModule();

// Whether an operator holds a right: a yhqxb row of that operator whose code
// equals `code` without regard to case ("N4" matches "n4") and whose pd is
// exactly "true" (the column compares without case, so "True" must not
// count). Database failures throw.
bool operatorHoldsRight(const QString &operatorName, const QString &code);

} // namespace core
