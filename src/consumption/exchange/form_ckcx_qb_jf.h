#pragma once
#include "core/tabbedchildwindow.h"

#include <QVariantMap>

#include <memory>

class QDockWidget;
class QLabel;
class QPlainTextEdit;

namespace Ui { class Tform_ckcx_qb_jf; }
namespace core { class Services; }
namespace platform { class DataGrid; }

namespace consumption {

class Tform_gyscx;

// The points-exchange detail query "积分兑换-出库单查询详细": one row per
// stored bill line over the data module's ADOhpck_jf, selected by the bill
// query's filter panel, searched by one field, totalled; it deletes lines
// and shows a line's remark in a dockable panel.
class Tform_ckcx_qb_jf : public core::TabbedChildWindow {
    Q_OBJECT
public:
    static const QString kCaption; // "积分兑换-出库单查询详细"

    explicit Tform_ckcx_qb_jf(core::Services &services, QWidget *parent = nullptr);
    ~Tform_ckcx_qb_jf() override;

    // The open detail query brought forward, or a new one with the filtered
    // query run, shown with its tab page.
    static Tform_ckcx_qb_jf *open(core::Services &services);

    Ui::Tform_ckcx_qb_jf *form() const { return ui.get(); }
    platform::DataGrid *grid() const;
    QString totalsText() const;
    Tform_gyscx *searchDialog() const { return m_search.get(); }
    QDockWidget *remarkPanel() const { return m_remarkPanel; }
    QString remarkText() const;

    // The lines the bill query's filter panel selects (all lines when it is
    // not open), with their totals.
    void filteredQuery();
    // The search dialog's search: the field equal to, or beginning with, the
    // value.
    void search(const QString &column, bool equal, const QString &value);

    void BitBtn13Click(); // 第一条&F
    void BitBtn14Click(); // 最后条&Z
    void BitBtn8Click();  // 查询&F
    void BitBtn17Click(); // 刷新&S
    void BitBtn10Click(); // 打印&P
    void BitBtn4Click();  // 删除&D
    void BitBtn11Click(); // 退出&X
    void showRemark();    // 显示此条备注内容 and the double click

private:
    void refresh(const QString &where, const QVariantMap &binds);

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_ckcx_qb_jf> ui;
    std::unique_ptr<Tform_gyscx> m_search;
    QLabel *m_totals = nullptr;
    QDockWidget *m_remarkPanel = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    bool m_remarkPlaced = false;
};

} // namespace consumption
