#pragma once
#include <QDate>
#include <QStringList>

namespace platform::db { class Connection; }

namespace core {

// What the maintenance removes: the kinds of rows ticked.
struct ClearChoice {
    bool journal = false; // "消费记录": card_xf by xfrq
    bool log = false;     // "操作记录": card_xgjr by the time in xgsj
    bool timing = false;  // "计时消费记录": card_js by yjssj
};

// Deletes the rows of the ticked kinds whose time lies from the start of
// `from` to the start of `to`, both included, in one transaction: a failure
// leaves every row in place (the error goes on). A log time written with one
// blank or two between date and time is compared by its date and time.
void clearRecords(platform::db::Connection &connection, const QDate &from, const QDate &to,
                  const ClearChoice &choice);

// The tables whose every row the initialization deletes, in order.
QStringList initializedTables();

// Empties the main database for a fresh start in one transaction: every row
// of initializedTables(), the rights and operator rows of every operator but
// "超级管理员", and that operator's password. A failure leaves the database
// as it was (the error goes on).
void initializeDatabase(platform::db::Connection &connection);

} // namespace core
