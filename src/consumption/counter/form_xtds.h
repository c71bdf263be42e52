#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui { class Tform_xtds; }

namespace consumption {

class TForm_ckywcl;

// The low-balance prompt of a stored-value consumption that the balance does
// not cover: deposit, overdraft (where the card allows it) or cancel. A new
// one is created by each save that needs it.
class Tform_xtds : public QWidget {
    Q_OBJECT
public:
    explicit Tform_xtds(TForm_ckywcl *consumptionWindow, QWidget *parent = nullptr);
    ~Tform_xtds() override;

    Ui::Tform_xtds *form() const { return ui.get(); }

    void FormShow();
    // 存款&S: the deposit window in the mode "消费-磁卡存款", which hands the
    // new balance back and runs the consumption's save again.
    void BitBtn1Click();
    // 超支&C: close, then the password step.
    void BitBtn2Click();
    // 取消&X.
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::Tform_xtds> ui;
    QPointer<TForm_ckywcl> m_window;
};

} // namespace consumption
