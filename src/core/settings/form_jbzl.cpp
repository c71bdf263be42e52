/*
 * Edits the six pick lists of table jbzl in one grid, one tab per entry of lists(). load() reads
 * the current tab's rows and keeps each row's id in Qt::UserRole of its column-0 item. An edit
 * marks its row as the row being edited (m_edit). post() checks the lengths, then updates the row
 * or inserts it and stores the new id. Leaving that row, saving or adding a row calls post().
 * m_loading mutes the grid's signals while the code itself changes cells, and m_generation voids a
 * blank-row drop that was deferred before a reload.
 */
#include "core/settings/form_jbzl.h"
#include "ui_form_jbzl.h"

#include "core/form_data.h"
#include "core/windowkit.h"
#include "platform/db/columnwidths.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

#include <QHeaderView>

#include <algorithm>
#include <QTimer>

namespace core {

namespace {

enum Column { Code = 0, Value = 1, Remark = 2 };
// Used when columnWidths has no width for bh or bz; post() always checks code and remark against
// these two values.
const int kCodeWidth = 10;
const int kRemarkWidth = 255;

QString cellText(QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Characters as the database counts them.
int characters(const QString &text) { return int(text.toUcs4().size()); }

// An empty box is stored as NULL, not as an empty string.
QVariant orNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

const QList<Tform_jbzl::List> &Tform_jbzl::lists()
{
    // Built once; the order is the tab order, so a tab's index is its index here.
    static const QList<List> all{
        {QStringLiteral("客人类型"), QStringLiteral("krlx"), 50},
        {QStringLiteral("消费说明"), QStringLiteral("xfsm"), 50},
        {QStringLiteral("国籍"), QStringLiteral("gj"), 50},
        {QStringLiteral("职务"), QStringLiteral("zw"), 20},
        {QStringLiteral("会籍顾问"), QStringLiteral("hjgw"), 30},
        {QStringLiteral("卡名称"), QStringLiteral("kmc"), 20},
    };
    return all;
}

Tform_jbzl::Tform_jbzl(Services &services)
    : QDialog(nullptr, platform::look::borderFlags(Qt::Dialog, platform::look::BorderIcon::SystemMenu))
    , ui(std::make_unique<Ui::Tform_jbzl>())
    , m_services(services)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_jbzl"));
    platform::look::applyBackground(this);
    for (const List &list : lists())
        ui->TabControl1->addTab(list.title);
    // The size once the strip holds its pages, so that every page shows.
    ui->TabControl1->setExpanding(false);
    ui->TabControl1->setMinimumSize(ui->TabControl1->sizeHint());
    // At least 441×270, larger if the tab strip or the layout asks for more.
    setFixedSize(QSize(441, 270).expandedTo(sizeHint()));
    QTableWidget *grid = ui->DBGrid1;
    grid->setColumnCount(3);
    grid->setColumnWidth(Code, 35);
    grid->setColumnWidth(Value, 80);
    grid->setColumnWidth(Remark, 150);
    grid->horizontalHeader()->setStretchLastSection(true);
    connect(ui->TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    // A change the code makes itself is ignored; a change by the operator marks the cell's row
    // through its column-0 item, which keeps pointing at that row when rows are inserted or
    // removed above it.
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_loading)
            return;
        m_edit = ui->DBGrid1->item(item->row(), Code);
    });
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) { currentCellChanged(row, previousRow); });
    kit::connectButtons(this, {{ui->BitBtn1, &Tform_jbzl::BitBtn1Click},
                               {ui->BitBtn2, &Tform_jbzl::BitBtn2Click},
                               {ui->BitBtn3, &Tform_jbzl::BitBtn3Click},
                               {ui->BitBtn4, &Tform_jbzl::BitBtn4Click},
                               {ui->BitBtn5, &Tform_jbzl::BitBtn5Click}});
    FormShow();
}

Tform_jbzl::~Tform_jbzl() = default;

const Tform_jbzl::List &Tform_jbzl::currentList() const
{
    const int index = ui->TabControl1->currentIndex();
    // currentIndex() is -1 only while the strip has no tabs; the first list is used then.
    return lists().at(index < 0 ? 0 : index);
}

int Tform_jbzl::editRow() const
{
    return m_edit ? ui->DBGrid1->row(m_edit) : -1;
}

void Tform_jbzl::FormShow()
{
    // setCurrentIndex emits currentChanged, which runs load(); calling load() here as well would
    // read the rows twice.
    if (ui->TabControl1->currentIndex() != 0)
        ui->TabControl1->setCurrentIndex(0); // reads the rows
    else
        load();
}

void Tform_jbzl::TabControl1Change()
{
    load();
}

void Tform_jbzl::load()
{
    const List &list = currentList();
    QTableWidget *grid = ui->DBGrid1;
    // Signals stay muted during the reload, unsaved edits are dropped, and a pending dropBlankRow
    // sees a new generation and does nothing.
    m_loading = true;
    m_edit = nullptr;
    ++m_generation;
    grid->setRowCount(0);
    grid->setHorizontalHeaderLabels({QStringLiteral("编号"), list.title, QStringLiteral("备注")});
    try {
        // The editors take no more than the columns hold (the value no more
        // than the card column that takes it, too).
        const QHash<QString, int> widths = platform::db::columnWidths(dataModule().conn, QStringLiteral("jbzl"));
        // The value editor takes the smaller of the column's width and list.width; for example, a
        // column of 50 and a list width of 20 allow 20 characters.
        kit::limitGridEditors(grid, {{Code, widths.value(QStringLiteral("bh"), kCodeWidth)},
                                     {Value, std::min(widths.value(list.column, list.width), list.width)},
                                     {Remark, widths.value(QStringLiteral("bz"), kRemarkWidth)}});
        platform::db::LazyTableModel &rows = dataModule().ADOjbzl;
        // Only rows whose column for this list holds text are read; in SQL a NULL also fails <>
        // ''.
        rows.setQuery(QStringLiteral("*"),
                      QStringLiteral("jbzl where ") + platform::db::quoteName(list.column) + QStringLiteral(" <> ''"));
        grid->setRowCount(rows.rowCount());
        for (int r = 0; r < rows.rowCount(); ++r) {
            auto *code = new QTableWidgetItem(platform::db::textOf(rows.value(r, QStringLiteral("bh"))));
            code->setData(Qt::UserRole, rows.value(r, QStringLiteral("id")));
            grid->setItem(r, Code, code);
            grid->setItem(r, Value, new QTableWidgetItem(platform::db::textOf(rows.value(r, list.column))));
            grid->setItem(r, Remark, new QTableWidgetItem(platform::db::textOf(rows.value(r, QStringLiteral("bz")))));
        }
    } catch (...) {
        // The flag is reset before the error leaves, so later edits are still tracked.
        m_loading = false;
        throw;
    }
    // Making the first row current while the flag is set posts nothing.
    if (grid->rowCount() > 0)
        grid->setCurrentCell(0, Code);
    m_loading = false;
}

bool Tform_jbzl::post()
{
    const int row = editRow();
    // When no row is being edited, there is nothing to write and the call succeeds.
    if (row < 0)
        return true;
    QTableWidget *grid = ui->DBGrid1;
    const List &list = currentList();
    const QString code = cellText(grid, row, Code);
    const QString value = cellText(grid, row, Value);
    const QString remark = cellText(grid, row, Remark);
    const auto refuse = [](const QString &title, int width) {
        platform::dialogs().information(title + QStringLiteral("不可以超过") + QString::number(width)
                                        + QStringLiteral("个字！"));
        return false;
    };
    // The first field that is too long stops the save; for example, an 11-character code shows
    // 编号不可以超过10个字！
    if (characters(code) > kCodeWidth)
        return refuse(QStringLiteral("编号"), kCodeWidth);
    if (characters(value) > list.width)
        return refuse(list.title, list.width);
    if (characters(remark) > kRemarkWidth)
        return refuse(QStringLiteral("备注"), kRemarkWidth);

    QTableWidgetItem *first = grid->item(row, Code);
    const QVariant id = first->data(Qt::UserRole);
    try {
        platform::db::Connection &conn = dataModule().conn;
        // A row with an id is updated; a new row is inserted, and its id is kept so that the next
        // post updates it.
        if (id.isValid() && !id.isNull()) {
            platform::db::Query q(conn);
            q.setSql(QStringLiteral("update jbzl set bh = :bh, ") + platform::db::quoteName(list.column)
                     + QStringLiteral(" = :v, bz = :bz where id = :id"));
            q.bind(QStringLiteral(":bh"), orNull(code));
            q.bind(QStringLiteral(":v"), orNull(value));
            q.bind(QStringLiteral(":bz"), orNull(remark));
            q.bind(QStringLiteral(":id"), id);
            q.execSql();
        } else {
            const qint64 newId = platform::db::insertRow(
                conn, QStringLiteral("jbzl"),
                {{QStringLiteral("bh"), orNull(code)}, {list.column, orNull(value)}, {QStringLiteral("bz"), orNull(remark)}});
            // Muted so that setData's itemChanged does not mark the row as edited again.
            m_loading = true;
            first->setData(Qt::UserRole, newId);
            m_loading = false;
        }
    } catch (...) {
        platform::dialogs().information(QStringLiteral("保存出错，请重新保存！"));
        return false;
    }
    // Cleared only after a save that succeeds; a refused row stays the one being edited.
    m_edit = nullptr;
    return true;
}

void Tform_jbzl::addRow(int at)
{
    // A refused post leaves the grid as it is, and the row being edited stays.
    if (!post())
        return;
    QTableWidget *grid = ui->DBGrid1;
    // The new row gets an item in each cell and becomes the row being edited with no id, so
    // leaving it blank drops it.
    m_loading = true;
    grid->insertRow(at);
    auto *first = new QTableWidgetItem;
    grid->setItem(at, Code, first);
    grid->setItem(at, Value, new QTableWidgetItem);
    grid->setItem(at, Remark, new QTableWidgetItem);
    m_edit = first;
    grid->setCurrentCell(at, Code);
    m_loading = false;
    grid->setFocus();
}

void Tform_jbzl::currentCellChanged(int row, int previousRow)
{
    // Only leaving the row being edited matters here; a move inside that row or between other rows
    // does nothing.
    if (m_loading || !m_edit || row == previousRow || previousRow != editRow())
        return;
    QTableWidget *grid = ui->DBGrid1;
    const bool blank = cellText(grid, previousRow, Code).isEmpty() && cellText(grid, previousRow, Value).isEmpty()
                       && cellText(grid, previousRow, Remark).isEmpty();
    const QVariant id = m_edit->data(Qt::UserRole);
    // A blank row with no id is removed later through the event loop, not within this signal; the
    // captured item and generation let dropBlankRow skip it if the grid changed in between.
    if (blank && !(id.isValid() && !id.isNull())) {
        // A new row left untouched is dropped, as the grid's dataset would.
        QTimer::singleShot(0, this, [this, first = m_edit, generation = m_generation] {
            dropBlankRow(first, generation);
        });
        return;
    }
    // Leaving the row posts it; refused, the row is current again.
    if (!post()) {
        m_loading = true;
        // The edited row becomes current again, in the same column, or in column 0 when there is
        // none.
        grid->setCurrentCell(previousRow, grid->currentColumn() < 0 ? Code : grid->currentColumn());
        m_loading = false;
    }
}

void Tform_jbzl::dropBlankRow(QTableWidgetItem *first, int generation)
{
    // Skips the drop after a reload, when another row is being edited, or when the operator has
    // come back to the blank row.
    if (generation != m_generation || first != m_edit)
        return;
    const int row = editRow();
    if (row < 0 || row == ui->DBGrid1->currentRow())
        return;
    m_loading = true;
    m_edit = nullptr;
    ui->DBGrid1->removeRow(row);
    m_loading = false;
}

void Tform_jbzl::BitBtn1Click()
{
    // The result is not needed: post() has already shown any message.
    post();
}

void Tform_jbzl::BitBtn2Click()
{
    close();
}

void Tform_jbzl::BitBtn3Click()
{
    addRow(ui->DBGrid1->rowCount());
}

void Tform_jbzl::BitBtn4Click()
{
    const int current = ui->DBGrid1->currentRow();
    // The new row goes above the current row, or at the top when no row is current.
    addRow(current < 0 ? 0 : current);
}

void Tform_jbzl::BitBtn5Click()
{
    QTableWidget *grid = ui->DBGrid1;
    if (grid->rowCount() == 0) {
        platform::dialogs().information(QStringLiteral("暂时没有记录可以删除！"));
        return;
    }
    int row = grid->currentRow();
    if (row < 0)
        row = 0;
    // A row with no id was never saved, so it is only removed from the grid.
    const QVariant id = grid->item(row, Code) ? grid->item(row, Code)->data(Qt::UserRole) : QVariant();
    if (id.isValid() && !id.isNull()) {
        platform::db::Query q(dataModule().conn);
        q.setSql(QStringLiteral("delete from jbzl where id = :id"));
        q.bind(QStringLiteral(":id"), id);
        q.execSql();
    }
    m_loading = true;
    // If the edited row is removed, m_edit is cleared so that it does not point to a deleted item.
    if (m_edit && editRow() == row)
        m_edit = nullptr;
    grid->removeRow(row);
    m_loading = false;
}

} // namespace core
