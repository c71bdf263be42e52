#pragma once
#include "consumption/tree/treeeditor.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace Ui { class Tform_hplb; }
namespace core { class Services; }

namespace consumption {

class TForm_ckywcl;

// The list of rooms and tables let by the hour: a tree of at most three levels
// in 房台号表, each node with an hourly price. One instance lives from
// start-up to exit; closing hides it. Its caption is its mode: the settings
// of the menu, or a pick for the consumption window's prepaid or real-time
// timing, which writes the picked room into that window's boxes.
class Tform_hplb : public QWidget {
    Q_OBJECT
public:
    static const QString kSettings;     // "房台号设置"
    static const QString kPrepaidPick;  // "预付款计时选择房台号"
    static const QString kRealTimePick; // "实时计时选择房台号"

    explicit Tform_hplb(core::Services &services, QWidget *parent = nullptr);
    ~Tform_hplb() override;

    Ui::Tform_hplb *form() const { return ui.get(); }
    TreeEditor &tree() { return *m_tree; }

    // The menu command: the settings caption, the use recorded, shown over
    // the disabled main window.
    void openSettings();
    // The consumption window's room pick in one of the two pick modes: shown
    // with 选中 over the disabled consumption window.
    void openPick(TForm_ckywcl &window, const QString &mode);

    void FormShow();
    void TreeView1Click();
    void TreeView1DblClick();
    void BitBtn1Click(); // 添加&A
    void BitBtn2Click(); // 保存&S
    void BitBtn3Click(); // 取消&C
    void BitBtn4Click(); // 删除&D
    void BitBtn5Click(); // 修改&E
    void BitBtn6Click(); // 退出&X
    void BitBtn7Click(); // 选中&A
    void BitBtn9Click(); // 维护&H

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool mayEdit() const;

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_hplb> ui;
    std::unique_ptr<TreeEditor> m_tree;
    QPointer<TForm_ckywcl> m_pickFor;
};

} // namespace consumption
