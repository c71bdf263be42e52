/*
 * Keeps the program's optional services as function objects, plus tables of named button handlers
 * and kept windows. Each setter stores or clears one entry and emits changed so windows can
 * refresh their buttons. The calling methods first copy the stored function, then run the copy,
 * and return false or do nothing when the entry is empty.
 */
#include "core/services.h"

namespace core {

Services::Services(Tform_main *mainWindow, QObject *parent) : QObject(parent), m_main(mainWindow) {}

void Services::setReportManager(ReportManager open)
{
    m_reportManager = std::move(open);
    emit changed();
}

void Services::openReportManager(const QString &category, const std::function<void()> &prepare) const
{
    if (const ReportManager open = m_reportManager)
        open(category, prepare);
}

void Services::setCardHistory(CardHistory show)
{
    m_cardHistory = std::move(show);
    emit changed();
}

bool Services::showCardHistory(const QString &cardNumber, const QString &holder, const QString &balanceText) const
{
    const CardHistory show = m_cardHistory;
    return show && show(cardNumber, holder, balanceText);
}

void Services::setRightCheck(RightCheck check)
{
    m_rightCheck = std::move(check);
    emit changed();
}

bool Services::hasRight(const QString &code) const
{
    const RightCheck check = m_rightCheck;
    return check && check(code);
}

void Services::setHandler(const QString &name, Handler handler)
{
    if (handler)
        m_handlers.insert(name, std::move(handler));
    else
        m_handlers.remove(name);
    emit changed();
}

bool Services::hasHandler(const QString &name) const
{
    return m_handlers.contains(name);
}

bool Services::runHandler(const QString &name, QWidget &from) const
{
    const Handler handler = m_handlers.value(name);
    if (!handler)
        return false;
    handler(from);
    return true;
}

void Services::keepWindow(QWidget *window)
{
    // Keyed by the window's meta-object class name, so a later window of the same class replaces
    // the earlier one. QPointer makes the entry read null once that window is destroyed.
    if (window)
        m_kept.insert(QString::fromLatin1(window->metaObject()->className()), window);
}

} // namespace core
