/*
 * Shows the card register, a list of sold cards over the shared card dataset with filters, colours
 * and column totals, and runs card operations on the list's current card. Most buttons are bound
 * to a Command, whose handler is kept in core::Services under a name built from the command. A
 * button is enabled only while its handler exists, and the buttons are checked again each time the
 * services emit changed. Refund and re-enable run inline, through readCard and the ledger writes.
 * Each ends with refreshList so that the list shows the stored state.
 */
#include "cards/form_dorv_rl.h"
#include "cards/cardcolour.h"

#include "cards/ledger.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "platform/system/clock.h"
#include "platform/values/datetext.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "ui_form_dorv_rl.h"

#include <QCloseEvent>
#include <QHash>
#include <QPushButton>

namespace cards {

using platform::DataGrid;
using platform::GridColumn;
using Kind = platform::GridColumn::Kind;
using Footer = platform::GridColumn::Footer;

namespace {

// The state a card must not already have to be re-enabled; compared with the stored zt, not with
// the list row.
const QString kNormal = QStringLiteral("正常");
const QString kCountCard = QStringLiteral("计次卡");
const QString kTip = QStringLiteral("提示");

// The name of a command's handler in the services.
QString handlerName(Tform_dorv_rl::Command command)
{
    // The enum value gives the name, so Modify, the third enumerator, becomes "register.2".
    // setHandler, hasHandler and runCommand all build the name here, so they always agree with
    // each other.
    return QStringLiteral("register.%1").arg(int(command));
}

// The grid's columns in display order. Each entry pairs a card column with its caption, kind,
// footer total and width.
QList<GridColumn> registerColumns()
{
    // Defaults are plain text, no footer and a width of 80, so most entries give only the field
    // and the title.
    auto col = [](const char *field, const char *title, Kind kind = Kind::Text, Footer footer = Footer::None,
                  int width = 80) {
        return GridColumn::of(field, title, width, kind, footer);
    };
    QList<GridColumn> columns{
        col("zt", "状态", Kind::Text, Footer::Count, 70),
        col("kh", "卡号", Kind::Text, Footer::None, 100),
        col("skje", "售卡金额", Kind::Money, Footer::Sum),
        col("je", "可消费金额", Kind::Money, Footer::Sum),
        col("zk", "折扣", Kind::Number, Footer::None, 50),
        col("sfjc_zkk", "卡类型"),
        col("kmc", "卡名称"),
        col("jcklx", "计次卡类型"),
        col("hjgw", "会籍顾问"),
        col("gklx", "顾客类型"),
        col("cwg", "租用储物柜"),
        col("cwgsl", "储物柜数量", Kind::Number, Footer::Sum),
        col("xfcs", "消费次数"),
        col("yxfcs", "已消费次数", Kind::Number, Footer::Sum),
        col("skrq", "售卡日期", Kind::Date),
        col("xqxf", "限期消费", Kind::Text, Footer::None, 60),
        col("ssjs", "禁止实时计时", Kind::Text, Footer::None, 60),
        col("dqrq", "到期日期", Kind::Date),
        col("zjxfrq", "最近消费日期", Kind::Date),
        col("zjckrq", "最近存款日期", Kind::Date),
        col("ynjfxf", "是否积分消费", Kind::Text, Footer::None, 60),
        col("mxfje", "消费金额/积分", Kind::Money),
        col("jf", "积分", Kind::Number),
        col("xfzje", "消费总金额", Kind::Money),
        col("zjf", "总积分", Kind::Number, Footer::Sum),
        col("ydhjf", "已兑换积分", Kind::Number, Footer::Sum),
        col("ckr", "持卡人"),
        col("xb", "性别", Kind::Text, Footer::None, 40),
        col("nl", "年龄", Kind::Number, Footer::None, 40),
        col("gksr", "顾客生日", Kind::Date),
        col("gj", "国籍"),
        col("Email", "Email"),
        col("zz", "住址", Kind::Text, Footer::None, 120),
        col("gs", "公司", Kind::Text, Footer::None, 120),
        col("gkzjh", "顾客证件号", Kind::Text, Footer::None, 120),
        col("zw", "职务"),
        col("sj", "手机", Kind::Text, Footer::None, 100),
        col("gkdh", "顾客电话", Kind::Text, Footer::None, 100),
        col("cz", "传真", Kind::Text, Footer::None, 100),
        col("bz", "备注", Kind::Text, Footer::None, 150),
    };
    // The index picks sfjc_zkk, the sixth entry. Inserting or removing a column ahead of it would
    // hide a different column. The value stays readable through currentValue, which BitBtn5Click
    // uses.
    columns[5].visible = false; // the card kind is kept in the list but not shown
    return columns;
}

// Each button of a command and the command.
struct CommandButton {
    // Which command the button starts; updateCommandButtons asks hasHandler with it.
    Tform_dorv_rl::Command command;
    // A pointer to a member of the generated Ui class, so one static table serves the ui of any
    // register instance.
    QPushButton *Ui::Tform_dorv_rl::*button;
};

// Only these buttons follow their handlers. Refund, re-enable, refresh, first, last, exit and
// query are not listed, so updateCommandButtons leaves them as the form made them.
const CommandButton kCommandButtons[] = {
    {Tform_dorv_rl::Command::Sale, &Ui::Tform_dorv_rl::BitBtn1},
    {Tform_dorv_rl::Command::BatchSale, &Ui::Tform_dorv_rl::BitBtn2},
    {Tform_dorv_rl::Command::Modify, &Ui::Tform_dorv_rl::BitBtn3},
    {Tform_dorv_rl::Command::Deposit, &Ui::Tform_dorv_rl::BitBtn4},
    {Tform_dorv_rl::Command::CountRecharge, &Ui::Tform_dorv_rl::BitBtn5},
    {Tform_dorv_rl::Command::Correction, &Ui::Tform_dorv_rl::BitBtn6},
    {Tform_dorv_rl::Command::Disable, &Ui::Tform_dorv_rl::BitBtn8},
    {Tform_dorv_rl::Command::Detail, &Ui::Tform_dorv_rl::BitBtn11},
    {Tform_dorv_rl::Command::Print, &Ui::Tform_dorv_rl::BitBtn14},
    {Tform_dorv_rl::Command::History, &Ui::Tform_dorv_rl::BitBtn15},
};

// Refund and re-enable read and write through the data module's connection, the same one the
// shared dataset uses.
platform::db::Connection &connection()
{
    return core::dataModule().conn;
}

} // namespace

// --- handlers of the commands -----------------------------------------------

void Tform_dorv_rl::setHandler(core::Services &services, Command command, Handler handler)
{
    // An empty handler gives an empty wrapper, which is what the services receive to drop the
    // command.
    core::Services::Handler wrapped;
    if (handler) {
        // The services call handlers with a plain QWidget. The cast means the handler runs only
        // when that widget is a register; any other widget is ignored without error.
        wrapped = [h = std::move(handler)](QWidget &from) {
            if (auto *reg = qobject_cast<Tform_dorv_rl *>(&from))
                h(*reg);
        };
    }
    services.setHandler(handlerName(command), std::move(wrapped));
}

bool Tform_dorv_rl::hasHandler(Command command) const
{
    // Asks the services by name, so a handler set after this window opened is seen at once.
    return m_services.hasHandler(handlerName(command));
}

void Tform_dorv_rl::updateCommandButtons()
{
    // Each listed button is enabled exactly when its command has a handler at the moment of the
    // call.
    for (const CommandButton &b : kCommandButtons)
        (ui.get()->*b.button)->setEnabled(hasHandler(b.command));
}

void Tform_dorv_rl::runCommand(Command command, const QString &emptyNotice)
{
    // An empty notice skips the check. Sale, batch sale, print and history pass one, so they run
    // even on an empty list.
    if (!emptyNotice.isEmpty() && grid()->isEmpty()) {
        platform::dialogs().information(emptyNotice, kTip);
        return;
    }
    // The register itself is passed, so the handler can reach its current card and call
    // refreshList.
    m_services.runHandler(handlerName(command), *this);
}

// --- the window -------------------------------------------------------------

Tform_dorv_rl::Tform_dorv_rl(core::Services &services, QWidget *parent)
    : core::kit::QueryWindow(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_dorv_rl>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_dorv_rl"));
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->BitBtn16, 40);
    platform::look::acceptNumberKeys(ui->Edit1);

    // The grid shows the shared ADOdorv dataset when the data module exists. Without it the
    // columns are set but no rows come.
    DataGrid *list = ui->DBGridEh1;
    list->setColumns(registerColumns());
    if (core::TForm_data *data = core::Form_data())
        list->setSource(&data->ADOdorv);
    // The colour is asked per row, so a refresh recolours with no further call.
    list->setRowColor([this](int row) { return rowColor(row); });
    // The double click goes through guarded, so an exception from the detail window is handled
    // there and does not escape the signal.
    connect(list, &DataGrid::rowDoubleClicked, this, [this](int) { platform::guarded([this] { DBGridEh1DblClick(); }); });

    core::kit::connectButtons<Tform_dorv_rl>(this, {
        {ui->BitBtn1, &Tform_dorv_rl::BitBtn1Click},   {ui->BitBtn2, &Tform_dorv_rl::BitBtn2Click},
        {ui->BitBtn3, &Tform_dorv_rl::BitBtn3Click},   {ui->BitBtn4, &Tform_dorv_rl::BitBtn4Click},
        {ui->BitBtn5, &Tform_dorv_rl::BitBtn5Click},   {ui->BitBtn6, &Tform_dorv_rl::BitBtn6Click},
        {ui->BitBtn7, &Tform_dorv_rl::BitBtn7Click},   {ui->BitBtn8, &Tform_dorv_rl::BitBtn8Click},
        {ui->BitBtn9, &Tform_dorv_rl::BitBtn9Click},   {ui->BitBtn10, &Tform_dorv_rl::BitBtn10Click},
        {ui->BitBtn11, &Tform_dorv_rl::BitBtn11Click}, {ui->BitBtn12, &Tform_dorv_rl::BitBtn12Click},
        {ui->BitBtn13, &Tform_dorv_rl::BitBtn13Click}, {ui->BitBtn14, &Tform_dorv_rl::BitBtn14Click},
        {ui->BitBtn15, &Tform_dorv_rl::BitBtn15Click}, {ui->BitBtn16, &Tform_dorv_rl::BitBtn16Click},
        {ui->BitBtn17, &Tform_dorv_rl::BitBtn17Click},
    });

    // The filters: a ticked box adds its condition to the fixed `zt` not empty.
    using core::kit::dateRangeFilter;
    using core::kit::textFilter;
    // Every query keeps this condition. A ticked filter is added to it, so a card with an empty
    // state never appears through the query button.
    setQueryTable(QStringLiteral("card"), QStringLiteral("zt <> ''"));
    setFilters({
        textFilter(ui->CheckBox1, QStringLiteral("kh"), [this] { return ui->Edit1->text(); }),
        textFilter(ui->CheckBox2, QStringLiteral("ckr"), [this] { return ui->Edit2->text(); }),
        textFilter(ui->CheckBox3, QStringLiteral("zt"), [this] { return ui->ComboBox1->currentText(); }),
        textFilter(ui->CheckBox4, QStringLiteral("kmc"), [this] { return ui->ComboBox2->currentText(); }),
        textFilter(ui->CheckBox5, QStringLiteral("jcklx"), [this] { return ui->ComboBox3->currentText(); }),
        dateRangeFilter(ui->CheckBox6, QStringLiteral("skrq"), ui->DateTimePicker1, ui->DateTimePicker2),
        dateRangeFilter(ui->CheckBox7, QStringLiteral("dqrq"), ui->DateTimePicker3, ui->DateTimePicker4),
        dateRangeFilter(ui->CheckBox8, QStringLiteral("zjxfrq"), ui->DateTimePicker5, ui->DateTimePicker6),
        dateRangeFilter(ui->CheckBox9, QStringLiteral("zjckrq"), ui->DateTimePicker7, ui->DateTimePicker8),
    });

    // A subsystem that registers its handler after the register opened enables its button here.
    connect(&m_services, &core::Services::changed, this, [this] { updateCommandButtons(); });
    updateCommandButtons();
    // FormShow runs last, after the widgets it clears and fills exist.
    keepAsOpenWindow();
    FormShow();
}

Tform_dorv_rl::~Tform_dorv_rl() = default;

void Tform_dorv_rl::FormClose() {}

void Tform_dorv_rl::FormShow()
{
    ui->Edit1->clear();
    ui->Edit2->clear();
    const QDate today = platform::Clock::today();
    for (QDateEdit *picker : {ui->DateTimePicker1, ui->DateTimePicker2, ui->DateTimePicker3, ui->DateTimePicker4,
                              ui->DateTimePicker5, ui->DateTimePicker6, ui->DateTimePicker7, ui->DateTimePicker8})
        picker->setDate(today);

    ui->ComboBox2->clear();
    // Card names are read only when the main database is open. Inside guarded, a failing query
    // leaves the list short without stopping the opening.
    if (core::TForm_data *data = core::Form_data(); data && data->mainDatabaseOpen()) {
        platform::guarded([&] {
            platform::db::Query q(data->conn);
            q.setSql(QStringLiteral("select kmc from jbzl where kmc <> ''"));
            q.open();
            for (q.first(); !q.eof(); q.next())
                ui->ComboBox2->addItem(q.asString(QStringLiteral("kmc")));
        });
    }
    // Index -1 plus empty edit text leaves each combo blank, so a filter ticked at once matches an
    // empty value rather than the first item.
    for (QComboBox *box : {ui->ComboBox1, ui->ComboBox2, ui->ComboBox3}) {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

// --- the list ---------------------------------------------------------------

platform::DataGrid *Tform_dorv_rl::grid() const
{
    return ui->DBGridEh1;
}

QString Tform_dorv_rl::currentCardNumber() const
{
    // textOf turns a null cell into text, so an empty list gives an empty card number.
    return platform::db::textOf(grid()->value(QStringLiteral("kh")));
}

QVariant Tform_dorv_rl::currentValue(const QString &field) const
{
    return grid()->value(field);
}

bool Tform_dorv_rl::moveBy(int rows)
{
    // Out of range, the row stays and false is returned. At the first row, moveBy(-1) aims at -1
    // and does nothing.
    const int target = grid()->currentRow() + rows;
    if (target < 0 || target >= grid()->rowCount())
        return false;
    grid()->setCurrentRow(target);
    return true;
}

void Tform_dorv_rl::refreshList()
{
    // Every write goes to the current card, which stays current wherever
    // the order puts it now (a card that has gone leaves the row number).
    grid()->refreshKeepingRecord(QStringLiteral("kh"));
}

QString Tform_dorv_rl::currentOperator() const
{
    return core::currentOperatorName();
}

QColor Tform_dorv_rl::rowColor(int row) const
{
    // The colour rule is shared with other card lists through cardRowColor.
    return cardRowColor(grid(), row);
}

// --- buttons ----------------------------------------------------------------

void Tform_dorv_rl::BitBtn1Click()
{
    runCommand(Command::Sale, QString());
}

void Tform_dorv_rl::BitBtn2Click()
{
    runCommand(Command::BatchSale, QString());
}

void Tform_dorv_rl::BitBtn3Click()
{
    runCommand(Command::Modify, QStringLiteral("暂时没有磁卡记录可以修改！"));
}

void Tform_dorv_rl::BitBtn4Click()
{
    runCommand(Command::Deposit, QStringLiteral("暂时没有磁卡记录可以存款！"));
}

void Tform_dorv_rl::BitBtn5Click()
{
    // The kind checks run only on a non-empty list. An empty one falls through to runCommand,
    // which shows its empty notice instead.
    if (!grid()->isEmpty()) {
        const QString kh = currentCardNumber();
        const QString kind = platform::db::textOf(currentValue(QStringLiteral("sfjc_zkk")));
        if (kind == QStringLiteral("折扣卡")) {
            platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】的卡为折扣卡，无需冲次！").arg(kh));
            return;
        }
        // Only a count card whose cslx is 不限次 is refused; counted count cards go on to the
        // handler.
        if (kind == kCountCard && platform::db::textOf(currentValue(QStringLiteral("cslx"))) == QStringLiteral("不限次")) {
            platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】的卡为不限期卡，无需冲次！").arg(kh));
            return;
        }
    }
    runCommand(Command::CountRecharge, QStringLiteral("暂时没有磁卡记录可以冲次！"));
}

void Tform_dorv_rl::BitBtn6Click()
{
    runCommand(Command::Correction, QStringLiteral("暂时没有磁卡记录可以冲帐！"));
}

void Tform_dorv_rl::BitBtn7Click()
{
    if (grid()->isEmpty()) {
        platform::dialogs().information(QStringLiteral("暂时没有磁卡记录可以退还！"), kTip);
        return;
    }
    // The card number is taken before any dialog, so the refund applies to the card that was
    // current when the button was pressed.
    const QString kh = currentCardNumber();
    platform::db::Connection &conn = connection();
    try {
        // The question shows the card as it is stored now.
        const QVariantMap card = readCard(conn, kh);
        // A card with a running timed consumption is refused through the same CardRefused path as
        // a refusal from the ledger.
        if (hasRunningTiming(conn, kh))
            throw CardRefused(runningTimingNotice());
        // Cards that are not count cards are told their remaining balance, read from the stored je
        // and shown with two decimals.
        const QString question =
            platform::db::textOf(card.value(QStringLiteral("sfjc_zkk"))) != kCountCard
                ? QStringLiteral("磁卡中还有金额为【%1】元,磁卡退还后,磁卡记录将不存在。你确定要退还卡号为【%2】的磁卡吗？")
                      .arg(platform::db::moneyOf(card.value(QStringLiteral("je"))).toText2(), kh)
                : QStringLiteral("磁卡退还后,磁卡记录将不存在。你确定要退还卡号为【%1】的磁卡吗？").arg(kh);
        if (!platform::dialogs().confirm(question))
            return;
        // Written under the current operator's name; a refusal inside the write lands in the catch
        // below.
        writeRefund(conn, kh, currentOperator());
    } catch (const CardRefused &refused) {
        platform::dialogs().information(refused.notice(), kTip);
        // A refusal may mean the card changed or went since the list was read, so the list is read
        // again before returning.
        refreshList();
        return;
    }
    // After a refund the card is gone; refreshList keeps the same row number in that case.
    refreshList();
    platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】磁卡退还成功！").arg(kh));
}

void Tform_dorv_rl::BitBtn8Click()
{
    runCommand(Command::Disable, QStringLiteral("暂时没有磁卡记录可以禁用！"));
}

void Tform_dorv_rl::BitBtn9Click()
{
    if (grid()->isEmpty()) {
        platform::dialogs().information(QStringLiteral("暂时没有磁卡记录可以解禁！"), kTip);
        return;
    }
    const QString kh = currentCardNumber();
    platform::db::Connection &conn = connection();
    const QString normalNotice = QStringLiteral("当前磁卡状态正常，无需解禁！");
    try {
        const QVariantMap card = readCard(conn, kh);
        // The stored state decides, not the list row, which may be older.
        if (platform::db::textOf(card.value(QStringLiteral("zt"))) == kNormal) {
            platform::dialogs().information(normalNotice, kTip);
            return;
        }
        if (!platform::dialogs().confirm(QStringLiteral("你确定要对卡号为【%1】的磁卡进行解禁吗？").arg(kh)))
            return;
        // A false result means the card needed no re-enable at write time, for example when it was
        // re-enabled from elsewhere after the question. It gets the normal-state notice after a
        // refresh.
        if (!writeReenable(conn, kh, currentOperator())) {
            refreshList();
            platform::dialogs().information(normalNotice, kTip);
            return;
        }
    } catch (const CardRefused &refused) {
        platform::dialogs().information(refused.notice(), kTip);
        refreshList();
        return;
    }
    refreshList();
    platform::dialogs().appMessage(QStringLiteral("卡号为：【%1】磁卡解禁成功！").arg(kh));
}

void Tform_dorv_rl::BitBtn10Click()
{
    core::TForm_data *data = core::Form_data();
    // Reads the card table with no condition, neither the ticked filters nor the fixed zt one.
    if (data)
        data->ADOdorv.setQuery(core::TForm_data::cardColumns(), QStringLiteral("card"));
}

void Tform_dorv_rl::BitBtn11Click()
{
    runCommand(Command::Detail, QStringLiteral("暂时没有磁卡记录可以浏览！"));
}

void Tform_dorv_rl::BitBtn12Click()
{
    grid()->first();
}

void Tform_dorv_rl::BitBtn13Click()
{
    grid()->last();
}

void Tform_dorv_rl::BitBtn14Click()
{
    runCommand(Command::Print, QString());
}

void Tform_dorv_rl::BitBtn15Click()
{
    // A failure inside the card history is not reported here.
    try {
        runCommand(Command::History, QString());
    } catch (...) {
    }
}

void Tform_dorv_rl::BitBtn16Click()
{
    close();
}

void Tform_dorv_rl::BitBtn17Click()
{
    core::TForm_data *data = core::Form_data();
    if (!data)
        return;
    QVariantMap binds;
    // querySource builds the table and condition from the ticked filters and fills binds with
    // their values, which setQuery gets alongside.
    const QString source = querySource(&binds);
    data->ADOdorv.setQuery(core::TForm_data::cardColumns(), source, binds);
}

void Tform_dorv_rl::DBGridEh1DblClick()
{
    // The same check as the disabled detail button, so a double click does nothing while no detail
    // window is registered.
    if (hasHandler(Command::Detail))
        BitBtn11Click();
}

// --- opening ----------------------------------------------------------------

Tform_dorv_rl *openCardRegister(core::Services &services, QWidget *parent)
{
    // Only one register exists at a time; a second open returns the first.
    if (auto *open = core::TabbedChildWindow::instance<Tform_dorv_rl>()) {
        open->bringForward();
        return open;
    }
    // With a main window and no parent the register becomes a tab. Otherwise it is a separate
    // window that deletes itself on close.
    if (core::Tform_main *mainWindow = services.mainWindow(); mainWindow && !parent) {
        auto *window = new Tform_dorv_rl(services);
        mainWindow->showTabbedWindow(window, QStringLiteral("磁卡综合管理"));
        return window;
    }
    auto *window = new Tform_dorv_rl(services, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A child widget would be drawn inside its parent; the flag makes it a window of its own.
    if (parent)
        window->setWindowFlag(Qt::Window, true);
    window->setWindowTitle(QStringLiteral("磁卡综合管理"));
    window->showMaximized();
    return window;
}

} // namespace cards
