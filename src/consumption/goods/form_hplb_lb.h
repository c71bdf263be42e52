#pragma once
#include "consumption/tree/treeeditor.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui { class Tform_hplb_lb; }
namespace core { class Services; }

namespace consumption {

// The tree of goods categories in hplbb, at most three levels under the root
// "商品类别", kept like the room list. Its caption is its mode: the settings
// of the menu (over the disabled main window), or the category pick of the
// goods record dialog, whose 选中 hands the chosen name back. A new window is
// made at every opening and goes when it closes.
class Tform_hplb_lb : public QWidget {
    Q_OBJECT
public:
    static const QString kSettings;  // "商品类别设定"
    static const QString kGoodsPick; // "商品资料--选择商品类别"

    explicit Tform_hplb_lb(core::Services &services, QWidget *parent = nullptr);
    ~Tform_hplb_lb() override;

    Ui::Tform_hplb_lb *form() const { return ui.get(); }
    TreeEditor &tree() { return *m_tree; }

    // The menu command: shown over the disabled main window, the use
    // recorded, the caption written last.
    void openSettings();
    // The goods record dialog's pick: 选中 enabled, the boxes emptied, the
    // dialog disabled until the window closes; 选中 gives `pick` the name.
    void openPick(QWidget &dialog, std::function<void(const QString &category)> pick);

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

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    core::Services &m_services;
    std::unique_ptr<Ui::Tform_hplb_lb> ui;
    std::unique_ptr<TreeEditor> m_tree;
    QPointer<QWidget> m_pickFor;
    std::function<void(const QString &)> m_pick;
};

// The layout of the goods categories' tree (the shared tree's rules on
// hplbb, names as wide as the goods' category column).
TreeTableLayout goodsCategoryTree();

} // namespace consumption
