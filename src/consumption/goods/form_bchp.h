#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;
namespace Ui { class Tform_bchp; }
namespace core { class Services; }

namespace consumption {

class Tform_hplb_lb;

// The goods record dialog, in the mode its caption names: adding (it stays
// open for the next item after each save), modifying the item with a code
// (the code cannot change), or viewing its details (no save). The goods list
// that opened it stays disabled while it is open.
class Tform_bchp : public QWidget {
    Q_OBJECT
public:
    static const QString kAdd;     // "添加商品资料"
    static const QString kModify;  // "修改商品资料"
    static const QString kDetails; // "详细资料"

    explicit Tform_bchp(core::Services &services, QWidget *parent = nullptr);
    ~Tform_bchp() override;

    Ui::Tform_bchp *form() const { return ui.get(); }

    // Opens the dialog over `list` in a mode; adding starts empty with the
    // category given, modifying and details show the item with code `bm`.
    void open(QWidget &list, const QString &mode, const QString &bm, const QString &category = {});
    // Runs after every save, once the item is stored.
    std::function<void()> saved;

    // The category window of the last category pick (null when none is open).
    Tform_hplb_lb *categoryPick() const { return m_categories; }

    void BitBtn1Click();      // 保存&S
    void BitBtn2Click();      // 退出&X
    void SpeedButton2Click(); // the category pick
    // A change of the unit price or internal price box.
    void priceChanged(QLineEdit *box);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void emptyBoxes();
    void fillCategories();

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_bchp> ui;
    QPointer<QWidget> m_list;
    QPointer<Tform_hplb_lb> m_categories;
};

} // namespace consumption
