#pragma once
#include "core/windowkit.h"

#include <QVariantMap>

#include <memory>

class QLabel;

namespace Ui { class Tform_ckcx_jf; }
namespace core { class Services; }
namespace platform { class DataGrid; }

namespace consumption {

class Tform_ckcx_qb_jf;

// The points-exchange bill query "积分兑换查询": one row per stored bill over
// the data module's ADOckcx_jf, filtered, sorted and totalled; it opens a
// bill in the bill window's view mode and the detail query, whose filter is
// this window's filter panel.
class Tform_ckcx_jf : public core::kit::QueryWindow {
    Q_OBJECT
public:
    static const QString kCaption; // "积分兑换查询"

    explicit Tform_ckcx_jf(core::Services &services, QWidget *parent = nullptr);
    ~Tform_ckcx_jf() override;

    Ui::Tform_ckcx_jf *form() const { return ui.get(); }
    platform::DataGrid *grid() const;
    QString totalsText() const;

    // The condition of the detail query: the ticked filters of the panel,
    // the goods code included; empty when nothing applies.
    QString detailCondition(QVariantMap *binds) const;
    // The date pair of the print: the dates of the 录单日期 filter when it is
    // ticked, otherwise none.
    void ActprintdateExecute() const;

    void FormShow();
    void BitBtn8Click();  // 查询&F
    void BitBtn13Click(); // 第一条&F
    void BitBtn14Click(); // 最后条&Z
    void BitBtn17Click(); // 查看单据&O
    void BitBtn10Click(); // 打印&P
    void BitBtn9Click();  // 查看明细&S
    void BitBtn4Click();  // 删除单据&D
    void BitBtn11Click(); // 退出&X

private:
    // The totals line and the list over the bills the filters select.
    void refresh(const QString &where, const QVariantMap &binds, const QString &order);
    QString sortOrder() const;

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_ckcx_jf> ui;
    QLabel *m_totals = nullptr;
    // The statement of the list shown, read again after a delete.
    QString m_where;
    QVariantMap m_binds;
    QString m_order;
};

} // namespace consumption
