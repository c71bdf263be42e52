// The main window's commands reach the windows of the subsystems as the
// program installs them.
#include "cards/commands.h"
#include "cards/form_dorv_rl.h"
#include "cards/form_dorv_sk.h"
#include "consumption/commands.h"
#include "consumption/counter/form_ckywcl.h"
#include "core/tabbedchildwindow.h"
#include "core/reports/form_report.h"
#include "ui_form_report.h"
#include "ui_form_dorv_rl.h"
#include "ui_form_xfjr.h"
#include "ui_form_dorv_sk.h"
#include "queries/commands.h"
#include "program/install.h"
#include "queries/form_xfjr.h"
#include "ui_form_ckywcl.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QKeySequence>
#include <QTabBar>
#include <QtTest>

using testsupport::MainProgram;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

// Each test builds a program folder, a recording shell, scripted dialogs and a main program, in
// that order, then installs only the command sets the test needs.
class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void cardRegisterOpensOnceWithItsPage()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        // Only the card commands are installed, so N3 is the only subsystem window this test can
        // reach.
        cards::installCommands(p.main->services());
        p.main->setCurrentOperator(QStringLiteral("营业员")); // lacks n3
        // The command is enabled even for an operator who lacks the right. The right is checked
        // only when the command runs.
        QVERIFY(p.main->isCommandEnabled(QStringLiteral("N3")));

        // A refused run shows the authorization message box and opens no register.
        p.main->runCommand(QStringLiteral("N3"));
        QCOMPARE(dialogs.lastBox().text(), QStringLiteral("你未被授权使用此功能！"));
        QVERIFY(!core::TabbedChildWindow::instance<cards::Tform_dorv_rl>());

        p.main->setCurrentOperator(QStringLiteral("超级管理员"));
        p.main->runCommand(QStringLiteral("N3"));
        cards::Tform_dorv_rl *window = core::TabbedChildWindow::instance<cards::Tform_dorv_rl>();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("磁卡综合管理"));
        // The strip already holds one tab, so the register adds the second one, titled with its
        // caption.
        QCOMPARE(p.main->tabStrip()->count(), 2);
        QCOMPARE(p.main->tabStrip()->tabText(1), QStringLiteral("磁卡综合管理"));

        // Open: brought forward without the right check, even for an
        // operator who lacks it now.
        p.main->setCurrentOperator(QStringLiteral("营业员"));
        // The box count is taken before the rerun, so equal counts afterwards prove no refusal
        // message appeared.
        const int boxes = dialogs.boxes().size();
        p.main->runCommand(QStringLiteral("N3"));
        QCOMPARE(dialogs.boxes().size(), boxes);
        QCOMPARE(core::TabbedChildWindow::instance<cards::Tform_dorv_rl>(), window);
        QCOMPARE(p.main->tabStrip()->count(), 2);
        // Three runs of N3 leave two rows in the operation log.
        QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'N3'").toInt(), 2);

        // closeWindow returns true on a close that goes ahead. The instance clears later, so it is
        // awaited with QTRY rather than checked at once.
        QVERIFY(window->closeWindow());
        QTRY_VERIFY(!core::TabbedChildWindow::instance<cards::Tform_dorv_rl>());
        QCOMPARE(p.main->tabStrip()->count(), 1);
    }

    void consumptionWindowKeepsItsInstanceAndLocksTheMainWindow()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        consumption::installCommands(p.main->services());
        // Installing the consumption commands creates the window ahead of time and keeps it hidden
        // until N4 runs.
        consumption::TForm_ckywcl *window = consumption::keptConsumptionWindow(p.main->services());
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        p.main->setCurrentOperator(QStringLiteral("营业员")); // holds n4
        // The main window is enabled explicitly, so that the lock N4 applies can be seen.
        p.main->setEnabled(true);

        p.main->runCommand(QStringLiteral("N4"));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("磁卡消费业务处理"));
        // While the consumption window is open, the main window is disabled.
        QVERIFY(!p.main->isEnabled());
        QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'N4'").toInt(), 1);

        window->close();
        // Closing the window re-enables the main window, which is awaited because it may happen
        // after the close returns.
        QTRY_VERIFY(p.main->isEnabled());
        QCOMPARE(consumption::keptConsumptionWindow(p.main->services()), window); // kept for the next opening
        p.main->runCommand(QStringLiteral("N4"));
        QVERIFY(window->isVisible());
        window->close();
    }

    void cardSaleOpensANewWindowOverTheLockedMainWindow()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        cards::installCommands(p.main->services());
        p.main->setCurrentOperator(QStringLiteral("营业员")); // holds n33
        p.main->setEnabled(true);

        // N33 opens a new card sale window each time, so it is found by scanning the visible
        // top-level windows rather than through a kept instance.
        p.main->runCommand(QStringLiteral("N33"));
        QWidget *sale = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<cards::Tform_dorv_sk *>(w) && w->isVisible())
                sale = w;
        }
        QVERIFY(sale);
        QCOMPARE(sale->windowTitle(), QStringLiteral("磁卡销售管理"));
        // The sale window locks the main window in the same way the consumption window does.
        QVERIFY(!p.main->isEnabled());
        QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'N33'").toInt(), 1);
        sale->close();
        QTRY_VERIFY(p.main->isEnabled());
    }

    // The card history from the two windows that hold a card: the register
    // and the consumption window; refused, the consumption window stays.
    void cardHistoryFromTheRegisterAndTheCounter()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        cards::installCommands(p.main->services());
        consumption::installCommands(p.main->services());
        queries::installCommands(p.main->services());
        p.exec("insert into card (kh, zt, je, ckr) values ('700', '正常', 10, '王五'), ('701', '正常', 5, '赵六')");
        // Card 700 gets two consumption rows and card 701 gets one. The row counts the history
        // windows show below are these counts.
        p.exec("insert into card_xf (kh, ckr, xfrq, xfrqrq, xfje, ckje, jcje, czy) values "
               "('700', '王五', '2026-12-01 10:00:00', '2026-12-01 00:00:00', 0, 20, 20, '超级管理员'),"
               "('700', '王五', '2026-12-02 10:00:00', '2026-12-02 00:00:00', 10, 0, 10, '超级管理员'),"
               "('701', '赵六', '2026-12-02 11:00:00', '2026-12-02 00:00:00', 0, 5, 5, '超级管理员')");
        p.data->ADOdorv.refresh(); // as the data module reads them at start
        p.main->setCurrentOperator(QStringLiteral("超级管理员"));

        p.main->runCommand(QStringLiteral("N3"));
        cards::Tform_dorv_rl *reg = core::TabbedChildWindow::instance<cards::Tform_dorv_rl>();
        QVERIFY(reg);
        // The register's current card is 700, the card whose history is then asked for.
        QCOMPARE(reg->currentCardNumber(), QStringLiteral("700"));
        // The history button opens the consumption records window filtered to 700's two rows, and
        // makes it the selected tab.
        reg->BitBtn15Click();
        queries::TForm_XFJR *records = core::TabbedChildWindow::instance<queries::TForm_XFJR>();
        QVERIFY(records);
        QCOMPARE(p.data->ADOxfjr.rowCount(), 2);
        QVERIFY(p.main->selectTabPage(QStringLiteral("磁卡消费记录查询")));
        // Opening the records from the register is logged once, under N9.
        QCOMPARE(p.scalar("select count(*) from kjczmxb where cz_name = 'N9'").toInt(), 1);
        QVERIFY(records->closeWindow());
        QTRY_VERIFY(!core::TabbedChildWindow::instance<queries::TForm_XFJR>());

        // At the counter: the card looked up, then its history.
        consumption::TForm_ckywcl *counter = consumption::keptConsumptionWindow(p.main->services());
        // The counter is the kept consumption window, which N4 shows again.
        p.main->runCommand(QStringLiteral("N4"));
        QVERIFY(counter->form()->BitBtn4->isEnabled());
        counter->form()->Edit1->setText(QStringLiteral("701"));
        // Return in the card box looks card 701 up, so the history that follows holds its single
        // row.
        QTest::keyClick(counter->form()->Edit1, Qt::Key_Return);
        counter->BitBtn4Click();
        QVERIFY(core::TabbedChildWindow::instance<queries::TForm_XFJR>());
        QCOMPARE(p.data->ADOxfjr.rowCount(), 1);
        // Opening the history from the counter hides the counter and releases the lock on the main
        // window.
        QVERIFY(!counter->isVisible());
        QTRY_VERIFY(p.main->isEnabled());
        core::TabbedChildWindow::instance<queries::TForm_XFJR>()->closeWindow();
        QTRY_VERIFY(!core::TabbedChildWindow::instance<queries::TForm_XFJR>());

        // An operator without the records right: refused, the counter stays.
        p.exec("insert into yhzl (yhmc, mm) values ('收银员', '')");
        p.exec("insert into yhqxb (yhmc, yhqx, pd) values ('收银员', 'n4', 'true')");
        p.main->setCurrentOperator(QStringLiteral("收银员"));
        p.main->runCommand(QStringLiteral("N4"));
        counter->form()->Edit1->setText(QStringLiteral("700"));
        QTest::keyClick(counter->form()->Edit1, Qt::Key_Return);
        counter->BitBtn4Click();
        QCOMPARE(dialogs.lastBox().text(), QStringLiteral("你未被授权使用此功能！"));
        QVERIFY(!core::TabbedChildWindow::instance<queries::TForm_XFJR>());
        // When refused, the counter stays visible, unlike the successful case above.
        QVERIFY(counter->isVisible());
        counter->close();
    }

    // The list windows print through the report manager on their category,
    // with their date ranges in report_sys.
    void listWindowsPrintThroughTheManager()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        cards::installCommands(p.main->services());
        consumption::installCommands(p.main->services());
        queries::installCommands(p.main->services());
        p.main->setCurrentOperator(QStringLiteral("超级管理员"));

        // Reads one column of report_sys through the date connection, as text.
        auto reportSys = [&](const QString &column) {
            platform::db::Query q(p.data->dateConn);
            q.setSql(QStringLiteral("select %1 from report_sys").arg(column));
            q.open();
            return q.asString(column);
        };
        struct Seen {
            QString category;
            bool boxEnabled = true;
            QStringList dates;
        };
        QList<Seen> seen;
        // Answers the report manager's modal dialog: it records the shown category, whether the
        // category box can be changed, and date1 to date8 of report_sys. It then rejects the
        // dialog, so nothing is printed.
        auto look = [&](QDialog &) {
            Seen s;
            s.category = core::form_report()->form()->ComboBox1->currentText();
            s.boxEnabled = core::form_report()->form()->ComboBox1->isEnabled();
            for (int i = 1; i <= 8; ++i)
                s.dates << reportSys(QStringLiteral("date%1").arg(i));
            seen << s;
            return int(QDialog::Rejected);
        };

        p.main->runCommand(QStringLiteral("N3"));
        cards::Tform_dorv_rl *reg = core::TabbedChildWindow::instance<cards::Tform_dorv_rl>();
        QVERIFY(reg && reg->form()->BitBtn14->isEnabled());
        // With CheckBox6 ticked, the register's two dates are written as the first range, date1
        // and date2, of report_sys.
        reg->form()->CheckBox6->setChecked(true);
        reg->form()->DateTimePicker1->setDate(QDate(2026, 1, 1));
        reg->form()->DateTimePicker2->setDate(QDate(2026, 1, 31));
        // The answer is queued before the click, because the click opens the modal dialog and
        // returns only after it has been answered.
        dialogs.answerModal(look);
        reg->BitBtn14Click();

        p.main->runCommand(QStringLiteral("N9"));
        queries::TForm_XFJR *records = core::TabbedChildWindow::instance<queries::TForm_XFJR>();
        QVERIFY(records);
        dialogs.answerModal(look);
        records->BitBtn10Click();

        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].category, QStringLiteral("会员资料报表打印"));
        QVERIFY(!seen[0].boxEnabled);
        // This value marks a range with no dates set.
        const QString none = QStringLiteral("0000-00-00");
        QCOMPARE(seen[0].dates, (QStringList{"2026-01-01", "2026-01-31", none, none, none, none, none, none}));
        QCOMPARE(seen[1].category, QStringLiteral("会员消费报表打印"));
        QVERIFY(!seen[1].boxEnabled);
        // The records window writes its own pair, date1 and date2, as unset, since no dates are
        // given for it.
        QCOMPARE(seen[1].dates.mid(0, 2), (QStringList{none, none}));
        QCOMPARE(seen[1].dates.mid(2), seen[0].dates.mid(2)); // the other ranges keep their values
        // The print also records the current operator in report_sys.
        QCOMPARE(reportSys("yhmc"), QStringLiteral("超级管理员"));
    }

    // The card sale's designed print: the buffer row from its boxes, then the
    // manager on "会员资料打印", whose data set reads that row.
    void cardSalePrintsItsBufferThroughTheManager()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        cards::installCommands(p.main->services());
        p.main->setCurrentOperator(QStringLiteral("超级管理员"));
        p.main->setEnabled(true);
        // The sale window is opened directly, not through N33, so it can be reached without a
        // window search.
        cards::Tform_dorv_sk *sale = cards::openCardSale(p.services());
        QVERIFY(sale && sale->form()->SpeedButton4->isEnabled());
        sale->form()->Edit1->setText(QStringLiteral("8801"));
        sale->form()->Edit4->setText(QStringLiteral("李四"));
        QString category, bufferCard;
        dialogs.answerModal([&](QDialog &) {
            category = core::form_report()->form()->ComboBox1->currentText();
            // The card number is read from the buffer row while the dialog is up, so the check
            // sees the row the report's data set reads.
            bufferCard = p.data->ADOreport_one.asString(QStringLiteral("卡号"));
            return int(QDialog::Rejected);
        });
        sale->SpeedButton4Click();
        QCOMPARE(category, QStringLiteral("会员资料打印"));
        QCOMPARE(bufferCard, QStringLiteral("8801"));
        sale->close();
    }

    // The newcomers' map names every command by its caption and shortcut and
    // the files of its window: each row must name a command the program
    // installs, as the menu shows it, and files that exist.
    void windowMapMatchesTheCommands()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        // The full program installs all its commands, so every row of the map can be checked
        // against them.
        program::installCommands(*p.main);

        QFile map(QStringLiteral(KORVANTA_SOURCE_DIR "/docs/windows.md"));
        QVERIFY(map.open(QIODevice::ReadOnly | QIODevice::Text));
        // Matches a table row that starts with a command item such as N12, then the caption cell,
        // a cell that is skipped, and the files cell. Header and divider rows do not match and are
        // passed over.
        static const QRegularExpression row(QStringLiteral("^\\| ([Nn][0-9]+) \\| ([^|]+) \\| [^|]+ \\| ([^|]+) \\|$"));
        // A file is named without an extension: a lowercase folder, then one or more segments made
        // of lowercase letters and underscores, such as "cards/form_dorv_rl".
        static const QRegularExpression file(QStringLiteral("^[a-z]+(/[a-z_]+)+$"));
        int rows = 0;
        while (!map.atEnd()) {
            const QString line = QString::fromUtf8(map.readLine()).trimmed();
            const QRegularExpressionMatch m = row.match(line);
            if (!m.hasMatch())
                continue;
            ++rows;
            const QString item = m.captured(1);
            // The caption cell holds the caption, then optionally " · " and the shortcut. With no
            // shortcut, the expected text is empty, and it must equal the text of an empty key
            // sequence.
            const QStringList caption = m.captured(2).trimmed().split(QStringLiteral(" · "));
            QVERIFY2(p.main->commandAction(item), qPrintable(item));
            QCOMPARE(p.main->commandCaption(item), caption.first());
            const QString shortcut = caption.size() > 1 ? caption.at(1) : QString();
            QCOMPARE(QKeySequence(p.main->commandShortcut(item)).toString(), shortcut);
            QVERIFY2(p.main->isCommandEnabled(item), qPrintable(item + QStringLiteral(" is not installed")));
            // The files are separated by commas, and each must exist under src as a header or a
            // source file.
            for (const QString &f : m.captured(3).split(QLatin1Char(','))) {
                const QString name = f.trimmed();
                QVERIFY2(file.match(name).hasMatch(), qPrintable(name));
                QVERIFY2(QFile::exists(QStringLiteral(KORVANTA_SOURCE_DIR "/src/") + name + QStringLiteral(".h"))
                             || QFile::exists(QStringLiteral(KORVANTA_SOURCE_DIR "/src/") + name + QStringLiteral(".cpp")),
                         qPrintable(name));
            }
        }
        // A floor on the matched rows, so that a map whose rows all fail the pattern cannot pass
        // by checking nothing.
        QVERIFY(rows > 40);
    }
};

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
