/*
 * Lists the rows of card_js whose tzjs is not empty, in a grid over the data module's ADOsyjsxf,
 * filtered through the shared timing panel. 查询 builds the query from the ticked filters, and 全部
 * loads the table with no conditions. Rows are coloured by timingRowColor against the main
 * window's clock.
 */
#include "consumption/rooms/form_syjsxfcx.h"

#include "consumption/rooms/form_jsxfcx.h"
#include "core/form_data.h"
#include "core/services.h"
#include "platform/db/db.h"
#include "platform/ui/grid.h"
#include "platform/ui/look.h"
#include "ui_form_syjsxfcx.h"

#include <QTableView>

namespace consumption {

TForm_syjsxfcx::TForm_syjsxfcx(core::Services &services, QWidget *parent)
    : core::kit::QueryWindow(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_syjsxfcx>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_syjsxfcx"));
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->ToolButton11, 40);
    platform::look::acceptNumberKeys(ui->Edit1);

    m_panel = {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4, ui->CheckBox5, ui->CheckBox6,
               ui->Edit1, ui->Edit2,
               ui->DateTimePicker1, ui->DateTimePicker2, ui->DateTimePicker3, ui->DateTimePicker4,
               ui->DateTimePicker5, ui->DateTimePicker6, ui->ComboBox1};
    // This standing condition and the panel's filters together make up the 查询 query.
    setQueryTable(QStringLiteral("card_js"), QStringLiteral("tzjs <> ''"));
    setFilters(m_panel.filters());

    platform::DataGrid *list = ui->DBGrid1;
    // false picks the columns of all timings, which end in 实时计时消费.
    list->setColumns(timingColumns(false));
    // Without a data module the grid has no source, and timingRowColor then colours no row.
    if (core::TForm_data *data = core::Form_data())
        list->setSource(&data->ADOsyjsxf);
    list->setRowColor([this](int row) { return rowColor(row); });

    core::kit::connectButtons<TForm_syjsxfcx>(this, {
        {ui->ToolButton12, &TForm_syjsxfcx::ToolButton12Click}, {ui->ToolButton4, &TForm_syjsxfcx::ToolButton4Click},
        {ui->ToolButton1, &TForm_syjsxfcx::ToolButton1Click},   {ui->ToolButton16, &TForm_syjsxfcx::ToolButton16Click},
        {ui->ToolButton11, &TForm_syjsxfcx::ToolButton11Click}, {ui->BitBtn10, &TForm_syjsxfcx::BitBtn10Click},
    });
    auto printable = [this] { ui->BitBtn10->setEnabled(m_services.hasReportManager()); };
    connect(&m_services, &core::Services::changed, this, printable);
    // Run once now and again on each change of the services, so the print button follows whether a
    // report manager is present.
    printable();
    keepAsOpenWindow();
    // Sets the panel's boxes and dates at construction.
    FormShow();
}

TForm_syjsxfcx::~TForm_syjsxfcx() = default;

void TForm_syjsxfcx::FormShow()
{
    m_panel.reset();
}

void TForm_syjsxfcx::FormClose()
{
    pauseReminderMusic();
}

platform::DataGrid *TForm_syjsxfcx::grid() const
{
    return ui->DBGrid1;
}

QColor TForm_syjsxfcx::rowColor(int row) const
{
    return timingRowColor(*grid(), row, clockNow());
}

void TForm_syjsxfcx::ToolButton12Click()
{
    core::TForm_data &data = core::dataModule();
    QVariantMap binds;
    const QString source = querySource(&binds);
    try {
        data.ADOsyjsxf.setQuery(QStringLiteral("*"), source, binds, QStringLiteral("id"));
    } catch (...) {
        data.ADOsyjsxf.clear();
        // A failed query leaves an empty grid rather than the previous result, and the error is
        // passed on.
        throw;
    }
}

void TForm_syjsxfcx::ToolButton4Click()
{
    core::TForm_data &data = core::dataModule();
    try {
        // 全部 applies neither the panel's filters nor the tzjs condition set in the constructor.
        data.ADOsyjsxf.setQuery(QStringLiteral("*"), QStringLiteral("card_js"), {}, QStringLiteral("id"));
    } catch (...) {
        data.ADOsyjsxf.clear();
        throw;
    }
}

void TForm_syjsxfcx::ToolButton1Click()
{
    grid()->first();
}

void TForm_syjsxfcx::ToolButton16Click()
{
    grid()->last();
}

void TForm_syjsxfcx::ToolButton11Click()
{
    close();
}

void TForm_syjsxfcx::BitBtn10Click()
{
    // The panel's date ranges are handed along with the report name, for the report's dates.
    m_services.openReportManager(QStringLiteral("所有计时消费记录报表"), [this] { m_panel.writeReportDates(); });
}

} // namespace consumption
