#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui { class Tform_gyscx; }
namespace core { class Services; }

namespace consumption {

// The search dialog. In its goods mode "商品查询" it selects the goods of the
// data module's goods dataset by one field (equal to, or containing, the
// typed value); the window that opened it stays disabled while it is open.
class Tform_gyscx : public QWidget {
    Q_OBJECT
public:
    static const QString kGoodsSearch; // "商品查询"

    explicit Tform_gyscx(core::Services &services, QWidget *parent = nullptr);
    ~Tform_gyscx() override;

    Ui::Tform_gyscx *form() const { return ui.get(); }

    // Shows the goods search over `opener` (disabled until the dialog
    // closes): the goods fields, the first selected, the value box emptied
    // and focused. When a search finds goods, the dialog closes and `found`
    // runs.
    void openGoods(QWidget &opener, std::function<void()> found = {});

    void BitBtn1Click(); // 查询&F
    void BitBtn2Click(); // 退出&X

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    core::Services &m_services;
    std::unique_ptr<Ui::Tform_gyscx> ui;
    QPointer<QWidget> m_opener;
    std::function<void()> m_found;
};

} // namespace consumption
