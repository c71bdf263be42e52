/*
 * The locker list dialog runs over the data module's lockers dataset and keeps its mode in the
 * caption through core::CaptionMode. SpeedButton1Click rebuilds the dataset's query from the state
 * radio buttons and the field, operator and value boxes. Each editing button goes through
 * lockerToChange, which refuses in the view mode or on an empty list. openRecord then runs
 * TForm_cwggl modally and refreshes the grid on the saved locker's id. showCardView pins the
 * search to one card, sets m_cardOnly, hides the editing controls and switches the caption to the
 * view mode; done shows the controls again when the dialog closes.
 */
#include "consumption/lockers/form_cwg.h"
#include "ui_form_cwg.h"

#include "consumption/lockers/form_cwggl.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

#include <QKeyEvent>
#include <QLabel>

namespace consumption {

using platform::DataGrid;
using platform::dialogs;
using platform::GridColumn;

// Both texts serve as captions; isViewMode tests the caption against ViewMode, and every editing
// handler returns early while it matches.
const QString TForm_cwg::ManageMode = QStringLiteral("储物柜管理");
const QString TForm_cwg::ViewMode = QStringLiteral("储物柜查询");

namespace {

// The same entry drives three things: the key filter on the value box, the search on the kh
// column, and the field that showCardView selects.
const QString kCardField = QStringLiteral("租用卡号");
const QString kNothingToModify = QStringLiteral("当前没有记录可以修改！");
const QString kPrintCategory = QStringLiteral("储物柜明细报表");

// The code column's footer counts the rows and the rent column's footer sums the amounts.
QList<GridColumn> lockerColumns()
{
    using Kind = GridColumn::Kind;
    using Footer = GridColumn::Footer;
    return {
        GridColumn::of("bm", "编码", 70, Kind::Text, Footer::Count),
        GridColumn::of("mc", "名称", 85),
        GridColumn::of("zjje", "租金", 60, Kind::Money, Footer::Sum),
        GridColumn::of("sfzy", "是否租用", 75),
        GridColumn::of("kh", "租用卡号", 75),
        GridColumn::of("zyrq", "租用日期", 70, Kind::Date),
        GridColumn::of("bz", "备注", 160),
    };
}

// The column each entry of the field box searches: a fixed list.
QString searchColumn(const QString &field)
{
    if (field == QStringLiteral("名称"))
        return QStringLiteral("mc");
    // Any other text, including an empty one, searches the code column bm.
    if (field == kCardField)
        return QStringLiteral("kh");
    return QStringLiteral("bm");
}

} // namespace

TForm_cwg::TForm_cwg(core::Services &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_cwg>())
{
    ui->setupUi(this);
    setWindowFlags(platform::look::borderFlags(Qt::Dialog, platform::look::BorderIcon::SystemMenu));
    platform::look::applyBackground(this);

    DataGrid *list = ui->DBGrid1;
    list->setColumns(lockerColumns());
    // Without a data module the grid gets no source and stays empty.
    if (core::TForm_data *data = core::Form_data())
        list->setSource(&data->ADOcwg);

    // Panel 0 keeps its natural width and panel 1, with stretch 1, takes the rest of the status
    // bar.
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(ui->StatusBar1);
        ui->StatusBar1->addWidget(m_panels[i], i == 0 ? 0 : 1);
    }
    m_panels[0]->setText(QStringLiteral("说明"));
    m_panels[1]->setText(QStringLiteral("点击表格头可自动排序。"));

    core::kit::connectButtons<TForm_cwg>(this, {
        {ui->ToolButton1, &TForm_cwg::ToolButton1Click},   {ui->ToolButton2, &TForm_cwg::ToolButton2Click},
        {ui->ToolButton3, &TForm_cwg::ToolButton3Click},   {ui->ToolButton5, &TForm_cwg::ToolButton5Click},
        {ui->ToolButton6, &TForm_cwg::ToolButton6Click},   {ui->ToolButton15, &TForm_cwg::ToolButton15Click},
        {ui->ToolButton13, &TForm_cwg::ToolButton13Click}, {ui->ToolButton10, &TForm_cwg::ToolButton10Click},
        {ui->ToolButton11, &TForm_cwg::ToolButton11Click}, {ui->SpeedButton1, &TForm_cwg::SpeedButton1Click},
    });
    // Designed prints are offered while the program has a report manager.
    ui->ToolButton10->setEnabled(m_services.hasReportManager());
    // Whether a report manager exists can change while the dialog is open, so the print button is
    // rechecked on each change of the services.
    connect(&m_services, &core::Services::changed, this,
            [this] { ui->ToolButton10->setEnabled(m_services.hasReportManager()); });

    // The filter restricts keys while the card field is selected; the box starts empty so the
    // first search is not filtered by a value.
    ui->Edit1->installEventFilter(this);
    ui->Edit1->clear();
    core::CaptionMode::set(this, ManageMode);
}

TForm_cwg::~TForm_cwg() = default;

bool TForm_cwg::isViewMode() const
{
    return core::CaptionMode::is(this, ViewMode);
}

DataGrid *TForm_cwg::grid() const
{
    return ui->DBGrid1;
}

QLabel *TForm_cwg::statusPanel(int index) const
{
    return m_panels[index];
}

// While the field box reads "租用卡号" the value box takes the keys of a number.
bool TForm_cwg::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the value box are filtered, and only while the field box reads the card
    // field.
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress
        && ui->ComboBox1->currentText() == kCardField) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys without printable text, such as arrows, backspace and Enter, pass through.
        // Printable text is swallowed (true) if any character is not an ASCII digit, '-' or '.':
        // typing "7" gets through, typing "a" or a full-width digit does not.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            for (const QChar c : text)
                if (!(c.isDigit() && c.unicode() < 128) && c != u'-' && c != u'.')
                    return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_cwg::SpeedButton1Click()
{
    QStringList conditions;
    QVariantMap binds;
    // RadioButton1 selects rented lockers and RadioButton2 free ones. Otherwise every locker whose
    // state is not empty is listed, so the query always has at least one condition after "where".
    if (ui->RadioButton1->isChecked()) {
        conditions << QStringLiteral("sfzy = :sfzy");
        binds.insert(QStringLiteral(":sfzy"), lockers::kRented);
    } else if (ui->RadioButton2->isChecked()) {
        conditions << QStringLiteral("sfzy = :sfzy");
        binds.insert(QStringLiteral(":sfzy"), lockers::kFree);
    } else {
        conditions << QStringLiteral("sfzy <> ''"); // every locker with a state
    }
    const QString value = ui->Edit1->text();
    // The view of a card's lockers keeps its card condition even without a
    // number: it never lists the lockers of other cards.
    if (!value.isEmpty() || m_cardOnly) {
        // In the card view the field box was set to the card field, so an emptied value box still
        // searches kh = '' rather than dropping the condition.
        const QString column = searchColumn(ui->ComboBox1->currentText());
        // "=" matches exactly; any other operator uses LIKE with the pattern from likePattern, and
        // the clause declares backslash as the escape character.
        if (ui->ComboBox2->currentText() == QStringLiteral("=")) {
            conditions << column + QStringLiteral(" = :value");
            binds.insert(QStringLiteral(":value"), value);
        } else {
            conditions << column + QStringLiteral(" like :value escape '\\'");
            binds.insert(QStringLiteral(":value"), platform::db::likePattern(value));
        }
    }
    // All conditions are joined with "and"; the values travel as bound parameters, never spliced
    // into the text.
    core::dataModule().ADOcwg.setQuery(QStringLiteral("*"),
                                       QStringLiteral("cwg where ") + conditions.join(QStringLiteral(" and ")),
                                       binds);
}

std::optional<lockers::Locker> TForm_cwg::lockerToChange(const QString &noneNotice) const
{
    if (isViewMode())
        return std::nullopt;
    lockers::Locker current = currentLocker();
    // An id of 0 covers an empty list, no current row, and a row already deleted from the table,
    // since readLocker returns a default Locker for all of these.
    if (current.id == 0) {
        dialogs().beep();
        dialogs().information(noneNotice);
        return std::nullopt;
    }
    return current;
}

lockers::Locker TForm_cwg::currentLocker() const
{
    if (ui->DBGrid1->isEmpty() || ui->DBGrid1->currentRow() < 0)
        return {};
    // The locker is read again from the table by the grid's id, so the checks that follow see the
    // stored state rather than the grid's copy.
    const qint64 id = platform::db::intOf(ui->DBGrid1->value(QStringLiteral("id")));
    return lockers::readLocker(core::dataModule().conn, id);
}

void TForm_cwg::openRecord(const QString &mode, const lockers::Locker &current)
{
    // The record dialog lives on the stack for the modal run; its saved() flag, not the dialog
    // result, decides the refresh, because 保存&S always accepts.
    TForm_cwggl record(this);
    record.prepare(mode, current);
    dialogs().execModal(record);
    // The locker just changed stays current wherever the order puts it.
    if (record.saved())
        ui->DBGrid1->refreshKeepingRecord(QStringLiteral("id"));
}

void TForm_cwg::ToolButton1Click()
{
    if (isViewMode())
        return;
    // Adding needs no current locker, so only the view mode stops it.
    openRecord(TForm_cwggl::AddMode, {});
}

void TForm_cwg::ToolButton2Click()
{
    const std::optional<lockers::Locker> current = lockerToChange(kNothingToModify);
    if (!current)
        return;
    openRecord(TForm_cwggl::ModifyMode, *current);
}

void TForm_cwg::ToolButton15Click()
{
    const std::optional<lockers::Locker> current = lockerToChange(kNothingToModify);
    if (!current)
        return;
    // This early check only spares the operator the dialog; rentLocker checks again inside its
    // transaction.
    if (current->rented) {
        dialogs().information(lockers::alreadyRentedNotice(current->bm));
        return;
    }
    openRecord(TForm_cwggl::RentMode, *current);
}

void TForm_cwg::ToolButton13Click()
{
    const std::optional<lockers::Locker> current = lockerToChange(kNothingToModify);
    if (!current)
        return;
    if (!current->rented) {
        dialogs().information(lockers::notRentedNotice(current->bm));
        return;
    }
    openRecord(TForm_cwggl::ReleaseMode, *current);
}

void TForm_cwg::ToolButton3Click()
{
    const std::optional<lockers::Locker> current = lockerToChange(QStringLiteral("当前没有记录可以删除！"));
    if (!current)
        return;
    // deleteLocker repeats this check against the stored row, and its refusal is caught below when
    // another window rented the locker in between.
    if (current->rented) {
        dialogs().information(current->bm + QStringLiteral("储物柜正在租用中,请先解租后删除！"));
        return;
    }
    if (!dialogs().question(QStringLiteral("删除记录不能恢复，你确定要删除当前记录吗？")))
        return;
    try {
        lockers::deleteLocker(core::dataModule().conn, current->id);
    } catch (const lockers::LockerRefused &refused) {
        dialogs().information(refused.notice());
        return;
    }
    // The deleted id no longer exists, so the grid keeps the row position instead of the record.
    ui->DBGrid1->refreshKeepingRow();
    m_panels[1]->setText(QStringLiteral("删除记录"));
}

void TForm_cwg::ToolButton5Click()
{
    const int row = ui->DBGrid1->currentRow();
    // Row 0 is the first row, so the button does nothing there or with no current row (-1).
    if (row > 0)
        ui->DBGrid1->setCurrentRow(row - 1);
}

void TForm_cwg::ToolButton6Click()
{
    const int row = ui->DBGrid1->currentRow();
    // Does nothing with no current row or on the last row.
    if (row >= 0 && row + 1 < ui->DBGrid1->rowCount())
        ui->DBGrid1->setCurrentRow(row + 1);
}

void TForm_cwg::ToolButton10Click()
{
    // The report prints the lockers as the list last selected them.
    m_services.openReportManager(kPrintCategory);
}

void TForm_cwg::ToolButton11Click()
{
    // close reaches done, which shows the hidden controls again.
    close();
}

void TForm_cwg::showCardView(const QString &cardNumber)
{
    // If the box lacks the entry, findText gives -1 and the box is left with no selection;
    // searchColumn then falls back to bm.
    ui->ComboBox1->setCurrentIndex(ui->ComboBox1->findText(kCardField));
    ui->ComboBox2->setCurrentIndex(ui->ComboBox2->findText(QStringLiteral("=")));
    ui->Edit1->setText(cardNumber);
    // The flag is set before the search so it applies to this first query and to every later one.
    m_cardOnly = true;
    SpeedButton1Click();
    for (QWidget *w : std::initializer_list<QWidget *>{ui->ToolButton1, ui->ToolButton2, ui->ToolButton3,
                                                       ui->ToolButton4, ui->ToolButton13, ui->ToolButton15,
                                                       ui->Panel1})
        w->hide();
    // The caption is switched last; from here lockerToChange and ToolButton1Click refuse every
    // edit.
    core::CaptionMode::set(this, ViewMode);
}

void TForm_cwg::restoreEditing()
{
    // Only the controls are shown again; m_cardOnly and the view-mode caption stay as they are.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->ToolButton1, ui->ToolButton2, ui->ToolButton3,
                                                       ui->ToolButton4, ui->ToolButton13, ui->ToolButton15,
                                                       ui->Panel1})
        w->show();
}

void TForm_cwg::done(int result)
{
    // Closing gives the hidden buttons and the search panel back.
    restoreEditing();
    QDialog::done(result);
}

void showCardLockers(core::Services &services, const QString &cardNumber, QWidget *owner)
{
    // The view is a modal stack dialog that exists only while execModal runs.
    TForm_cwg view(services, owner);
    view.showCardView(cardNumber);
    dialogs().execModal(view);
}

} // namespace consumption
