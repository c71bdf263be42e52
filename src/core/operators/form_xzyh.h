#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class Tform_xzyh; class Tform_yhkl; }

namespace core {

class Services;

// The add-operator window ("新增用户"): a name, a password and its
// confirmation; each new operator gets the 110 right rows, all "false".
class Tform_xzyh : public QDialog {
    Q_OBJECT
public:
    explicit Tform_xzyh(Services &services);
    ~Tform_xzyh() override;

    void BitBtn1Click(); // 确定&A
    void BitBtn2Click(); // 取消&C

    Ui::Tform_xzyh *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::Tform_xzyh> ui;
    Services &m_services;
};

// The change-password window ("修改用户口令") of the logged-in operator.
class Tform_yhkl : public QDialog {
    Q_OBJECT
public:
    explicit Tform_yhkl(Services &services);
    ~Tform_yhkl() override;

    // Empties the three boxes.
    void FormShow();
    void BitBtn1Click(); // 确定&A
    void BitBtn2Click(); // 取消&C

    Ui::Tform_yhkl *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::Tform_yhkl> ui;
    Services &m_services;
};

} // namespace core
