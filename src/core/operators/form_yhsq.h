#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>
#include <memory>

class QCheckBox;

namespace Ui { class Tform_yhsq; }

namespace core {

class Services;

// The rights window ("用户授权"): the 49 rights of an operator on four tabs,
// granted with 授权&A; 删除&D deletes the operator behind his own password.
class Tform_yhsq : public QDialog {
    Q_OBJECT
public:
    explicit Tform_yhsq(Services &services);
    ~Tform_yhsq() override;

    // The right code of every box (lower case), in tab order.
    static QStringList codes();

    // Fills the name list, clears the boxes and the name, disables the buttons.
    void FormShow();
    // A name chosen from the list (empty: none).
    void ComboBox1Change();
    void BitBtn1Click(); // 授权&A
    void BitBtn2Click(); // 取消&C
    void BitBtn3Click(); // 删除&D
    void BitBtn4Click(); // 退出&X
    void BitBtn5Click(); // 确定 of the delete-password group
    void BitBtn6Click(); // 取消 of the delete-password group
    // 全选 / 全清 of a tab (0 to 3).
    void selectTab(int tab, bool ticked);

    // The box of a right code.
    QCheckBox *box(const QString &code) const;
    // The operator chosen from the list (empty when none).
    QString chosenOperator() const { return m_chosen; }

    Ui::Tform_yhsq *form() const { return ui.get(); }

private:
    void clearBoxes();
    QList<QCheckBox *> tabBoxes(int tab) const;

    std::unique_ptr<Ui::Tform_yhsq> ui;
    Services &m_services;
    QString m_chosen;
};

} // namespace core
