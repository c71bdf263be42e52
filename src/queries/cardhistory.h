#pragma once
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace core { class Services; }

namespace queries {

class TForm_XFJR;

// Whose journal rows a history shows: one card's (a card number, possibly
// empty), or every row (the totals row of the consumption statistics).
class CardScope {
public:
    CardScope(const QString &cardNumber) : m_cardNumber(cardNumber) {} // NOLINT: a card number is a scope
    CardScope(const char *cardNumber) : m_cardNumber(QString::fromUtf8(cardNumber)) {} // NOLINT
    static CardScope allRows()
    {
        CardScope scope{QString()};
        scope.m_all = true;
        return scope;
    }
    bool isAllRows() const { return m_all; }
    QString cardNumber() const { return m_cardNumber; }

private:
    QString m_cardNumber;
    bool m_all = false;
};

// Counts that a caller computed itself (for instance over a date range).
struct HistoryCounts {
    qint64 consumptions = 0;
    qint64 deposits = 0;
};

// The consumption-records command: brings the open records window forward,
// or, when the operator holds right N9, opens it; refused, it beeps and
// shows "你未被授权使用此功能！" (caption 警告) and opens nothing. Returns the
// window, or null when refused.
// The right is the services' rights check.
TForm_XFJR *runRecordsCommand(core::Services &services, QWidget *parent = nullptr);

// The card history: runs the consumption-records command and, when the
// window is open, shows in it the card's summary (card number, holder, the
// consumption and deposit counts, the balance text as given), the totals of
// the card's whole journal and its journal rows, in order of consumption
// date. The counts, when not given, come from the journal: a deposit row is
// a row whose `ckje` is not 0 (refunds count), every other row a
// consumption. Everything is read before anything is shown; a failure shows
// the general error notice and leaves the window as it was. Returns the
// window, or null when the command was refused.
TForm_XFJR *ShowCardHistory(core::Services &services, const CardScope &scope, const QString &holder, const QString &balanceText,
                            std::optional<HistoryCounts> counts = std::nullopt);

// Puts the card history into the services, for the consumption window's
// "历史记录", and connects the card register's "消费历史" button to the
// card history of its current card.
void installCardHistory(core::Services &services);

} // namespace queries
