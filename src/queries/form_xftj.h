#pragma once
#include "core/tabbedchildwindow.h"
#include "platform/values/money.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
namespace Ui { class TForm_XFTJ; }
namespace core { class Services; }
namespace platform::db { class Connection; }

namespace queries {

// The journal of one card number over a period, as the statistics count it.
struct CardStatistics {
    QString kh;
    qint64 rows = 0;         // journal rows
    qint64 deposits = 0;     // rows whose ckje is not 0
    platform::Money xfje;    // consumed, exact
    platform::Money ckje;    // paid in, exact
    bool hasCard = false;    // the card row was found
    QString ckr;             // of the card row
    QString gklx;            // of the card row
    platform::Money balance; // je of the card row
};

// What a statistics run selects: the card-number and holder filters (on
// the journal rows and on the card lookup) and the date range, when given.
struct StatisticsFilter {
    std::optional<QString> kh;
    std::optional<QString> ckr;
    std::optional<std::pair<QDate, QDate>> days; // xfrqrq from, through
};

// The statement of a statistics run and its bound values. Columns: kh, xf
// and ck (sums in ten-thousandths), n (rows), dep (rows whose ckje is not
// 0), has (the card row was found), ckr, gklx, je.
struct StatisticsStatement {
    QString sql;
    QVariantMap binds;
};
StatisticsStatement statisticsStatement(const StatisticsFilter &filter);

// The statistics per card number, in one grouped statement ordered by card
// number, kept on the connection as the temporary table xftj_run (in that
// order) for the print. Groups and sums take the rows of the date range, or without one
// the rows dated 2000-01-01 or later; the counts take the same rows with a
// date range and every row of the card without one. Sums are summed in
// ten-thousandths.
std::vector<CardStatistics> readStatistics(platform::db::Connection &conn, const StatisticsFilter &filter);

// The grid of the statistics: the rows of a run, held as read, and its
// totals row; the cells are written when shown. Before any run it holds one
// empty row.
class StatisticsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Kh, Ckr, Gklx, Consumptions, Deposits, Xfje, Ckje, Balance, ColumnCount };

    struct Totals {
        qint64 consumptions = 0;
        qint64 deposits = 0;
        platform::Money xfje, ckje, balance; // of the values shown
    };

    explicit StatisticsModel(QObject *parent = nullptr);

    // Back to the header and one empty row.
    void clear();
    // The card rows of a run, followed by the totals row.
    void setRows(std::vector<CardStatistics> rows);

    // The card rows of the last run (0 before any).
    int cardRows() const { return int(m_rows.size()); }
    const CardStatistics &cardRow(int row) const { return m_rows[size_t(row)]; }
    bool hasTotals() const { return m_ran; }
    const Totals &totals() const { return m_totals; }
    // A cell as shown; "" outside the rows.
    QString cell(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<CardStatistics> m_rows;
    Totals m_totals;
    bool m_ran = false;
};

// The consumption statistics window "磁卡消费统计": the journal summed per
// card number over a period, with the totals row, the summary line, the
// summary group of the selected row, the card's history and the print.
class TForm_XFTJ : public core::TabbedChildWindow {
    Q_OBJECT
public:
    explicit TForm_XFTJ(core::Services &services, QWidget *parent = nullptr);
    ~TForm_XFTJ() override;

    // Opening: empties the boxes, sets both dates to today; the grid holds
    // the header and one empty row.
    void FormShow();

    void BitBtn8Click();      // 查询: the statistics run
    void StringGrid1Click();  // the summary group follows the current row
    void BitBtn9Click();      // 消费历史
    void BitBtn10Click();     // 打印
    void BitBtn11Click();     // 退出

    StatisticsModel *model() const { return m_model; }
    int currentRow() const;
    void setCurrentRow(int row);
    QString summaryText() const;
    // Edit3 to Edit7.
    QStringList summaryGroup() const;

    Ui::TForm_XFTJ *form() const { return ui.get(); }

private:
    void showRowInSummary(int row);

    core::Services &m_services;
    std::unique_ptr<Ui::TForm_XFTJ> ui;
    StatisticsModel *m_model = nullptr;
    StatisticsFilter m_lastFilter; // of the rows the grid shows
    QLabel *m_summary = nullptr;
};

// The summary line of a run: r card rows and the five sums of the totals
// row as plain numbers.
QString statisticsSummaryLine(int cardRows, const StatisticsModel::Totals &totals);

// Registers the statistics window for "消费统计" (N7, also the tool button) with the main window:
// the window is created, captioned and opened (a failure of its opening step
// is not reported; the window stays).
void installConsumptionStatistics(core::Services &services);

} // namespace queries
