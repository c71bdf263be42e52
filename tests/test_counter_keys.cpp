// At the counter, with the card reader and the keyboard alone: Enter on a
// focused save button saves, exactly once, in every window whose Enter
// chain ends on one; query windows open maximized.
#include "ui_form_ckck.h"
#include "ui_form_ckywcl.h"
#include "ui_form_dorv_sk.h"
#include "ui_form_khjs.h"

#include "cards/commands.h"
#include "cards/form_ckck.h"
#include "cards/form_dorv_rl.h"
#include "cards/form_dorv_sk.h"
#include "consumption/counter/form_khjs.h"
#include "consumption_fixture.h"
#include "core/tabbedchildwindow.h"
#include "platform/system/clock.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest>

using testsupport::Counter;

namespace {

// One window with its save button: `open` prepares it so that a save is
// valid and returns the button; `saves` counts what the saves wrote.
struct Case {
    // Builds the window, fills it so a save is valid, and hands back the button that Enter will be
    // pressed on.
    std::function<QAbstractButton *(Counter &)> open;
    // Counts the rows that one save adds, so the check can compare before and after.
    std::function<qint64(Counter &)> saves;
};

// Counts rows in card_xf; the deposit and consumption rows use this as their save count.
qint64 journalRows(Counter &c) { return c.count("card_xf"); }

} // namespace

// Registers Case with the metatype system so it can be a QTest data column.
Q_DECLARE_METATYPE(Case)

class TestCounterKeys : public QObject {
    Q_OBJECT
private slots:
    void enterOnTheFocusedSaveButtonSavesOnce_data()
    {
        QTest::addColumn<Case>("window");
        QTest::newRow("card sale") << Case{
            [](Counter &c) -> QAbstractButton * {
                auto *w = cards::openCardSale(c.services());
                Ui::Tform_dorv_sk *f = w->form();
                f->Edit1->setText("7001");
                f->Edit16->setText("200");
                f->Edit2->setText("100");
                f->Edit3->setText("0.9");
                f->Edit4->setText("李四");
                return f->BitBtn1;
            },
            [](Counter &c) { return c.count("card"); }};
        QTest::newRow("deposit") << Case{
            [](Counter &c) -> QAbstractButton * {
                c.addCard("7002", {{"je", 10.0}});
                // Opened in GateDepositMode with card 7002 already chosen, so only the amount
                // remains to be filled in.
                auto *w = cards::Tform_ckck::openFromGate(c.services(), cards::Tform_ckck::GateDepositMode, "7002");
                w->form()->Edit4->setText("5");
                return w->form()->BitBtn1;
            },
            journalRows};
        QTest::newRow("consumption") << Case{
            [](Counter &c) -> QAbstractButton * {
                c.addCard("7003", {{"je", 100.0}});
                c.swipe("7003");
                c.ui()->Edit4->setText("30");
                // Return on the amount field first, as at the counter, before the save button is
                // handed back.
                QTest::keyClick(c.ui()->Edit4, Qt::Key_Return);
                return c.ui()->BitBtn2;
            },
            journalRows};
        QTest::newRow("unlock") << Case{
            [](Counter &c) -> QAbstractButton * {
                // The card starts locked with sfsdck set to '是', and the unlock row counts the
                // cards where it is '否'.
                c.addCard("7004", {{"sfsdck", "是"}});
                auto *d = new consumption::TForm_khjs(c.window.get());
                // WA_DeleteOnClose lets the close loop at the end of the test free the dialog.
                d->setAttribute(Qt::WA_DeleteOnClose);
                d->show();
                d->form()->Edit1->setText("7004");
                return d->form()->BitBtn1;
            },
            [](Counter &c) { return c.count("card where sfsdck = '否'"); }};
    }

    void enterOnTheFocusedSaveButtonSavesOnce()
    {
        QFETCH(Case, window);
        Counter c;
        // Taken before open runs, so the check below also requires that preparing the window
        // writes none of the counted rows.
        const qint64 before = window.saves(c);
        // QPointer becomes null if the button is deleted, so QVERIFY catches a window that has
        // already gone.
        QPointer<QAbstractButton> button = window.open(c);
        QVERIFY(button);
        button->window()->show();
        // Key events reach only the focused widget of the active window; waiting for activation
        // makes the setFocus below take effect.
        QApplication::setActiveWindow(button->window());
        QVERIFY(QTest::qWaitForWindowActive(button->window()));
        button->setFocus();
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Return);
        // Exactly one more, so an Enter that saved twice, or not at all, fails.
        QCOMPARE(window.saves(c), before + 1);
        // At most one dialog box; if there are more, all their texts are printed.
        QVERIFY2(c.dialogs.boxes().size() <= 1, qPrintable(c.dialogs.texts().join('\n')));
        // Closes every other visible top-level window, so the next data row starts without
        // leftovers.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != c.main.get() && top != c.window.get() && top->isVisible())
                top->close();
    }

    void theRegisterOpenedByItsCommandFillsTheClientArea()
    {
        Counter c;
        cards::installCommands(c.services());
        c.main->setCurrentOperator(QStringLiteral("超级管理员"));
        c.main->setEnabled(true);
        c.main->show();
        // Runs command N3 as the menu would; the register it opens is expected to be maximized in
        // the client area.
        c.main->runCommand(QStringLiteral("N3"));
        auto *reg = core::TabbedChildWindow::instance<cards::Tform_dorv_rl>();
        QVERIFY(reg);
        QVERIFY(reg->subWindow());
        QVERIFY(reg->subWindow()->isMaximized());
        // Closes the register so its instance does not carry into later tests.
        reg->closeWindow();
    }
};

QTEST_MAIN(TestCounterKeys)
#include "test_counter_keys.moc"
