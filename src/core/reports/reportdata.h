#pragma once
// What the designed reports read, and how a print button prepares it.
//
// The templates reach data only through the named data sets bound here, each
// a dataset of the data module:
//   "消费业务打印", "会员资料打印", "存款信息打印", "消费统计报表"
//                        ADOreport_one (the buffer table the caller left open)
//   "会员资料报表" ADOdorv      "会员消费记录" ADOxfjr    "用户操作记录" ADOczjr
//   "预计时消费记录" ADOjsxf    "所有计时消费记录" ADOsyjsxf
//   "积分信息表" ADOckcx_jf    "兑换积分信息详表" ADOhpck_jf
//   "商品资料明细表" ADOhp      "储物柜明细表" ADOcwg
//   "公司信息" ADOksmc          "查询日期" ADOdate (the report_sys row)
// A data set reads its dataset's rows as they stand when the report is laid
// out, in the dataset's order, with the dataset's column names.
//
// A print button prepares the data before the report manager opens (see
// OpenReportManager in form_report.h):
//   list windows    writeReportDateRanges({{ticked, from, to}, ...})
//   buffer windows  writeReportBuffer("report_card_zl", {{"卡号", kh}, ...})
//   statistics      writeReportRows("report_xftj", rows)

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace platform::db { class Connection; }

namespace platform::report { class ReportData; }

namespace core {

class TForm_data;

// Binds the data module's datasets under the names above.
void bindReportData(TForm_data &data, platform::report::ReportData &registry);


// First step of every designed print: the current operator into `yhmc` of the
// single report_sys row (edited, or appended when the table is empty).
// ADOdate is left open on that row. Database failures throw.
void storePrintOperator();

// The report_sys row as it now stands, read into ADOdate (the data set
// "查询日期"), whoever wrote it last. OpenReportManager does this before the
// manager opens.
void openReportParameters();

// One date filter of a list window: its two pickers and whether its box is
// ticked.
struct DateRange {
    bool ticked = false;
    QDate from;
    QDate to;
};

// List printers: the date ranges of the window's query into the report_sys
// row, in the window's order from date1/date2 on (at most four ranges). A
// ticked range is written as two short dates, one that is not ticked as
// "0000-00-00" twice; the columns beyond the window's ranges keep their
// values. ADOdate is left open on the row. Throws std::invalid_argument for
// more than four ranges, DbError for database failures.
void writeReportDateRanges(const QList<DateRange> &ranges);

// The print buffers of report_one.mdb that hold one row, and the one that
// holds a row per card.
bool isOneRowReportBuffer(const QString &table); // report_card_xf, report_card_zl, report_ckck

// Buffer printers: edits the single row of a one-row buffer (or appends one
// when the table is empty) with the given column -> text values and posts it;
// the database converts each text to the column's type, an empty text stores
// nothing (NULL). Columns not given keep their values. ADOreport_one is left
// open on the table ("select * from " + table). Throws std::invalid_argument
// for a table that is not a one-row buffer, DbError for an unknown column or
// a text the column cannot take.
void writeReportBuffer(const QString &table, const QMap<QString, QString> &values);

// The per-card buffer report_xftj: emptied, then one row appended per entry,
// all in one transaction; ADOreport_one is left open on the table.
void writeReportRows(const QString &table, const QList<QMap<QString, QString>> &rows);
// The same with the rows handed over one at a time, `row(i)` for i from 0 to
// count - 1, so that a buffer of many rows is never held whole.
void writeReportRows(const QString &table, int count, const std::function<QMap<QString, QString>(int)> &row);
// Refills a per-card print buffer ("report_xftj") from another database's
// connection `source`: the buffer's database is attached to it as "buffer",
// emptied and filled by `fill` (given the source and the buffer's schema,
// "buffer.") in one transaction, so that one insert ... select streams the
// rows across without holding them; then the buffer is opened for the
// report.
void refillReportRows(platform::db::Connection &source, const QString &table,
                      const std::function<void(platform::db::Connection &, const QString &)> &fill);

} // namespace core
