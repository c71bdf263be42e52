// Where the keyboard goes as the program's windows come and go: the box of
// a window that another window disabled, and the text of a box entered by the
// program or coming back to the front (offscreen: activation is immediate).
#include "platform/ui/desktop.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// A window of the counter's kind: a tab bar first, a card box and an amount
// box on its page.
struct Counter : QWidget {
    QTabWidget *tabs = new QTabWidget(this);
    QLineEdit *card = new QLineEdit;
    QLineEdit *amount = new QLineEdit;

    Counter() : QWidget(nullptr, Qt::Window)
    {
        auto *page = new QWidget;
        auto *rows = new QVBoxLayout(page);
        rows->addWidget(card);
        rows->addWidget(amount);
        tabs->addTab(page, QStringLiteral("消费"));
        tabs->addTab(new QWidget, QStringLiteral("会员"));
        (new QVBoxLayout(this))->addWidget(tabs);
    }
};

// A picker that disables the window it is opened from and enables it again as
// it closes (its 退出 button, Alt+X or the close box) or hides.
struct Picker : QWidget {
    QPointer<QWidget> opener;
    QPushButton *quit = new QPushButton(QStringLiteral("退出&X"), this);
    QLineEdit *search = new QLineEdit(this);

    Picker() : QWidget(nullptr, Qt::Window)
    {
        auto *rows = new QVBoxLayout(this);
        rows->addWidget(search);
        rows->addWidget(quit);
        connect(quit, &QPushButton::clicked, this, &QWidget::close);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (opener)
            opener->setEnabled(true);
        QWidget::closeEvent(event);
    }
    void hideEvent(QHideEvent *event) override
    {
        if (opener)
            opener->setEnabled(true);
        QWidget::hideEvent(event);
    }
};

void show(QWidget &w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Keys go where the keyboard is.
void type(const char *text)
{
    QTest::keyClicks(static_cast<QWidget *>(nullptr), QString::fromLatin1(text));
}

QString focusName()
{
    QWidget *w = QApplication::focusWidget();
    return w ? QString::fromLatin1(w->metaObject()->className()) + "/" + w->objectName() : QStringLiteral("none");
}

} // namespace

class TestWindowFocus : public QObject {
    Q_OBJECT

private slots:
    void windowThatDisabledItsOpenerGivesTheBoxBack_data()
    {
        QTest::addColumn<bool>("disableFirst"); // the opener is disabled before the picker shows
        QTest::addColumn<QString>("closing");
        QTest::addColumn<bool>("amountBox"); // the amount box entered by the program, else the card box typed in
        QTest::addColumn<QString>("expected");
        for (const bool first : {true, false}) {
            const char *order = first ? "disabled first" : "shown first";
            for (const char *closing : {"close box", "Alt+X", "hide"}) {
                QTest::addRow("%s, %s, card box", order, closing) << first << closing << false << "6210";
                QTest::addRow("%s, %s, amount box", order, closing) << first << closing << true << "10";
            }
        }
    }

    void windowThatDisabledItsOpenerGivesTheBoxBack()
    {
        QFETCH(bool, disableFirst);
        QFETCH(QString, closing);
        QFETCH(bool, amountBox);
        QFETCH(QString, expected);

        Counter counter;
        counter.card->setObjectName("card");
        counter.amount->setObjectName("amount");
        show(counter);
        QLineEdit *box = amountBox ? counter.amount : counter.card;
        if (amountBox) {
            box->setText(QStringLiteral("0.00"));
            box->setFocus();
        } else {
            counter.card->setFocus();
            type("62");
        }
        QVERIFY(box->hasFocus());

        auto picker = std::make_unique<Picker>();
        picker->opener = &counter;
        if (disableFirst)
            counter.setEnabled(false);
        show(*picker);
        if (!disableFirst)
            counter.setEnabled(false);
        QVERIFY(!box->hasFocus());

        if (closing == "close box")
            picker->close();
        else if (closing == "Alt+X")
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_X, Qt::AltModifier);
        else
            picker->hide();
        QTRY_VERIFY(!picker->isVisible()); // a mnemonic clicks its button after a moment
        QVERIFY(counter.isEnabled());

        QTRY_VERIFY2(box->hasFocus(), qPrintable("the focus is on " + focusName()));
        QVERIFY(counter.isActiveWindow());
        type("10");
        QCOMPARE(box->text(), expected);
    }

    void boxEnteredByTheProgramSelectsItsText_data()
    {
        QTest::addColumn<QString>("meanwhile"); // while the window is in the back
        QTest::addColumn<QString>("expected");  // after "5" is typed
        // The operator typed "12": the window merely coming back keeps it.
        QTest::newRow("window comes back") << "" << "125";
        // The program gives the box a new text and the focus before its
        // window is active again: the box is entered by the program.
        QTest::newRow("program focuses it") << "focus" << "5";
        // The window hid and is shown again: the box is entered anew.
        QTest::newRow("window shown again") << "hide" << "5";
    }

    void boxEnteredByTheProgramSelectsItsText()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, expected);

        Counter counter;
        show(counter);
        counter.amount->setFocus();
        type("12");
        QCOMPARE(counter.amount->text(), QStringLiteral("12"));

        QWidget other;
        show(other);
        QVERIFY(!counter.amount->hasFocus());
        if (meanwhile == "focus") {
            counter.amount->setText(QStringLiteral("0.00"));
            counter.amount->setFocus();
        } else if (meanwhile == "hide") {
            counter.hide();
            counter.show();
        }
        counter.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&counter));
        QTRY_VERIFY2(counter.amount->hasFocus(), qPrintable("the focus is on " + focusName()));
        type("5");
        QCOMPARE(counter.amount->text(), expected);
    }

    // A window that opens with its box focused by the program, and is
    // activated only later: the box's text is typed over.
    void boxOfAWindowActivatedLater()
    {
        QWidget main;
        show(main);
        Counter deposit;
        deposit.show();
        deposit.amount->setText(QStringLiteral("0.00"));
        deposit.amount->setFocus();
        QVERIFY(!deposit.isActiveWindow());
        deposit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&deposit));
        QVERIFY(deposit.amount->hasFocus());
        type("5.51");
        QCOMPARE(deposit.amount->text(), QStringLiteral("5.51"));
    }
};

int main(int argc, char **argv)
{
    platform::GuardedApplication app(argc, argv);
    platform::desktop::follow();
    TestWindowFocus test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_window_focus.moc"
