#include "core/windowkit.h"

#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "platform/values/money.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QLineEdit>

namespace core::kit {

void connectButtons(QObject *owner, std::initializer_list<ButtonHandler> table)
{
    for (const ButtonHandler &entry : table) {
        QObject::connect(entry.button, &QAbstractButton::clicked, owner,
                         [h = entry.handler] { platform::guarded(h); });
    }
}

platform::look::EnterChain *prepareOperationWindow(QWidget *window, const OperationWindow &setup)
{
    if (setup.background)
        platform::look::applyBackground(window);
    platform::look::selectTextOnFocus(window);
    for (QLineEdit *box : setup.numberBoxes)
        platform::look::acceptNumberKeys(box);
    for (QLineEdit *box : setup.passwordBoxes)
        platform::look::makePasswordBox(box);
    if (setup.enterChain.size() < 2)
        return nullptr;
    auto *chain = new platform::look::EnterChain(window);
    for (qsizetype i = 0; i + 1 < setup.enterChain.size(); ++i)
        chain->link(setup.enterChain.at(i), setup.enterChain.at(i + 1));
    return chain;
}

void showCentred(QWidget *window, const QWidget *owner)
{
    if (!owner)
        owner = form_main();
    platform::look::centreOver(window, owner);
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
    return (roundToCents ? amount.round2() : amount).toDatabase();
}

QVariant bufferNumber(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(platform::parseNumber(t));
}

void fillReportBuffer(const QString &table, const QList<std::pair<QString, QVariant>> &values)
{
    TForm_data &data = dataModule();
    platform::db::RowBuffer buffer(data.reportOneConn, table);
    for (const auto &[column, value] : values)
        buffer.setValue(column, value);
    buffer.post();
    data.ADOreport_one.setSql(QStringLiteral("select * from ") + table);
    data.ADOreport_one.open();
}

Filter textFilter(QAbstractButton *tick, const QString &column, std::function<QString()> value)
{
    return {tick, QStringLiteral("%1 = :%1").arg(column),
            [column, value = std::move(value)] { return QVariantMap{{QLatin1Char(':') + column, value()}}; }};
}

Filter filledTextFilter(QAbstractButton *tick, const QString &column, std::function<QString()> value)
{
    Filter filter = textFilter(tick, column, value);
    filter.applies = [value] { return !value().isEmpty(); };
    return filter;
}

Filter dateRangeFilter(QAbstractButton *tick, const QString &column, QDateEdit *from, QDateEdit *to)
{
    return {tick, QStringLiteral("%1 >= :%1_from and %1 <= :%1_to").arg(column), [column, from, to] {
                return QVariantMap{{QStringLiteral(":%1_from").arg(column), from->date()},
                                   {QStringLiteral(":%1_to").arg(column), to->date()}};
            }};
}

void showQueryWindow(core::Services &services, TabbedChildWindow *window, const QString &caption, QWidget *parent)
{
    if (core::Tform_main *mainWindow = services.mainWindow(); mainWindow && !parent) {
        mainWindow->showTabbedWindow(window, caption);
        return;
    }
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

} // namespace core::kit
