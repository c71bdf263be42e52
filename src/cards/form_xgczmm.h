#pragma once
#include <QDialog>

#include <memory>

namespace Ui { class TForm_xgczmm; }
namespace core { class Services; }

namespace cards {

// The card password change "修改磁卡密码": sets a new password on a card and
// switches its password protection on. A protected card's old password must
// match; the new password and its confirmation must agree for every card.
class TForm_xgczmm : public QDialog {
    Q_OBJECT
public:
    // The main-menu command: a new dialog (freed when it closes), shown
    // modeless with the four boxes empty and the focus in the card box, the
    // main window disabled until it closes.
    static TForm_xgczmm *open(core::Services &services);

    explicit TForm_xgczmm(core::Services &services, QWidget *parent = nullptr);
    ~TForm_xgczmm() override;

    void Edit1KeyPress(); // Enter in the card box
    void BitBtn1Click();  // 确定&A
    void BitBtn2Click();  // 取消&X

    Ui::TForm_xgczmm *form() const { return ui.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    core::Services &m_services;
    std::unique_ptr<Ui::TForm_xgczmm> ui;
};

} // namespace cards
