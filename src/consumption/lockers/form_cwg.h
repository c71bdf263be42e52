#pragma once
#include "consumption/lockers/lockers.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
namespace Ui { class TForm_cwg; }
namespace core { class Services; }
namespace platform { class DataGrid; }

namespace consumption {

// The locker list over the data module's lockers dataset, in two modes: the
// manager "储物柜管理" (add, modify, delete, rent, release, search, print) and
// the read-only view "储物柜查询" of the lockers rented by one card, where
// every editing command does nothing whichever way it is reached.
class TForm_cwg : public QDialog {
    Q_OBJECT
public:
    static const QString ManageMode; // "储物柜管理"
    static const QString ViewMode;   // "储物柜查询"

    explicit TForm_cwg(core::Services &services, QWidget *parent = nullptr);
    ~TForm_cwg() override;

    bool isViewMode() const;

    // The search: re-selects the lockers dataset by state, field and value.
    void SpeedButton1Click();

    void ToolButton1Click();  // 添加&A
    void ToolButton2Click();  // 修改&E
    void ToolButton3Click();  // 删除&D
    void ToolButton5Click();  // 上一&M
    void ToolButton6Click();  // 下一&N
    void ToolButton15Click(); // 出租&Z
    void ToolButton13Click(); // 解租&R
    void ToolButton10Click(); // 打印&P
    void ToolButton11Click(); // 退出&X

    // Turns the list into the view of one card's lockers: the search on the
    // renting card, the editing buttons and the search panel hidden, the
    // caption "储物柜查询".
    void showCardView(const QString &cardNumber);

    platform::DataGrid *grid() const;
    QLabel *statusPanel(int index) const;
    Ui::TForm_cwg *form() const { return ui.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    // The current locker as stored; id 0 when the list is empty.
    lockers::Locker currentLocker() const;
    // The current locker for a change; none in the view mode, or (with a
    // beep and `noneNotice`) when the list is empty.
    std::optional<lockers::Locker> lockerToChange(const QString &noneNotice) const;
    // Opens the record dialog in a mode on the current locker and reads the
    // list again when it saved.
    void openRecord(const QString &mode, const lockers::Locker &current);
    void restoreEditing();

    core::Services &m_services;
    std::unique_ptr<Ui::TForm_cwg> ui;
    QLabel *m_panels[2] = {};
    bool m_cardOnly = false;
};

// The read-only view of the lockers rented by a card, shown modally over
// `owner`; open to every operator.
void showCardLockers(core::Services &services, const QString &cardNumber, QWidget *owner);

} // namespace consumption
