#pragma once
#include "cards/cardcolour.h"
#include "core/windowkit.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui { class TForm_ckzl_cx; }
namespace core { class Services; }
namespace platform { class DataGrid; }

namespace queries {

// The card list of the card query and of the expiry reminder: the forty
// columns of the shared card dataset with their titles, widths, alignments,
// the hidden card kind and the footer (row count, sums of the money, count
// and points columns). Every column may be sorted by; nothing else may.
void setUpCardList(platform::DataGrid *grid);

// The text colour of a listed card: cards::cardRowColor, the register's rule.
using cards::cardRowColor;

// The card query "磁卡资料查询": looks through the cards of the shared card
// dataset without changing them, narrowed by up to eight filters, coloured,
// totalled and sorted, with the journal summary of the current card, its
// detail, its history and the printout of the list.
class TForm_ckzl_cx : public core::kit::QueryWindow {
    Q_OBJECT
public:
    explicit TForm_ckzl_cx(core::Services &services, QWidget *parent = nullptr);
    ~TForm_ckzl_cx() override;

    // Opening: empties the boxes, sets the pickers to today, fills the card
    // names and shows the summary. The list keeps what the shared card
    // dataset holds.
    void FormShow();

    void BitBtn8Click();  // 查询
    void BitBtn13Click(); // 第一条
    void BitBtn14Click(); // 最后条
    void BitBtn17Click(); // 刷新
    void BitBtn10Click(); // 打印
    void BitBtn9Click();  // 消费历史
    void BitBtn11Click(); // 退出
    void SpeedButton1Click(); // 详细
    void DBGrid1DblClick();

    // The summary of the current card: number, holder, balance and the
    // counts of its journal; all empty while the list is empty.
    void updateSummary();

    QColor rowColor(int row) const { return cardRowColor(grid(), row); }

    platform::DataGrid *grid() const;
    QString currentCardNumber() const;
    // Moves the current row; false (and no move) past either end.
    bool moveBy(int rows);

    Ui::TForm_ckzl_cx *form() const { return ui.get(); }
    core::Services &services() const { return m_services; }

private:
    void updatePrintButton();

    core::Services &m_services;
    std::unique_ptr<Ui::TForm_ckzl_cx> ui;
    QHash<int, QColor> m_rowColours; // of the rows drawn since the rows were read
};

// Creates the window with its caption and tab page and runs its opening
// step (a failure there is not reported), or brings the open one forward.
// Checks no right: the menu command does that first.
TForm_ckzl_cx *openCardQuery(core::Services &services, QWidget *parent = nullptr);

} // namespace queries
