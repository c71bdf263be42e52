#pragma once
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
namespace Ui { class Tform_hpzl; }
namespace core { class Services; }

namespace consumption {

class Tform_bchp;
class Tform_gyscx;

// The goods list over the data module's goods dataset beside the tree of
// goods categories: sorting and filtering by category, the record dialog to
// add, modify and view an item, the search dialog and the print. Its caption
// is its mode: the manager of the menu, or the goods picker of the
// points-exchange bill. Every opening makes a new list that goes when it
// closes.
class Tform_hpzl : public QWidget {
    Q_OBJECT
public:
    static const QString kManage; // "商品资料设定"
    static const QString kPicker; // "积分兑换单-选择商品"

    // An item as the picker hands it to the exchange bill.
    struct PickedGoods {
        QString jm, bm, xh, gg, dw, cshw;
        QVariant dhjf; // null when the item has no points
    };
    using Pick = std::function<void(const PickedGoods &goods)>;

    explicit Tform_hpzl(core::Services &services, QWidget *parent = nullptr);
    ~Tform_hpzl() override;

    // The menu command: shown over the disabled main window, caption
    // "商品资料设定".
    void openManager();
    // The exchange bill's goods pick: "选中&Z" shown, `bill` disabled until
    // the list closes. "选中&Z" or a double click on a row gives `pick` the
    // current item (the bill writes its line, moves to the quantity and runs
    // its checks there), enables the bill and closes the list.
    void openPicker(QWidget &bill, Pick pick);
    // A new list opened as the bill's picker (it goes when it closes).
    static Tform_hpzl *showPicker(core::Services &services, QWidget &bill, Pick pick);

    Ui::Tform_hpzl *form() const { return ui.get(); }
    Tform_bchp &record() const { return *m_record; }
    Tform_gyscx &search() const { return *m_search; }
    QLabel *statusPanel(int index) const { return m_panels[index]; }
    // The category last clicked (empty when none) and the current sort column.
    QString selectedCategory() const { return m_category; }
    QString sortColumn() const { return m_sortColumn; }

    void FormShow();
    void TreeView1Click();
    void RadioButton1Click(); // 商品类别
    void checkbox1Click();    // 升序
    void checkbox2Click();    // 降序
    void ToolButton1Click();  // 添加&A
    void ToolButton2Click();  // 修改&E
    void ToolButton3Click();  // 删除&D
    void ToolButton12Click(); // 查询&F
    void ToolButton9Click();  // 详情&S
    void ToolButton13Click(); // 刷新&R
    void ToolButton10Click(); // 打印&P
    void ToolButton15Click(); // 选中&Z
    void ToolButton11Click(); // 退出&X
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTree();
    void select(const QString &condition, const QVariantMap &binds, const QString &orderColumn, bool descending);
    // The list again, in the category last clicked (all goods when none),
    // ordered by the column the box names.
    void sortList(bool descending);
    void enableRecordButtons();
    QString currentCode() const;
    // The same; when the list is empty, a beep and `noneNotice`.
    QString currentCodeOr(const QString &noneNotice) const;

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_hpzl> ui;
    std::unique_ptr<Tform_bchp> m_record;
    std::unique_ptr<Tform_gyscx> m_search;
    QLabel *m_panels[2] = {};
    QString m_category;
    QString m_sortColumn = QStringLiteral("jm");
    QPointer<QWidget> m_bill;
    Pick m_pick;
};

} // namespace consumption
