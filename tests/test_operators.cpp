// The operator windows: adding an operator with his 110 rights, changing the
// own password, and the rights window (grant, delete behind the password).
#include "core/operators/form_user.h"
#include "core/operators/form_xzyh.h"
#include "core/operators/form_yhsq.h"
#include "core/operators/operator_commands.h"
#include "core/operators/operators.h"
#include "platform/values/password.h"
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"
#include "support/program.h"
#include "ui_form_user.h"
#include "ui_form_xzyh.h"
#include "ui_form_yhkl.h"
#include "ui_form_yhsq.h"

#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QtTest>

using namespace core;
using platform::DialogAnswer;
using testsupport::MainProgram;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogs;

namespace {

// The operator every Program fixture makes current; the rights window shows this operator with
// every box ticked and both of its buttons disabled.
const QString kAdmin = QStringLiteral("超级管理员");

// Installs the operator commands so that runCommand can open N46, N24 and N23, then makes kAdmin
// the current operator for the test.
struct Program : testsupport::Program {
    // A shorter name for the base's program member, used by every helper below.
    MainProgram &p = program;
    Program()
    {
        installOperatorCommands(p.services());
        p.main->setCurrentOperator(kAdmin);
    }
    // Deletes any add, password or rights window still open when the test ends. They are collected
    // through QPointer first, so a window already destroyed by an earlier deletion is a null
    // entry, and deleting a null pointer does nothing.
    ~Program()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<Tform_xzyh *>(w) || qobject_cast<Tform_yhkl *>(w) || qobject_cast<Tform_yhsq *>(w))
                windows << w;
        qDeleteAll(windows);
    }
    // Runs a menu command by its item name and returns the window of type W that it showed; tests
    // check the pointer before using it.
    template <class W> W *open(const QString &item)
    {
        p.main->runCommand(item);
        return testsupport::shownWindow<W>();
    }
    // One "code=flag" string per yhqxb row of the operator, such as "n1=false", in id order, so
    // comparisons also check the order in which the rights were written.
    QStringList rights(const QString &name)
    {
        return p.column("select yhqx || '=' || pd from yhqxb where yhmc = :n order by id", {{"n", name}});
    }
    // Counts the operator's rows in yhzl and yhqxb together: a freshly added operator gives 1 +
    // 110 = 111, and one fully removed gives 0.
    int rows(const QString &name)
    {
        return p.scalar("select (select count(*) from yhzl where yhmc = :n) + (select count(*) from yhqxb where "
                        "yhmc = :n)",
                        {{"n", name}})
            .toInt();
    }
    // Writes the operator directly through operators::add, skipping the window and its input
    // checks, to prepare data for a test.
    void add(const QString &name, const QString &password)
    {
        operators::add(p.data->conn, name, password);
    }
};

void fill(Tform_xzyh *w, const QString &name, const QString &pw, const QString &confirm)
{
    w->form()->Edit1->setText(name);
    w->form()->Edit2->setText(pw);
    w->form()->Edit3->setText(confirm);
}

// findText gives -1 for a name not in the list, which clears the selection. The change handler is
// then called so the window loads that operator's ticks and button states.
void choose(Tform_yhsq *w, const QString &name)
{
    w->form()->ComboBox1->setCurrentIndex(w->form()->ComboBox1->findText(name));
    w->ComboBox1Change();
}

} // namespace

class TestOperators : public QObject {
    Q_OBJECT
private slots:
    // Adds 张三 through the N46 window and checks the stored rights and password. The 110 rights are
    // kept in id order: n1 to n100 at indexes 0 to 99, then n001 to n0010 at indexes 100 to 109,
    // all false. The password is stored as a hash that verifies against "123". The main window
    // stays disabled until the add window has closed.
    void addingWritesTheOperatorAndHis110RightsInOrder()
    {
        Program s;
        auto *w = s.open<Tform_xzyh>("N46");
        QVERIFY(w);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("新增用户"));
        // The main window is disabled while the add window is open.
        QVERIFY(!s.p.main->isEnabled());
        fill(w, "张三", "123", "123");
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("新用户添加成功!"));
        // After a successful add, the name and password boxes are emptied for the next entry.
        QVERIFY(w->form()->Edit1->text().isEmpty() && w->form()->Edit2->text().isEmpty());

        const QStringList rights = s.rights("张三");
        QCOMPARE(rights.size(), 110);
        QCOMPARE(rights.first(), QString("n1=false"));
        QCOMPARE(rights.at(99), QString("n100=false"));
        QCOMPARE(rights.at(100), QString("n001=false"));
        QCOMPARE(rights.at(108), QString("n009=false"));
        QCOMPARE(rights.last(), QString("n0010=false"));
        const QString stored = s.p.scalar("select mm from yhzl where yhmc = '张三'").toString();
        QVERIFY(platform::password::isHashed(stored));
        QVERIFY(platform::password::verify(stored, "123"));
        w->close();
        // Lets the close take effect before the main window's state is checked.
        QCoreApplication::processEvents();
        QVERIFY(s.p.main->isEnabled());
    }

    // Each row gives a name and a confirmation for the password "1". The row "ABC" collides with
    // the "abc" added in the test, so the name check ignores case.
    void addingRefusesBadInputWritingNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "1" << "用户名称不可为空";
        // 21 copies of one character, one beyond the 20 allowed.
        QTest::newRow("21 characters") << QString(21, QChar(u'甲')) << "1" << "用户名称不可超过20个字";
        QTest::newRow("differing passwords") << "李四" << "2" << "口令校验错误，两次口令不一样";
        QTest::newRow("existing in another case") << "ABC" << "1" << "此用户名已经存在，请录入另一个名称";
    }
    void addingRefusesBadInputWritingNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        Program s;
        s.add("abc", "1");
        // Counts taken before the attempt, so the checks below prove a refused attempt writes no
        // row to either table.
        const int operators = s.p.scalar("select count(*) from yhzl").toInt();
        const int rights = s.p.scalar("select count(*) from yhqxb").toInt();
        auto *w = s.open<Tform_xzyh>("N46");
        QVERIFY(w);
        fill(w, name, "1", confirm);
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.lastBox().text(), message);
        QCOMPARE(s.dialogs.lastBox().caption(), QString("提示"));
        QCOMPARE(s.p.scalar("select count(*) from yhzl").toInt(), operators);
        QCOMPARE(s.p.scalar("select count(*) from yhqxb").toInt(), rights);
        // The rights column, narrower than the name box, is guarded by the
        // refusal above; a 20-character name is accepted.
        fill(w, QString(20, QChar(u'甲')), "1", "1");
        w->BitBtn1Click();
        // 111 is the single yhzl row plus its 110 rights.
        QCOMPARE(s.rows(QString(20, QChar(u'甲'))), 111);
    }

    void aFailureAtThe60thRightLeavesNoOperator()
    {
        Program s;
        auto *w = s.open<Tform_xzyh>("N46");
        QVERIFY(w);
        fill(w, "王五", "9", "9");
        s.p.data->conn.failWriteAfter(60); // the yhzl row and 59 rights succeed
        w->BitBtn1Click();
        // The fault is cleared right after the click, so no later write in the test is refused.
        s.p.data->conn.clearWriteFault();
        QCOMPARE(s.dialogs.lastBox().text(), QString("新用户添加失败"));
        QCOMPARE(s.dialogs.lastBox().caption(), QString("警告"));
        // No row of the operator remains, neither his yhzl row nor the rights already written, so
        // the whole add is undone together.
        QCOMPARE(s.rows("王五"), 0);
        // The typed name is kept in its box, so the operator can try again.
        QCOMPARE(w->form()->Edit1->text(), QString("王五"));
    }

    // All six password boxes of the three windows behave alike. A leading zero is dropped, so "07"
    // becomes "7". A non-digit empties the box with one beep and the prompt. A number past the
    // 32-bit range is also refused, and every box echoes as a password.
    void passwordBoxesTakeWholeNumbersOnly()
    {
        Program s;
        auto *add = s.open<Tform_xzyh>("N46");
        QVERIFY(add);
        auto *change = s.open<Tform_yhkl>("N24");
        QVERIFY(change);
        auto *rights = s.open<Tform_yhsq>("N23");
        QVERIFY(rights);
        const QList<QLineEdit *> boxes{add->form()->Edit2,    add->form()->Edit3,    change->form()->Edit1,
                                       change->form()->Edit2, change->form()->Edit3, rights->form()->Edit1};
        for (QLineEdit *box : boxes) {
            // Cleared for each box, so the beep count and texts belong to that box alone.
            s.dialogs.clear();
            box->setText("0");
            box->setText("07");
            QCOMPARE(box->text(), QString("7"));
            box->setText("7a");
            QVERIFY(box->text().isEmpty());
            QCOMPARE(s.dialogs.beeps(), 1);
            QCOMPARE(s.dialogs.texts(), QStringList({"口令必须录入3-9位的数字！"}));
            box->setText("99999999999"); // beyond the 32-bit range
            QVERIFY(box->text().isEmpty());
            QVERIFY(box->echoMode() == QLineEdit::Password);
        }
    }

    void changingThePasswordStoresItsHash()
    {
        Program s;
        // A plain stored password shows that the old-password check accepts an unhashed value and
        // that a change replaces it with a hash.
        s.p.exec("update yhzl set mm = '42' where yhmc = '营业员'"); // a legacy plain password
        s.p.main->setCurrentOperator("营业员");
        auto *w = s.open<Tform_yhkl>("N24");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("修改用户口令"));
        w->form()->Edit1->setText("41");
        w->form()->Edit2->setText("7");
        w->form()->Edit3->setText("7");
        w->BitBtn1Click();
        // A wrong old password is refused before the new ones are compared.
        QCOMPARE(s.dialogs.lastBox().text(), QString("录入旧口令错误"));
        w->form()->Edit1->setText("42");
        w->form()->Edit3->setText("8");
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("口令校验错误，两次录入口令不一样!"));
        // The mismatch refusal left the stored plain value untouched.
        QCOMPARE(s.p.scalar("select mm from yhzl where yhmc = '营业员'").toString(), QString("42"));
        w->form()->Edit3->setText("7");
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("用户口令修改成功，请记住当前的口令!"));
        const QString stored = s.p.scalar("select mm from yhzl where yhmc = '营业员'").toString();
        QVERIFY(platform::password::isHashed(stored));
        QVERIFY(platform::password::verify(stored, "7"));
        // The window hides itself after a successful change.
        QVERIFY(!w->isVisible());
    }

    // The operator is deleted (at another counter) while his window is open:
    // an operator without a record holds no right either, so the window
    // opens only before.
    void changingThePasswordOfAVanishedOperatorWritesNothing()
    {
        Program s;
        s.p.exec("update yhzl set mm = '42' where yhmc = '营业员'");
        s.p.main->setCurrentOperator("营业员");
        auto *w = s.open<Tform_yhkl>("N24");
        QVERIFY(w);
        // Both the rights and the record are removed after the window has already opened.
        s.p.exec("delete from yhqxb where yhmc = '营业员'");
        s.p.exec("delete from yhzl where yhmc = '营业员'");
        w->form()->Edit1->setText("42");
        w->form()->Edit2->setText("7");
        w->form()->Edit3->setText("7");
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("当前操作员记录不存在，无法修改口令！"));
        QCOMPARE(s.p.scalar("select count(*) from yhzl where yhmc = '营业员'").toInt(), 0);
        // The window stays open after the refusal.
        QVERIFY(w->isVisible());
    }

    void anOperatorWithoutTheRightIsRefusedTheWindow()
    {
        Program s;
        // A name without a record has no rights, so the command is refused and no window opens.
        s.p.main->setCurrentOperator("无此人");
        s.p.main->runCommand("N24");
        QCOMPARE(s.dialogs.lastBox().text(), QString("你未被授权使用此功能！"));
        QVERIFY(!testsupport::shownWindow<Tform_yhkl>());
    }

    void theSuperOperatorIsShownAllTickedAndCannotBeChanged()
    {
        Program s;
        auto *w = s.open<Tform_yhsq>("N23");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("用户授权"));
        // The list holds two names.
        QCOMPARE(w->form()->ComboBox1->count(), 2);
        QVERIFY(!w->form()->BitBtn1->isEnabled() && !w->form()->BitBtn3->isEnabled());
        choose(w, kAdmin);
        for (const QString &code : Tform_yhsq::codes())
            QVERIFY2(w->box(code)->isChecked(), qPrintable(code));
        // Each of the 49 shown codes was checked as ticked in the loop above.
        QCOMPARE(Tform_yhsq::codes().size(), 49);
        QVERIFY(!w->form()->BitBtn1->isEnabled() && !w->form()->BitBtn3->isEnabled());
        const QStringList before = s.rights(kAdmin);
        // The grant is disabled in the window, but a direct click still writes nothing and only
        // asks for a name.
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("请选择要授权的客户名称"));
        QCOMPARE(s.rights(kAdmin), before);
    }

    void aGrantChangesOnlyTheExistingRowsOfTheShownCodes()
    {
        Program s;
        s.add("张三", "1");
        // The n5 row is removed, to show that a grant never creates a missing row.
        s.p.exec("delete from yhqxb where yhmc = '张三' and yhqx = 'n5'");
        s.p.exec("update yhqxb set pd = 'true' where yhmc = '张三' and yhqx in ('n1', 'n20')");
        auto *w = s.open<Tform_yhsq>("N23");
        QVERIFY(w);
        choose(w, "张三");
        QVERIFY(w->form()->BitBtn1->isEnabled() && w->form()->BitBtn3->isEnabled());
        QVERIFY(w->box("n20")->isChecked());
        w->box("n20")->setChecked(false);
        // 全选 on the card tab ticks n20 again along with every other card box.
        w->form()->Button1->click(); // 全选 of the card tab
        w->box("n9")->setChecked(true);
        w->box("n5")->setChecked(true);
        w->form()->Button7->click(); // 全选 of the report tab
        w->form()->Button8->click(); // 全清 of the report tab
        // Of the report tab only n003 remains, because 全清 came after 全选.
        w->box("n003")->setChecked(true);
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("此用户已成功被授权!"));

        QStringList expected;
        // Builds the expected rights from the new-operator code order. n5 is skipped although its
        // box was ticked. n1 was set true in the database, n9 and n003 were ticked by hand, and
        // every box on the card tab is on; the rest are false.
        for (const QString &code : operators::newOperatorCodes()) {
            if (code == "n5")
                continue;
            bool on = code == "n1" || code == "n9" || code == "n003";
            // A card-tab box matches a code by its lower-cased object name.
            for (QCheckBox *b : w->form()->TabSheet1->findChildren<QCheckBox *>())
                on = on || b->objectName().toLower() == code;
            expected << code + "=" + (on ? "true" : "false");
        }
        QCOMPARE(s.rights("张三"), expected);
        QVERIFY(expected.contains("n37=true")); // the hidden transfer right
        // 110 is the 111 of a fresh operator minus the deleted n5 row.
        QCOMPARE(s.rows("张三"), 110);

        // A failure in the middle leaves every right as it was.
        for (const QString &code : Tform_yhsq::codes())
            w->box(code)->setChecked(false);
        // All boxes are cleared and the 11th write fails, so the unchanged rights prove the grant
        // is written as one unit.
        s.p.data->conn.failWriteAfter(10);
        w->BitBtn1Click();
        s.p.data->conn.clearWriteFault();
        QCOMPARE(s.dialogs.lastBox().text(), QString("给用户授权出错，请重新授权"));
        QCOMPARE(s.rights("张三"), expected);
    }

    // A name typed into the name box and Return chooses nothing: 授权 asks
    // for a name of the list and writes nothing; the grant itself refuses a
    // name without rights rows rather than report a success.
    void aTypedNameIsNotChosen()
    {
        Program s;
        s.add("张三", "1");
        auto *w = s.open<Tform_yhsq>("N23");
        QVERIFY(w);
        const QString before = s.rights("张三").join(',');
        QComboBox *names = w->form()->ComboBox1;
        const int listed = names->count();
        names->setFocus();
        // Typing a name and pressing Return neither adds it to the list nor enables the grant.
        names->lineEdit()->setText(QString());
        QTest::keyClicks(names->lineEdit(), "nobody");
        QTest::keyClick(names->lineEdit(), Qt::Key_Return);
        QCOMPARE(names->count(), listed);
        QVERIFY(!w->form()->BitBtn1->isEnabled());
        w->BitBtn1Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("请选择要授权的客户名称"));
        QCOMPARE(s.p.scalar("select count(*) from yhqxb where yhmc = 'nobody'").toInt(), 0);
        QCOMPARE(s.rights("张三").join(','), before);

        // At the data level, a grant for a name without rights rows throws instead of reporting
        // success.
        QVERIFY_THROWS_EXCEPTION(platform::db::DbError,
                                 operators::grant(s.p.data->conn, "nobody", {{"n1", true}}));
    }

    // Deleting must accept both a hashed password and a stored plain-text one.
    void deletingNeedsThePasswordOfTheOperatorDeleted_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::newRow("hashed") << false;
        QTest::newRow("legacy plain text") << true;
    }
    void deletingNeedsThePasswordOfTheOperatorDeleted()
    {
        QFETCH(bool, legacy);
        Program s;
        s.add("张三", "123");
        if (legacy)
            s.p.exec("update yhzl set mm = '123' where yhmc = '张三'");
        auto *w = s.open<Tform_yhsq>("N23");
        QVERIFY(w);
        choose(w, "张三");
        // The third tab is shown first, to prove that confirming the delete switches back to tab
        // 0.
        w->form()->PageControl1->setCurrentIndex(2);
        // Cancel at the confirmation leaves the password group hidden.
        s.dialogs.answer(DialogAnswer::Cancel);
        w->BitBtn3Click();
        QVERIFY(w->form()->GroupBox2->isHidden());
        s.dialogs.answer(DialogAnswer::Ok);
        w->BitBtn3Click();
        QCOMPARE(s.dialogs.boxes().last().text(), QString("你确定要删除此用户信息吗?"));
        QVERIFY(!w->form()->GroupBox2->isHidden());
        QCOMPARE(w->form()->PageControl1->currentIndex(), 0);

        w->form()->Edit1->setText("124");
        w->BitBtn5Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("用户口令错误，无法删除。"));
        // A wrong password deletes nothing; all 111 rows remain.
        QCOMPARE(s.rows("张三"), 111);
        // The logged-in operator's (empty) password is not the one asked for.
        w->form()->Edit1->clear();
        w->BitBtn5Click();
        QCOMPARE(s.rows("张三"), 111);

        w->form()->Edit1->setText("123");
        w->BitBtn5Click();
        QCOMPARE(s.dialogs.lastBox().text(), QString("删除用户成功"));
        QCOMPARE(s.rows("张三"), 0);
        // After the deletion the name has left the list, the group is hidden and no operator is
        // chosen.
        QCOMPARE(w->form()->ComboBox1->findText("张三"), -1);
        QVERIFY(w->form()->GroupBox2->isHidden());
        QVERIFY(w->chosenOperator().isEmpty());
        // The cssd_jsxf row of another operator survives the deletion.
        QCOMPARE(s.p.scalar("select count(*) from cssd_jsxf where yhmc = '营业员'").toInt(), 1);
    }

    // Runs the whole program without the fixture. Logs in as kAdmin with an empty password, adds
    // 张三 with 2468 and grants him n24 and n31. It then locks with N31 and logs in again as 张三. N46
    // is refused to him, while N24 opens once n24 is granted.
    void aNewOperatorLogsInAndFindsOnlyTheGrantedCommands()
    {
        ProgramFolder folder;
        testsupport::RecordingShell shell;
        ScriptedDialogs dialogs;
        MainProgram p;
        installOperatorCommands(p.services());
        p.main->show();
        // Logs in through the main window's login form: the name is typed into its editable box,
        // then the password is entered and confirmed.
        const auto logIn = [&p](const QString &name, const QString &password) {
            TForm_user *login = p.main->loginWindow();
            login->form()->ComboBox1->setEditText(name);
            login->form()->Edit1->setText(password);
            login->BitBtn1Click();
        };
        logIn(kAdmin, "");
        QCOMPARE(p.main->CurrentOperator(), kAdmin);

        p.main->runCommand("N46");
        auto *add = testsupport::shownWindow<Tform_xzyh>();
        fill(add, "张三", "2468", "2468");
        add->BitBtn1Click();
        add->close();
        p.main->runCommand("N23");
        auto *rights = testsupport::shownWindow<Tform_yhsq>();
        choose(rights, "张三");
        rights->box("n24")->setChecked(true);
        rights->box("n31")->setChecked(true);
        rights->BitBtn1Click();
        rights->close();
        QCoreApplication::processEvents();

        p.main->runCommand("N31"); // lock, then log in as the new operator
        logIn("张三", "1357");
        // A wrong password leaves kAdmin as the current operator.
        QCOMPARE(p.main->CurrentOperator(), kAdmin);
        logIn("张三", "2468");
        QCOMPARE(p.main->CurrentOperator(), QString("张三"));
        dialogs.clear();
        p.main->runCommand("N46");
        QCOMPARE(dialogs.lastBox().text(), QString("你未被授权使用此功能！"));
        QVERIFY(!testsupport::shownWindow<Tform_xzyh>());
        p.main->runCommand("N24");
        QVERIFY(testsupport::shownWindow<Tform_yhkl>());
        // This test has no Program fixture, so its destructor does not run; the password window is
        // closed here by hand.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<Tform_yhkl *>(w))
                w->close();
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TestOperators)
#include "test_operators.moc"
