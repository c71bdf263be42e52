/*
 * Runs the points-exchange bill window, which works in two modes: entering a new bill, where the
 * card number, handler, summary and date sit above a fixed-line grid StringGrid1, or viewing a
 * stored bill read-only. Each key in a grid cell schedules a copy of the current cell into the
 * hidden Edit6. Edit6's changes either search goods into the hidden popup DBGrid1 (name column) or
 * recompute line points and totals (quantity and points columns). A pick from the popup or from
 * the goods picker fills a line and then runs the duplicate-code check. A save validates the
 * lines, the number, the card and its points balance before storeExchangeBill. openView loads a
 * stored bill by number and keeps the query window disabled until this window closes.
 */
#include "consumption/exchange/form_hpck_jf.h"
#include "ui_form_hpck_jf.h"

#include "cards/ledger.h"
#include "consumption/exchange/exchange.h"
#include "consumption/goods/form_hpzl.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "platform/values/money.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace consumption {

using platform::Clock;
using platform::Money;
using platform::dialogs;

const QString Tform_hpck_jf::kNewBill = QStringLiteral("积分兑换单");
// This caption is the same text as the detail query's caption.
const QString Tform_hpck_jf::kView = QStringLiteral("积分兑换-出库单查询详细");

namespace {

// Each construction overwrites the pointer; being a QPointer, newest() returns null once that
// window is deleted.
QPointer<Tform_hpck_jf> g_newest;

// Any mix of digits, "." and "-" passes, so text such as "1-.2" gets through; Edit6Change catches
// what Money cannot convert.
const QRegularExpression kNumberKeys(QStringLiteral("[0-9.\\-]*"));

bool isNumberColumn(int column)
{
    return column == Tform_hpck_jf::ColQuantity || column == Tform_hpck_jf::ColPoints ||
           column == Tform_hpck_jf::ColLinePoints;
}

// Rounds a number typed as text to two places and formats it with two decimals.
QString twoDecimals(const QString &text)
{
    return Money::fromText(text).round2().toText2();
}

// Typed cells reach the grid at every key, so that the copy into the search
// box sees what was typed; the number columns keep only digits, "." and "-".
class CellDelegate : public QStyledItemDelegate {
public:
    // m_filter is the window; it is installed on every editor so the window's eventFilter receives
    // the editor's key presses.
    CellDelegate(QObject *filter, QObject *parent) : QStyledItemDelegate(parent), m_filter(filter) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (isNumberColumn(index.column()))
            editor->setValidator(new QRegularExpressionValidator(kNumberKeys, editor));
        // A persistent index follows the cell, and isValid() stops a write after the cell has
        // gone.
        QPersistentModelIndex cell(index);
        // textEdited fires only for user edits, so the model's own setData does not loop back
        // here.
        QObject::connect(editor, &QLineEdit::textEdited, editor, [cell](const QString &text) {
            if (cell.isValid())
                const_cast<QAbstractItemModel *>(cell.model())->setData(cell, text);
        });
        editor->installEventFilter(m_filter);
        return editor;
    }

private:
    QObject *m_filter;
};

// Both tables are indexed by column. A width of 0 hides the column; the two untitled entries are
// the hidden location column (8) and the last column.
const char *const kTitles[] = {"货品简名", "货品编码", "型号", "规格", "单位", "数量", "积分", "总积分", "", "备注", ""};
const int kWidths[] = {120, 60, 70, 90, 30, 40, 40, 60, 0, 250, 0};

} // namespace

Tform_hpck_jf::Tform_hpck_jf(core::Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), ui(std::make_unique<Ui::Tform_hpck_jf>())
{
    ui->setupUi(this);
    // Closing the window deletes it.
    setAttribute(Qt::WA_DeleteOnClose, true);
    g_newest = this;
    core::kit::prepareOperationWindow(this, {});
    // The card number box accepts only the number keys.
    ui->combobox1->lineEdit()->setValidator(new QRegularExpressionValidator(kNumberKeys, ui->combobox1));
    // The delegate is owned by the grid and receives the window as its filter.
    ui->StringGrid1->setItemDelegate(new CellDelegate(this, ui->StringGrid1));
    ui->StringGrid1->installEventFilter(this);
    ui->StringGrid1->verticalHeader()->setVisible(true);
    ui->DBGrid1->installEventFilter(this);
    // Keys typed into an editable combo box arrive at the combo box itself.
    ui->combobox1->installEventFilter(this);
    ui->combobox2->installEventFilter(this);
    ui->Edit5->installEventFilter(this);
    // Edit6 and DBGrid1 are hidden at the start; DBGrid1 is shown only when a goods search has
    // rows.
    for (QWidget *hidden : std::initializer_list<QWidget *>{ui->Edit6, ui->ComboBox3, ui->ComboBox5, ui->RadioButton1,
                                                            ui->RadioButton2, ui->DBGrid1})
        hidden->setVisible(false);
    // The search method and the hidden posting mode are two choices of their
    // own, though their buttons share the panel.
    auto *searchMethod = new QButtonGroup(this);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{ui->radiohprk1, ui->radiohprk2, ui->radiohprk3})
        searchMethod->addButton(b);
    auto *postingMode = new QButtonGroup(this);
    postingMode->addButton(ui->RadioButton1);
    postingMode->addButton(ui->RadioButton2);
    // Searches start on the first method, which searches by jm.
    ui->radiohprk1->setChecked(true);
    ui->RadioButton2->setChecked(true);
    core::kit::connectButtons<Tform_hpck_jf>(this, {
        {ui->ToolButton1, &Tform_hpck_jf::ToolButton1Click},
        {ui->ToolButton2, &Tform_hpck_jf::ToolButton2Click},
        {ui->ToolButton3, &Tform_hpck_jf::ToolButton3Click},
        {ui->ToolButton11, &Tform_hpck_jf::ToolButton11Click},
        {ui->SButton, &Tform_hpck_jf::SButtonClick},
    });
    // The print button is wired outside connectButtons; errors from it go through
    // platform::guarded.
    connect(ui->ToolButton10, &QAbstractButton::clicked, this,
            [this] { platform::guarded([this] { ToolButton10Click(); }); });
    // The designed print is offered while the program has a report manager.
    ui->ToolButton10->setEnabled(m_services.hasReportManager());
    connect(&m_services, &core::Services::changed, this,
            [this] { ui->ToolButton10->setEnabled(m_services.hasReportManager()); });
    connect(ui->Edit6, &QLineEdit::textChanged, this, [this] { platform::guarded([this] { Edit6Change(); }); });
    connect(ui->DBGrid1, &QTableWidget::cellDoubleClicked, this,
            [this] { platform::guarded([this] { DBGrid1Pick(); }); });
    connect(ui->StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this] { platform::guarded([this] { SButtonClick(); }); });
    // The titles are written here and again on each FormShow.
    writeTitles();
}

Tform_hpck_jf::~Tform_hpck_jf() = default;

Tform_hpzl *Tform_hpck_jf::picker() const
{
    return qobject_cast<Tform_hpzl *>(m_picker.data());
}

Tform_hpck_jf *Tform_hpck_jf::newest()
{
    return g_newest.data();
}

Tform_hpck_jf *Tform_hpck_jf::openNewBill(core::Services &services)
{
    auto *window = new Tform_hpck_jf(services);
    // The window is deleted when the services object is destroyed; because the window is the
    // connection's context, the connection is dropped if the window goes first.
    QObject::connect(&services, &QObject::destroyed, window, [window] { delete window; });
    core::kit::showCentred(window);
    window->show();
    core::OwnerWindowLock::attach(window);
    if (core::Tform_main *m = services.mainWindow())
        m->recordUse(QStringLiteral("N54"));
    core::CaptionMode::set(window, kNewBill);
    return window;
}

Tform_hpck_jf *Tform_hpck_jf::openView(core::Services &services, const QString &djbh, QWidget *queryWindow)
{
    auto *window = new Tform_hpck_jf(services);
    QObject::connect(&services, &QObject::destroyed, window, [window] { delete window; });
    window->m_queryWindow = queryWindow;
    core::kit::showCentred(window);
    window->show();
    // View mode hides the new, save and cancel buttons, ToolButton4, Label9 and the search method
    // choices.
    for (QWidget *w : std::initializer_list<QWidget *>{window->ui->ToolButton1, window->ui->ToolButton2,
                                                       window->ui->ToolButton3, window->ui->ToolButton4,
                                                       window->ui->Label9, window->ui->radiohprk1,
                                                       window->ui->radiohprk2, window->ui->radiohprk3})
        w->setVisible(false);
    // show() has already run FormShow, which cleared the form and drew a new number. The stored
    // number replaces that new number here, and ActdisplayExecute reads it from Edit3.
    window->ui->Edit3->setText(djbh);
    window->ActdisplayExecute();
    core::CaptionMode::set(window, kView);
    // The query window stays disabled until closeEvent enables it again.
    if (queryWindow)
        queryWindow->setEnabled(false);
    return window;
}

// --- grid cells ---------------------------------------------------------------

QString Tform_hpck_jf::cell(int line, int column) const
{
    // Lines are 1-based, while grid rows are 0-based; a cell with no item reads as an empty
    // string.
    const QTableWidgetItem *item = ui->StringGrid1->item(line - 1, column);
    return item ? item->text() : QString();
}

void Tform_hpck_jf::setCell(int line, int column, const QString &text)
{
    // Items are made on demand because clearContents removes them.
    QTableWidgetItem *item = ui->StringGrid1->item(line - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        ui->StringGrid1->setItem(line - 1, column, item);
    }
    item->setText(text);
}

int Tform_hpck_jf::currentLine() const
{
    return qMax(0, ui->StringGrid1->currentRow()) + 1;
}

int Tform_hpck_jf::currentColumn() const
{
    return qMax(0, ui->StringGrid1->currentColumn());
}

void Tform_hpck_jf::setCurrent(int line, int column)
{
    ui->StringGrid1->setCurrentCell(line - 1, column);
}

void Tform_hpck_jf::writeTitles()
{
    QStringList titles;
    for (const char *t : kTitles)
        titles << (*t ? QStringLiteral("  ") + QString::fromUtf8(t) : QString());
    ui->StringGrid1->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < ColumnCount; ++c) {
        ui->StringGrid1->setColumnWidth(c, kWidths[c]);
        ui->StringGrid1->setColumnHidden(c, kWidths[c] == 0);
    }
    // The popup's eight columns match the first eight columns of searchGoods' select: jm, bm, qm,
    // xh, gg, dw, dj, rbdj.
    ui->DBGrid1->setColumnCount(8);
    ui->DBGrid1->setHorizontalHeaderLabels({QStringLiteral("货品简称"), QStringLiteral("货品编码"),
                                            QStringLiteral("货品全名"), QStringLiteral("型号"),
                                            QStringLiteral("规格"), QStringLiteral("单位"),
                                            QStringLiteral("单价"), QStringLiteral("内部单价")});
    ui->DBGrid1->setColumnWidth(2, 120);
}

// --- opening, new bill, cancel, exit ----------------------------------------------

void Tform_hpck_jf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows that come from the window system (spontaneous ones) do not reset the form; only a
    // programmatic show runs FormShow.
    if (!event->spontaneous())
        platform::guarded([this] { FormShow(); });
}

void Tform_hpck_jf::FormShow()
{
    core::kit::limitToColumns(core::dataModule().conn, QStringLiteral("积分出库信息表"),
                              {{ui->combobox2, QStringLiteral("jsr")},
                               {ui->Edit5, QStringLiteral("zy")},
                               {ui->ComboBox3, QStringLiteral("ckmc")}});
    clearBill();
    // Every programmatic show starts a new bill right away.
    ToolButton1Click();
    ui->ToolButton11->setEnabled(true);
    writeTitles();
}

void Tform_hpck_jf::clearBill()
{
    ui->combobox1->setCurrentText(QString());
    ui->combobox2->setCurrentText(QString());
    ui->ComboBox3->setCurrentText(QString());
    ui->ComboBox5->setCurrentText(QString());
    ui->Edit5->clear();
    ui->Edit3->clear();
    ui->Label7->clear();
    ui->Label8->clear();
    // The date is written as yyyy-MM-dd, the format that the save parses back.
    ui->Edit2->setText(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    // Label12 holds the card's points, shown only after Enter in the card box.
    ui->Label12->setText(QStringLiteral("0"));
    ui->StringGrid1->clearContents();
    ui->DBGrid1->setVisible(false);
    setCurrent(1, 0);
}

void Tform_hpck_jf::setEditing(bool editing)
{
    // Editing enables the panel and the save and cancel buttons, and disables new; not editing
    // does the reverse.
    ui->Panel1->setEnabled(editing);
    ui->ToolButton1->setEnabled(!editing);
    ui->ToolButton2->setEnabled(editing);
    ui->ToolButton3->setEnabled(editing);
}

void Tform_hpck_jf::ToolButton1Click()
{
    ui->Panel1->setEnabled(true);
    clearBill();
    ui->combobox1->setFocus();
    // The visible number goes into Edit3; bh is kept in m_bh for the save.
    const BillNumber number = nextBillNumber(core::dataModule().conn, Clock::today());
    ui->Edit3->setText(number.djbh);
    m_bh = number.bh;
    setEditing(true);
}

void Tform_hpck_jf::ToolButton3Click()
{
    // Cancel clears the bill and leaves the panel disabled until new is pressed again.
    clearBill();
    setEditing(false);
}

// The print reads the bill on screen: the lines data set shows this bill's
// stored lines while the report manager is open, and the list it showed
// before afterwards.
void Tform_hpck_jf::ToolButton10Click()
{
    platform::db::LazyTableModel &lines = core::dataModule().ADOhpck_jf;
    const platform::db::LazyTableModel::Selection before = lines.currentSelection();
    // The destructor runs on every exit, including an exception, and puts back the list that was
    // shown before; platform::guarded keeps restore errors out of the destructor.
    struct Restore {
        platform::db::LazyTableModel &model;
        platform::db::LazyTableModel::Selection selection;
        ~Restore() { platform::guarded([this] { model.restoreSelection(selection); }); }
    } restore{lines, before};
    const QString number = ui->Edit3->text();
    // The number is captured by value. The lines are read from the stored detail table by that
    // number, so lines not yet saved are not in the print.
    m_services.openReportManager(QStringLiteral("积分兑换单打印"), [&lines, number] {
        lines.setQuery(QStringLiteral("*"), QStringLiteral("积分出库信息详表 where djbh = :djbh"),
                       {{QStringLiteral(":djbh"), number}}, QStringLiteral("id"));
    });
}

void Tform_hpck_jf::ToolButton11Click()
{
    close();
}

void Tform_hpck_jf::closeEvent(QCloseEvent *event)
{
    // This enables again the query window that openView disabled.
    if (m_queryWindow)
        m_queryWindow->setEnabled(true);
    QWidget::closeEvent(event);
}

// --- card ---------------------------------------------------------------------------

bool Tform_hpck_jf::cardUsable(const QString &kh, QString *points)
{
    platform::db::Query q(core::dataModule().conn);
    q.setSql(QStringLiteral("select zt, xqxf, dqrq, zjf from card where kh = :kh"));
    q.bind(QStringLiteral(":kh"), kh);
    q.open();
    // An unknown card, or a card whose status is not 正常, is unusable.
    if (q.isEmpty() || q.asString(QStringLiteral("zt")) != QStringLiteral("正常"))
        return false;
    // When xqxf is 是, the expiry date counts: an invalid date or a date before today refuses the
    // card, and a card that expires today still passes.
    if (q.asString(QStringLiteral("xqxf")) == QStringLiteral("是")) {
        const QDateTime expiry = q.asDateTime(QStringLiteral("dqrq"));
        if (!expiry.isValid() || expiry.date() < Clock::today())
            return false;
    }
    // The points text is written only when the caller asks for it.
    if (points)
        *points = platform::db::textOf(q.value(QStringLiteral("zjf")));
    return true;
}

void Tform_hpck_jf::combobox1Enter()
{
    QString points;
    // An unusable card leaves Label12 as it was; an empty balance is shown as 0.
    if (cardUsable(ui->combobox1->currentText(), &points))
        ui->Label12->setText(points.isEmpty() ? QStringLiteral("0") : points);
}

// --- keys ---------------------------------------------------------------------------

bool Tform_hpck_jf::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled; every other event goes on unchanged.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == ui->combobox1 && enter) {
        platform::guarded([this] { combobox1Enter(); });
        ui->combobox2->setFocus();
        return true;
    }
    if (watched == ui->combobox2 && enter) {
        ui->Edit5->setFocus();
        return true;
    }
    if (watched == ui->Edit5 && enter) {
        ui->StringGrid1->setFocus();
        setCurrent(1, 0);
        return true;
    }
    // In the popup, Enter picks a row and Escape hides it; other keys, such as the arrows, go on
    // to the popup.
    if (watched == ui->DBGrid1) {
        if (enter) {
            platform::guarded([this] { DBGrid1Pick(); });
            return true;
        }
        if (key == Qt::Key_Escape) {
            ui->DBGrid1->setVisible(false);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // A cell editor's parent is the grid's viewport, so keys typed into cells count as grid keys
    // too.
    const bool inGrid = watched == ui->StringGrid1 || watched->parent() == ui->StringGrid1->viewport();
    if (!inGrid)
        return QWidget::eventFilter(watched, event);
    // The copy runs after the key has reached the cell: queued behind it.
    QMetaObject::invokeMethod(this, [self = QPointer<Tform_hpck_jf>(this)] {
        if (self)
            platform::guarded([&] { self->CopyGridCellToSearch(); });
    }, Qt::QueuedConnection);
    if (enter) {
        // On Enter in an editor, commitData and closeEditor store the typed text and close the
        // editor before StringGrid1KeyDown reads cells and moves the current cell.
        if (auto *editor = qobject_cast<QLineEdit *>(watched)) {
            auto *delegate = ui->StringGrid1->itemDelegate();
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        platform::guarded([this, key] { StringGrid1KeyDown(key); });
        return true;
    }
    // The line is recorded at every other key, so the queued copy's Edit6Change computes on the
    // line being typed in.
    m_recordedLine = currentLine();
    return QWidget::eventFilter(watched, event);
}

void Tform_hpck_jf::StringGrid1KeyDown(int key)
{
    m_recordedLine = currentLine();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    const int line = currentLine();
    // On Enter, the points cell is rewritten with two decimals.
    if (!cell(m_recordedLine, ColPoints).isEmpty())
        setCell(m_recordedLine, ColPoints, twoDecimals(cell(m_recordedLine, ColPoints)));
    int column = currentColumn();
    // Enter moves one column right. From ColLinePoints (7), the next column would be ColLocation
    // (8), so the cursor goes to ColRemark (9). At ColRemark, lineCheck must pass before the
    // cursor moves to the next line's first column, and it stays within LineCount.
    if (column < ColRemark) {
        // The hidden location column is passed over.
        column = column + 1 == ColLocation ? ColRemark : column + 1;
        setCurrent(line, column);
    } else if (lineCheck()) {
        setCurrent(qMin(line + 1, LineCount), 0);
    }
    // While the popup is open, the search by bm is re-run with the line's name cell. If Enter has
    // just moved the cursor from ColName to ColCode and the popup has rows, the cursor goes back
    // to the name and the popup's current row is picked.
    if (ui->DBGrid1->isVisible()) {
        if (ui->radiohprk3->isChecked())
            searchGoods(cell(line, ColName));
        if (currentColumn() == ColCode && ui->DBGrid1->rowCount() > 0) {
            setCurrent(line, ColName);
            DBGrid1Pick();
        }
    }
}

bool Tform_hpck_jf::lineCheck()
{
    const int upTo = currentLine();
    for (int line = 1; line <= upTo; ++line) {
        for (int column : {int(ColName), int(ColCode)}) {
            if (cell(line, column).isEmpty()) {
                dialogs().beep();
                dialogs().information(QStringLiteral("已填写栏货品简称或货品编码不可以为空！"));
                setCurrent(line, column);
                return false;
            }
        }
    }
    for (int line = 1; line <= upTo; ++line) {
        for (int column : {int(ColQuantity), int(ColPoints), int(ColLinePoints)}) {
            if (cell(line, column).isEmpty()) {
                dialogs().beep();
                dialogs().information(QStringLiteral("已填写栏数量、单价、金额不可以为空！"));
                setCurrent(line, column);
                return false;
            }
        }
    }
    return true;
}

// --- search box ----------------------------------------------------------------------

void Tform_hpck_jf::CopyGridCellToSearch()
{
    const QString text = cell(currentLine(), currentColumn());
    // Writing Edit6 only when the text differs keeps its textChanged, and so Edit6Change, from
    // firing without a change.
    if (ui->Edit6->text() != text)
        ui->Edit6->setText(text);
}

void Tform_hpck_jf::Edit6Change()
{
    const int column = currentColumn();
    // In the name column, empty text hides the popup; other text searches, and the popup is shown
    // only when it has rows.
    if (column == ColName) {
        const QString text = ui->Edit6->text();
        if (text.isEmpty()) {
            ui->DBGrid1->setVisible(false);
            return;
        }
        searchGoods(text);
        ui->DBGrid1->setVisible(ui->DBGrid1->rowCount() > 0);
        return;
    }
    if (column != ColQuantity && column != ColPoints)
        return;
    const int line = m_recordedLine;
    try {
        if (!cell(line, ColQuantity).isEmpty() && !cell(line, ColPoints).isEmpty()) {
            // The line points are quantity × points, for example "3" and "2.5" giving 7.50.
            const Money points = Money::fromText(cell(line, ColQuantity)) * Money::fromText(cell(line, ColPoints)).toDouble();
            setCell(line, ColLinePoints, points.round2().toText2());
        }
        recomputeTotals();
    } catch (const platform::ConversionError &) {
        dialogs().beep();
        setCell(currentLine(), ColQuantity, QString());
        setCell(currentLine(), ColLinePoints, QString());
        recomputeTotals();
    }
}

bool Tform_hpck_jf::lineComplete(int line) const
{
    for (int column : {int(ColName), int(ColCode), int(ColQuantity), int(ColPoints), int(ColLinePoints)})
        if (cell(line, column).isEmpty())
            return false;
    return true;
}

// Only the complete lines count: they are the lines a save stores.
void Tform_hpck_jf::recomputeTotals()
{
    Money quantity, points;
    for (int line = 1; line <= LineCount; ++line) {
        if (!lineComplete(line))
            continue;
        try {
            quantity += Money::fromText(cell(line, ColQuantity));
            points += Money::fromText(cell(line, ColLinePoints));
        } catch (const platform::ConversionError &) {
            // A line whose numbers do not convert is left out of the totals.
            continue;
        }
    }
    ui->Label7->setText(quantity.toPlainText());
    ui->Label8->setText(points.round2().toText2());
}

void Tform_hpck_jf::searchGoods(const QString &prefix)
{
    static const char *const kColumns[] = {"jm", "py", "bm"};
    // The third choice searches bm, the second py, and any other jm; the column comes only from
    // this fixed table before it is spliced into the SQL.
    const int method = ui->radiohprk3->isChecked() ? 2 : ui->radiohprk2->isChecked() ? 1 : 0;
    const QString column = QString::fromLatin1(kColumns[method]);
    platform::db::Query q(core::dataModule().conn);
    q.setSql(QStringLiteral("select jm, bm, qm, xh, gg, dw, dj, rbdj, dhjf, cshw from 货品信息表 "
                            "where %1 like :p escape '\\' order by %1").arg(column));
    q.bind(QStringLiteral(":p"), platform::db::likePattern(prefix, platform::db::LikeMatch::StartsWith));
    q.open();
    // One popup row per record; the eight shown cells are the first eight selected columns.
    ui->DBGrid1->setRowCount(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r) {
        for (int c = 0; c < 8; ++c)
            ui->DBGrid1->setItem(r, c, new QTableWidgetItem(platform::db::textOf(q.valueAt(r, c))));
        // The exchange points and the location go with the row, unshown.
        ui->DBGrid1->item(r, 0)->setData(Qt::UserRole + 1, q.valueAt(r, 8));
        ui->DBGrid1->item(r, 0)->setData(Qt::UserRole + 2, q.valueAt(r, 9));
    }
    // The first row is made current so that Enter picks it.
    if (q.recordCount() > 0)
        ui->DBGrid1->setCurrentCell(0, 0);
}

void Tform_hpck_jf::fillLine(int line, const QString &jm, const QString &bm, const QString &xh, const QString &gg,
                             const QString &dw, const QVariant &dhjf, const QString &cshw)
{
    setCell(line, ColName, jm);
    setCell(line, ColCode, bm);
    setCell(line, ColModel, xh);
    setCell(line, ColGauge, gg);
    setCell(line, ColUnit, dw);
    // An empty dhjf keeps whatever points the cell already had.
    if (!platform::db::textOf(dhjf).isEmpty())
        setCell(line, ColPoints, platform::db::textOf(dhjf));
    setCell(line, ColLocation, cshw);
}

void Tform_hpck_jf::DBGrid1Pick()
{
    const int row = ui->DBGrid1->currentRow();
    // With no current popup row, nothing is filled.
    if (row < 0 || row >= ui->DBGrid1->rowCount())
        return;
    auto text = [&](int c) { return ui->DBGrid1->item(row, c)->text(); };
    const QTableWidgetItem *first = ui->DBGrid1->item(row, 0);
    const int line = currentLine();
    // The goods' full name (popup column 2) is not copied into the line; dhjf and cshw come from
    // the hidden item data.
    fillLine(line, text(0), text(1), text(3), text(4), text(5), first->data(Qt::UserRole + 1),
             platform::db::textOf(first->data(Qt::UserRole + 2)));
    ui->StringGrid1->setFocus();
    setCurrent(line, ColQuantity);
    // The quantity starts at 0, which a save rejects, so the operator must enter one.
    setCell(line, ColQuantity, QStringLiteral("0"));
    ui->DBGrid1->setVisible(false);
    ui->Edit6->clear();
    // No stock table is kept: the pick goes on to the duplicate check.
    ActpdcfExecute();
}

void Tform_hpck_jf::SButtonClick()
{
    ui->Edit6->clear();
    // The picker may call back after this window is gone; the QPointer makes the callback do
    // nothing then.
    QPointer<Tform_hpck_jf> self(this);
    m_picker = Tform_hpzl::showPicker(m_services, *this, [self](const Tform_hpzl::PickedGoods &goods) {
        if (!self)
            return;
        const int line = self->currentLine();
        self->fillLine(line, goods.jm, goods.bm, goods.xh, goods.gg, goods.dw, goods.dhjf, goods.cshw);
        self->setEnabled(true);
        self->ui->StringGrid1->setFocus();
        self->setCurrent(line, ColQuantity);
        self->ActpdcfExecute();
    });
}

void Tform_hpck_jf::ActpdcfExecute()
{
    const int line = currentLine();
    const QString code = cell(line, ColCode);
    if (code.isEmpty())
        return;
    for (int above = 1; above < line; ++above) {
        if (cell(above, ColCode) == code) {
            dialogs().beep();
            dialogs().information(QStringLiteral("你要录入的商品信息单据中已经存在！"));
            // Every column of the line is cleared, the hidden ones included.
            for (int c = 0; c < ColumnCount; ++c)
                setCell(line, c, QString());
            setCurrent(line, ColName);
            recomputeTotals();
            return;
        }
    }
}

// --- save -------------------------------------------------------------------------------

void Tform_hpck_jf::ToolButton2Click()
{
    // Lines without a name or a code are skipped, both here and in the collecting pass, so they
    // are not saved. A named line with an empty number stops the save and reports its line number.
    for (int line = 1; line <= LineCount; ++line) {
        if (cell(line, ColName).isEmpty() || cell(line, ColCode).isEmpty())
            continue;
        if (cell(line, ColQuantity).isEmpty() || cell(line, ColPoints).isEmpty() ||
            cell(line, ColLinePoints).isEmpty()) {
            dialogs().beep();
            dialogs().confirm(QStringLiteral("第【%1】行有错误。数量、总积分、积分不可以为空！").arg(line),
                              platform::DialogButtons::Yes);
            return;
        }
    }
    QList<ExchangeLine> lines;
    for (int line = 1; line <= LineCount; ++line) {
        if (cell(line, ColName).isEmpty() || cell(line, ColCode).isEmpty())
            continue;
        const Money quantity = Money::fromText(cell(line, ColQuantity));
        const Money points = Money::fromText(cell(line, ColPoints));
        const Money linePoints = Money::fromText(cell(line, ColLinePoints));
        // The quantity must be above 0; the points and line points may be 0 but not negative.
        if (quantity <= Money() || points < Money() || linePoints < Money()) {
            dialogs().beep();
            dialogs().confirm(
                QStringLiteral("第【%1】行有错误。数量不可以小于等于0,总积分、积分不可以小于0！").arg(line),
                platform::DialogButtons::Yes);
            return;
        }
        ExchangeLine l;
        l.jm = cell(line, ColName);
        l.bm = cell(line, ColCode);
        l.xh = cell(line, ColModel);
        l.gg = cell(line, ColGauge);
        l.dw = cell(line, ColUnit);
        l.hw = cell(line, ColLocation);
        l.rkbz = cell(line, ColRemark);
        l.sl = quantity;
        l.chdj = points;
        // The line points cell is rewritten from the line's je(), and the totals are recomputed
        // from it below.
        setCell(line, ColLinePoints, l.je().toText2());
        lines << l;
    }
    recomputeTotals();
    const QString number = ui->Edit3->text();
    const QString kh = ui->combobox1->currentText();
    if (number.isEmpty()) {
        dialogs().beep();
        dialogs().information(QStringLiteral("单据编号不可以为空！"));
        ui->Edit3->setFocus();
        return;
    }
    if (kh.isEmpty()) {
        dialogs().beep();
        dialogs().information(QStringLiteral("兑换卡号不可以为空！"));
        ui->combobox1->setFocus();
        return;
    }
    if (!lineComplete(1)) {
        dialogs().beep();
        dialogs().information(QStringLiteral("请录入完整数据后再保存！"));
        setCurrent(1, 0);
        return;
    }
    QString available;
    // The card is checked again at save time, and its current zjf balance is read for the
    // comparison below.
    if (!cardUsable(kh, &available)) {
        dialogs().appMessage(
            QStringLiteral("没有卡号为【%1】的会员卡记录或当前卡号已被禁用,无法兑换商品！").arg(kh));
        return;
    }
    ExchangeBill bill;
    bill.djbh = number;
    bill.bh = m_bh;
    bill.rdrq = QDate::fromString(ui->Edit2->text(), QStringLiteral("yyyy-MM-dd"));
    bill.kh = kh;
    bill.jsr = ui->combobox2->currentText();
    bill.zy = ui->Edit5->text();
    bill.ckmc = ui->ComboBox3->currentText();
    bill.lines = lines;
    // Only a bill total above the balance is refused; an equal total passes.
    if (bill.totalPoints() > platform::db::moneyOf(available)) {
        dialogs().appMessage(QStringLiteral("卡号为【%1】的会员卡积分不够,无法兑换当前选取商品！").arg(kh));
        return;
    }
    try {
        storeExchangeBill(core::dataModule().conn, bill, core::currentOperatorName());
    } catch (const cards::CardRefused &refused) {
        dialogs().appMessage(refused.notice());
        return;
    } catch (const std::exception &) {
        dialogs().beep();
        setEditing(false);
        dialogs().message(QStringLiteral("积分兑换商品时出错！"), QStringLiteral("警告"), platform::DialogIcon::Error,
                          platform::DialogButtons::Ok);
        return;
    }
    // After a success the bill stays on screen, read-only, until new is pressed.
    setEditing(false);
    dialogs().information(QStringLiteral("积分兑换商品成功！"));
}

// --- loading a stored bill ----------------------------------------------------------------

void Tform_hpck_jf::ActdisplayExecute()
{
    platform::db::Connection &conn = core::dataModule().conn;
    const QString number = ui->Edit3->text();
    platform::db::Query header(conn);
    header.setSql(QStringLiteral("select * from 积分出库信息表 where djbh = :djbh"));
    header.bind(QStringLiteral(":djbh"), number);
    header.open();
    // When no header is found, the header fields keep their values, but the lines are still
    // loaded.
    if (!header.isEmpty()) {
        const QDateTime date = header.asDateTime(QStringLiteral("rdrq"));
        ui->Edit2->setText(date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        ui->combobox1->setCurrentText(header.asString(QStringLiteral("dwjc")));
        ui->combobox2->setCurrentText(header.asString(QStringLiteral("jsr")));
        ui->ComboBox3->setCurrentText(header.asString(QStringLiteral("ckmc")));
        ui->Edit5->setText(header.asString(QStringLiteral("zy")));
        ui->Label7->setText(header.asString(QStringLiteral("hjsl")));
        ui->Label8->setText(header.asMoney(QStringLiteral("hjje")).round2().toText2());
        ui->ComboBox5->setCurrentText(header.asString(QStringLiteral("djlx")));
    }
    platform::db::Query lines(conn);
    // The selected columns follow the grid's column order up to ColRemark, so valueAt(r, c) fills
    // column c directly.
    lines.setSql(QStringLiteral("select jm, bm, xh, gg, dw, sl, chdj, je, hw, rkbz from 积分出库信息详表 "
                                "where djbh = :djbh order by id"));
    lines.bind(QStringLiteral(":djbh"), number);
    lines.open();
    // At most LineCount stored lines are shown.
    for (int r = 0; r < lines.recordCount() && r < LineCount; ++r) {
        for (int c = 0; c <= ColRemark; ++c) {
            const QVariant value = lines.valueAt(r, c);
            // The line points are formatted to two decimals; every other column is shown as text.
            setCell(r + 1, c, c == ColLinePoints ? platform::db::moneyOf(value).round2().toText2()
                                                 : platform::db::textOf(value));
        }
    }
}

} // namespace consumption
