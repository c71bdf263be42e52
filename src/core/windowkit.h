#pragma once
#include "core/tabbedchildwindow.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <utility>

class QAbstractButton;
class QAbstractItemView;
class QDateEdit;
class QLineEdit;
class QWidget;

namespace platform::look { class EnterChain; }
namespace platform::db { class Connection; }
namespace core { class Services; }

// What every window of the program does the same way: buttons connected to
// guarded handlers, the preparation of an operation window, the rights
// refusal, the report buffers, and the filters of the query windows.
namespace core::kit {

// --- buttons -------------------------------------------------------------------

// A button and what its click runs. The click runs inside the handler guard:
// a failure is shown in the standard error box and the program goes on.
struct ButtonHandler {
    QAbstractButton *button;
    std::function<void()> handler;
};
void connectButtons(QObject *owner, std::initializer_list<ButtonHandler> table);

// The same for a window's own methods: {button, &Window::Handler}.
template <class W>
void connectButtons(W *window, std::initializer_list<std::pair<QAbstractButton *, void (W::*)()>> table)
{
    for (const auto &[button, method] : table)
        connectButtons(window, {{button, [window, m = method] { (window->*m)(); }}});
}

// --- operation windows -----------------------------------------------------------

// An operation window's input boxes: number boxes keep only digits, "-", "."
// when typed; password boxes echo "#"; the Enter chain links each box to the
// next (a box followed by a button: Enter there presses nothing until the
// button has the focus, where Enter presses it).
struct OperationWindow {
    QList<QLineEdit *> numberBoxes;
    QList<QLineEdit *> passwordBoxes;
    QList<QWidget *> enterChain; // in order: Enter in one moves to the next
    bool background = true;      // the background colour of the windows
};
// Prepares the window: background, number and password boxes, the Enter
// chain (returned, owned by the window, for links decided at run time; null
// when the chain is empty). Its boxes select their text when the focus
// reaches them, as every box does (platform::look::selectTextOnFocus).
platform::look::EnterChain *prepareOperationWindow(QWidget *window, const OperationWindow &setup);

// Shows a top-level operation window centred over the main window (or over
// `owner` when given).
void showCentred(QWidget *window, const QWidget *owner = nullptr);

// --- boxes bound to columns --------------------------------------------------------

// A box whose text is stored in a column: a QLineEdit, an editable
// QComboBox (its line edit) or a QPlainTextEdit.
struct ColumnBox {
    QWidget *box;
    QString column;
};
// Gives each box the width its column of `table` has in the schema (see
// platform::db::columnWidths) as its longest text, so that typed or pasted
// text never exceeds the column; a column without a width in the schema
// leaves its box as it is. A limit never widens: a box whose text goes into
// columns of several tables, limited once per table, keeps the narrowest.
// A plain-text box cuts text beyond its width as it is typed or pasted.
// Database failures throw.
void limitToColumns(platform::db::Connection &connection, const QString &table, std::initializer_list<ColumnBox> boxes);

// The longest text a plain-text box takes (see limitToColumns); -1 without a limit.
int plainTextLimit(const QWidget *box);

// The widths of a grid's text columns, by the grid's column index: the line
// editor the grid opens in such a column takes the width as its longest
// text. Called again, the widths given replace the earlier ones.
void limitGridEditors(QAbstractItemView *grid, const QHash<int, int> &widths);

// --- rights ----------------------------------------------------------------------

// "你未被授权使用此功能！"
QString unauthorizedNotice();

enum class RefusalBox { Warning, Information };
// The refusal of a command: a beep and the notice (caption 警告).
void refuseUnauthorized(RefusalBox box = RefusalBox::Warning);

enum class RightRule {
    Plain,               // the right must be held
    SuperOperatorExempt, // "超级管理员" holds every right
};
// Whether the current operator holds the right `code`; refused, the beep and
// the notice. Database failures throw.
bool requireRight(const QString &code, RightRule rule = RightRule::Plain, RefusalBox box = RefusalBox::Warning);

// --- report buffers ----------------------------------------------------------------

// A box's text for an amount column of a report buffer: empty stays empty
// (NULL); a text that is not a number throws ConversionError. `roundToCents`
// rounds it to two decimals (half away from zero).
QVariant bufferMoney(const QString &text, bool roundToCents = false);
// A box's text for a number column: empty stays empty (NULL).
QVariant bufferNumber(const QString &text);

// Edits the single row of a report buffer of report_one.mdb (appends it when
// the table is empty) with the values given, converted by the caller before
// anything is touched, and leaves ADOreport_one open on the table, where the
// report's data set reads it.
void fillReportBuffer(const QString &table, const QList<std::pair<QString, QVariant>> &values);

// --- query windows -------------------------------------------------------------------

// One filter of a query window: while its tick box is ticked its clause
// (with named values, ":kh") joins the statement, with the values `binds`
// gives at the time of the query.
struct Filter {
    QAbstractButton *tick;
    QString clause;
    std::function<QVariantMap()> binds;
    // When set, the ticked filter joins only while this says so.
    std::function<bool()> applies = {};
};
// A filter on a text column: "column = :column".
Filter textFilter(QAbstractButton *tick, const QString &column, std::function<QString()> value);
// The same, joining only while the value is not empty.
Filter filledTextFilter(QAbstractButton *tick, const QString &column, std::function<QString()> value);
// A filter on a date range: "column >= :column_from and column <= :column_to".
Filter dateRangeFilter(QAbstractButton *tick, const QString &column, QDateEdit *from, QDateEdit *to);

// The condition of a query: the fixed base condition (kept in every
// statement; empty for none) and the clauses of the ticked filters, joined
// with "and"; `binds` receives their values. Empty when nothing applies.
QString whereText(const QString &base, const QList<Filter> &filters, QVariantMap *binds);

// Shows a query window that is not open yet: in the main window's client
// area with its tab page; without a main window, or when `parent` is given,
// as a window of its own over it, maximised and freed when it closes.
void showQueryWindow(core::Services &services, TabbedChildWindow *window, const QString &caption,
                     QWidget *parent = nullptr);

// A query window: a tabbed child window whose list is queried through a table
// of filters over a fixed base condition. Found through
// TabbedChildWindow::instance<W>() while it is open.
class QueryWindow : public TabbedChildWindow {
    Q_OBJECT
public:
    explicit QueryWindow(QWidget *parent = nullptr) : TabbedChildWindow(parent) {}

    // "<table> where <condition>" (or the table alone) from the filters.
    QString querySource(QVariantMap *binds) const;

protected:
    // The table (or join) queried and its base condition.
    void setQueryTable(const QString &table, const QString &baseCondition);
    void setFilters(QList<Filter> filters) { m_filters = std::move(filters); }
    const QList<Filter> &filters() const { return m_filters; }

private:
    QString m_table;
    QString m_base;
    QList<Filter> m_filters;
};

} // namespace core::kit
