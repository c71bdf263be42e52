#pragma once
#include "core/windowkit.h"
#include "platform/values/money.h"

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QLabel;
namespace Ui { class TForm_XFJR; }
namespace core { class Services; }
namespace platform { class DataGrid; }
namespace platform::db { class Connection; }

namespace queries {

// Count and money sums of a set of journal rows.
struct JournalTotals {
    qint64 rows = 0;
    platform::Money xfje; // consumption
    platform::Money ckje; // deposits (refunds negative)
};

// The totals of `card_xf` rows under a condition ("" for every row), read by
// one aggregate statement. The sums are exact: each amount is taken in
// ten-thousandths before it is added.
JournalTotals journalTotals(platform::db::Connection &conn, const QString &where = {},
                            const QVariantMap &binds = {});

// The totals line under the list: the whole journal ("张磁卡记录") after the
// opening and "全部", a selection ("条记录") after a query or a card history.
enum class TotalsForm { WholeJournal, Selection };
QString totalsLine(TotalsForm form, const JournalTotals &totals);

// The consumption records window "磁卡消费记录查询": the money journal over
// the data module's shared journal dataset, narrowed by card number, holder
// and consumption date, with the count and sums of what is listed, red rows
// for a negative balance after the entry, and the summary of the card whose
// history is shown (see cardhistory.h).
class TForm_XFJR : public core::kit::QueryWindow {
    Q_OBJECT
public:
    explicit TForm_XFJR(core::Services &services, QWidget *parent = nullptr);
    ~TForm_XFJR() override;

    // Opening: empties the card-number and holder boxes, sets both dates to
    // today, lists every row by date and time of entry and writes the
    // whole-journal totals.
    void FormShow();

    void BitBtn8Click();  // 查询
    void BitBtn13Click(); // 第一条
    void BitBtn14Click(); // 最后条
    void BitBtn17Click(); // 全部
    void BitBtn10Click(); // 打印
    void BitBtn11Click(); // 退出

    // The condition of a query from the ticked filters, always with the
    // operator column not empty, and its bound values.
    QString queryCondition(QVariantMap *binds) const;
    // The text colour of a row: red when its balance after the entry is
    // below zero.
    QColor rowColor(int row) const;

    platform::DataGrid *grid() const;
    QString totalsText() const;
    void setTotalsText(const QString &text);

    Ui::TForm_XFJR *form() const { return ui.get(); }
    core::Services &services() const { return m_services; }

private:
    core::Services &m_services;
    std::unique_ptr<Ui::TForm_XFJR> ui;
    QLabel *m_totals = nullptr;
};

// Creates the window, captions it and runs its opening step (a failure there
// is not reported and ends the opening), or brings the open one (found
// through TabbedChildWindow::instance) forward. Checks no right: the
// consumption-records command does that first.
TForm_XFJR *openXFJR(core::Services &services, QWidget *parent = nullptr);

} // namespace queries
