#include "queries/form_czjr.h"

#include "cards/ledger.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/reportdata.h"
#include "core/services.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/look.h"
#include "platform/values/datetext.h"
#include "platform/values/money.h"
#include "ui_form_czjr.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace queries {

using platform::DataGrid;
using platform::GridColumn;
using Kind = platform::GridColumn::Kind;

namespace {

const QString kLog = QStringLiteral("card_XGJR");

// What the list reads: every column of the log but the password.
const QString kListColumns = QStringLiteral(
    "id, zt, kh, skje, je, zk, skrq, ckr, xqxf, dqrq, gklx, gkzjh, gksr, gkdh, zjxfrq, zjckrq, bz, xgsj, xgrr, "
    "ms, czy, sfjc_zkk, xfcs, xb, nl, gj, zw, Email, zz, gs, sj, cz, hjgw, kmc, ssjs, pz1, pz2, pz3, pz4, pz5, "
    "pz6");

// Sets the alignment of a grid column's cells.
struct ListColumn {
    const char *field;
    const char *title;
    int width; // 0: hidden
    Kind kind;
    Qt::Alignment alignment;
};

const ListColumn kColumns[] = {
    {"xgsj", "操作时间", 120, Kind::Text, Qt::AlignHCenter},
    {"xgrr", "操作方式", 80, Kind::Text, Qt::AlignLeft},
    {"ms", "操作描述", 350, Kind::Text, Qt::AlignLeft},
    {"czy", "操作员", 70, Kind::Text, Qt::AlignHCenter},
    {"zt", "状态", 65, Kind::Text, Qt::AlignHCenter},
    {"kh", "卡号", 80, Kind::Text, Qt::AlignLeft},
    {"skje", "售卡金额", 65, Kind::Money, Qt::AlignRight},
    {"je", "可消费金额", 65, Kind::Money, Qt::AlignRight},
    {"sfjc_zkk", "卡类型", 0, Kind::Text, Qt::AlignHCenter},
    {"zk", "折扣", 0, Kind::Number, Qt::AlignHCenter},
    {"kmc", "卡名称", 55, Kind::Text, Qt::AlignHCenter},
    {"hjgw", "会籍顾问", 55, Kind::Text, Qt::AlignHCenter},
    {"gklx", "顾客类型", 80, Kind::Text, Qt::AlignLeft},
    {"xfcs", "可消费次数", 65, Kind::Text, Qt::AlignRight},
    {"skrq", "售出日期", 80, Kind::Date, Qt::AlignHCenter},
    {"ckr", "持卡人", 60, Kind::Text, Qt::AlignHCenter},
    {"xqxf", "限期消费", 45, Kind::Text, Qt::AlignHCenter},
    {"dqrq", "到期日期", 80, Kind::Date, Qt::AlignHCenter},
    {"gkzjh", "顾客证件号", 80, Kind::Text, Qt::AlignLeft},
    {"gksr", "顾客生日", 80, Kind::Date, Qt::AlignHCenter},
    {"gkdh", "顾客电话", 80, Kind::Text, Qt::AlignLeft},
    {"zjxfrq", "最近消费日期", 80, Kind::Date, Qt::AlignHCenter},
    {"zjckrq", "最近存款日期", 80, Kind::Date, Qt::AlignHCenter},
    {"bz", "备注", 300, Kind::Text, Qt::AlignLeft},
};

// The log's time is text: short date, one or two blanks, long time. A day
// range compares the text from the first day's date up to the day after the
// last, which holds both forms of every time of those days and keeps to the
// index on the column.
core::kit::Filter logDateFilter(QAbstractButton *tick, QDateEdit *from, QDateEdit *to)
{
    return {tick, QStringLiteral("xgsj >= :xgsj_from and xgsj < :xgsj_after"), [from, to] {
                return QVariantMap{
                    {QStringLiteral(":xgsj_from"), platform::datetext::dateText(from->date())},
                    {QStringLiteral(":xgsj_after"), platform::datetext::dateText(to->date().addDays(1))}};
            }};
}

} // namespace

QString logCountLine(qint64 rows)
{
    return QStringLiteral("合计：【%1】条操作记录。").arg(rows);
}

QString logSelectionLine(qint64 rows, const QString &sum)
{
    return QStringLiteral("合计：【%1】条记录,合计金额为：【%2】元。").arg(rows).arg(sum);
}

TForm_CZJR::TForm_CZJR(core::Services &services, QWidget *parent)
    : core::kit::QueryWindow(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_CZJR>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_CZJR"));
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->BitBtn11, 40);
    platform::look::acceptNumberKeys(ui->Edit2);

    m_totals = platform::look::addStatusPanel(ui->StatusBar1, 0, {}, 1);

    DataGrid *list = ui->DBGrid1;
    QList<GridColumn> columns;
    for (const ListColumn &def : kColumns) {
        GridColumn c;
        c.field = QLatin1String(def.field);
        c.title = QString::fromUtf8(def.title);
        c.kind = def.kind;
        c.width = def.width > 0 ? def.width : 80;
        c.visible = def.width > 0;
        c.alignment = def.alignment;
        columns << c;
    }
    list->setColumns(columns);
    list->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    list->footerBar()->hide(); // the totals are in the status bar
    if (core::TForm_data *data = core::Form_data()) {
        // The opening lists the whole log anyway: the grid is not laid out
        // over the rows an earlier window left first.
        data->ADOczjr.clear();
        list->setSource(&data->ADOczjr);
    }

    core::kit::connectButtons<TForm_CZJR>(this, {
        {ui->BitBtn8, &TForm_CZJR::BitBtn8Click},   {ui->BitBtn13, &TForm_CZJR::BitBtn13Click},
        {ui->BitBtn14, &TForm_CZJR::BitBtn14Click}, {ui->BitBtn17, &TForm_CZJR::BitBtn17Click},
        {ui->BitBtn10, &TForm_CZJR::BitBtn10Click}, {ui->BitBtn9, &TForm_CZJR::BitBtn9Click},
        {ui->BitBtn11, &TForm_CZJR::BitBtn11Click},
    });

    // The filters over the log; the logged state is never empty in a
    // filtered statement.
    setQueryTable(kLog, QStringLiteral("zt <> ''"));
    setFilters({
        core::kit::textFilter(ui->CheckBox1, QStringLiteral("kh"), [this] { return ui->Edit2->text(); }),
        core::kit::textFilter(ui->CheckBox2, QStringLiteral("ckr"), [this] { return ui->Edit1->text(); }),
        core::kit::textFilter(ui->CheckBox3, QStringLiteral("czy"), [this] { return ui->ComboBox1->currentText(); }),
        logDateFilter(ui->CheckBox4, ui->DateTimePicker1, ui->DateTimePicker2),
    });
}

TForm_CZJR::~TForm_CZJR() = default;

void TForm_CZJR::FormShow()
{
    ui->Edit2->clear();
    ui->Edit1->clear();
    ui->ComboBox1->setEditText(QString());

    core::TForm_data &data = core::dataModule();
    // The operator names alone: no password is read.
    platform::db::Query names(data.conn);
    names.setSql(QStringLiteral("select yhmc from yhzl"));
    names.open();
    QStringList items;
    for (names.first(); !names.eof(); names.next())
        items << names.asString(QStringLiteral("yhmc"));
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(items);
    ui->ComboBox1->setEditText(QString());

    listWholeLog();

    const QDate today = platform::Clock::today();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today);
}

void TForm_CZJR::listWholeLog()
{
    core::TForm_data &data = core::dataModule();
    // The opening asks for no order and "刷新" for the automatic number: a
    // table read without an order comes in that order anyway.
    data.ADOczjr.setQuery(kListColumns, kLog, {}, QStringLiteral("id"));
    setTotalsText(logCountLine(data.ADOczjr.rowCount())); // the list counted the whole log
}

QString TForm_CZJR::queryCondition(QVariantMap *binds) const
{
    return core::kit::whereText(QStringLiteral("zt <> ''"), filters(), binds);
}

platform::DataGrid *TForm_CZJR::grid() const
{
    return ui->DBGrid1;
}

QString TForm_CZJR::totalsText() const
{
    return m_totals->text();
}

void TForm_CZJR::setTotalsText(const QString &text)
{
    m_totals->setText(text);
}

void TForm_CZJR::BitBtn8Click()
{
    core::TForm_data &data = core::dataModule();
    QVariantMap binds;
    const QString where = queryCondition(&binds);
    // The balances summed exactly, in ten-thousandths.
    const QVariantList totals = platform::db::aggregate(
        data.conn,
        QStringLiteral("select count(*), sum(cast(round(je * 10000) as integer)) from card_XGJR where ") + where,
        binds);
    const qint64 rows = totals.isEmpty() ? 0 : totals.at(0).toLongLong();
    QString sum;
    if (totals.size() > 1 && !totals.at(1).isNull())
        sum = platform::Money::fromUnits(totals.at(1).toLongLong()).toPlainText();
    setTotalsText(logSelectionLine(rows, sum));
    data.ADOczjr.setQuery(kListColumns, kLog + QStringLiteral(" where ") + where, binds, QStringLiteral("id"), rows);
}

void TForm_CZJR::BitBtn13Click()
{
    grid()->first();
}

void TForm_CZJR::BitBtn14Click()
{
    grid()->last();
}

void TForm_CZJR::BitBtn17Click()
{
    listWholeLog();
}

void TForm_CZJR::BitBtn10Click()
{
    // The log as listed, with the range of the operation-date filter.
    m_services.openReportManager(QStringLiteral("操作记录报表打印"), [this] {
        core::writeReportDateRanges(
            {{ui->CheckBox4->isChecked(), ui->DateTimePicker1->date(), ui->DateTimePicker2->date()}});
    });
}

void TForm_CZJR::BitBtn9Click()
{
    if (!platform::dialogs().confirm(QStringLiteral("你确定要清除所有操作记录吗？")))
        return;
    core::TForm_data &data = core::dataModule();
    cards::writeClearLog(data.conn, core::currentOperatorName());
    // The list holds the one row left.
    data.ADOczjr.setQuery(kListColumns, kLog, {}, QStringLiteral("id"));
}

void TForm_CZJR::BitBtn11Click()
{
    close();
}

void installOperationLog(core::Services &services)
{
    services.mainWindow()->registerShownQueryWindow<TForm_CZJR>(QStringLiteral("N13"), QStringLiteral("操作记录查询"));
}

} // namespace queries
