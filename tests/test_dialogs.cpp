/*
 * Tests the dialog layer. ScriptedDialogs takes over dialogs() while in scope, records each call's
 * kind, caption, icon, buttons and answer, and hands out queued answers. guarded() and
 * GuardedApplication turn exceptions into error boxes. MessageBoxDialogs shows real boxes, which a
 * polling timer answers by clicking a labeled button. init sets the application title that plain
 * and error boxes use as their caption.
 */
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

using namespace platform;
using testsupport::DialogCall;
using testsupport::ScriptedDialogs;

namespace {
// An object whose event handler fails, as a window handler would.
class Failing : public QObject {
public:
    bool event(QEvent *e) override
    {
        // A User event throws a standard exception with a specific text; User+1 throws an int,
        // which has no text and so gets the general message.
        if (e->type() == QEvent::User)
            throw std::runtime_error("数据库错误：table card has no column zt2");
        if (e->type() == QEvent::Type(QEvent::User + 1))
            throw 42;
        return QObject::event(e);
    }
};

// Answers the message box that is about to open: records what it shows and
// clicks the button with the given label (or closes it when there is none,
// so that a wrong label fails the test instead of hanging it).
void clickWhenShown(const QString &label, QString *seen)
{
    // The timer is started before the blocking call. Once the box opens it runs its own modal
    // loop, and the timer fires inside that loop every 10 ms until a message box is active.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stops and deletes itself at the first box found, so each call answers exactly one box.
        timer->stop();
        timer->deleteLater();
        QStringList labels;
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            labels << b->text();
            if (b->text() == label)
                chosen = b;
        }
        *seen = box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon()) + "|"
            + labels.join(",");
        if (chosen)
            chosen->click();
        else
            box->done(-1);
    });
    timer->start();
}
} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Run before every test; the Plain and ErrorBox rows below expect this title as their caption.
    void init() { setApplicationTitle("Mirvane磁卡消费管理系统V6.0"); }

    void scriptedDoubleRecordsAndAnswers()
    {
        // The address is kept so the check at the end can show that the double restores the
        // previous dialogs() when it leaves scope.
        Dialogs *before = &dialogs();
        {
            ScriptedDialogs script;
            QCOMPARE(&dialogs(), static_cast<Dialogs *>(&script));
            // Five answers for the choosing calls, taken in order: question Ok → true, question
            // Cancel → false, confirm No, confirm Yes, message Cancel. The confirm with only a Yes
            // button takes none and records Yes. Calls that only show something record Ok.
            script.answer({DialogAnswer::Ok, DialogAnswer::Cancel, DialogAnswer::No, DialogAnswer::Yes,
                           DialogAnswer::Cancel});

            dialogs().beep();
            dialogs().information("请录入房台号！");
            QVERIFY(dialogs().question("你确定要退出吗？"));
            QVERIFY(!dialogs().question("智能升级?", "升级询问"));
            QVERIFY(!dialogs().confirm("你确定要进行数据初始化吗？"));
            QVERIFY(dialogs().confirm("删除？"));
            QVERIFY(dialogs().confirm("第【1】行有错误。", DialogButtons::Yes));
            dialogs().warning("你未被授权使用此功能！");
            dialogs().error("删除用户出错", "提示");
            dialogs().appMessage("密码错误，请重新录入！");
            dialogs().errorBox("boom");
            QCOMPARE(dialogs().message("数据库整理完毕！", "提示", DialogIcon::None, DialogButtons::OkCancel),
                     DialogAnswer::Cancel);
            QCOMPARE(script.pendingAnswers(), 0);

            struct Expected {
                DialogKind kind;
                QString caption;
                DialogIcon icon;
                DialogButtons buttons;
                DialogAnswer answer;
            };
            const QString title = "Mirvane磁卡消费管理系统V6.0";
            const QList<Expected> expected = {
                {DialogKind::Message, "提示", DialogIcon::Information, DialogButtons::Ok, DialogAnswer::Ok},
                {DialogKind::Message, "询问", DialogIcon::Question, DialogButtons::OkCancel, DialogAnswer::Ok},
                {DialogKind::Message, "升级询问", DialogIcon::Question, DialogButtons::OkCancel, DialogAnswer::Cancel},
                {DialogKind::Confirmation, "确认", DialogIcon::Question, DialogButtons::YesNo, DialogAnswer::No},
                {DialogKind::Confirmation, "确认", DialogIcon::Question, DialogButtons::YesNo, DialogAnswer::Yes},
                {DialogKind::Confirmation, "确认", DialogIcon::Question, DialogButtons::Yes, DialogAnswer::Yes},
                {DialogKind::Message, "警告", DialogIcon::Warning, DialogButtons::Ok, DialogAnswer::Ok},
                {DialogKind::Message, "提示", DialogIcon::Error, DialogButtons::Ok, DialogAnswer::Ok},
                {DialogKind::Plain, title, DialogIcon::None, DialogButtons::Ok, DialogAnswer::Ok},
                {DialogKind::ErrorBox, title, DialogIcon::Error, DialogButtons::Ok, DialogAnswer::Ok},
                {DialogKind::Message, "提示", DialogIcon::None, DialogButtons::OkCancel, DialogAnswer::Cancel},
            };
            // The beep is recorded as a call but is not a box, so boxes() holds 11 entries for the
            // 12 calls.
            QCOMPARE(script.calls().first().kind, DialogCall::Beep);
            QCOMPARE(script.beeps(), 1);
            const QList<DialogCall> boxes = script.boxes();
            QCOMPARE(boxes.size(), expected.size());
            for (int i = 0; i < boxes.size(); ++i) {
                QCOMPARE(boxes[i].request.kind, expected[i].kind);
                QCOMPARE(boxes[i].caption(), expected[i].caption);
                QCOMPARE(boxes[i].request.icon, expected[i].icon);
                QCOMPARE(boxes[i].request.buttons, expected[i].buttons);
                QCOMPARE(boxes[i].answer, expected[i].answer);
            }
            // Written before the throw so that it never runs: `after` staying false shows that
            // guarded() stops the body at the exception.
            QCOMPARE(script.texts().at(0), QString("请录入房台号！"));
            QCOMPARE(script.lastBox().text(), QString("数据库整理完毕！"));
        }
        QCOMPARE(&dialogs(), before);
    }

    void anUnansweredChoiceFailsTheTest()
    {
        ScriptedDialogs script;
        // Continue lets the test go on after the expected failure. With allowUnscripted(true),
        // unanswered choices return the negative answer: false or Cancel.
        QEXPECT_FAIL("", "a question without a scripted answer fails the test", Continue);
        QVERIFY(!dialogs().question("你确定要退出吗？"));
        script.allowUnscripted(true);
        QVERIFY(!dialogs().confirm("删除？"));
        QCOMPARE(dialogs().message("x", "提示", DialogIcon::None, DialogButtons::OkCancel), DialogAnswer::Cancel);
    }

    void modalWindowsRunTheirScript()
    {
        ScriptedDialogs script;
        QDialog dialog;
        dialog.setObjectName("Form_bbgl");
        dialog.setWindowTitle("报表管理");
        auto *edit = new QLineEdit(&dialog);
        // The function runs in place of exec and its return value becomes execModal's result. The
        // inner lambda gives QCOMPARE a void function to return from, since the outer one returns
        // int.
        script.answerModal([&](QDialog &shown) {
            [&] { QCOMPARE(&shown, &dialog); }();
            edit->setText("会员资料报表");
            dialogs().information("inside");
            return int(QDialog::Accepted);
        });
        QCOMPARE(dialogs().execModal(dialog), int(QDialog::Accepted));
        QCOMPARE(edit->text(), QString("会员资料报表"));
        // A box shown from inside the modal window is recorded after the Modal call.
        QCOMPARE(script.calls().size(), 2);
        QCOMPARE(script.calls()[0].kind, DialogCall::Modal);
        QCOMPARE(script.calls()[0].window, QString("Form_bbgl"));
        QCOMPARE(script.calls()[0].caption(), QString("报表管理"));
        QCOMPARE(script.calls()[0].result, int(QDialog::Accepted));
        QCOMPARE(script.calls()[1].text(), QString("inside"));
    }

    void guardShowsTheErrorAndStopsIt()
    {
        ScriptedDialogs script;
        bool after = false;
        QVERIFY(!guarded([&] {
            throw std::runtime_error("数据库错误：disk I/O error");
            after = true;
        }));
        // The first exception's text is shown as it stands. The invalid_argument, bad_alloc and
        // int cases show the general text and log a warning, which ignoreMessage expects so that
        // it does not fail the test. A body that does not throw runs and returns true.
        QVERIFY(!after);
        // What the libraries beneath the program say goes to the log.
        QTest::ignoreMessage(QtWarningMsg, "unexpected error: '12a' is not a valid floating point value");
        QVERIFY(!guarded([] { throw std::invalid_argument("'12a' is not a valid floating point value"); }));
        QTest::ignoreMessage(QtWarningMsg, "unexpected error: std::bad_alloc");
        QVERIFY(!guarded([] { throw std::bad_alloc(); }));
        QTest::ignoreMessage(QtWarningMsg, "unexpected error of an unknown kind");
        QVERIFY(!guarded([] { throw 7; }));
        QVERIFY(guarded([&] { after = true; }));
        QVERIFY(after);

        const QString unexpected = QStringLiteral("程序内部错误，详细情况已记入程序日志；如果一再出现，请与软件供应商联系！");
        QCOMPARE(script.texts(), QStringList({"数据库错误：disk I/O error", unexpected, unexpected, unexpected}));
        for (const DialogCall &c : script.calls())
            QCOMPARE(c.request.kind, DialogKind::ErrorBox);
    }

    void noExceptionCrossesTheEventLoop()
    {
        // main builds a GuardedApplication, so exceptions from event handlers are caught instead
        // of leaving the event loop.
        QVERIFY(qobject_cast<GuardedApplication *>(QCoreApplication::instance()));
        ScriptedDialogs script;
        Failing target;
        QEvent direct(QEvent::User);
        // The thrown handler makes sendEvent return false. The posted event fails inside
        // processEvents, and both failures appear as boxes in order.
        QVERIFY(!QCoreApplication::sendEvent(&target, &direct));
        QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
        QCoreApplication::processEvents();
        QCOMPARE(script.texts(), QStringList({"数据库错误：table card has no column zt2", unexpectedErrorText()}));
    }

    void messageBoxesOnScreen()
    {
        // Real message boxes, each answered by clickWhenShown set up just before the blocking
        // call. A question shows 确定/取消, a confirm shows 是(&Y)/否(&N), and an error box takes the
        // application title and the Critical icon.
        MessageBoxDialogs boxes;
        QString seen;
        clickWhenShown("确定", &seen);
        QVERIFY(boxes.question("你确定要退出【x】吗？"));
        QCOMPARE(seen, QString("询问|你确定要退出【x】吗？|%1|确定,取消").arg(int(QMessageBox::Question)));

        clickWhenShown("取消", &seen);
        // Only the answer is checked here; seen is overwritten by the next box.
        QVERIFY(!boxes.question("再问"));

        clickWhenShown("否(&N)", &seen);
        QVERIFY(!boxes.confirm("删除？"));
        QCOMPARE(seen, QString("确认|删除？|%1|是(&Y),否(&N)").arg(int(QMessageBox::Question)));

        clickWhenShown("确定", &seen);
        boxes.errorBox("disk I/O error");
        QCOMPARE(seen, QString("Mirvane磁卡消费管理系统V6.0|disk I/O error|%1|确定").arg(int(QMessageBox::Critical)));
    }
};

int main(int argc, char **argv)
{
    // The application must exist before qExec, and it is the guarded kind that
    // noExceptionCrossesTheEventLoop checks for.
    GuardedApplication app(argc, argv);
    TestDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_dialogs.moc"
