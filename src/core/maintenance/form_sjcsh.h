#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TForm_sjcsh; }

namespace core {

class Services;

// The data initialization window: after the confirmation it empties the
// database (keeping "超级管理员" with an empty password and its rights) and
// ends the program without the exit question.
class TForm_sjcsh : public QDialog {
    Q_OBJECT
public:
    explicit TForm_sjcsh(Services &services);
    ~TForm_sjcsh() override;

    void BitBtn1Click(); // 开始数据初始化&A
    void BitBtn2Click(); // 取消&X

    Ui::TForm_sjcsh *form() const { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TForm_sjcsh> ui;
    Services &m_services;
};

} // namespace core
