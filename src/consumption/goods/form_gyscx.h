#pragma once
#include <QList>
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
// typed value); in its other modes it hands the field, the comparison and the
// value to the window that opened it. The opener stays disabled while the
// dialog is open.
class Tform_gyscx : public QWidget {
    Q_OBJECT
public:
    static const QString kGoodsSearch;          // "商品查询"
    static const QString kExchangeDetailSearch; // "积分兑换-出库信息详细查询"

    // A field offered in the condition box and the column it searches.
    struct Field {
        QString caption;
        QString column;
    };
    // The search a window runs: the column, whether the comparison is "="
    // (otherwise the value begins the field) and the value.
    using Search = std::function<void(const QString &column, bool equal, const QString &value)>;

    explicit Tform_gyscx(core::Services &services, QWidget *parent = nullptr);
    ~Tform_gyscx() override;

    Ui::Tform_gyscx *form() const { return ui.get(); }

    // Shows the goods search over `opener` (disabled until the dialog
    // closes): the goods fields, the first selected, the value box emptied
    // and focused. When a search finds goods, the dialog closes and `found`
    // runs.
    void openGoods(QWidget &opener, std::function<void()> found = {});

    // Shows the dialog over `opener` (disabled until it closes) with the
    // caption and the fields, the first selected, the value box emptied and
    // focused. 查询 with a value runs `search` and closes the dialog.
    void openSearch(QWidget &opener, const QString &caption, const QList<Field> &fields, Search search);

    void BitBtn1Click(); // 查询&F
    void BitBtn2Click(); // 退出&X

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    core::Services &m_services;
    std::unique_ptr<Ui::Tform_gyscx> ui;
    QPointer<QWidget> m_opener;
    std::function<void()> m_found;
    QList<Field> m_fields;
    Search m_search; // set outside the goods mode
    void showOver(QWidget &opener, const QString &caption);
};

} // namespace consumption
