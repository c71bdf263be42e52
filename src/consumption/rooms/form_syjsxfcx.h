#pragma once
#include "consumption/rooms/timingquery.h"
#include "core/windowkit.h"

#include <QColor>

#include <memory>

namespace Ui { class TForm_syjsxfcx; }
namespace core { class Services; }
namespace platform { class DataGrid; }

namespace consumption {

// All timings, prepaid and real-time, "所有计时消费查询": a query window
// over the data module's ADOsyjsxf.
class TForm_syjsxfcx : public core::kit::QueryWindow {
    Q_OBJECT
public:
    explicit TForm_syjsxfcx(core::Services &services, QWidget *parent = nullptr);
    ~TForm_syjsxfcx() override;

    void FormShow();

    void ToolButton12Click(); // 查询
    void ToolButton4Click();  // 全部
    void ToolButton1Click();  // 第一条
    void ToolButton16Click(); // 最后条
    void ToolButton11Click(); // 退出
    void BitBtn10Click();     // 打印

    QColor rowColor(int row) const;
    platform::DataGrid *grid() const;
    Ui::TForm_syjsxfcx *form() const { return ui.get(); }

protected:
    void FormClose() override;

private:
    core::Services &m_services;
    std::unique_ptr<Ui::TForm_syjsxfcx> ui;
    TimingFilterPanel m_panel;
};

} // namespace consumption
