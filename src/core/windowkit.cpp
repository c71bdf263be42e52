/*
 * Implements the helpers every window shares: click handlers run inside the handler guard,
 * operation windows prepared and centred, the rights check and its refusal, box texts converted
 * for report buffers, query filters joined into a condition, and text limits taken from column
 * widths. A QueryWindow keeps its table, base condition and filters, and querySource hands them to
 * whereText. whereText reads each filter's tick, applies and binds only when the query is built,
 * so it binds the boxes' current values. A plain-text box keeps its limit in a dynamic property,
 * which both plainTextLimit and its cut handler read.
 */
#include "core/windowkit.h"

#include "core/form_data.h"
#include "core/windowhost.h"
#include "platform/db/columnwidths.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/desktop.h"
#include "platform/ui/look.h"
#include "platform/values/money.h"

#include <QAbstractButton>
#include <algorithm>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextCursor>

namespace core::kit {

void connectButtons(QObject *owner, std::initializer_list<ButtonHandler> table)
{
    for (const ButtonHandler &entry : table) {
        // The owner is the connection's context, so the connection ends when the owner is
        // destroyed; the handler is copied into the lambda, so the initializer list need not
        // outlive this call.
        QObject::connect(entry.button, &QAbstractButton::clicked, owner,
                         [h = entry.handler] { platform::guarded(h); });
    }
}

platform::look::EnterChain *prepareOperationWindow(QWidget *window, const OperationWindow &setup)
{
    if (setup.background)
        platform::look::applyBackground(window);
    for (QLineEdit *box : setup.numberBoxes)
        platform::look::acceptNumberKeys(box);
    for (QLineEdit *box : setup.passwordBoxes)
        platform::look::makePasswordBox(box);
    // Fewer than two widgets link nothing, so no chain is made and null is returned even for one
    // widget; with boxes a, b, c the loop links a to b and b to c.
    if (setup.enterChain.size() < 2)
        return nullptr;
    auto *chain = new platform::look::EnterChain(window);
    for (qsizetype i = 0; i + 1 < setup.enterChain.size(); ++i)
        chain->link(setup.enterChain.at(i), setup.enterChain.at(i + 1));
    return chain;
}

void showCentred(QWidget *window, const QWidget *owner)
{
    // Without an owner the main window is used when it exists; with neither, centreOver gets null.
    if (WindowHost *host = windowHost(); !owner && host)
        owner = host->hostWindow();
    platform::desktop::centreOver(window, owner);
    window->show();
}

QString unauthorizedNotice()
{
    return QStringLiteral("你未被授权使用此功能！");
}

void refuseUnauthorized(RefusalBox box)
{
    platform::dialogs().beep();
    if (box == RefusalBox::Information)
        platform::dialogs().information(unauthorizedNotice(), QStringLiteral("警告"));
    else
        platform::dialogs().warning(unauthorizedNotice(), QStringLiteral("警告"));
}

bool requireRight(const QString &code, RightRule rule, RefusalBox box)
{
    const QString op = currentOperatorName();
    // The name must match exactly; under Plain the super operator is checked like anyone else.
    if (rule == RightRule::SuperOperatorExempt && op == QStringLiteral("超级管理员"))
        return true;
    if (operatorHoldsRight(op, code))
        return true;
    refuseUnauthorized(box);
    return false;
}

QVariant bufferMoney(const QString &text, bool roundToCents)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    const platform::Money amount = platform::Money::fromText(t);
    // With roundToCents the amount is rounded before its database form is taken: "12.345" is
    // stored as 12.35.
    return (roundToCents ? amount.round2() : amount).toDatabase();
}

QVariant bufferNumber(const QString &text)
{
    const QString t = text.trimmed();
    // Text of only whitespace counts as empty and gives a null QVariant, stored as NULL.
    return t.isEmpty() ? QVariant() : QVariant(platform::parseNumber(t));
}

void fillReportBuffer(const QString &table, const QList<std::pair<QString, QVariant>> &values)
{
    TForm_data &data = dataModule();
    platform::db::RowBuffer buffer(data.reportOneConn, table);
    for (const auto &[column, value] : values)
        buffer.setValue(column, value);
    // The row is posted before the report query reopens, so ADOreport_one reads the values just
    // written.
    buffer.post();
    data.ADOreport_one.setSql(QStringLiteral("select * from ") + table);
    data.ADOreport_one.open();
}

Filter textFilter(QAbstractButton *tick, const QString &column, std::function<QString()> value)
{
    // The column name is also the bind name: column kh gives "kh = :kh" and {":kh": value()}, with
    // value() called each time a query is built.
    return {tick, QStringLiteral("%1 = :%1").arg(column),
            [column, value = std::move(value)] { return QVariantMap{{QLatin1Char(':') + column, value()}}; }};
}

Filter filledTextFilter(QAbstractButton *tick, const QString &column, std::function<QString()> value)
{
    Filter filter = textFilter(tick, column, value);
    // The value is read twice per query, once here to decide and once in binds, so both reads must
    // agree.
    filter.applies = [value] { return !value().isEmpty(); };
    return filter;
}

Filter dateRangeFilter(QAbstractButton *tick, const QString &column, QDateEdit *from, QDateEdit *to)
{
    // Both dates are read when the query is built; for column rq the binds are :rq_from and
    // :rq_to, and both ends are inclusive.
    return {tick, QStringLiteral("%1 >= :%1_from and %1 <= :%1_to").arg(column), [column, from, to] {
                return QVariantMap{{QStringLiteral(":%1_from").arg(column), from->date()},
                                   {QStringLiteral(":%1_to").arg(column), to->date()}};
            }};
}

void showQueryWindow(core::Services &services, TabbedChildWindow *window, const QString &caption, QWidget *parent)
{
    // A given parent forces a window of its own even when a main window exists.
    if (WindowHost *mainWindow = windowHost(services); mainWindow && !parent) {
        mainWindow->showTabbedWindow(window, caption);
        return;
    }
    // Nothing else holds this window, so closing it frees it; Qt::Window makes a child of parent a
    // top-level window rather than embedding it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        window->setWindowFlag(Qt::Window, true);
    window->setWindowTitle(caption);
    window->showMaximized();
}

QString whereText(const QString &base, const QList<Filter> &filters, QVariantMap *binds)
{
    QStringList where;
    if (!base.isEmpty())
        where << base;
    for (const Filter &filter : filters) {
        // applies and binds run only for ticked filters, and binds may be empty. Base "a=1" with a
        // ticked kh text filter gives "a=1 and kh = :kh".
        if (!filter.tick->isChecked() || (filter.applies && !filter.applies()))
            continue;
        where << filter.clause;
        if (filter.binds)
            binds->insert(filter.binds());
    }
    return where.join(QStringLiteral(" and "));
}

void QueryWindow::setQueryTable(const QString &table, const QString &baseCondition)
{
    m_table = table;
    m_base = baseCondition;
}

QString QueryWindow::querySource(QVariantMap *binds) const
{
    const QString where = whereText(m_base, m_filters, binds);
    return where.isEmpty() ? m_table : m_table + QStringLiteral(" where ") + where;
}

// --- boxes bound to columns --------------------------------------------------------

namespace {

// The property name under which a plain-text box's limit is kept.
const char *const kTextLimit = "columnTextLimit";

// A plain-text box cuts what goes beyond its limit, keeping the cursor at
// the end of the text it keeps.
void limitPlainText(QPlainTextEdit *memo, int width)
{
    const int current = plainTextLimit(memo);
    // An existing limit at or below the new width is kept, so a limit only narrows; -1 means no
    // limit yet.
    if (current >= 0 && current <= width)
        return;
    // The handler is connected only once; later narrowing just updates the property, which the
    // handler reads on every change.
    const bool connected = current >= 0;
    memo->setProperty(kTextLimit, width);
    const auto cut = [memo] {
        const int limit = plainTextLimit(memo);
        const QString text = memo->toPlainText();
        if (limit < 0 || text.size() <= limit)
            return;
        // Blocking signals keeps setPlainText from firing textChanged and re-entering this
        // handler.
        const QSignalBlocker quiet(memo);
        memo->setPlainText(text.left(limit));
        memo->moveCursor(QTextCursor::End);
    };
    if (!connected)
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, cut);
    // Text already over the new limit is cut now, not only at the next edit.
    cut();
}

// Opens the grid's usual editors, a line editor limited to its column's width.
class ColumnWidthDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Maximum text length by grid column index; a column without an entry leaves its editor
    // unlimited.
    QHash<int, int> widths;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        const auto width = widths.constFind(index.column());
        // Only line editors get the limit; any other editor is returned unchanged.
        if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && width != widths.cend())
            edit->setMaxLength(width.value());
        return editor;
    }
};

} // namespace

int plainTextLimit(const QWidget *box)
{
    const QVariant limit = box->property(kTextLimit);
    return limit.isValid() ? limit.toInt() : -1;
}

void limitToColumns(platform::db::Connection &connection, const QString &table, std::initializer_list<ColumnBox> boxes)
{
    const QHash<QString, int> widths = platform::db::columnWidths(connection, table);
    for (const ColumnBox &bound : boxes) {
        // The lookup uses the lower-cased column name, so a width keyed in any other case is not
        // found and the box is left alone.
        const auto width = widths.constFind(bound.column.toLower());
        if (width == widths.cend())
            continue;
        if (auto *memo = qobject_cast<QPlainTextEdit *>(bound.box)) {
            limitPlainText(memo, width.value());
            continue;
        }
        QLineEdit *edit = qobject_cast<QLineEdit *>(bound.box);
        // An editable combo box is limited through its line edit; a non-editable one has no line
        // edit and is skipped.
        if (auto *combo = qobject_cast<QComboBox *>(bound.box))
            edit = combo->lineEdit();
        if (edit)
            edit->setMaxLength(std::min(edit->maxLength(), width.value()));
    }
}

void limitGridEditors(QAbstractItemView *grid, const QHash<int, int> &widths)
{
    // A delegate of this kind is reused, so a second call replaces its widths; any other delegate
    // is replaced.
    auto *delegate = dynamic_cast<ColumnWidthDelegate *>(grid->itemDelegate());
    if (!delegate) {
        delegate = new ColumnWidthDelegate(grid);
        grid->setItemDelegate(delegate);
    }
    delegate->widths = widths;
}

} // namespace core::kit
