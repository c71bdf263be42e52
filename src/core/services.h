#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>

namespace core {

class Tform_main;

// What the windows of the program reach beyond themselves, in one object that
// the main window owns and hands to every subsystem's installCommands. A
// subsystem fills in what it provides (the card history, the handlers of the
// buttons whose windows it owns); a window holds the object it was created
// with and asks it, instead of keeping hooks or window pointers of its own.
// An entry that is not filled in means the service is not part of the
// program: the windows disable what would use it.
class Services : public QObject {
    Q_OBJECT
public:
    // The report manager: shows the report list of a category modally after
    // the print's preparation (see OpenReportManager). Set by the main window.
    using ReportManager = std::function<void(const QString &category, const std::function<void()> &prepare)>;
    // The card history of a card (number, holder, balance text); false when
    // the operator was refused it.
    using CardHistory = std::function<bool(const QString &cardNumber, const QString &holder,
                                           const QString &balanceText)>;
    // Whether the current operator holds a right (the code of a menu item).
    using RightCheck = std::function<bool(const QString &code)>;
    // A button of one window that opens another: runs with the window it was
    // pressed in.
    using Handler = std::function<void(QWidget &from)>;

    explicit Services(Tform_main *mainWindow = nullptr, QObject *parent = nullptr);

    // The main window, null in a program part tested without one.
    Tform_main *mainWindow() const { return m_main; }

    void setReportManager(ReportManager open);
    bool hasReportManager() const { return bool(m_reportManager); }
    // Runs the report manager; does nothing while there is none.
    void openReportManager(const QString &category, const std::function<void()> &prepare = {}) const;

    void setCardHistory(CardHistory show);
    bool hasCardHistory() const { return bool(m_cardHistory); }
    // False when there is no card history or the operator was refused it.
    bool showCardHistory(const QString &cardNumber, const QString &holder, const QString &balanceText) const;

    void setRightCheck(RightCheck check);
    // Without a right check no right is held.
    bool hasRight(const QString &code) const;

    // Handlers of the buttons whose windows another subsystem owns, by name
    // ("register.deposit"). An empty handler removes the entry.
    void setHandler(const QString &name, Handler handler);
    bool hasHandler(const QString &name) const;
    // Runs the handler (a copy: it may replace the table while it runs);
    // false when there is none.
    bool runHandler(const QString &name, QWidget &from) const;

    // A window created once and kept for the life of the program, found by
    // its class.
    void keepWindow(QWidget *window);
    template <class W> W *keptWindow() const
    {
        return qobject_cast<W *>(m_kept.value(QString::fromLatin1(W::staticMetaObject.className())).data());
    }

    // Any other function one subsystem provides to the layers beneath it (a
    // lower layer cannot call a higher one directly), by name: for instance
    // the card ledger's unlock for the main window's unlock timer. An empty
    // function removes it.
    template <class Signature> void provide(const QString &name, std::function<Signature> function)
    {
        if (function)
            m_provided.insert(name, std::any(std::move(function)));
        else
            m_provided.remove(name);
        emit changed();
    }
    // The function provided under that name, empty when there is none (or
    // when it was provided with another signature).
    template <class Signature> std::function<Signature> provided(const QString &name) const
    {
        const auto it = m_provided.constFind(name);
        if (it == m_provided.cend())
            return {};
        if (const auto *f = std::any_cast<std::function<Signature>>(&it.value()))
            return *f;
        return {};
    }

signals:
    // Something was set or removed: windows bring their buttons up to date.
    void changed();

private:
    Tform_main *m_main = nullptr;
    ReportManager m_reportManager;
    CardHistory m_cardHistory;
    RightCheck m_rightCheck;
    QHash<QString, Handler> m_handlers;
    QHash<QString, QPointer<QWidget>> m_kept;
    QHash<QString, std::any> m_provided;
};

} // namespace core
