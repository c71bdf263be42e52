#include "platform/ui/grid.h"

#include <QStyle>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <optional>

#include "platform/values/datetext.h"
#include "platform/ui/screen.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/look.h"
#include "platform/values/money.h"

#include <QAbstractItemDelegate>
#include <QBrush>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>
#include <QtNumeric>
#include <QVBoxLayout>

namespace platform {

namespace {

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

QString fixedCellStyle()
{
    const QColor c = look::backgroundColor();
    return QStringLiteral("QHeaderView::section { background-color: rgb(%1, %2, %3); border: 1px solid gray;"
                          " border-top: none; border-left: none; padding: 2px; }")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

// The footer line under the grid, one cell under each shown column, kept
// in line with the columns as they are resized and scrolled. It shows the
// texts the grid gives it and works out nothing itself.
class FooterBar : public QWidget {
public:
    FooterBar(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setFixedHeight(fontMetrics().height() + 8);
    }

    void setTexts(const QStringList &texts)
    {
        m_texts = texts;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), look::backgroundColor());
        QTableView *view = m_grid->view();
        const QHeaderView *header = view->horizontalHeader();
        const int offset = view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - mapTo(m_grid, QPoint(0, 0)).x();
        p.setPen(Qt::gray);
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
            if (cell.right() < 0 || cell.left() > width())
                continue;
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            const QString text = m_texts.value(c);
            if (!text.isEmpty()) {
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(cell.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
                p.setPen(Qt::gray);
            }
        }
    }

private:
    DataGrid *m_grid;
    QStringList m_texts;
};

// Widens the columns of a table view to the titles and to the values of the
// rows on screen (see fitColumnsToContents). Each trigger only marks the
// view; the widths are measured once the events of the moment are done, so
// that a window setting its own widths right after a fill sets the least.
class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QTableView *view) : QObject(view), m_view(view)
    {
        setObjectName(QStringLiteral("columnFitter"));
        QHeaderView *header = view->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, [this, header](int section, int, int) {
            // A width changed by a drag or a double click on the titles is
            // the operator's.
            if (!m_fitting && QGuiApplication::mouseButtons() != Qt::NoButton && header->underMouse())
                m_byHand.insert(section);
        });
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ColumnFitter::schedule);
        view->viewport()->installEventFilter(this);
        if (QAbstractItemModel *model = view->model()) {
            const auto refill = [this] {
                m_byHand.clear();
                schedule();
            };
            connect(model, &QAbstractItemModel::modelReset, this, refill);
            connect(model, &QAbstractItemModel::layoutChanged, this, refill);
            connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::schedule);
            connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::schedule);
        }
        schedule();
    }

    // Measures now: the first row on screen and as many after it as one
    // screen holds (the screen's height while the view is not yet shown).
    void fit()
    {
        m_pending = false;
        QTableView *view = m_view;
        QAbstractItemModel *model = view ? view->model() : nullptr;
        if (!model)
            return;
        const int rows = model->rowCount();
        const int columns = model->columnCount();
        const int rowHeight = std::max(1, view->verticalHeader()->defaultSectionSize());
        int height = view->viewport()->height();
        if (!view->isVisible())
            height = screen::availableArea(view).height();
        const int first = std::max(0, view->rowAt(0));
        const int last = std::min(rows, first + height / rowHeight + 1);

        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.features |= QStyleOptionViewItem::HasDisplay;
        const int grid = view->showGrid() ? 1 : 0;

        // A grid's cells hold their text alone (no icon, font or check box of
        // their own): within a column, equal texts take equal widths, and
        // each text is measured once.
        const bool textOnly = qobject_cast<const DataGridModel *>(model) != nullptr;
        QHash<QString, int> widths;
        m_fitting = true;
        for (int c = 0; c < columns; ++c) {
            if (view->isColumnHidden(c) || m_byHand.contains(c))
                continue;
            int needed = titleWidth(c);
            widths.clear();
            for (int r = first; r < last; ++r) {
                const QModelIndex index = model->index(r, c);
                QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
                if (!textOnly || delegate != view->itemDelegate()) {
                    needed = std::max(needed, delegate->sizeHint(option, index).width() + grid);
                    continue;
                }
                const QString text = index.data(Qt::DisplayRole).toString();
                auto known = widths.constFind(text);
                if (known == widths.cend())
                    known = widths.insert(text, delegate->sizeHint(option, index).width() + grid);
                needed = std::max(needed, *known);
            }
            if (view->columnWidth(c) < needed)
                view->setColumnWidth(c, needed);
        }
        m_fitting = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Shown, or made taller: more rows are on screen.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            schedule();
        return QObject::eventFilter(watched, event);
    }

private:
    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] { fit(); });
    }

    QPointer<QTableView> m_view;
    // A title's width as the header measures it, kept while the title, the
    // header's font and whether it shows a sort marker stay the same: the
    // header measures it through its style sheet at every fit otherwise.
    int titleWidth(int column)
    {
        const QHeaderView *header = m_view->horizontalHeader();
        const QString key = header->model()->headerData(column, Qt::Horizontal).toString() + QLatin1Char('\x1f') +
                            header->font().key() + (header->isSortIndicatorShown() ? QLatin1Char('1') : QLatin1Char('0'));
        auto known = m_titleWidths.constFind(column);
        if (known == m_titleWidths.cend() || known->first != key)
            known = m_titleWidths.insert(column, {key, header->sectionSizeHint(column)});
        return known->second;
    }

    QSet<int> m_byHand;
    QHash<int, std::pair<QString, int>> m_titleWidths;
    bool m_pending = false;
    bool m_fitting = false;
};

} // namespace

void fitColumnsToContents(QTableView *view)
{
    if (view && !view->findChild<QObject *>(QStringLiteral("columnFitter"), Qt::FindDirectChildrenOnly))
        new ColumnFitter(view);
}

// --- DataGridModel ----------------------------------------------------------

DataGridModel::DataGridModel(DataGrid *grid) : QAbstractTableModel(grid) {}

void DataGridModel::setSource(db::LazyTableModel *source)
{
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_first = 0;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
            remap();
            m_first = 0;
            endResetModel();
        });
        connect(m_source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &, const QModelIndex &) {
            if (rowCount() > 0 && columnCount() > 0)
                emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        });
    }
    remap();
    endResetModel();
}

void DataGridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    remap();
    endResetModel();
}

void DataGridModel::remap()
{
    m_sourceColumn.fill(-1, m_columns.size());
    if (!m_source)
        return;
    for (int i = 0; i < m_columns.size(); ++i)
        m_sourceColumn[i] = m_source->fieldIndex(m_columns[i].field);
}

QVariant DataGridModel::rawValue(int row, int column) const
{
    if (!m_source || column < 0 || column >= m_columns.size() || m_sourceColumn[column] < 0)
        return {};
    return m_source->value(row, m_sourceColumn[column]);
}

QString DataGridModel::displayText(const QVariant &value, GridColumn::Kind kind)
{
    if (isNull(value) || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return {};
    try {
        switch (kind) {
        case GridColumn::Kind::Money:
            return Money::fromDatabase(value).toText2();
        case GridColumn::Kind::Number:
            return plainNumberText(db::doubleOf(value));
        case GridColumn::Kind::Date: {
            const auto parts = datetext::partsFromDatabase(value);
            if (!parts)
                return db::textOf(value);
            if (parts->time == QTime(0, 0))
                return datetext::dateText(parts->date);
            return datetext::dateTimeText(parts->date, parts->time);
        }
        case GridColumn::Kind::Text:
            break;
        }
    } catch (const std::exception &) {
        // A value that does not read as its kind is shown as stored.
    }
    return db::textOf(value);
}

int DataGridModel::sourceRows() const
{
    return m_source ? m_source->rowCount() : 0;
}

void DataGridModel::setWindowRows(int rows)
{
    beginResetModel();
    m_window = std::max(rows, 1);
    m_first = 0;
    endResetModel();
}

void DataGridModel::setFirstRow(int first)
{
    first = std::clamp(first, 0, std::max(sourceRows() - m_window, 0));
    if (first == m_first)
        return;
    m_first = first;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::min(sourceRows(), m_window);
}

int DataGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source)
        return {};
    const GridColumn &column = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(rawValue(m_first + index.row(), index.column()), column.kind);
    case Qt::TextAlignmentRole:
        if (column.alignment)
            return int(column.alignment | Qt::AlignVCenter);
        if (column.kind == GridColumn::Kind::Money || column.kind == GridColumn::Kind::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (m_rowColor) {
            const QColor color = rowColor(m_first + index.row());
            return color.isValid() ? QVariant(QBrush(color)) : QVariant();
        }
        if (m_sourceColumn[index.column()] >= 0)
            return m_source->data(m_source->index(m_first + index.row(), m_sourceColumn[index.column()]), role);
        return {};
    default:
        return {};
    }
}

QColor DataGridModel::rowColor(int row) const
{
    if (!m_painting)
        return m_rowColor(row);
    if (row != m_colorRow) {
        m_colorRow = -1; // a colour that throws is not kept
        m_color = m_rowColor(row);
        m_colorRow = row;
    }
    return m_color;
}

void DataGridModel::setPainting(bool painting)
{
    m_painting = painting;
    m_colorRow = -1;
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns[section].title;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// --- DataGrid ---------------------------------------------------------------

// The grid's table view. Ctrl+Home and Ctrl+End go to the ends of the whole
// list, beyond the window; a key pressed while the current row lies outside
// the window moves from that row.
class GridTableView : public QTableView {
public:
    explicit GridTableView(DataGrid *grid) : QTableView(grid), m_grid(grid) {}

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        DataGridModel *model = m_grid->m_model;
        if (model->windowed()) {
            if ((modifiers & Qt::ControlModifier) && (action == MoveHome || action == MoveEnd)) {
                const int column = m_grid->shownColumn(currentIndex().isValid() ? currentIndex().column() : -1);
                const int row = action == MoveHome ? 0 : model->sourceRows() - 1;
                m_grid->bringIntoWindow(row);
                return model->index(row - model->firstRow(), column);
            }
            if (!currentIndex().isValid() && m_grid->m_parkedRow >= 0)
                m_grid->setCurrent(m_grid->m_parkedRow, -1);
        }
        return QTableView::moveCursor(action, modifiers);
    }

    void paintEvent(QPaintEvent *event) override
    {
        DataGridModel *model = m_grid->m_model;
        model->setPainting(true);
        const auto done = qScopeGuard([model] { model->setPainting(false); });
        QTableView::paintEvent(event);
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent) : QWidget(parent), m_model(new DataGridModel(this))
{
    m_view = new GridTableView(this);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setWordWrap(false);
    // Fixed row heights and no row header: nothing asks for rows off screen.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->hide();
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStyleSheet(fixedCellStyle());
    header->setSectionResizeMode(QHeaderView::Interactive);

    m_footer = new FooterBar(this);
    m_footer->setObjectName(QStringLiteral("gridFooter"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::titleClick);
    connect(header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::afterReset);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit rowDoubleClicked(m_model->firstRow() + index.row());
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            m_parkedRow = -1;
    });

    // A windowed list scrolls by a bar of its own over the whole list, in
    // the place of the view's, which goes on scrolling the window.
    m_listBar = new QScrollBar(Qt::Vertical);
    m_listBar->setObjectName(QStringLiteral("listBar"));
    m_view->addScrollBarWidget(m_listBar, Qt::AlignTop);
    m_listBar->hide();
    QScrollBar *windowBar = m_view->verticalScrollBar();
    connect(windowBar, &QScrollBar::valueChanged, this, &DataGrid::viewScrolled);
    connect(windowBar, &QScrollBar::rangeChanged, this, &DataGrid::syncListBar);
    connect(m_listBar, &QScrollBar::valueChanged, this, &DataGrid::listScrolled);
    fitColumnsToContents(m_view);
    auto *find = new QShortcut(QKeySequence::Find, m_view);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &DataGrid::showFindDialog);
}

DataGrid::~DataGrid() = default;

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    // A column is at least as wide as its title with room for the sort
    // marker beside it.
    const QFontMetrics titleFont(m_view->horizontalHeader()->font());
    const int marker = m_view->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, m_view) + 16;
    for (int i = 0; i < columns.size(); ++i) {
        m_view->setColumnHidden(i, !columns[i].visible);
        m_view->setColumnWidth(i, std::max(columns[i].width, titleFont.horizontalAdvance(columns[i].title) + marker));
    }
    if (db::LazyTableModel *src = source()) {
        QStringList fields;
        for (const GridColumn &c : columns)
            fields << c.field;
        src->setSortableColumns(fields);
    }
    afterReset();
}

int DataGrid::columnOf(const QString &field) const
{
    const auto &cols = columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataGrid::setSource(db::LazyTableModel *source)
{
    m_model->setSource(source);
    if (source) {
        QStringList fields;
        for (const GridColumn &c : columns())
            fields << c.field;
        source->setSortableColumns(fields);
    }
    afterReset();
}

void DataGrid::setRowColor(std::function<QColor(int row)> color)
{
    m_model->setRowColor(std::move(color));
    m_view->viewport()->update();
}

QString DataGrid::footerText(int column)
{
    settleFooter();
    return column >= 0 && column < m_footerTexts.size() ? m_footerTexts[column] : QString();
}

QString DataGrid::footerText(const QString &field)
{
    return footerText(columnOf(field));
}

// Counts and sums depend on the selection and on which columns add up, not
// on the order: a re-sort or a reset of the same rows keeps them.
QString DataGrid::footerKey() const
{
    db::LazyTableModel *src = source();
    if (!src)
        return {};
    QString key = QString::number(quintptr(src)) + QLatin1Char('/') + QString::number(src->selection());
    for (const GridColumn &c : columns())
        if (c.footer != GridColumn::Footer::None)
            key += QLatin1Char('/') + c.field + QLatin1Char(':') + QString::number(int(c.footer));
    return key;
}

namespace {

// The most rows the dataset keeps read at once: a list no longer than this
// is held whole once its footer has read it, so the rows on screen are the
// very rows the footer added up, with the same values.
constexpr int kHeldRows = db::LazyTableModel::PageSize * db::LazyTableModel::CachedPages;

// A value of a summed column in ten-thousandths, exactly as SQL's
// cast(round(value * 10000) as integer) makes it (see kSumSql): the product
// in double precision (an integer's in 64 bits while it fits), rounded half
// away from zero, taken into 64 bits. NULL and a text that reads as no
// number add nothing.
qint64 footerUnits(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    double r = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool: {
        qint64 product = 0;
        if (!qMulOverflow(qint64(value.toLongLong()), qint64(Money::Scale), &product))
            return product;
        r = double(value.toLongLong()) * double(Money::Scale);
        break;
    }
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 0;
        r = number * double(Money::Scale);
        break;
    }
    default:
        r = value.toDouble() * double(Money::Scale);
        break;
    }
    if (std::isnan(r))
        return 0;
    // A double beyond 2^52 has no fraction to round.
    constexpr double kWhole = 4503599627370496.0;
    if (r > -kWhole && r < kWhole)
        r = double(qint64(r + (r < 0 ? -0.5 : 0.5)));
    if (r <= double(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    if (r >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(r);
}

// The same in SQL, for a quoted column name.
const char *const kSumSql = "coalesce(sum(cast(round(%1 * 10000) as integer)), 0)";

// The sums of a footer in ten-thousandths, one per footer entry (counts
// take none).
struct FooterSums {
    explicit FooterSums(qsizetype columns) : units(columns, 0) {}

    void add(qsizetype at, const QVariant &value)
    {
        if (qAddOverflow(units[at], footerUnits(value), &units[at]))
            throw std::overflow_error("footer sum out of range");
    }

    QVector<qint64> units;
};

// The sums of the footer columns (indexes into the grid's columns; counts
// take no sum) over exactly the rows the list holds: the count is the
// list's own. A list the dataset holds whole is added up from its rows as
// read. A longer one is summed in SQL over the dataset's statement while
// the statement still gives as many rows as the list holds, and otherwise
// over the list's first rows in its order, as its pages read them now.
// Every way takes each value as footerUnits does, so a list adds up to the
// same totals whatever its length. Nothing (no sums) when there is no sum
// to make. Throws DbError, and std::overflow_error for sums beyond 64 bits.
std::optional<FooterSums> footerSums(const DataGrid &grid, const QList<int> &at)
{
    const auto &cols = grid.columns();
    db::LazyTableModel *src = grid.source();
    FooterSums sums(at.size());
    bool anySum = false;
    for (int c : at)
        anySum = anySum || cols[c].footer == GridColumn::Footer::Sum;
    if (!anySum)
        return std::nullopt;
    const int rows = grid.rowCount();
    if (rows <= kHeldRows) {
        const quint64 failuresBefore = src->readFailures();
        for (int row = 0; row < rows; ++row)
            for (qsizetype k = 0; k < at.size(); ++k)
                if (cols[at[k]].footer == GridColumn::Footer::Sum)
                    sums.add(k, grid.gridModel()->rawValue(row, at[k]));
        // A page that could not be read shows no values: there is no sum.
        if (src->readFailures() != failuresBefore)
            throw db::DbError(src->lastError());
        return sums;
    }

    QStringList select{QStringLiteral("count(*)")};
    QList<qsizetype> summed; // footer entries summed, in the order of `select`
    QList<int> fields;       // their fields in the dataset
    for (qsizetype k = 0; k < at.size(); ++k) {
        const GridColumn &c = cols[at[k]];
        if (c.footer != GridColumn::Footer::Sum)
            continue;
        if (src->fieldIndex(c.field) < 0)
            throw db::DbError(QStringLiteral("Field '%1' not found").arg(c.field));
        select << QString::fromLatin1(kSumSql).arg(db::quoteName(c.field));
        summed << k;
        fields << src->fieldIndex(c.field);
    }
    const QVariantList values = src->aggregate(select.join(QStringLiteral(", ")));
    if (values.value(0).toLongLong() == rows) {
        for (qsizetype i = 0; i < summed.size(); ++i)
            sums.units[summed[i]] = values.value(i + 1).toLongLong();
        return sums;
    }
    // Rows came or went since the selection: the list holds its count.
    qint64 seen = 0;
    src->forEachRow(fields, [&](const QVector<QVariant> &row) {
        if (seen++ >= rows)
            return false;
        for (qsizetype i = 0; i < summed.size(); ++i)
            sums.add(summed[i], row[i]);
        return true;
    });
    return sums;
}

} // namespace

void DataGrid::refreshFooterIfStale()
{
    // A list held whole is added up again at every reset: a re-sort or a
    // re-read brings its rows as the database has them now, and they are
    // what the list shows. A longer list keeps its totals for its selection.
    db::LazyTableModel *src = source();
    if (src && footerKey() == m_footerKey && src->rowCount() > kHeldRows)
        return;
    refreshFooter();
}

void DataGrid::refreshFooter()
{
    m_footerDue = false;
    const auto &cols = columns();
    m_footerTexts = QStringList(cols.size(), QString());
    m_footerKey = footerKey();
    db::LazyTableModel *src = source();
    QList<int> at; // the grid columns with a footer
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].footer != GridColumn::Footer::None)
            at << i;
    if (src && !at.isEmpty() && !src->fieldNames().isEmpty()) {
        try {
            const std::optional<FooterSums> sums = footerSums(*this, at);
            for (qsizetype k = 0; k < at.size(); ++k) {
                const GridColumn &c = cols[at[k]];
                if (c.footer == GridColumn::Footer::Count)
                    m_footerTexts[at[k]] = QString::number(rowCount());
                else if (!sums)
                    continue;
                else if (c.kind == GridColumn::Kind::Money)
                    m_footerTexts[at[k]] = Money::fromUnits(sums->units[k]).toText2();
                else
                    m_footerTexts[at[k]] = plainNumberText(double(sums->units[k]) / double(Money::Scale));
            }
        } catch (const std::exception &) {
            // A read that failed (the list shows the error when it reads) or
            // a sum out of range: the footer stays empty.
            m_footerTexts = QStringList(cols.size(), QString());
            m_footerKey.clear();
        }
    }
    fitColumnsToFooter();
    static_cast<FooterBar *>(m_footer)->setTexts(m_footerTexts);
}

void DataGrid::fitColumnsToFooter()
{
    // A total is never cut: its column widens to show it whole.
    const QFontMetrics fm(m_footer->font());
    for (int i = 0; i < m_footerTexts.size(); ++i) {
        const QString &text = m_footerTexts.at(i);
        if (text.isEmpty())
            continue;
        const int needed = fm.horizontalAdvance(text) + 12;
        if (m_view->columnWidth(i) < needed)
            m_view->setColumnWidth(i, needed);
    }
}

void DataGrid::setWindowRows(int rows)
{
    m_model->setWindowRows(rows);
}

int DataGrid::rowCount() const
{
    return m_model->sourceRows();
}

int DataGrid::currentRow() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? m_model->firstRow() + index.row() : m_parkedRow;
}

void DataGrid::setCurrentRow(int row)
{
    setCurrent(row, -1);
}

// Makes the row current in the column (the current one when -1 or hidden)
// and scrolls it into view.
void DataGrid::setCurrent(int row, int column)
{
    if (row < 0 || row >= rowCount())
        return;
    if (column < 0)
        column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    column = shownColumn(column);
    bringIntoWindow(row);
    const QModelIndex index = m_model->index(row - m_model->firstRow(), column);
    m_parkedRow = -1;
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

// The column when it is shown, else the first shown one.
int DataGrid::shownColumn(int column) const
{
    if (column >= 0 && !m_view->isColumnHidden(column))
        return column;
    column = 0;
    while (column < m_model->columnCount() - 1 && m_view->isColumnHidden(column))
        ++column;
    return column;
}

void DataGrid::bringIntoWindow(int row)
{
    const int first = m_model->firstRow();
    if (row < first || row >= first + m_model->rowCount())
        moveWindow(row - m_model->windowRows() / 2);
}

// Moves the window, keeping the current record current (or parked while it
// lies outside) and the screen on the rows it showed where they still lie
// in the window.
void DataGrid::moveWindow(int first)
{
    const int before = m_model->firstRow();
    const int top = before + m_view->verticalScrollBar()->value();
    const int current = currentRow();
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    m_model->setFirstRow(first);
    const int now = m_model->firstRow();
    if (now == before)
        return;
    m_syncing = true;
    if (current >= now && current < now + m_model->rowCount()) {
        m_view->selectionModel()->setCurrentIndex(m_model->index(current - now, column),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_parkedRow = -1;
    } else if (current >= 0) {
        m_view->selectionModel()->clear();
        m_parkedRow = current;
    }
    m_view->verticalScrollBar()->setValue(top - now);
    m_syncing = false;
    syncListBar();
}

// The view scrolled its window (wheel, keys, a row made current): the bar
// over the list follows, and a window scrolled near its edge moves along the
// list (once the view is done with the event), so that the rows beyond it
// are always there to scroll to.
void DataGrid::viewScrolled()
{
    if (m_syncing || !m_model->windowed())
        return;
    syncListBar();
    if (m_movePending || !nearWindowEdge(m_view->verticalScrollBar()->value()))
        return;
    m_movePending = true;
    QTimer::singleShot(0, this, [this] {
        m_movePending = false;
        if (m_model->windowed() && nearWindowEdge(m_view->verticalScrollBar()->value()))
            moveWindow(m_model->firstRow() + m_view->verticalScrollBar()->value() - m_model->windowRows() / 2);
    });
}

// Whether a screen whose top is the window's row `at` lies within a quarter
// of the window of an edge that is not the list's.
bool DataGrid::nearWindowEdge(int at) const
{
    const int margin = m_model->windowRows() / 4;
    const int first = m_model->firstRow();
    return (at < margin && first > 0) ||
           (at > m_view->verticalScrollBar()->maximum() - margin && first + m_model->rowCount() < rowCount());
}

// The bar over the list moved: the window moves when the rows asked for lie
// outside it or near its edge.
void DataGrid::listScrolled(int top)
{
    if (m_syncing || !m_model->windowed())
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    const int at = top - m_model->firstRow();
    if (at < 0 || at > bar->maximum() || nearWindowEdge(at))
        moveWindow(top - m_model->windowRows() / 2);
    m_syncing = true;
    bar->setValue(top - m_model->firstRow());
    m_syncing = false;
}

// Shows the bar over the whole list in the view's bar's place while the list
// is windowed, and keeps it on the rows on screen.
void DataGrid::syncListBar()
{
    QScrollBar *bar = m_view->verticalScrollBar();
    if (!m_model->windowed()) {
        if (!m_listBar->isHidden()) {
            m_listBar->hide();
            bar->show();
        }
        return;
    }
    const QSignalBlocker blocker(m_listBar);
    // Rows beyond the window add to the range one for one.
    m_listBar->setRange(0, bar->maximum() + rowCount() - m_model->rowCount());
    m_listBar->setPageStep(bar->pageStep());
    m_listBar->setSingleStep(bar->singleStep());
    m_listBar->setValue(m_model->firstRow() + bar->value());
    if (m_listBar->isHidden()) {
        bar->hide();
        m_listBar->show();
    }
}

bool DataGrid::first()
{
    if (isEmpty())
        return false;
    setCurrentRow(0);
    return true;
}

bool DataGrid::last()
{
    if (isEmpty())
        return false;
    setCurrentRow(rowCount() - 1);
    return true;
}

QVariant DataGrid::value(const QString &field) const
{
    return value(currentRow(), field);
}

QVariant DataGrid::value(int row, const QString &field) const
{
    db::LazyTableModel *src = source();
    if (!src || row < 0)
        return {};
    return src->value(row, field);
}

QString DataGrid::text(int row, int column) const
{
    if (column < 0 || column >= columns().size() || row < 0 || row >= rowCount())
        return {};
    return DataGridModel::displayText(m_model->rawValue(row, column), columns()[column].kind);
}

void DataGrid::refreshKeepingRow()
{
    const int row = currentRow();
    if (db::LazyTableModel *src = source())
        src->refresh();
    if (row >= 0 && !isEmpty())
        setCurrentRow(qMin(row, rowCount() - 1));
}

void DataGrid::refreshKeepingRecord(const QString &keyField)
{
    const int row = currentRow();
    const QVariant key = value(keyField);
    const int column = m_view->currentIndex().column();
    if (db::LazyTableModel *src = source())
        src->refresh();
    if (row < 0 || isEmpty())
        return;
    if (!selectRecord(keyField, key))
        setCurrentRow(qMin(row, rowCount() - 1));
    // The column the operator was in stays current, too.
    if (column >= 0 && column < m_model->columnCount() && !m_view->isColumnHidden(column))
        setCurrent(currentRow(), column);
}

bool DataGrid::selectRecord(const QString &field, const QVariant &value)
{
    // The search runs in SQL over the dataset's own statement.
    const db::LazyTableModel *src = source();
    const int row = src && !isEmpty() ? src->rowOf(field, value) : -1;
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

void DataGrid::afterReset()
{
    m_parkedRow = -1;
    syncListBar();
    if (rowCount() > 0 && !m_view->currentIndex().isValid())
        setCurrentRow(0);
    // A grid nobody sees (a window being built, a page not shown, a page
    // behind another) adds up its footer when it is shown, comes into view
    // or is asked for it: a window that attaches the shared dataset and then
    // selects its own rows sums those only, and the pages behind it on the
    // same dataset sum them when they come forward.
    if (isVisible() && !visibleRegion().isEmpty()) {
        refreshFooterIfStale();
    } else {
        m_footerDue = true;
        watchWindow();
    }
    syncSortIndicator();
}

void DataGrid::settleFooter()
{
    if (!m_footerDue)
        return;
    m_footerDue = false;
    refreshFooterIfStale();
}

// A grid inside a window learns that it has come into view (its page
// brought forward over another) from the window's request to paint what
// changed, which comes before anything paints.
void DataGrid::watchWindow()
{
    QWidget *top = window();
    if (top == this || top == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    top->installEventFilter(this);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest && watched == m_window && m_footerDue && isVisible() &&
        !visibleRegion().isEmpty())
        settleFooter();
    return QWidget::eventFilter(watched, event);
}

void DataGrid::showEvent(QShowEvent *event)
{
    settleFooter();
    watchWindow();
    QWidget::showEvent(event);
}

void DataGrid::syncSortIndicator()
{
    QHeaderView *header = m_view->horizontalHeader();
    db::LazyTableModel *src = source();
    const int column = src && !src->orderColumn().isEmpty() ? columnOf(src->orderColumn()) : -1;
    if (column < 0) {
        header->setSortIndicatorShown(false);
        header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, src->sortOrder());
}

void DataGrid::titleClick(int column)
{
    db::LazyTableModel *src = source();
    if (src && column >= 0 && column < columns().size()) {
        const QString field = columns()[column].field;
        Qt::SortOrder order = Qt::AscendingOrder;
        if (src->orderColumn().compare(field, Qt::CaseInsensitive) == 0 && src->sortOrder() == Qt::AscendingOrder)
            order = Qt::DescendingOrder;
        try {
            sortBy(field, order);
        } catch (const db::DbError &) {
            // A sort that fails leaves the list as it was.
        }
    }
    syncSortIndicator();
}

bool DataGrid::sortBy(const QString &field, Qt::SortOrder order)
{
    db::LazyTableModel *src = source();
    if (!src || columnOf(field) < 0)
        return false;
    const bool sorted = src->setOrderBy(field, order);
    syncSortIndicator();
    return sorted;
}

bool DataGrid::findNext(const QString &field, const QString &text, db::LikeMatch match)
{
    db::LazyTableModel *src = source();
    const int column = columnOf(field);
    if (!src || column < 0 || isEmpty())
        return false;
    const int row = src->findRow(columns()[column].field, db::likePattern(text, match), currentRow() + 1);
    if (row < 0)
        return false;
    setCurrent(row, column);
    return true;
}

void DataGrid::showFindDialog()
{
    GridFindDialog dialog(this);
    dialogs().execModal(dialog);
}

// --- GridFindDialog ---------------------------------------------------------

GridFindDialog::GridFindDialog(DataGrid *grid) : QDialog(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("查找"));
    look::applyBackground(this);

    m_column = new QComboBox(this);
    m_column->setObjectName(QStringLiteral("columnBox"));
    const int current = grid->view()->currentIndex().isValid() ? grid->view()->currentIndex().column() : -1;
    for (int i = 0; i < grid->columns().size(); ++i) {
        if (grid->view()->isColumnHidden(i))
            continue;
        m_columns << i;
        m_column->addItem(grid->columns()[i].title);
        if (i == current)
            m_column->setCurrentIndex(m_column->count() - 1);
    }
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("textBox"));
    m_match = new QComboBox(this);
    m_match->setObjectName(QStringLiteral("matchBox"));
    m_match->addItem(QStringLiteral("任意部分"), int(db::LikeMatch::Contains));
    m_match->addItem(QStringLiteral("整个字段"), int(db::LikeMatch::Exact));
    m_match->addItem(QStringLiteral("字段开头"), int(db::LikeMatch::StartsWith));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找列："), m_column);
    form->addRow(QStringLiteral("查找内容："), m_text);
    form->addRow(QStringLiteral("匹配："), m_match);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *next = buttons->addButton(QStringLiteral("查找下一个&N"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("findNextButton"));
    next->setDefault(true);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool GridFindDialog::findNext()
{
    const int entry = m_column->currentIndex();
    if (entry < 0 || entry >= m_columns.size() || m_text->text().isEmpty())
        return false;
    const QString field = m_grid->columns()[m_columns[entry]].field;
    const auto match = db::LikeMatch(m_match->currentData().toInt());
    bool found = false;
    try {
        found = m_grid->findNext(field, m_text->text(), match);
    } catch (const db::DbError &e) {
        dialogs().errorBox(QString::fromUtf8(e.what()));
        return false;
    }
    if (!found)
        dialogs().information(QStringLiteral("没有找到“%1”。").arg(m_text->text()), QStringLiteral("查找"));
    return found;
}

} // namespace platform
