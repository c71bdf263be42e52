#include "queries/form_ckzl_cx.h"
#include "cards/cardcolour.h"

#include "cards/form_dorv_sk.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/reportdata.h"
#include "core/services.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "queries/cardhistory.h"
#include "ui_form_ckzl_cx.h"

#include <QItemSelectionModel>
#include <QPalette>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace queries {

using platform::DataGrid;
using platform::GridColumn;
using Kind = platform::GridColumn::Kind;
using Footer = platform::GridColumn::Footer;

namespace {

const QString kCaption = QStringLiteral("磁卡资料查询");
const QString kNormal = QStringLiteral("正常");

QList<GridColumn> cardColumns()
{
    constexpr Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight, C = Qt::AlignHCenter;
    auto col = [](const char *field, const char *title, int width, Qt::Alignment alignment, Kind kind = Kind::Text,
                  Footer footer = Footer::None) {
        return GridColumn::of(field, title, width, kind, footer).aligned(alignment);
    };
    constexpr int gridDefault = 64;
    QList<GridColumn> columns{
        col("zt", "状态", 55, L, Kind::Text, Footer::Count),
        col("kh", "卡号", 80, L),
        col("skje", "售卡金额", 65, R, Kind::Money, Footer::Sum),
        col("je", "可消费金额", 65, R, Kind::Money, Footer::Sum),
        col("zk", "折扣", 45, L, Kind::Number),
        col("sfjc_zkk", "卡类型", 50, L),
        col("kmc", "卡名称", 50, C),
        col("jcklx", "计次卡类型", 65, C),
        col("hjgw", "会籍顾问", 55, C),
        col("gklx", "顾客类型", 75, C),
        col("cwg", "租用储物柜", 70, C),
        col("cwgsl", "储物柜数量", 70, R, Kind::Number, Footer::Sum),
        col("xfcs", "消费次数", 65, R),
        col("yxfcs", "已消费次数", 65, R, Kind::Number, Footer::Sum),
        col("skrq", "售卡日期", 80, C, Kind::Date),
        col("xqxf", "限期消费", 56, C),
        col("ssjs", "禁止实时计时", 75, C),
        col("dqrq", "到期日期", 75, C, Kind::Date),
        col("zjxfrq", "最近消费日期", 75, C, Kind::Date),
        col("zjckrq", "最近存款日期", 75, C, Kind::Date),
        col("ynjfxf", "是否积分消费", 75, C),
        col("mxfje", "消费金额/积分", 80, R, Kind::Money),
        col("jf", "积分", gridDefault, L, Kind::Number),
        col("xfzje", "消费总金额", 75, R, Kind::Money),
        col("zjf", "总积分", 65, R, Kind::Number, Footer::Sum),
        col("ydhjf", "已兑换积分", 65, R, Kind::Number, Footer::Sum),
        col("ckr", "持卡人", 60, C),
        col("xb", "性别", 40, C),
        col("nl", "年龄", 40, C, Kind::Number),
        col("gksr", "顾客生日", 60, C, Kind::Date),
        col("gj", "国籍", 55, C),
        col("Email", "Email", 75, C),
        col("zz", "住址", 90, C),
        col("gs", "公司", 90, C),
        col("gkzjh", "顾客证件号", 75, C),
        col("zw", "职务", 55, C),
        col("sj", "手机", 60, C),
        col("gkdh", "顾客电话", 80, C),
        col("cz", "传真", 60, C),
        col("bz", "备注", 200, C),
    };
    columns[5].visible = false; // the card kind is listed but not shown
    return columns;
}

QString balanceText(const QVariant &je)
{
    if (!je.isValid() || je.isNull())
        return QString();
    return platform::db::moneyOf(je).toPlainText();
}

// The card query's list as the list of a registration window. While the
// query is open it moves the query's current row (the summary follows);
// once the query has closed it goes on along the rows of the shared card
// dataset the query listed, from the row the query was on.
class QueryCardList : public cards::CardList {
public:
    explicit QueryCardList(TForm_ckzl_cx &window)
        : m_window(&window)
        , m_rows(window.grid()->source())
        , m_row(std::make_shared<int>(window.grid()->currentRow()))
    {
        // The row is followed as it moves in the query, so that it is known
        // after the query has gone.
        if (!m_rows)
            return;
        QObject::connect(window.grid()->view()->selectionModel(), &QItemSelectionModel::currentRowChanged,
                         m_rows.data(), [row = m_row, grid = QPointer<platform::DataGrid>(window.grid())] {
                             if (grid && grid->currentRow() >= 0)
                                 *row = grid->currentRow();
                         });
    }
    QString currentCardNumber() const override
    {
        if (m_window)
            return m_window->currentCardNumber();
        if (!m_rows || *m_row < 0 || m_rows->rowCount() == 0)
            return QString();
        // A shorter selection made since ends at its last row.
        *m_row = std::min(*m_row, m_rows->rowCount() - 1);
        return platform::db::textOf(m_rows->value(*m_row, QStringLiteral("kh")));
    }
    bool moveBy(int rows) override
    {
        if (m_window)
            return m_window->moveBy(rows);
        if (!m_rows || *m_row < 0)
            return false;
        const int target = std::min(*m_row, m_rows->rowCount() - 1) + rows;
        if (target < 0 || target >= m_rows->rowCount())
            return false;
        *m_row = target;
        return true;
    }
    void refresh() override
    {
        if (m_window)
            m_window->grid()->refreshKeepingRecord(QStringLiteral("kh"));
        else if (m_rows)
            m_rows->refresh();
    }

private:
    QPointer<TForm_ckzl_cx> m_window;
    QPointer<platform::db::LazyTableModel> m_rows; // the shared card dataset
    std::shared_ptr<int> m_row;                    // the query's last current row
};

} // namespace

// --- the card list ------------------------------------------------------------

void setUpCardList(DataGrid *grid)
{
    grid->setColumns(cardColumns());
    if (core::TForm_data *data = core::Form_data())
        grid->setSource(&data->ADOdorv);
}

// --- the window -------------------------------------------------------------

TForm_ckzl_cx::TForm_ckzl_cx(core::Services &services, QWidget *parent)
    : core::kit::QueryWindow(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_ckzl_cx>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_ckzl_cx"));
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->BitBtn11, 40);
    platform::look::acceptNumberKeys(ui->Edit2);

    // The summary is shown, not edited.
    platform::look::makeSummaryBoxes({ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7});

    DataGrid *list = ui->DBGrid1;
    setUpCardList(list);
    // The colour is asked for every cell: each row's is decided once per
    // reading of the rows.
    list->setRowColor([this](int row) {
        const auto it = m_rowColours.constFind(row);
        if (it != m_rowColours.cend())
            return it.value();
        if (m_rowColours.size() > 4096)
            m_rowColours.clear();
        return m_rowColours.insert(row, rowColor(row)).value();
    });
    connect(list->gridModel(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_rowColours.clear(); });
    connect(list->gridModel(), &QAbstractItemModel::dataChanged, this, [this] { m_rowColours.clear(); });
    connect(list, &DataGrid::rowDoubleClicked, this, [this](int) { platform::guarded([this] { DBGrid1DblClick(); }); });
    // The summary follows the current card: a move, a new selection, a
    // refresh (the current row is set again after every reset that leaves
    // rows) and an emptied list.
    connect(list->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { platform::guarded([this] { updateSummary(); }); });
    connect(list->gridModel(), &QAbstractItemModel::modelReset, this, [this] {
        if (grid()->isEmpty())
            platform::guarded([this] { updateSummary(); });
    });

    core::kit::connectButtons<TForm_ckzl_cx>(this, {
        {ui->BitBtn8, &TForm_ckzl_cx::BitBtn8Click},   {ui->BitBtn13, &TForm_ckzl_cx::BitBtn13Click},
        {ui->BitBtn14, &TForm_ckzl_cx::BitBtn14Click}, {ui->BitBtn17, &TForm_ckzl_cx::BitBtn17Click},
        {ui->BitBtn10, &TForm_ckzl_cx::BitBtn10Click}, {ui->BitBtn9, &TForm_ckzl_cx::BitBtn9Click},
        {ui->BitBtn11, &TForm_ckzl_cx::BitBtn11Click}, {ui->SpeedButton1, &TForm_ckzl_cx::SpeedButton1Click},
    });

    // The filters, each over the fixed condition that the state is not
    // empty. Date ranges include both days.
    using core::kit::dateRangeFilter;
    using core::kit::textFilter;
    setQueryTable(QStringLiteral("card"), QStringLiteral("zt <> ''"));
    setFilters({
        textFilter(ui->CheckBox1, QStringLiteral("kh"), [this] { return ui->Edit2->text(); }),
        textFilter(ui->CheckBox2, QStringLiteral("ckr"), [this] { return ui->Edit1->text(); }),
        textFilter(ui->CheckBox3, QStringLiteral("zt"), [this] { return ui->ComboBox1->currentText(); }),
        textFilter(ui->CheckBox8, QStringLiteral("kmc"), [this] { return ui->ComboBox2->currentText(); }),
        dateRangeFilter(ui->CheckBox4, QStringLiteral("skrq"), ui->DateTimePicker1, ui->DateTimePicker2),
        dateRangeFilter(ui->CheckBox5, QStringLiteral("dqrq"), ui->DateTimePicker3, ui->DateTimePicker4),
        dateRangeFilter(ui->CheckBox6, QStringLiteral("zjxfrq"), ui->DateTimePicker5, ui->DateTimePicker6),
        dateRangeFilter(ui->CheckBox7, QStringLiteral("zjckrq"), ui->DateTimePicker7, ui->DateTimePicker8),
    });

    connect(&m_services, &core::Services::changed, this, [this] { updatePrintButton(); });
    updatePrintButton();
    keepAsOpenWindow();
}

TForm_ckzl_cx::~TForm_ckzl_cx() = default;

void TForm_ckzl_cx::updatePrintButton()
{
    // Designed prints exist only with a report manager.
    ui->BitBtn10->setEnabled(m_services.hasReportManager());
}

void TForm_ckzl_cx::FormShow()
{
    ui->Edit2->clear();
    ui->Edit1->clear();
    for (QComboBox *box : {ui->ComboBox1, ui->ComboBox2}) {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    const QDate today = platform::Clock::today();
    for (QDateEdit *picker : {ui->DateTimePicker1, ui->DateTimePicker2, ui->DateTimePicker3, ui->DateTimePicker4,
                              ui->DateTimePicker5, ui->DateTimePicker6, ui->DateTimePicker7, ui->DateTimePicker8})
        picker->setDate(today);

    // The card names of the lookup table, in the order read.
    const QStringList names =
        platform::db::columnTexts(core::dataModule().conn, QStringLiteral("select kmc from jbzl where kmc <> ''"));
    ui->ComboBox2->clear();
    ui->ComboBox2->addItems(names);
    ui->ComboBox2->setCurrentIndex(-1);
    ui->ComboBox2->setEditText(QString());

    // The list keeps the shared selection: the summary of its current card.
    updateSummary();
}

platform::DataGrid *TForm_ckzl_cx::grid() const
{
    return ui->DBGrid1;
}

QString TForm_ckzl_cx::currentCardNumber() const
{
    return platform::db::textOf(grid()->value(QStringLiteral("kh")));
}

bool TForm_ckzl_cx::moveBy(int rows)
{
    const int target = grid()->currentRow() + rows;
    if (grid()->currentRow() < 0 || target < 0 || target >= grid()->rowCount())
        return false;
    grid()->setCurrentRow(target);
    return true;
}

void TForm_ckzl_cx::updateSummary()
{
    for (QLineEdit *box : {ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7})
        box->clear();
    if (grid()->currentRow() < 0)
        return; // no current card: no journal is counted
    const QString kh = currentCardNumber();
    ui->Edit3->setText(kh);
    ui->Edit4->setText(platform::db::textOf(grid()->value(QStringLiteral("ckr"))));
    ui->Edit7->setText(balanceText(grid()->value(QStringLiteral("je"))));
    if (kh.isEmpty())
        return;
    // One statement over the card's journal (through the index on the card
    // number): all rows, and the rows that moved money in or out.
    const QVariantList counts = platform::db::aggregate(
        core::dataModule().conn,
        QStringLiteral("select count(*), count(case when ckje <> 0 then 1 end) from card_xf where kh = :kh"),
        {{QStringLiteral(":kh"), kh}});
    const qint64 rows = counts.value(0).toLongLong();
    const qint64 deposits = counts.value(1).toLongLong();
    ui->Edit6->setText(QString::number(deposits));
    ui->Edit5->setText(QString::number(rows - deposits));
}

// --- buttons ----------------------------------------------------------------

void TForm_ckzl_cx::BitBtn8Click()
{
    QVariantMap binds;
    const QString source = querySource(&binds);
    core::dataModule().ADOdorv.setQuery(core::TForm_data::cardColumns(), source, binds);
}

void TForm_ckzl_cx::BitBtn13Click()
{
    grid()->first();
}

void TForm_ckzl_cx::BitBtn14Click()
{
    grid()->last();
}

void TForm_ckzl_cx::BitBtn17Click()
{
    // The listed cards with their values as they are now, in their order;
    // the selection does not run again, so cards sold since stay out. The
    // list stays on its row.
    const int row = grid()->currentRow();
    core::dataModule().ADOdorv.rereadRows();
    if (row >= 0 && !grid()->isEmpty())
        grid()->setCurrentRow(std::min(row, grid()->rowCount() - 1));
}

void TForm_ckzl_cx::BitBtn10Click()
{
    if (!m_services.hasReportManager())
        return;
    Ui::TForm_ckzl_cx *f = ui.get();
    m_services.openReportManager(QStringLiteral("会员资料报表打印"), [f] {
        core::writeReportDateRanges({
            {f->CheckBox4->isChecked(), f->DateTimePicker1->date(), f->DateTimePicker2->date()},
            {f->CheckBox5->isChecked(), f->DateTimePicker3->date(), f->DateTimePicker4->date()},
            {f->CheckBox6->isChecked(), f->DateTimePicker5->date(), f->DateTimePicker6->date()},
            {f->CheckBox7->isChecked(), f->DateTimePicker7->date(), f->DateTimePicker8->date()},
        });
    });
}

void TForm_ckzl_cx::BitBtn9Click()
{
    if (grid()->currentRow() < 0)
        return; // no card, no history
    // The summary as shown, with its counts; the journal of the current card.
    HistoryCounts counts;
    bool ok5 = false, ok6 = false;
    counts.consumptions = ui->Edit5->text().toLongLong(&ok5);
    counts.deposits = ui->Edit6->text().toLongLong(&ok6);
    // A failure inside the history is not reported here.
    try {
        ShowCardHistory(m_services, currentCardNumber(), ui->Edit4->text(), ui->Edit7->text(),
                        ok5 && ok6 ? std::optional<HistoryCounts>(counts) : std::nullopt);
    } catch (...) {
    }
}

void TForm_ckzl_cx::BitBtn11Click()
{
    close();
}

void TForm_ckzl_cx::SpeedButton1Click()
{
    if (grid()->isEmpty() || grid()->currentRow() < 0) {
        platform::dialogs().information(QStringLiteral("暂时没有磁卡记录可以浏览！"), QStringLiteral("提示"));
        return;
    }
    cards::openCardDetail(m_services, std::make_unique<QueryCardList>(*this));
}

void TForm_ckzl_cx::DBGrid1DblClick()
{
    SpeedButton1Click();
}

// --- opening ----------------------------------------------------------------

TForm_ckzl_cx *openCardQuery(core::Services &services, QWidget *parent)
{
    if (auto *open = core::TabbedChildWindow::instance<TForm_ckzl_cx>()) {
        open->bringForward();
        return open;
    }
    auto *window = new TForm_ckzl_cx(services, parent);
    core::kit::showQueryWindow(services, window, kCaption, parent);
    // A failure of the opening step is not reported; the window stays.
    try {
        window->FormShow();
    } catch (...) {
    }
    return window;
}

} // namespace queries
