// The card registration window: selling, modifying and showing a card, its
// checks in their order, the period types, passwords, photo, Enter chain,
// receipt and print buffer, and what each save writes.
#include "cards/form_dorv_rl.h"
#include "cards/form_dorv_sk.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "platform/ui/grid.h"
#include "platform/ui/look.h"
#include "platform/values/password.h"
#include "platform/files/paths.h"
#include "platform/ui/guard.h"
#include "support/cups_pdf.h"
#include "support/file_chooser.h"
#include "support/fixture.h"
#include "support/program.h"
#include "support/scripted_dialogs.h"
#include "ui_form_dorv_rl.h"
#include "ui_form_dorv_sk.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using cards::Tform_dorv_rl;
using cards::Tform_dorv_sk;
using platform::Clock;
using platform::DialogKind;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

namespace {

// The caption every check notice and empty-list notice is expected to carry.
const QString kTip = QStringLiteral("提示");

// Fixture that tracks the register and every registration window a test opens, and deletes them at
// teardown. QPointer lets it skip windows that already closed and deleted themselves.
struct Program : testsupport::Program {
    // Created by the first openList and reused by later calls.
    QPointer<Tform_dorv_rl> list;
    // Every window passed through keep(). The destructor deletes the ones still alive.
    QList<QPointer<Tform_dorv_sk>> windows;

    Program()
    {
        main->statusPanel(1)->setText(QStringLiteral("营业员"));
        // With no report manager, saves do no designed printing.
        // stepsAfterTheCommitReportTheSaleAsSaved installs a double to see what is printed.
        program.services().setReportManager({}); // tests give one where they need it
    }
    ~Program()
    {
        // data() is null for a window already gone, and deleting null does nothing.
        for (const QPointer<Tform_dorv_sk> &w : windows)
            delete w.data();
        delete list.data();
    }

    // Registers a window for teardown and returns it, so an open call can be wrapped:
    // keep(cards::openCardSale(...)).
    Tform_dorv_sk *keep(Tform_dorv_sk *w)
    {
        windows << w;
        return w;
    }

    void addCard(const QString &kh, const QVariantMap &extra = {})
    {
        // Defaults: a normal 计次 card with je 100, skje 200, zk 0.9, pz2 否 with an empty mm, and
        // xqxf and ynjfxf 否. pic is named after kh, so "1001" gets "1001.jpg".
        QVariantMap row{{"kh", kh},          {"zt", "正常"},       {"je", 100.0},      {"skje", 200.0},
                        {"zk", 0.9},         {"ckr", "张三"},       {"sfjc_zkk", "计次卡"}, {"cslx", "计次"},
                        {"xfcs", "10"},      {"pz2", "否"},         {"mm", ""},         {"xqxf", "否"},
                        {"ynjfxf", "否"},    {"pic", kh + ".jpg"}};
        // insert overwrites existing keys, so `extra` replaces any default it names.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(data->conn, "card", row);
    }

    // The card register on every card, its current row on `kh`.
    Tform_dorv_rl *openList(const QString &kh = {})
    {
        // The register is created once; later calls reuse it.
        if (!list) {
            list = cards::openCardRegister(program.services());
        }
        // Reloads every card, so rows inserted since the last call appear.
        list->BitBtn10Click();
        // An empty kh leaves the current row where the reload put it. Otherwise the matching row
        // becomes current, and the modify and detail windows opened next show that card.
        if (!kh.isEmpty()) {
            // The loop does not stop at a match, so the last matching row wins.
            for (int r = 0; r < list->grid()->rowCount(); ++r)
                if (list->grid()->value(r, "kh").toString() == kh)
                    list->grid()->setCurrentRow(r);
        }
        return list;
    }

    QVariantMap card(const QString &kh)
    {
        return platform::db::firstRow(data->conn, "select * from card where kh = :kh", {{":kh", kh}});
    }

    QVariantMap lastRow(const QString &table)
    {
        // The row with the highest id. The tests read it as the row the latest save wrote.
        return platform::db::firstRow(data->conn, QStringLiteral("select * from %1 order by id desc limit 1").arg(table));
    }

    qint64 count(const QString &sql)
    {
        return platform::db::aggregate(data->conn, sql).value(0).toLongLong();
    }
    // Rows of the card, the operation log and the journal.
    QList<qint64> rowCounts()
    {
        // Always in the order card, card_XGJR, card_xf. A successful sale on an empty database
        // gives {1, 1, 1}.
        return {count("select count(*) from card"), count("select count(*) from card_XGJR"),
                count("select count(*) from card_xf")};
    }

    // The registration window a command of the register opened.
    Tform_dorv_sk *opened()
    {
        // Finds the visible registration window a register button just opened and registers it for
        // teardown. Windows already kept are skipped so an older one is not returned. Returns
        // nullptr when none is open.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<Tform_dorv_sk *>(top); w && w->isVisible() && !windows.contains(w))
                return keep(w);
        return nullptr;
    }

    // Where a save stores the chosen picture: "1001" gives pic/1001.jpg inside the program folder.
    QString photoFile(const QString &kh) const { return folder.file("pic/" + kh + ".jpg"); }
};

// A sale that passes every check.
void fillSale(Ui::Tform_dorv_sk *f, const QString &kh = "1001")
{
    // Fills the five boxes the checks demand: card number, sale amount (Edit16), balance (Edit2),
    // discount (Edit3) and holder (Edit4). Every other field keeps its opening default.
    f->Edit1->setText(kh);
    f->Edit16->setText("200");
    f->Edit2->setText("100");
    f->Edit3->setText("0.9");
    f->Edit4->setText("李四");
}

// "保存&S" as the operator clicks it: an error that escapes the handler is
// shown in the standard error box.
void save(Tform_dorv_sk *w)
{
    // Clicking the button, rather than calling the handler, lets an exception pass through the
    // window's handling into an ErrorBox. The failure tests count that box.
    w->form()->BitBtn1->click();
}

QImage testPicture(QColor colour)
{
    // A solid 40×30 picture. Tests compare its size and sample its colour after the JPEG
    // conversion.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QString widgetName(QWidget *w)
{
    // focusWidget() may be null, which gives an empty name here rather than a crash.
    return w ? w->objectName() : QString();
}

using Setup = std::function<void(Ui::Tform_dorv_sk *)>;

} // namespace

class TestCardSale : public QObject {
    Q_OBJECT
private slots:
    // Pins today to 2024-03-01 10:00. The sale date, the default expiry and every period-type date
    // below are worked from this day.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0))); }
    void cleanup()
    {
        // Releases the pinned time after each test.
        Clock::reset();
    }

    // --- the shared input pieces ----------------------------------------------

    void numberBoxesFilterTypingButNeitherPastingNorTheProgram()
    {
        QLineEdit box;
        // Installs the key filter that keeps only digits, '-' and '.'. From "1a2-.x3 " it keeps
        // "12-.3".
        platform::look::acceptNumberKeys(&box);
        QTest::keyClicks(&box, "1a2-.x3 ");
        QCOMPARE(box.text(), QStringLiteral("12-.3"));
        // A pasted text goes in as it is: "1,5" must not become 15.
        box.clear();
        QGuiApplication::clipboard()->setText("1,5");
        // Pasting does not go through the key filter.
        box.paste();
        QCOMPARE(box.text(), QStringLiteral("1,5"));
        // What the program shows stays as it is (a stored phone number).
        box.setText("+86 138");
        QCOMPARE(box.text(), QStringLiteral("+86 138"));

        QLineEdit password;
        // The text is kept as typed, but each character is echoed as '#'.
        platform::look::makePasswordBox(&password);
        QTest::keyClicks(&password, "ab1");
        QCOMPARE(password.text(), QStringLiteral("ab1"));
        // Three typed characters show as three '#'.
        QCOMPARE(password.displayText(), QStringLiteral("###"));
    }

    void theEnterChainFollowsTheModeAndTheLocks()
    {
        Program p;
        p.addCard("1001");
        // Opened in sale mode, where every box of the chain can be edited.
        Tform_dorv_sk *w = p.keep(cards::openCardSale(p.program.services()));
        Ui::Tform_dorv_sk *f = w->form();
        // Focuses the box, presses Return and names the widget that ends up focused. A box with no
        // successor keeps the focus, so its own name comes back.
        auto enterFrom = [&](QWidget *box) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
            return widgetName(w->focusWidget());
        };
        // A sale window opens with the focus in the card-number box.
        QCOMPARE(widgetName(w->focusWidget()), QStringLiteral("Edit1"));
        // A swipe: the number and Enter land in the card box and move on.
        QTest::keyClicks(f->Edit1, "1002");
        // Key_Enter from the keypad moves on just as Return does, so a reader that ends the number
        // with Enter lands in the next box.
        QTest::keyClick(f->Edit1, Qt::Key_Enter);
        QCOMPARE(widgetName(w->focusWidget()), QStringLiteral("Edit16"));
        // Each check is one step of the sale chain, e.g. Edit16 to ComboBox7 to Edit2 to
        // ComboBox5.
        QCOMPARE(enterFrom(f->Edit16), QStringLiteral("ComboBox7"));
        QCOMPARE(enterFrom(f->ComboBox7), QStringLiteral("Edit2"));
        QCOMPARE(enterFrom(f->Edit2), QStringLiteral("ComboBox5"));
        QCOMPARE(enterFrom(f->Edit3), QStringLiteral("Edit6"));
        QCOMPARE(enterFrom(f->Edit6), QStringLiteral("ComboBox2"));
        QCOMPARE(enterFrom(f->DateTimePicker2), QStringLiteral("Edit4"));
        QCOMPARE(enterFrom(f->Edit10), QStringLiteral("DateTimePicker1"));
        QCOMPARE(enterFrom(f->Edit8), QStringLiteral("Edit18"));
        QCOMPARE(enterFrom(f->Edit19), QStringLiteral("BitBtn1"));
        // ComboBox2 has no next stop, so the focus stays in it.
        QCOMPARE(enterFrom(f->ComboBox2), QStringLiteral("ComboBox2")); // not in the chain
        // Enter never saves, and adds nothing to a pick list.
        QCOMPARE(p.count("select count(*) from card"), 1);
        QCOMPARE(f->ComboBox7->findText("1002"), -1);

        p.openList("1001");
        // A modify window opens on the register's current row, 1001.
        Tform_dorv_sk *m = p.keep(cards::openCardModify(*p.list));
        Ui::Tform_dorv_sk *g = m->form();
        // In modify the card number cannot be edited, so the window starts on ComboBox7.
        QCOMPARE(widgetName(m->focusWidget()), QStringLiteral("ComboBox7"));
        g->Edit1->setFocus();
        QTest::keyClick(g->Edit1, Qt::Key_Return);
        // Edit1's next stop, Edit16, is read-only in modify, so the chain skips past it to
        // ComboBox7.
        QCOMPARE(widgetName(m->focusWidget()), QStringLiteral("ComboBox7"));
        QTest::keyClick(g->ComboBox7, Qt::Key_Return); // the balance is locked
        // Edit2 is locked too and is skipped, landing on ComboBox5.
        QCOMPARE(widgetName(m->focusWidget()), QStringLiteral("ComboBox5"));
        g->Edit2->setFocus();
        QTest::keyClick(g->Edit2, Qt::Key_Return); // sale modes only
        QCOMPARE(widgetName(m->focusWidget()), QStringLiteral("Edit2"));
        // With GroupBox5 hidden, Enter from Edit8 has nowhere to go and the focus stays in Edit8.
        g->GroupBox5->hide();
        g->Edit8->setFocus();
        QTest::keyClick(g->Edit8, Qt::Key_Return);
        QCOMPARE(widgetName(m->focusWidget()), QStringLiteral("Edit8"));
    }

    // --- opening ------------------------------------------------------------

    void openingClearsFillsThePickListsAndLocksTheMainWindow()
    {
        Program p;
        {
            platform::db::Query q(p.data->conn);
            // Gives every cssd row krlx 固定客户, so ComboBox1's opening text can be checked against
            // it.
            q.setSql("update cssd set krlx = '固定客户'");
            q.execSql();
        }
        Tform_dorv_sk *w = p.keep(cards::openCardSale(p.program.services()));
        Ui::Tform_dorv_sk *f = w->form();
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡销售管理"));
        // A sale window disables the main window until it closes.
        QVERIFY(!p.main->isEnabled());
        QCOMPARE(f->ComboBox1->currentText(), QStringLiteral("固定客户"));
        QCOMPARE(f->ComboBox5->count(), 5);
        QCOMPARE(f->ComboBox5->currentText(), QString());
        QCOMPARE(f->ComboBox2->currentText(), QString()); // "其它" is an item, not the text
        QCOMPARE(f->DateTimePicker1->date(), QDate(2024, 3, 1));
        // The default expiry, 2024-04-30. The 其它 row of the period test expects the same date.
        QCOMPARE(f->DateTimePicker2->date(), QDate(2024, 4, 30));
        QVERIFY(f->RadioButton2->isChecked());
        QVERIFY(!f->CheckBox1->isChecked() && !f->CheckBox2->isChecked() && !f->CheckBox4->isChecked());
        QVERIFY(!f->Image1->pixmap().isNull()); // the placeholder
        // The previous and next buttons and CheckBox3 appear only when a stored card is shown.
        QVERIFY(f->BitBtn3->isHidden() && f->BitBtn4->isHidden() && f->CheckBox3->isHidden());
        QCOMPARE(f->Label29->text(), QStringLiteral("0"));
        // Windows not yet part of the program are not offered.
        QVERIFY(!f->SpeedButton2->isEnabled());
        // SpeedButton4 follows whatever designedPrintAvailable reports.
        QCOMPARE(f->SpeedButton4->isEnabled(), w->designedPrintAvailable());
        QVERIFY(!f->GroupBox5->isHidden());

        // Esc is the exit button: the main window is usable again.
        QTest::keyClick(w, Qt::Key_Escape);
        // The main window is enabled again once the sale window is gone.
        QVERIFY(p.main->isEnabled());
        QVERIFY(!w->isVisible());

        // With the points group hidden by the settings.
        {
            platform::db::Query q(p.data->conn);
            // ycjfxfdhk set to 'true' hides GroupBox5 in windows opened from then on.
            q.setSql("update cssd set ycjfxfdhk = 'true'");
            q.execSql();
        }
        Tform_dorv_sk *hidden = p.keep(cards::openCardSale(p.program.services()));
        QVERIFY(hidden->form()->GroupBox5->isHidden());
    }

    // Typed text beyond a box's column width is cut (the card name's column
    // takes 20).
    void typedTextBeyondAColumnIsCut()
    {
        Program p;
        Tform_dorv_sk *w = p.keep(cards::openCardSale(p.program.services()));
        Ui::Tform_dorv_sk *f = w->form();
        f->ComboBox5->setFocus();
        QTest::keyClicks(f->ComboBox5, QString(25, QLatin1Char('k')));
        // Of the 25 characters typed, the first 20 remain.
        QCOMPARE(f->ComboBox5->currentText(), QString(20, QLatin1Char('k')));
    }

    // --- the checks ---------------------------------------------------------

    void theChecksRunInOrderAndWriteNothing_data()
    {
        // Each row gives a change made after fillSale, the single notice expected and the name of
        // the widget that must hold the focus afterwards.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("1 card number") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit1->clear(); })
                                       << "卡号不可以为空！" << "Edit1";
        // Three faults at once, but only the first in check order is reported: the empty card
        // number.
        QTest::newRow("first failing wins") << Setup([](Ui::Tform_dorv_sk *f) {
            f->Edit1->clear();
            f->Edit16->setText("-1");
            f->Edit3->clear();
        }) << "卡号不可以为空！" << "Edit1";
        QTest::newRow("2 sale amount") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit16->clear(); })
                                       << "售卡金额不可以为空！" << "Edit16";
        // -0.01 trips the below-zero check. Zero itself passes, as the zero test shows.
        QTest::newRow("3 sale amount below 0") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit16->setText("-0.01"); })
                                               << "售卡金额不可以小于0！" << "Edit16";
        QTest::newRow("4 balance") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit2->clear(); })
                                   << "消费金额不可以为空！" << "Edit2";
        QTest::newRow("5 balance below 0") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit2->setText("-5"); })
                                           << "消费金额不可以小于0！" << "Edit2";
        // Spaces alone count as empty, so the discount is trimmed before the check.
        QTest::newRow("6 discount") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit3->setText("  "); })
                                    << "折扣不可以为空！" << "Edit3";
        QTest::newRow("7 discount below 0") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit3->setText("-0.5"); })
                                            << "折扣不可以小于0！" << "Edit3";
        // Protection ticked with a blank password box.
        QTest::newRow("8 password") << Setup([](Ui::Tform_dorv_sk *f) {
            f->CheckBox7->setChecked(true);
            f->Edit6->setText("   ");
        }) << "选取密码保护时，必须录入密码！" << "Edit6";
        // Choosing RadioButton1 requires a count in Edit9, which fillSale leaves empty.
        QTest::newRow("9 count") << Setup([](Ui::Tform_dorv_sk *f) { f->RadioButton1->setChecked(true); })
                                 << "次数不可以为空！" << "Edit9";
        QTest::newRow("10 count below 0") << Setup([](Ui::Tform_dorv_sk *f) {
            f->RadioButton1->setChecked(true);
            f->Edit9->setText("-1");
        }) << "次数不可以小于0！" << "Edit9";
        QTest::newRow("holder longer than the journal holds") << Setup([](Ui::Tform_dorv_sk *f) {
            // 31 characters, one over the 30 the notice allows.
            f->Edit4->setText(QString(31, QChar(0x5f20)));
        }) << "持卡人姓名不可以超过30个字！" << "Edit4";
        // 900 is seeded in the test body, so selling that number is refused.
        QTest::newRow("duplicate number") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit1->setText("900"); })
                                          << "此卡号已经存在销售记录，无法销售！" << "Edit1";
    }

    void theChecksRunInOrderAndWriteNothing()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Program p;
        p.addCard("900");
        // Row counts before the save. Comparing them afterwards proves no table was written.
        const QList<qint64> before = p.rowCounts();
        Tform_dorv_sk *w = p.keep(cards::openCardSale(p.program.services()));
        fillSale(w->form());
        setup(w->form());
        // A chosen picture is not written either.
        QTemporaryDir dir;
        const QString bmp = dir.filePath("photo.bmp");
        QVERIFY(testPicture(Qt::red).save(bmp, "BMP"));
        // A chosen picture gives a failed save something it could wrongly store.
        w->importPicture(bmp);
        // Read after setup, since some rows clear the number. The photo check uses whatever number
        // the row left.
        const QString kh = w->form()->Edit1->text();

        save(w);
        // Exactly one box: the checks stop at the first failure.
        QCOMPARE(p.dialogs.boxes().size(), 1);
        QCOMPARE(p.dialogs.lastBox().text(), message);
        QCOMPARE(p.dialogs.lastBox().caption(), kTip);
        QCOMPARE(p.dialogs.lastBox().request.icon, platform::DialogIcon::Information);
        // The focus moves to the box that failed.
        QCOMPARE(widgetName(w->focusWidget()), focus);
        QCOMPARE(p.rowCounts(), before);
        QVERIFY(!QFile::exists(p.photoFile(kh)));
        // The window stays open so the operator can correct it.
        QVERIFY(w->isVisible());
    }

    void zeroIsAcceptedAndTextThatIsNoNumberStopsSave_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("saved");
        // Zero is accepted for every amount, the discount and the count with RadioButton1.
        QTest::newRow("zero amounts and discount") << Setup([](Ui::Tform_dorv_sk *f) {
            f->Edit16->setText("0");
            f->Edit2->setText("0");
            f->Edit3->setText("0");
            f->RadioButton1->setChecked(true);
            f->Edit9->setText("0");
        }) << true;
        // A lone "-" passes the key filter but is not a number.
        QTest::newRow("a minus alone") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit16->setText("-"); }) << false;
        QTest::newRow("two points") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit2->setText("1.2.3"); }) << false;
        // Text set by the program skips the key filter, so words can reach the conversion.
        QTest::newRow("discount in words") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit3->setText("九折"); })
                                           << false;
        // Age in Edit10 is converted as well, even though it is optional.
        QTest::newRow("age") << Setup([](Ui::Tform_dorv_sk *f) { f->Edit10->setText("-"); }) << false;
        // Points rule ticked with Edit19 filled but the amount left empty; the empty amount fails
        // the conversion.
        QTest::newRow("points rule with an empty amount") << Setup([](Ui::Tform_dorv_sk *f) {
            f->CheckBox5->setChecked(true);
            f->Edit19->setText("1");
        }) << false;
    }

    void zeroIsAcceptedAndTextThatIsNoNumberStopsSave()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, saved);
        Program p;
        Tform_dorv_sk *w = p.keep(cards::openCardSale(p.program.services()));
        fillSale(w->form());
        setup(w->form());
        QTemporaryDir dir;
        QVERIFY(testPicture(Qt::blue).save(dir.filePath("p.bmp"), "BMP"));
        w->importPicture(dir.filePath("p.bmp"));

        save(w);
        if (saved) {
            // One row in each table: card, log and journal.
            QCOMPARE(p.rowCounts(), (QList<qint64>{1, 1, 1}));
            // xfcs is stored as the text "0", and je as 0.
            QCOMPARE(p.card("1001").value("xfcs").toString(), QStringLiteral("0"));
            QCOMPARE(p.card("1001").value("je").toDouble(), 0.0);
            return;
        }
        // The standard conversion error, before anything was written; the
        // window keeps its values so that Save can be repeated.
        QCOMPARE(p.dialogs.boxes().size(), 1);
        // An ErrorBox, unlike the 提示 notices of the checks.
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        QVERIFY(p.dialogs.lastBox().text().contains("不是有效的数字！"));
        QCOMPARE(p.rowCounts(), (QList<qint64>{0, 0, 0}));
        // The photo is not written before every value converts.
        QVERIFY(!QFile::exists(p.photoFile("1001")));
        QCOMPARE(w->form()->Edit1->text(), QStringLiteral("1001"));
        // The chosen picture is still held, so repeating Save would store it.
        QVERIFY(w->photoChosen());
    }

    // --- what a sale writes ---------------------------------------------------

    void aSaleWritesTheCardTheLogAndTheJournalAndStaysOpen()
    {
        Program p;
        p.openList();
        // Registering the sale window enables the register's BitBtn1.
        cards::registerCardSaleWindow(p.program.services());
        QVERIFY(p.list->form()->BitBtn1->isEnabled());
        p.list->form()->BitBtn1->click();
        // Opening the sale from the register disables the main window.
        QCOMPARE(p.main->isEnabled(), false);
        Tform_dorv_sk *w = p.opened();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡销售"));
        Ui::Tform_dorv_sk *f = w->form();
        fillSale(f, "1001");
        // These check rounding to two places: 300.005 becomes 300.01 in skje and 100.555 becomes
        // 100.56 in je.
        f->Edit16->setText("300.005");
        f->Edit2->setText("100.555");
        f->ComboBox7->setEditText("顾问甲");
        f->ComboBox5->setEditText("金卡");
        f->RadioButton1->setChecked(true);
        // A count of 2.5 is stored in xfcs as "3".
        f->Edit9->setText("2.5");
        f->CheckBox7->setChecked(true);
        // The surrounding spaces are trimmed: the stored hash verifies against "8866".
        f->Edit6->setText(" 8866 ");
        f->CheckBox8->setChecked(true);
        f->CheckBox1->setChecked(true);
        f->DateTimePicker1->setDate(QDate(1990, 5, 6));
        f->CheckBox6->setChecked(true);
        f->Edit10->setText("33.5");
        f->Edit13->setText("13800000000");
        f->CheckBox5->setChecked(true);
        // 10.005 is rounded the same way, giving mxfje 10.01.
        f->Edit18->setText("10.005");
        f->Edit19->setText("2");

        save(w);
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【1001】磁卡已售出成功！"});
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::Plain);

        const QVariantMap card = p.card("1001");
        QCOMPARE(card.value("zt").toString(), QStringLiteral("正常"));
        // skrq is today at midnight, not at the pinned 10:00.
        QCOMPARE(card.value("skrq").toString(), QStringLiteral("2024-03-01 00:00:00"));
        QCOMPARE(card.value("skje").toDouble(), 300.01); // rounded once, half away from zero
        QCOMPARE(card.value("je").toDouble(), 100.56);
        QCOMPARE(card.value("zk").toDouble(), 0.9);
        QCOMPARE(card.value("sfjc_zkk").toString(), QStringLiteral("计次卡"));
        QCOMPARE(card.value("jcklx").toString(), QString()); // no period type chosen
        // 2.5 rounded half away from zero gives "3".
        QCOMPARE(card.value("xfcs").toString(), QStringLiteral("3"));
        QCOMPARE(card.value("cslx").toString(), QStringLiteral("计次"));
        QCOMPARE(card.value("hjgw").toString(), QStringLiteral("顾问甲"));
        QCOMPARE(card.value("kmc").toString(), QStringLiteral("金卡"));
        QCOMPARE(card.value("ckr").toString(), QStringLiteral("李四"));
        QCOMPARE(card.value("pz2").toString(), QStringLiteral("是"));
        // mm holds a hash, never the typed text.
        QVERIFY(platform::password::isHashed(card.value("mm").toString()));
        QVERIFY(platform::password::verify(card.value("mm").toString(), "8866"));
        QCOMPARE(card.value("pz3").toString(), QStringLiteral("是"));
        QCOMPARE(card.value("pic").toString(), QStringLiteral("1001.jpg"));
        // A ticked CheckBox1 stores the picked date in gksr at midnight.
        QCOMPARE(card.value("gksr").toString(), QStringLiteral("1990-05-06 00:00:00"));
        QCOMPARE(card.value("xqxf").toString(), QStringLiteral("否"));
        // The limit was not ticked, so dqrq stays null although the picker had a date.
        QVERIFY(card.value("dqrq").isNull());
        QCOMPARE(card.value("ssjs").toString(), QStringLiteral("是"));
        QCOMPARE(card.value("nl").toDouble(), 33.5);
        QCOMPARE(card.value("sj").toString(), QStringLiteral("13800000000"));
        QCOMPARE(card.value("ynjfxf").toString(), QStringLiteral("是"));
        QCOMPARE(card.value("mxfje").toDouble(), 10.01);
        QCOMPARE(card.value("jf").toDouble(), 2.0);
        // xfzje starts at 0 and yxfcs is left null.
        QCOMPARE(card.value("xfzje").toDouble(), 0.0);
        QVERIFY(card.value("yxfcs").isNull());

        const QVariantMap log = p.lastRow("card_XGJR");
        QCOMPARE(log.value("xgrr").toString(), QStringLiteral("售卡"));
        // The log text keeps the balance as typed, 100.555, while its je column holds the rounded
        // 100.56.
        QCOMPARE(log.value("ms").toString(), QStringLiteral("售出卡号为【1001】的磁卡，磁卡金额为【100.555】元"));
        QCOMPARE(log.value("je").toDouble(), 100.56);
        QCOMPARE(log.value("czy").toString(), QStringLiteral("营业员"));
        // The log row never carries the password.
        QCOMPARE(log.value("mm").toString(), QString());
        const QVariantMap journal = p.lastRow("card_xf");
        QCOMPARE(journal.value("xfsm").toString(), QStringLiteral("购卡消费"));
        // The journal's ckje and jcje both hold the rounded balance.
        QCOMPARE(journal.value("ckje").toDouble(), 100.56);
        QCOMPARE(journal.value("jcje").toDouble(), 100.56);
        QCOMPARE(journal.value("ckr").toString(), QStringLiteral("李四"));

        // No picture was chosen: no photo file, `pic` names one all the same.
        QVERIFY(!QFile::exists(p.photoFile("1001")));
        // The window stays open, cleared, for the next card; the register
        // lists the card sold.
        QVERIFY(w->isVisible());
        QCOMPARE(f->Edit1->text(), QString());
        QCOMPARE(f->Edit4->text(), QString());
        QVERIFY(!f->CheckBox7->isChecked() && !f->CheckBox5->isChecked());
        QCOMPARE(widgetName(w->focusWidget()), QStringLiteral("Edit1"));
        // The register was reloaded and now lists the one card sold.
        QCOMPARE(p.list->grid()->rowCount(), 1);
        // The main window stays disabled while the sale window is open. BitBtn2 closes it and
        // enables the main window again.
        QVERIFY(!p.main->isEnabled());
        w->BitBtn2Click();
        QVERIFY(p.main->isEnabled());
    }

    void aFailureAtTheJournalRowLeavesNoRowsAndNoPhoto()
    {
        Program p;
        Tform_dorv_sk *w = p.keep(cards::openCardSale(p.program.services()));
        fillSale(w->form(), "1001");
        QTemporaryDir dir;
        QVERIFY(testPicture(Qt::green).save(dir.filePath("p.bmp"), "BMP"));
        w->importPicture(dir.filePath("p.bmp"));
        // Two writes succeed before the third fails.
        p.data->conn.failWriteAfter(2); // card row, log row, then the journal row fails
        save(w);
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        // Card and log rows are undone with the failed journal row, and no photo file is left
        // behind.
        QCOMPARE(p.rowCounts(), (QList<qint64>{0, 0, 0}));
        QVERIFY(!QFile::exists(p.photoFile("1001")));
        // The typed values stay, so Save can simply be pressed again.
        QCOMPARE(w->form()->Edit1->text(), QStringLiteral("1001"));

        // Save again once the database writes: everything, photo included.
        p.data->conn.clearWriteFault();
        p.dialogs.clear();
        save(w);
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【1001】磁卡已售出成功！"});
        QCOMPARE(p.rowCounts(), (QList<qint64>{1, 1, 1}));
        // Once writes work, the same window stores all three rows and the photo.
        QVERIFY(QFile::exists(p.photoFile("1001")));
    }

    // Once the card is stored, every step after the commit says that the
    // sale is saved and what it did not do, and the steps after it still
    // run: the photo (the picture folder cannot be written), the register's
    // list (another program holds the database for a moment), the print and
    // the notice. Nothing is written twice, and the photo is stored by a
    // later modify.
    void stepsAfterTheCommitReportTheSaleAsSaved()
    {
        Program p;
        // A card that already exists, so the later count of two cards shows the sale added exactly
        // one.
        p.addCard("1000");
        QStringList printed;
        // The print double reads the 卡号 column of the print buffer through reportOneConn. This
        // records which card was printed while the print runs.
        p.program.services().setReportManager(testsupport::reportManagerDouble([&](const QString &) {
            printed << platform::db::aggregate(p.data->reportOneConn, "select 卡号 from report_card_zl").value(0).toString();
        }));
        p.openList("1000");
        cards::registerCardSaleWindow(p.program.services());
        p.list->form()->BitBtn1->click();
        Tform_dorv_sk *w = p.opened();
        QVERIFY(w);
        Ui::Tform_dorv_sk *f = w->form();
        fillSale(f, "1001");
        f->CheckBox4->setChecked(true);
        // Selects the designed report so the save prints through the report manager.
        f->ComboBox8->setCurrentIndex(f->ComboBox8->findText("设置的报表..."));
        QTemporaryDir dir;
        QVERIFY(testPicture(Qt::green).save(dir.filePath("p.bmp"), "BMP"));
        w->importPicture(dir.filePath("p.bmp"));
        // The picture folder is a file: nothing can be written into it.
        QVERIFY(QDir(p.folder.file("pic")).removeRecursively());
        {
            QFile blocker(p.folder.file("pic"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        // Another program takes the database as the list starts to read it
        // again, after the commit, and lets it go once the read has failed.
        p.data->conn.close();
        // A 100 ms busy timeout makes the locked read fail quickly instead of waiting.
        p.data->conn.setBusyTimeout(100);
        // A second connection to the same database file, standing in for the other program.
        platform::db::Connection other(p.data->conn.fileName());
        platform::db::Query hold(other);
        bool held = false, released = false;
        QObject guard;
        // On the first reset announcement, which is the list starting to reload after the commit,
        // the second connection takes an exclusive lock. That makes the reload fail.
        QObject::connect(&p.data->ADOdorv, &QAbstractItemModel::modelAboutToBeReset, &guard, [&] {
            if (held)
                return;
            held = true;
            hold.setSql("begin exclusive");
            hold.execSql();
        });
        // Once the failed reset finishes, the lock is released once, so later reads work.
        QObject::connect(&p.data->ADOdorv, &QAbstractItemModel::modelReset, &guard, [&] {
            if (held && !released) {
                released = true;
                hold.setSql("commit");
                hold.execSql();
            }
        });
        // The failed read logs this warning. ignoreMessage expects it and keeps it out of the
        // output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database is locked"));
        save(w);
        QVERIFY(held && released);

        const QList<testsupport::DialogCall> boxes = p.dialogs.boxes();
        // Three boxes in this order: the photo error, the list error, then the usual success
        // notice.
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[0].request.kind, DialogKind::ErrorBox);
        // The photo's own name, never the temporary file it is written through.
        QCOMPARE(boxes[0].text(), QStringLiteral("本次操作已经保存成功，但相片没有保存下来，请在磁卡修改中重新插入相片！\n"
                                                 "无法创建文件“%1”：路径中有一项不是文件夹")
                                      .arg(p.folder.file("pic/1001.jpg")));
        // The second ErrorBox prefixes the database error with a warning against repeating the
        // sale.
        QCOMPARE(boxes[1].request.kind, DialogKind::ErrorBox);
        QCOMPARE(boxes[1].text(), QStringLiteral("本次操作已经保存成功，但列表没有刷新，请不要重复操作！\n"
                                                 "数据库正被其他程序使用（例如另一个程序正在读取数据）"));
        QCOMPARE(boxes[2].text(), QStringLiteral("卡号为：【1001】磁卡已售出成功！"));
        // The print ran despite both failures, and it saw the card just sold.
        QCOMPARE(printed, QStringList{"1001"});
        // Card, log and journal rows once; the window is cleared for the next card.
        QCOMPARE(p.rowCounts(), (QList<qint64>{2, 1, 1}));
        QCOMPARE(f->Edit1->text(), QString());
        // The chosen picture was cleared along with the window.
        QVERIFY(!w->photoChosen());

        // The list reads again once asked; the photo is stored by a modify.
        p.dialogs.clear();
        // Removing the blocking file lets the modify below store the photo.
        QVERIFY(QFile::remove(p.folder.file("pic")));
        p.openList("1001");
        // Both cards are listed once the register is asked to reload.
        QCOMPARE(p.list->grid()->rowCount(), 2);
        Tform_dorv_sk *m = p.keep(cards::openCardModify(*p.list));
        // No print on this save.
        m->form()->CheckBox4->setChecked(false);
        m->importPicture(dir.filePath("p.bmp"));
        save(m);
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【1001】磁卡修改成功！"});
        QVERIFY(QFile::exists(p.photoFile("1001")));
    }

    // --- period types -------------------------------------------------------

    void periodTypesSetTheExpiryDate_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDate>("expiry");
        // From 2024-03-01: 月卡 gives 03-31, 季卡 05-31, 半年卡 08-31 and 年卡 2025-03-01. 其它 and unlisted
        // text keep the default 04-30.
        QTest::newRow("月卡") << "月卡" << QDate(2024, 3, 31);
        QTest::newRow("季卡") << "季卡" << QDate(2024, 5, 31);
        QTest::newRow("半年卡") << "半年卡" << QDate(2024, 8, 31);
        QTest::newRow("年卡") << "年卡" << QDate(2025, 3, 1);
        QTest::newRow("其它") << "其它" << QDate(2024, 4, 30);
        QTest::newRow("typed text") << "周卡" << QDate(2024, 4, 30);
    }

    void periodTypesSetTheExpiryDate()
    {
        QFETCH(QString, type);
        QFETCH(QDate, expiry);
        Program p;
        Tform_dorv_sk *w = p.keep(cards::openCardSale(p.program.services()));
        Ui::Tform_dorv_sk *f = w->form();
        fillSale(f);
        // As the operator picks it from the list or types it.
        const auto choose = [f](const QString &text) {
            // Picks the item when the list has it, and types the text otherwise, as with 周卡.
            const int item = f->ComboBox2->findText(text);
            if (item >= 0)
                f->ComboBox2->setCurrentIndex(item);
            else
                f->ComboBox2->setEditText(text);
        };
        choose(type);
        QCOMPARE(f->DateTimePicker2->date(), expiry);
        QVERIFY(!f->CheckBox2->isChecked()); // the date only
        save(w);
        QCOMPARE(p.card("1001").value("jcklx").toString(), type);
        QCOMPARE(p.card("1001").value("xqxf").toString(), QStringLiteral("否"));
        // Without CheckBox2 the type is stored, but xqxf is 否 and dqrq is null.
        QVERIFY(p.card("1001").value("dqrq").isNull());

        // Stored only while "限期消费" is ticked.
        fillSale(f, "1002");
        choose(type);
        f->CheckBox2->setChecked(true);
        // Ticking the limit moves the focus to the expiry picker.
        QCOMPARE(widgetName(w->focusWidget()), QStringLiteral("DateTimePicker2"));
        save(w);
        QCOMPARE(p.card("1002").value("xqxf").toString(), QStringLiteral("是"));
        // With the limit ticked, dqrq holds the worked date at midnight.
        QCOMPARE(p.card("1002").value("dqrq").toString(), expiry.toString("yyyy-MM-dd") + " 00:00:00");
    }

    void aLifetimeCardUnticksTheLimitAndKeepsTheOldDate()
    {
        Program p;
        p.addCard("1001", {{"xqxf", "是"}, {"dqrq", QDate(2024, 6, 1)}, {"jcklx", "季卡"}});
        p.openList("1001");
        Tform_dorv_sk *w = p.keep(cards::openCardModify(*p.list));
        Ui::Tform_dorv_sk *f = w->form();
        // Showing the card sets the text without applying the table.
        QCOMPARE(f->ComboBox2->currentText(), QStringLiteral("季卡"));
        QCOMPARE(f->DateTimePicker2->date(), QDate(2024, 6, 1));
        QVERIFY(f->CheckBox2->isChecked());
        // Typing 终身卡 unticks the limit and focuses the picker, but leaves its date alone.
        f->ComboBox2->setEditText("终身卡");
        QVERIFY(!f->CheckBox2->isChecked());
        QCOMPARE(widgetName(w->focusWidget()), QStringLiteral("DateTimePicker2"));
        QCOMPARE(f->DateTimePicker2->date(), QDate(2024, 6, 1));
        save(w);
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【1001】磁卡修改成功！"});
        const QVariantMap card = p.card("1001");
        QCOMPARE(card.value("jcklx").toString(), QStringLiteral("终身卡"));
        QCOMPARE(card.value("xqxf").toString(), QStringLiteral("否"));
        // dqrq keeps 2024-06-01 while xqxf becomes 否.
        QCOMPARE(card.value("dqrq").toString(), QStringLiteral("2024-06-01 00:00:00"));
    }

    // --- passwords ----------------------------------------------------------

    void passwordsAreSetKeptAndCleared_data()
    {
        // Columns: the stored pz2 and mm, whether CheckBox7 shows ticked, the tick set and the
        // text typed, then the expected pz2 and password.
        QTest::addColumn<QString>("storedPz2");
        QTest::addColumn<QString>("storedMm");
        QTest::addColumn<bool>("shownTicked");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pz2");
        QTest::addColumn<QString>("password"); // "" for an empty column, "*" for refused
        // Ticked with the box left empty: the stored text is kept exactly.
        QTest::newRow("protected, box left empty: kept") << "是" << "legacy" << true << true << "" << "是"
                                                         << "legacy";
        QTest::newRow("protected, new password") << "是" << "legacy" << true << true << "4321" << "是" << "4321";
        // Unticking empties mm and sets pz2 to 否.
        QTest::newRow("protected, unticked: removed") << "是" << "legacy" << true << false << "" << "否" << "";
        QTest::newRow("unprotected stays so") << "否" << "" << false << false << "" << "否" << "";
        QTest::newRow("unprotected, ticked: needs one") << "否" << "" << false << true << "" << "否" << "*";
        // An empty pz2 is shown ticked, and saving it with no password is refused.
        QTest::newRow("empty flag shows ticked, needs one") << "" << "" << true << true << "" << "" << "*";
        // With a password typed, the empty flag becomes 是 and mm gets a hash.
        QTest::newRow("empty flag with a password") << "" << "" << true << true << "77" << "是" << "77";
    }

    void passwordsAreSetKeptAndCleared()
    {
        QFETCH(QString, storedPz2);
        QFETCH(QString, storedMm);
        QFETCH(bool, shownTicked);
        QFETCH(bool, tick);
        QFETCH(QString, typed);
        QFETCH(QString, pz2);
        QFETCH(QString, password);
        Program p;
        p.addCard("1001", {{"pz2", storedPz2}, {"mm", storedMm}});
        p.openList("1001");
        Tform_dorv_sk *w = p.keep(cards::openCardModify(*p.list));
        Ui::Tform_dorv_sk *f = w->form();
        QCOMPARE(f->CheckBox7->isChecked(), shownTicked);
        QCOMPARE(f->Edit6->text(), QString()); // never shown
        f->CheckBox7->setChecked(tick);
        f->Edit6->setText(typed);
        save(w);

        const QVariantMap card = p.card("1001");
        // A refused save leaves pz2 and mm exactly as stored.
        if (password == "*") {
            QCOMPARE(p.dialogs.lastBox().text(), QStringLiteral("选取密码保护时，必须录入密码！"));
            QCOMPARE(card.value("pz2").toString(), storedPz2);
            QCOMPARE(card.value("mm").toString(), storedMm);
            return;
        }
        QCOMPARE(card.value("pz2").toString(), pz2);
        const QString mm = card.value("mm").toString();
        // Three outcomes: the column emptied, the stored text kept untouched, or a new hash that
        // verifies against what was typed.
        if (password.isEmpty())
            QCOMPARE(mm, QString());
        else if (password == storedMm)
            QCOMPARE(mm, storedMm); // untouched, legacy text included
        else
            QVERIFY(platform::password::isHashed(mm) && platform::password::verify(mm, password));
        // The log row's mm stays empty in every case.
        QCOMPARE(p.lastRow("card_XGJR").value("mm").toString(), QString());
    }

    // --- modify -------------------------------------------------------------

    void aModifyNeverWritesBackTheBalanceItShowed()
    {
        Program p;
        p.addCard("1001", {{"gksr", QDate(1980, 1, 2)}, {"nl", 44}});
        p.openList("1001");
        Tform_dorv_sk *w = p.keep(cards::openCardModify(*p.list));
        Ui::Tform_dorv_sk *f = w->form();
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡修改"));
        // Edit2 shows the stored balance with two decimals.
        QCOMPARE(f->Edit2->text(), QStringLiteral("100.00"));
        // In a modify opened from the register, the card number, the balance and the sale amount
        // are locked.
        QVERIFY(f->Edit1->isReadOnly() && f->Edit2->isReadOnly() && f->Edit16->isReadOnly());
        QVERIFY(!f->BitBtn3->isHidden() && !f->CheckBox3->isHidden());
        QVERIFY(!p.main->isEnabled());

        // A consumption meanwhile.
        platform::db::Query q(p.data->conn);
        // The balance changes behind the window's back. The save must not put back the 100 the
        // window shows.
        q.setSql("update card set je = 80 where kh = '1001'");
        q.execSql();
        f->Edit4->setText("王五");
        f->CheckBox1->setChecked(false); // an unticked birthday stays stored
        f->Edit10->clear();              // so does an emptied age
        f->CheckBox4->setChecked(true);
        f->ComboBox8->setCurrentIndex(f->ComboBox8->findText("原始小票..."));
        // The receipt lines are built from the window and show the balance as displayed, 100.00.
        const QStringList receipt = w->receiptLines();
        QCOMPARE(receipt.first(), QStringLiteral("           磁卡修改记录"));
        QVERIFY(receipt.contains(QStringLiteral("卡中金额：100.00")));
        // Unticked again so the save does not print.
        f->CheckBox4->setChecked(false);
        save(w);

        const QVariantMap card = p.card("1001");
        // je stays at 80 and skje at 200.
        QCOMPARE(card.value("je").toDouble(), 80.0);
        QCOMPARE(card.value("skje").toDouble(), 200.0);
        QCOMPARE(card.value("ckr").toString(), QStringLiteral("王五"));
        // The stored birthday and age remain even though the box was unticked and the age emptied.
        QCOMPARE(card.value("gksr").toString(), QStringLiteral("1980-01-02 00:00:00"));
        QCOMPARE(card.value("nl").toDouble(), 44.0);
        const QVariantMap log = p.lastRow("card_XGJR");
        QCOMPARE(log.value("xgrr").toString(), QStringLiteral("修改"));
        // The log text uses the stored balance without decimals, 【80】.
        QCOMPARE(log.value("ms").toString(), QStringLiteral("修改卡号为【1001】的磁卡记录，磁卡余额为【80】元"));
        QCOMPARE(log.value("je").toDouble(), 80.0);
        // A modify writes no journal row.
        QCOMPARE(p.count("select count(*) from card_xf"), 0);
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【1001】磁卡修改成功！"});
        // The window closes after the save and the main window is enabled again.
        QVERIFY(!w->isVisible()); // closed after the save
        QVERIFY(p.main->isEnabled());
    }

    void aModifyThroughTheGateLogsTheStoredBalance()
    {
        Program p;
        p.addCard("1001", {{"xqxf", "是"}, {"dqrq", QDate(2024, 9, 1)}});
        // Opened by card number without the register. The main window stays enabled and Edit16 can
        // be edited here.
        Tform_dorv_sk *w = p.keep(cards::openCardModify(p.program.services(), QStringLiteral("1001")));
        Ui::Tform_dorv_sk *f = w->form();
        QCOMPARE(w->windowTitle(), QStringLiteral("磁卡修改管理"));
        QVERIFY(p.main->isEnabled());
        QVERIFY(f->Edit1->isReadOnly() && f->Edit2->isReadOnly() && !f->Edit16->isReadOnly());
        // The card is shown last: the focus ends on the expiry picker.
        QCOMPARE(widgetName(w->focusWidget()), QStringLiteral("DateTimePicker2"));
        // No previous or next button, since there is no register list to move through.
        QVERIFY(f->BitBtn3->isHidden());

        platform::db::Query q(p.data->conn);
        q.setSql("update card set je = 80 where kh = '1001'");
        q.execSql();
        f->Edit16->setText("250");
        save(w);
        const QVariantMap card = p.card("1001");
        QCOMPARE(card.value("je").toDouble(), 80.0);
        QCOMPARE(card.value("skje").toDouble(), 250.0);
        const QVariantMap log = p.lastRow("card_XGJR");
        // This log text says 磁卡金额 with two decimals, 【80.00】, unlike the register-opened modify.
        QCOMPARE(log.value("ms").toString(), QStringLiteral("修改卡号为【1001】的磁卡，磁卡金额为【80.00】元"));
        QCOMPARE(f->Edit2->text(), QStringLiteral("80.00")); // the receipt and the print buffer read the stored balance
        QCOMPARE(log.value("je").toDouble(), 80.0);
        // The log's skje records the new sale amount, 250.
        QCOMPARE(log.value("skje").toDouble(), 250.0);
        QCOMPARE(log.value("kh").toString(), QStringLiteral("1001"));
        // This path's notice reads 已修改成功.
        QCOMPARE(p.dialogs.texts(), QStringList{"卡号为：【1001】磁卡已修改成功！"});
    }

    void previousAndNextShowAndEditTheCardReached()
    {
        Program p;
        p.addCard("1001", {{"gksr", QDate(1980, 1, 2)}, {"zjf", 12.5}});
        p.addCard("1002", {{"ckr", "赵六"}, {"pz2", ""}});
        p.openList("1001");
        cards::registerCardSaleWindow(p.program.services());
        // With the sale window registered, 详细 opens a read-only view of the current row.
        p.list->BitBtn11Click(); // 详细
        Tform_dorv_sk *d = p.opened();
        QVERIFY(d);
        Ui::Tform_dorv_sk *f = d->form();
        QCOMPARE(d->windowTitle(), QStringLiteral("磁卡详细"));
        QVERIFY(f->BitBtn1->isHidden());
        QCOMPARE(f->Edit1->text(), QStringLiteral("1001"));
        // Label29 shows zjf, 12.5 for this card.
        QCOMPARE(f->Label29->text(), QStringLiteral("12.5"));
        QVERIFY(f->CheckBox1->isChecked());
        // Previous on the first row stays on 1001.
        d->BitBtn3Click(); // the first row: the same card again
        QCOMPARE(f->Edit1->text(), QStringLiteral("1001"));
        // Next moves to the following row, 1002.
        d->BitBtn4Click();
        QCOMPARE(f->Edit1->text(), QStringLiteral("1002"));
        QVERIFY(!f->CheckBox1->isChecked()); // no birthday on this card
        QVERIFY(f->CheckBox7->isChecked());  // an empty protection flag reads as protected
        // The save button is hidden, and calling its handler directly still writes nothing.
        d->BitBtn1Click(); // nothing can be saved
        QCOMPARE(p.count("select count(*) from card_XGJR"), 0);
        d->BitBtn2Click();
        QVERIFY(p.main->isEnabled());

        p.openList("1001");
        Tform_dorv_sk *m = p.keep(cards::openCardModify(*p.list));
        // Next in modify mode; the save below goes to the card shown, 1002, not the one the window
        // opened on.
        m->BitBtn4Click();
        QCOMPARE(m->form()->Edit1->text(), QStringLiteral("1002"));
        // 1002's empty flag shows ticked and would demand a password, so protection is unticked
        // first.
        m->form()->CheckBox7->setChecked(false);
        m->form()->Edit8->setText("换卡");
        save(m);
        QCOMPARE(p.card("1002").value("bz").toString(), QStringLiteral("换卡"));
        QCOMPARE(p.card("1001").value("bz").toString(), QString());
    }

    void thePointsRuleFollowsTheGroup()
    {
        Program p;
        p.addCard("1001", {{"ynjfxf", "是"}, {"mxfje", 10.0}, {"jf", 1.0}});
        {
            platform::db::Query q(p.data->conn);
            // Hides the points group for the windows opened below.
            q.setSql("update cssd set ycjfxfdhk = 'true'");
            q.execSql();
        }
        Tform_dorv_sk *s = p.keep(cards::openCardSale(p.program.services()));
        fillSale(s->form(), "1002");
        save(s);
        // A sale made with the group hidden stores ynjfxf 否.
        QCOMPARE(p.card("1002").value("ynjfxf").toString(), QStringLiteral("否"));

        p.openList("1001");
        Tform_dorv_sk *m = p.keep(cards::openCardModify(*p.list));
        QVERIFY(m->form()->GroupBox5->isHidden());
        // A modify with the group hidden leaves the stored rule 是, 10 and 1 as they were.
        save(m);
        const QVariantMap card = p.card("1001");
        QCOMPARE(card.value("ynjfxf").toString(), QStringLiteral("是"));
        QCOMPARE(card.value("mxfje").toDouble(), 10.0);
        QCOMPARE(card.value("jf").toDouble(), 1.0);
    }

    // --- photo --------------------------------------------------------------

    void aChosenBitmapIsConvertedAndStoredAsJpeg()
    {
        Program p;
        Tform_dorv_sk *w = p.keep(cards::openCardSale(p.program.services()));
        QTemporaryDir dir;
        const QString bmp = dir.filePath("holder.bmp");
        QVERIFY(testPicture(QColor(200, 40, 40)).save(bmp, "BMP"));
        QVERIFY(testPicture(Qt::white).save(dir.filePath("other.jpg"), "JPEG"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("相片")));
        QMap<QString, QString> types;
        // The scripted chooser accepts only if it offers exactly these two filters. It opens on
        // the temporary folder, records what the first filter shows and selects the BMP.
        p.dialogs.answerModal([&](QDialog &dialog) {
            auto &chooser = static_cast<QFileDialog &>(dialog);
            const QStringList filters{"Jpg (*.jpg)", "BMP(*.bmp)"};
            if (chooser.nameFilters() != filters)
                return int(QDialog::Rejected);
            chooser.setDirectory(dir.path());
            types = testsupport::fileTypesShown(chooser, 2); // the first filter: JPEG pictures
            chooser.selectFile(bmp);
            return int(QDialog::Accepted);
        });
        w->SpeedButton1Click();
        // Under the JPEG filter only the folder and the JPEG are shown; the BMP is not.
        QCOMPARE(types, (QMap<QString, QString>{{"相片", "文件夹"}, {"other.jpg", "JPG 文件"}}));
        QVERIFY(w->photoChosen());
        // The chosen file is copied to tem/tem.bmp and converted to tem/tem.jpg.
        QVERIFY(QFile::exists(p.folder.file("tem/tem.bmp")));
        QCOMPARE(QImageReader(p.folder.file("tem/tem.jpg")).format(), QByteArray("jpeg"));
        QCOMPARE(w->shownPhoto().size(), QSize(40, 30));

        fillSale(w->form(), "1001");
        save(w);
        QImageReader stored(p.photoFile("1001"));
        QCOMPARE(stored.format(), QByteArray("jpeg"));
        const QImage photo = stored.read();
        QCOMPARE(photo.size(), QSize(40, 30));
        // The red channel must come within 16 of 200, allowing for JPEG compression.
        QVERIFY(qAbs(photo.pixelColor(20, 15).red() - 200) < 16);
        QVERIFY(!w->photoChosen()); // cleared for the next card

        // Cancelling the chooser changes nothing.
        p.dialogs.answerModal([](QDialog &) { return int(QDialog::Rejected); });
        w->SpeedButton1Click();
        QVERIFY(!w->photoChosen());

        // A modify with no picture chosen leaves the photo file as it is; a
        // JPEG chosen is stored as it came.
        const QByteArray first = [&] {
            QFile file(p.photoFile("1001"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        p.openList("1001");
        Tform_dorv_sk *m = p.keep(cards::openCardModify(*p.list));
        QCOMPARE(m->shownPhoto().size(), QSize(40, 30)); // the card's photo
        save(m);
        QFile again(p.photoFile("1001"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The stored photo's bytes are unchanged by a modify with no picture chosen.
        QCOMPARE(again.readAll(), first);
        again.close();

        const QString jpg = dir.filePath("new.jpg");
        QVERIFY(testPicture(Qt::blue).save(jpg, "JPEG"));
        m = p.keep(cards::openCardModify(*p.list));
        m->importPicture(jpg);
        save(m);
        QFile source(jpg), target(p.photoFile("1001"));
        QVERIFY(source.open(QIODevice::ReadOnly) && target.open(QIODevice::ReadOnly));
        // A chosen JPEG is copied byte for byte, with no conversion.
        QCOMPARE(target.readAll(), source.readAll());
    }

    void aStoredPhotoNameIsReadInsideThePictureFolder()
    {
        Program p;
        QVERIFY(testPicture(Qt::yellow).scaled(20, 20).save(p.folder.file("pic/own.jpg"), "JPEG"));
        QTemporaryDir outside;
        QVERIFY(testPicture(Qt::black).scaled(10, 10).save(outside.filePath("x.jpg"), "JPEG"));
        // Only the file name is used, so own.jpg is found in pic/.
        p.addCard("1001", {{"pic", "C:\\photos\\own.jpg"}});
        // Only the name x.jpg counts here too, and pic/ has no such file.
        p.addCard("1002", {{"pic", outside.filePath("x.jpg")}});
        p.openList("1001");
        Tform_dorv_sk *w = p.keep(cards::openCardDetail(*p.list));
        QCOMPARE(w->shownPhoto().size(), QSize(20, 20));
        // The placeholder comes from data/picture.bmp.
        const QSize placeholder = QImage(p.folder.file("data/picture.bmp")).size();
        w->BitBtn4Click(); // a path elsewhere names a file of pic/ that is not there
        QCOMPARE(w->form()->Edit1->text(), QStringLiteral("1002"));
        QCOMPARE(w->shownPhoto().size(), placeholder);
    }

    // --- printing -----------------------------------------------------------

    void theReceiptIsPrintedOnTheDefaultPrinter()
    {
        Program p;
        Tform_dorv_sk *w = p.keep(cards::openCardSale(p.program.services()));
        Ui::Tform_dorv_sk *f = w->form();
        // A unique card number lets the printed job be found by it.
        const QString kh = QString::number(QDateTime::currentMSecsSinceEpoch());
        fillSale(f, kh);
        f->ComboBox5->setEditText("金卡");
        f->CheckBox2->setChecked(true);
        f->DateTimePicker2->setDate(QDate(2024, 6, 1));
        f->CheckBox4->setChecked(true);
        f->ComboBox8->setCurrentIndex(f->ComboBox8->findText("原始小票..."));
        save(w);
        QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("卡号为：【%1】磁卡已售出成功！").arg(kh)});
        // Waits for a printed text containing kh, through the PDF printer helper.
        const QString printed = testsupport::waitForPrintedText(kh);
        QVERIFY2(!printed.isEmpty(), "no receipt printed");
        for (const char *line : {"磁卡销售记录", "售卡金额：100", "卡 名 称：金卡", "限期消费：2024-06-01",
                                 "操 作 员:营业员", "持卡人:李四"})
            QVERIFY2(printed.contains(QString::fromUtf8(line)), line);
    }

    void thePrintBufferHoldsTheBoxesInOneRow()
    {
        Program p;
        p.addCard("1001", {{"zjf", 7.0}, {"gksr", QDate(1990, 1, 2)}, {"nl", 30}});
        p.openList("1001");
        Tform_dorv_sk *w = p.keep(cards::openCardDetail(*p.list));
        // Printed twice with a change in between, to show each print replaces the buffer's row.
        w->Actprint1Execute();
        // The spaces are trimmed before the holder is written to the buffer.
        w->form()->Edit4->setText(" 钱七 ");
        w->Actprint1Execute();
        platform::db::Query q(p.data->reportOneConn);
        q.setSql("select * from report_card_zl");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.asString("卡号"), QStringLiteral("1001"));
        QCOMPARE(q.asString("持卡人"), QStringLiteral("钱七"));
        QCOMPARE(q.asDouble("售卡金额"), 100.0); // the balance
        QCOMPARE(q.asDouble("消费金额"), 200.0); // the sale amount
        // 卡类型1 holds xfcs, "10".
        QCOMPARE(q.asString("卡类型1"), QStringLiteral("10"));
        QCOMPARE(q.asString("限期消费"), QStringLiteral("否"));
        // 到期日期 is empty while xqxf is 否.
        QCOMPARE(q.asString("到期日期"), QString());
        QCOMPARE(q.asString("生日"), QStringLiteral("1990-01-02"));
        QCOMPARE(q.asDouble("当前卡号总积分"), 7.0);
        QCOMPARE(q.asDouble("年龄"), 30.0);
        // 积分 is 0 because the card has no points rule.
        QCOMPARE(q.asDouble("积分"), 0.0);
    }

    // The print buffer holds whatever the card holds: its text columns are
    // as wide as the card columns they copy.
    void thePrintBufferTakesTheWidestValuesACardHolds()
    {
        Program p;
        // Values at widths of 30, 50, 50 and 255 characters.
        const QString fax(30, QLatin1Char('8')), phone(50, QLatin1Char('6')), country(50, QChar(0x56FD)),
            note(255, QChar(0x6CE8));
        p.addCard("1001", {{"cz", fax}, {"gkdh", phone}, {"gj", country}, {"bz", note}});
        p.openList("1001");
        Tform_dorv_sk *w = p.keep(cards::openCardDetail(*p.list));
        QVERIFY(platform::guarded([&] { w->Actprint1Execute(); }));
        // No box appeared, so all four values fitted into the buffer.
        QVERIFY2(p.dialogs.boxes().isEmpty(), qPrintable(p.dialogs.texts().join('\n')));
        platform::db::Query q(p.data->reportOneConn);
        q.setSql("select * from report_card_zl");
        q.open();
        QCOMPARE(q.asString("传真"), fax);
        QCOMPARE(q.asString("电话"), phone);
        QCOMPARE(q.asString("国籍"), country);
        QCOMPARE(q.asString("备注"), note);
    }
};

// Runs every private slot between init and cleanup under a QApplication.
QTEST_MAIN(TestCardSale)
#include "test_card_sale.moc"
