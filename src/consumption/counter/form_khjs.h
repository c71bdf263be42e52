#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TForm_khjs; }

namespace consumption {

// The card unlock: clears the lock flag of the card typed or swiped, one card
// after another, until it is closed. Who may open it is decided where it is
// opened (the unlock right).
class TForm_khjs : public QDialog {
    Q_OBJECT
public:
    explicit TForm_khjs(QWidget *parent = nullptr);
    ~TForm_khjs() override;

    Ui::TForm_khjs *form() const { return ui.get(); }

    void FormShow();
    // 确定&A.
    void BitBtn1Click();
    // 取消&X.
    void BitBtn2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TForm_khjs> ui;
};

} // namespace consumption
