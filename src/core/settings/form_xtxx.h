#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class Tform_xtxx; }

namespace core {

class Services;

// The company information window: the single row of 系统信息表 that the
// reports print under "公司信息".
class Tform_xtxx : public QDialog {
    Q_OBJECT
public:
    explicit Tform_xtxx(Services &services);
    ~Tform_xtxx() override;

    // Empties the boxes and fills each from its column when it holds text.
    void FormShow();
    void BitBtn1Click(); // 保存&S
    void BitBtn2Click(); // 退出&X

    Ui::Tform_xtxx *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::Tform_xtxx> ui;
    Services &m_services;
};

} // namespace core
