#pragma once
#include "core/windowkit.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QLabel;
namespace Ui { class TForm_CZJR; }
namespace core { class Services; }
namespace platform { class DataGrid; }
namespace platform::db { class Connection; }

namespace queries {

// The operation log window "操作记录查询": the card operation log over the
// data module's shared log dataset, narrowed by card number, holder,
// operator and operation date, with the count of the whole log or the count
// and balance sum of a selection in the status bar; it prints the list and
// may clear the whole log, which leaves the one row naming who cleared it.
class TForm_CZJR : public core::kit::QueryWindow {
    Q_OBJECT
public:
    explicit TForm_CZJR(core::Services &services, QWidget *parent = nullptr);
    ~TForm_CZJR() override;

    // Opening: empties the boxes, fills the operator list, lists the whole
    // log with its count and sets both dates to today.
    void FormShow();

    void BitBtn8Click();  // 查询
    void BitBtn13Click(); // 第一条
    void BitBtn14Click(); // 最后条
    void BitBtn17Click(); // 刷新
    void BitBtn10Click(); // 打印
    void BitBtn9Click();  // 清除记录
    void BitBtn11Click(); // 退出

    // The condition of a query from the ticked filters, always with the
    // logged state not empty, and its bound values.
    QString queryCondition(QVariantMap *binds) const;

    platform::DataGrid *grid() const;
    QString totalsText() const;

    Ui::TForm_CZJR *form() const { return ui.get(); }

private:
    void listWholeLog();
    void setTotalsText(const QString &text);

    core::Services &m_services;
    std::unique_ptr<Ui::TForm_CZJR> ui;
    QLabel *m_totals = nullptr;
};

// The totals line of the whole log: "合计：【n】条操作记录。"
QString logCountLine(qint64 rows);
// The totals line of a selection: "合计：【n】条记录,合计金额为：【s】元。",
// s the plain sum of the balances (empty when no row has one).
QString logSelectionLine(qint64 rows, const QString &sum);

// Registers the operation log window for "操作记录" (N13) with the main window:
// the window is created, captioned and opened (a failure of its opening step
// is not reported; the window stays).
void installOperationLog(core::Services &services);

} // namespace queries
