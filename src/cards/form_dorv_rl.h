#pragma once
#include <QColor>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include "core/windowkit.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui { class Tform_dorv_rl; }
namespace platform { class DataGrid; }
namespace core { class Services; }

namespace cards {

// The card register "磁卡综合管理": the list of all sold cards over the
// shared card dataset, its filters, colours and totals, and the card
// operations started on the list's current card. Refund and re-enable are
// performed here; the other operations open the windows that hold them.
class Tform_dorv_rl : public core::kit::QueryWindow {
    Q_OBJECT
public:
    // The buttons whose windows live elsewhere. Each stays disabled until
    // its handler is set; the register's own checks (an empty list, the card
    // kind for a count recharge) run before the handler is called.
    enum class Command {
        Sale,          // "售卡&S"
        BatchSale,     // "批量售卡&O"
        Modify,        // "修改&G"
        Deposit,       // "存款&C"
        CountRecharge, // "冲次&Q"
        Correction,    // "冲帐&C"
        Disable,       // "禁用&J"
        Detail,        // "详细&D" and a double click on a row
        Print,         // "打印&P"
        History,       // "消费历史&L"
    };
    using Handler = std::function<void(Tform_dorv_rl &window)>;
    // Sets (or, with an empty handler, removes) the handler of a command in
    // the program's services, for every register opened from now on and the
    // one that is open.
    static void setHandler(core::Services &services, Command command, Handler handler);
    bool hasHandler(Command command) const;

    explicit Tform_dorv_rl(core::Services &services, QWidget *parent = nullptr);
    ~Tform_dorv_rl() override;

    // Opening: empties the text and combo boxes, sets the date pickers to
    // today and fills the card names. Runs no query.
    void FormShow();

    void BitBtn1Click();  // 售卡
    void BitBtn2Click();  // 批量售卡
    void BitBtn3Click();  // 修改
    void BitBtn4Click();  // 存款
    void BitBtn5Click();  // 冲次
    void BitBtn6Click();  // 冲帐
    void BitBtn7Click();  // 退卡
    void BitBtn8Click();  // 禁用
    void BitBtn9Click();  // 解禁
    void BitBtn10Click(); // 刷新
    void BitBtn11Click(); // 详细
    void BitBtn12Click(); // 第一条
    void BitBtn13Click(); // 最后条
    void BitBtn14Click(); // 打印
    void BitBtn15Click(); // 消费历史
    void BitBtn16Click(); // 退出
    void BitBtn17Click(); // 查询
    void DBGridEh1DblClick();

    // The text colour of a row of the list.
    QColor rowColor(int row) const;

    // For the windows opened from the register: the list, its current card
    // and moving along it.
    platform::DataGrid *grid() const;
    QString currentCardNumber() const;
    QVariant currentValue(const QString &field) const;
    bool moveBy(int rows);
    // Reads the list again after a write, staying on the current card (on
    // the same row number when the card has gone).
    void refreshList();

    Ui::Tform_dorv_rl *form() const { return ui.get(); }
    core::Services &services() const { return m_services; }

protected:
    void FormClose() override;

private:
    // Runs a command's handler, after refusing an empty list with its notice
    // when it has one.
    void runCommand(Command command, const QString &emptyNotice);
    void updateCommandButtons();
    QString currentOperator() const;

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_dorv_rl> ui;
};

// Opens the card register (or brings the open one, found through
// TabbedChildWindow::instance, forward) and returns it.
Tform_dorv_rl *openCardRegister(core::Services &services, QWidget *parent = nullptr);

} // namespace cards
