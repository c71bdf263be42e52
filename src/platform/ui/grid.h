#pragma once
#include "platform/db/db.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableView;

namespace platform {

// One column of a DataGrid: the field of the dataset it shows, its title,
// how its values are written, its footer and whether it is shown.
struct GridColumn {
    enum class Kind {
        Text,   // as stored
        Money,  // two decimals ("120.50"), right-aligned
        Number, // plain number ("0.85", "12"), right-aligned
        Date,   // a DateTime: the date alone at midnight, else date and time
    };
    enum class Footer { None, Count, Sum };

    QString field;
    QString title;
    Kind kind = Kind::Text;
    Footer footer = Footer::None;
    bool visible = true;
    int width = 80;
    // The cells' horizontal alignment; none: numbers right, the rest left.
    Qt::Alignment alignment = {};

    // A column written in the code: the field's name, its title (UTF-8),
    // width, kind and footer.
    static GridColumn of(const char *field, const char *title, int width, Kind kind = Kind::Text,
                         Footer footer = Footer::None)
    {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        c.kind = kind;
        c.footer = footer;
        return c;
    }
    // The same column with its cells aligned so.
    GridColumn aligned(Qt::Alignment horizontal) const
    {
        GridColumn c = *this;
        c.alignment = horizontal;
        return c;
    }
    // The same column, not shown.
    GridColumn hidden() const
    {
        GridColumn c = *this;
        c.visible = false;
        return c;
    }
};

class DataGrid;

// Keeps the columns of a table view wide enough to show their titles and
// the values of the rows on screen whole: after every fill of its model (a
// reset, rows added, a re-sort), when it is first shown or made taller, and
// for the rows that come into view as it scrolls. A column is only ever
// widened, so the width the window gives it is the least; a column the
// operator has sized by hand is left so until the next fill. Only the rows
// of one screen are read, however long the list. Call it once the view has
// its model; the view owns what it adds.
void fitColumnsToContents(QTableView *view);

// The rows of a DataGrid: the grid's columns over the dataset's fields, the
// values written by their kind, the grid's row colours. A list longer than
// the window is shown through a window of rows that moves along it: the
// table view keeps a size and a position for every row it is given, which
// for a list of millions costs tens of megabytes and milliseconds at every
// fill. Row numbers outside this class are the dataset's.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(DataGrid *grid);

    void setSource(db::LazyTableModel *source);
    db::LazyTableModel *source() const { return m_source; }
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    void setRowColor(std::function<QColor(int row)> color) { m_rowColor = std::move(color); }

    // The dataset's rows, and the first of them in the window (the view's
    // row 0); a new fill starts the window at the top.
    int sourceRows() const;
    int firstRow() const { return m_first; }
    int windowRows() const { return m_window; }
    bool windowed() const { return sourceRows() > m_window; }
    void setWindowRows(int rows);
    // Moves the window to start at the row (kept inside the list); the
    // view's rows show other records after it.
    void setFirstRow(int first);

    // The dataset's value of a grid column (NULL when the field is missing).
    QVariant rawValue(int row, int column) const;
    // The text the grid shows for a value of a column of this kind.
    static QString displayText(const QVariant &value, GridColumn::Kind kind);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // While the view paints, a row's colour is worked out once for all its
    // cells (the view paints a row's cells one after the other) instead of
    // once a cell; outside a paint every cell asks again.
    void setPainting(bool painting);

private:
    void remap();
    QColor rowColor(int row) const;

    QPointer<db::LazyTableModel> m_source;
    QList<GridColumn> m_columns;
    QVector<int> m_sourceColumn;
    std::function<QColor(int)> m_rowColor;
    bool m_painting = false;
    mutable int m_colorRow = -1; // the row m_color belongs to, while painting
    mutable QColor m_color;
    int m_first = 0;
    int m_window = 50000;
};

// A read-only data grid over a lazily fetched dataset: titled columns, a
// footer line of counts and sums over exactly the rows the list holds,
// title-click sorting by re-querying on the grid's columns only,
// a text colour per row, row highlight and a find dialog (Ctrl+F). Only the
// rows on screen are fetched, so a list of any length opens at once.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // The columns, in their order. Their fields are the ones a title click
    // may sort by.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_model->columns(); }
    int columnOf(const QString &field) const;

    // The dataset shown (not owned); it may be shared with other grids.
    void setSource(db::LazyTableModel *source);
    db::LazyTableModel *source() const { return m_model->source(); }

    // The text colour of a row (an invalid colour: the normal one).
    void setRowColor(std::function<QColor(int row)> color);

    QTableView *view() const { return m_view; }
    QWidget *footerBar() const { return m_footer; }
    DataGridModel *gridModel() const { return m_model; }

    // The footer of a column ("" for none): the totals of the list it
    // holds (a grid whose list changed while nobody saw it adds them up
    // first).
    QString footerText(int column);
    QString footerText(const QString &field);
    // Computes the footer again: the count is the list's rows, the sums add
    // up the values those rows show (rows written since the selection, and
    // values changed since they were read, count only once the list reads
    // them), each value in ten-thousandths as SQL's
    // cast(round(value * 10000) as integer) takes it, so that a list gives
    // the same totals whichever way it is added up. The grid does it by
    // itself when its list changes where it is seen, or when it comes into
    // view after a change (never while it paints): after every reset of a
    // list the dataset holds whole (a few thousand rows), and once per
    // selection of a longer one (a new statement, a refresh after a write).
    void refreshFooter();

    // The most rows the view is given at once (50,000): a longer list is
    // shown through a window that moves as it scrolls, with a scroll bar
    // over the whole list.
    void setWindowRows(int rows);

    // Rows and the current row (-1 when there is none).
    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    int currentRow() const;
    void setCurrentRow(int row);
    bool first();
    bool last();
    QVariant value(const QString &field) const;          // of the current row
    QVariant value(int row, const QString &field) const;
    QString text(int row, int column) const;              // as shown
    // Reads the rows again (after a write) and stays on the same row number,
    // or the last row when the list got shorter.
    void refreshKeepingRow();
    // Reads the rows again (after a write) and stays on the record that was
    // current, found by its key field wherever the order puts it now; when
    // that record has gone, as refreshKeepingRow.
    void refreshKeepingRecord(const QString &keyField);
    // Makes the first row whose field (of the dataset) holds the value
    // current; false (and no move) when there is none.
    bool selectRecord(const QString &field, const QVariant &value);

    // Sorting. A title click sorts by its column: ascending first, then
    // alternately descending and ascending; a sort that fails is ignored.
    void titleClick(int column);
    // Sorts by a field of the grid's columns; anything else is refused
    // (false, order unchanged).
    bool sortBy(const QString &field, Qt::SortOrder order);

    // Moves to the next row after the current one whose field matches the
    // text; false when there is none.
    bool findNext(const QString &field, const QString &text, db::LikeMatch match = db::LikeMatch::Contains);
    // The find dialog, modal over the grid.
    void showFindDialog();

signals:
    void rowDoubleClicked(int row);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class GridTableView;
    void afterReset();
    void setCurrent(int row, int column);
    int shownColumn(int column) const;
    // Moves the window so that it holds the row, around the middle.
    void bringIntoWindow(int row);
    void moveWindow(int first);
    void viewScrolled();
    bool nearWindowEdge(int at) const;
    void listScrolled(int top);
    void syncListBar();
    void refreshFooterIfStale();
    void settleFooter();
    void watchWindow();
    QString footerKey() const;
    void syncSortIndicator();
    void fitColumnsToFooter();

    DataGridModel *m_model;
    QTableView *m_view;
    QWidget *m_footer;
    QScrollBar *m_listBar; // over the whole list, in the view's scroll bar's place when windowed
    bool m_syncing = false;
    bool m_movePending = false;
    int m_parkedRow = -1;  // the current row while it lies outside the window
    QStringList m_footerTexts;
    QString m_footerKey; // the selection and footer columns the texts belong to
    bool m_footerDue = false; // the list changed while nobody saw the grid
    QPointer<QWidget> m_window; // the window whose updates tell the grid it has come into view
};

// The grid's find dialog: a column of the grid, the text and how it
// matches; "查找下一个" moves the grid to the next matching row.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid *grid);

    QComboBox *columnBox() const { return m_column; }
    QLineEdit *textBox() const { return m_text; }
    QComboBox *matchBox() const { return m_match; }

    // Finds the next row; says so when there is none.
    bool findNext();

private:
    DataGrid *m_grid;
    QComboBox *m_column;
    QLineEdit *m_text;
    QComboBox *m_match;
    QList<int> m_columns; // grid column of each entry of the column box
};

} // namespace platform
