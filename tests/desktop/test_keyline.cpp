// The keyboard line on a real X server (run by run_desktop.sh): keys are typed
// by xdotool while the program is busy, as a card reader types ahead, and
// must reach, in order, whatever has the focus when the program gets to them.
#include "platform/ui/desktop.h"
#include "platform/ui/keyline.h"
#include "platform/ui/look.h"
#include "support/idle.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

using support::idle;
using support::waitFor;

void xdotool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(p.waitForFinished(10000));
}

// A window of the program: two boxes, a menu, shortcuts, a modal box opened by
// Enter in the first box and a window of its own opened by F6.
class Counter : public QMainWindow {
public:
    Counter()
    {
        auto *central = new QWidget(this);
        auto *layout = new QHBoxLayout(central);
        a = new QLineEdit(central);
        a->setObjectName(QStringLiteral("a"));
        c = new QLineEdit(central);
        c->setObjectName(QStringLiteral("c"));
        d = new QPushButton(QStringLiteral("D"), central);
        d->setFocusPolicy(Qt::NoFocus);
        connect(d, &QPushButton::clicked, this, [this] { log << "d:" + a->text(); });
        layout->addWidget(a);
        layout->addWidget(c);
        layout->addWidget(d);
        setCentralWidget(central);
        QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("&Go"), this, [this] { log << "go:" + a->text(); });
        connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
                [this] { log << "F5:" + a->text(); });
        connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this, [this] { openOwn(); });
        connect(new QShortcut(QKeySequence(Qt::Key_F7), this), &QShortcut::activated, this, [this] { ask(); });
        connect(a, &QLineEdit::returnPressed, this, [this] { box(); });
        resize(500, 200);
    }

    // Enter in the first box: a modal box takes a text; then the handler
    // works on a while (as a receipt prints) and empties the first box.
    void box()
    {
        QDialog dialog(this);
        auto *layout = new QVBoxLayout(&dialog);
        auto *b = new QLineEdit(&dialog);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        layout->addWidget(b);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.exec();
        log << "box:" + b->text();
        QThread::msleep(100);
        QCoreApplication::processEvents();
        a->clear();
        a->setFocus();
    }

    // F7: a question answered by a button's letter, and the box that tells
    // what was done.
    void ask()
    {
        const auto answer = QMessageBox::question(this, QStringLiteral("Q"), QStringLiteral("Sell?"),
                                                  QMessageBox::Yes | QMessageBox::No);
        log << (answer == QMessageBox::Yes ? QStringLiteral("ask:yes") : QStringLiteral("ask:no"));
        if (answer == QMessageBox::Yes)
            QMessageBox::information(this, QStringLiteral("I"), QStringLiteral("Sold"));
        log << QStringLiteral("told");
    }

    // F6: a window of its own with a box and 退出 (Alt+X) that closes it.
    void openOwn()
    {
        own = new QWidget(this, Qt::Window);
        own->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(own);
        auto *edit = new QLineEdit(own);
        auto *exit = new QPushButton(QStringLiteral("退出&X"), own);
        layout->addWidget(edit);
        layout->addWidget(exit);
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { ownText = text; });
        connect(exit, &QPushButton::clicked, own, &QWidget::close);
        own->resize(300, 120);
        own->show();
        edit->setFocus();
    }

    QLineEdit *a;
    QLineEdit *c;
    QPushButton *d;
    QPointer<QWidget> own;
    QString ownText;
    QStringList log;
};

} // namespace

class TestKeyline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        platform::desktop::follow();
        platform::keyline::install();
    }

    void keysInOrder_data()
    {
        QTest::addColumn<QStringList>("typed"); // xdotool calls, ";" between
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("own");

        QTest::newRow("keys after a closed box wait for its handler")
            << QStringList{"type 7", "key Return", "type 12", "key Return", "type 345"}
            << QStringList{"box:12"} << "345" << "" << "";
        QTest::newRow("a box opened by a key takes the keys after it")
            << QStringList{"key Return", "type 9", "key Return", "key Return", "type 8", "key Return", "type 1"}
            << QStringList{"box:9", "box:8"} << "1" << "" << "";
        QTest::newRow("a shortcut typed after held keys waits its turn")
            << QStringList{"key Return", "key Return", "type 50", "key F5", "type 1"}
            << QStringList{"box:", "F5:50"} << "501" << "" << "";
        QTest::newRow("a menu opened by a held key takes the keys after it")
            << QStringList{"key Return", "key Return", "type 7", "key alt+f", "type g", "type 8"}
            << QStringList{"box:", "go:7"} << "78" << "" << "";
        QTest::newRow("a click between keys")
            << QStringList{"key Return", "key Return", "type 12", "click", "type 34"}
            << QStringList{"box:"} << "12" << "34" << "";
        QTest::newRow("a button clicked between keys")
            << QStringList{"key Return", "key Return", "type 1", "click d", "type 2"}
            << QStringList{"box:", "d:1"} << "12" << "" << "";
        QTest::newRow("a button clicked alone")
            << QStringList{"click d"} << QStringList{"d:"} << "" << "" << "";
        QTest::newRow("a window closed by a key, keys at once after it")
            << QStringList{"key F6", "type 5", "key alt+x", "type 6", "key F5"}
            << QStringList{"F5:6"} << "6" << "" << "5";
        QTest::newRow("a box's letter answers it at once, the Enter after it the next box")
            << QStringList{"key F7", "key y", "key Return", "type 3"}
            << QStringList{"ask:yes", "told"} << "3" << "" << "";
        QTest::newRow("Alt with a letter nobody uses types nothing")
            << QStringList{"type 1", "key alt+q", "key alt+z", "key alt+4", "type 2"}
            << QStringList{} << "12" << "" << "";
    }

    void keysInOrder()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, log);
        QFETCH(QString, a);
        QFETCH(QString, c);
        QFETCH(QString, own);

        Counter counter;
        counter.show();
        counter.activateWindow();
        QVERIFY(waitFor([&] { return QApplication::activeWindow() == &counter; }, 5000));
        counter.a->setFocus();
        QVERIFY(waitFor([&] { return counter.a->hasFocus(); }, 2000));
        idle(50);

        // Typed while the program is busy: everything waits in the X server.
        for (const QString &step : typed) {
            if (step.startsWith(QLatin1String("click"))) {
                QWidget *on = step == QLatin1String("click d") ? static_cast<QWidget *>(counter.d) : counter.c;
                const QPoint at = on->mapToGlobal(on->rect().center());
                xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
            } else {
                const qsizetype blank = step.indexOf(' ');
                QStringList arguments{step.left(blank)};
                if (arguments.first() == QLatin1String("type"))
                    arguments << "--delay" << "5";
                arguments << step.mid(blank + 1);
                xdotool(arguments);
            }
        }
        const bool done = waitFor([&] {
            return counter.log == log && counter.a->text() == a && counter.c->text() == c && counter.ownText == own
                && !QApplication::activeModalWidget() && !counter.own;
        }, 8000);
        QVERIFY2(done, qPrintable(QStringLiteral("log [%1], a \"%2\", c \"%3\", own \"%4\"")
                                      .arg(counter.log.join(", "), counter.a->text(), counter.c->text(),
                                           counter.ownText)));
    }

    // Enter pressed twice so quickly that the X server gives the first
    // release and the second press one time (it does for the requests it
    // catches up on under load), and the program slow to take the release
    // (descheduled on a loaded machine), so that the press is behind it
    // already, as a held key's repeat is: each press presses the focused
    // button.
    void quickEntersEachPressTheButton()
    {
        platform::look::enterPressesFocusedButtons();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new QPushButton(QStringLiteral("保存"), &window);
        layout->addWidget(button);
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        window.resize(300, 80);
        window.show();
        window.activateWindow();
        QVERIFY(waitFor([&] { return QApplication::activeWindow() == &window; }, 5000));
        button->setFocus();
        idle(50);

        xcb_connection_t *x = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(x));
        const auto keycodeOf = [x](xcb_keysym_t sym) {
            const xcb_setup_t *setup = xcb_get_setup(x);
            const int count = setup->max_keycode - setup->min_keycode + 1;
            xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
                x, xcb_get_keyboard_mapping(x, setup->min_keycode, uint8_t(count)), nullptr);
            xcb_keycode_t found = 0;
            if (map) {
                const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
                for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i)
                    if (syms[i] == sym)
                        found = xcb_keycode_t(setup->min_keycode + i / map->keysyms_per_keycode);
                std::free(map);
            }
            return found;
        };
        const xcb_keycode_t enter = keycodeOf(0xff0d); // Return
        QVERIFY(enter);
        // The program takes the release it is armed for 50 ms late: the
        // events after it are read meanwhile. It notes the time of each
        // press.
        struct SlowRelease : QAbstractNativeEventFilter {
            xcb_keycode_t key = 0;
            bool armed = false;
            xcb_key_press_event_t pressed{};
            bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
            {
                const auto *e = static_cast<xcb_key_press_event_t *>(message);
                const uint8_t type = e->response_type & 0x7f;
                if (type == XCB_KEY_PRESS && e->detail == key)
                    pressed = *e;
                if (armed && type == XCB_KEY_RELEASE && e->detail == key) {
                    armed = false;
                    QThread::msleep(50);
                }
                return false;
            }
        } slow;
        slow.key = enter;
        qApp->installNativeEventFilter(&slow);

        // One Enter typed on the keyboard gives the time and the window of
        // the Enters sent after it.
        xcb_test_fake_input(x, XCB_KEY_PRESS, enter, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x, XCB_KEY_RELEASE, enter, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(x);
        QVERIFY(waitFor([&] { return clicks == 1; }, 2000));
        xcb_key_press_event_t key = slow.pressed;
        const auto send = [x, &key](std::initializer_list<uint8_t> types, xcb_timestamp_t after) {
            key.time += after;
            for (const uint8_t type : types) {
                key.response_type = type;
                xcb_send_event(x, 0, key.event, 0, reinterpret_cast<const char *>(&key));
            }
            xcb_flush(x);
        };
        // Then Enter, and Enter again 40 ms later: the first one's release
        // and the second one's press come together, at one time.
        constexpr int kTries = 5;
        for (int i = 0; i < kTries; ++i) {
            send({XCB_KEY_PRESS}, 100);
            waitFor([&] { return clicks == 2 + 2 * i; }, 2000);
            idle(30);
            slow.armed = true;
            send({XCB_KEY_RELEASE, XCB_KEY_PRESS}, 40);
            waitFor([&] { return clicks == 3 + 2 * i; }, 1000);
            send({XCB_KEY_RELEASE}, 10);
            idle(30);
        }
        qApp->removeNativeEventFilter(&slow);
        xcb_disconnect(x);
        QCOMPARE(clicks, 1 + 2 * kTries);
    }

    // The fastest typing X delivers reaches the box whole and in order.
    void fastTypingArrivesWhole()
    {
        QString text;
        for (int i = 0; text.size() < 2000; ++i)
            text += QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789").at(i % 36);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new QLineEdit(&window);
        layout->addWidget(box);
        window.resize(400, 80);
        window.show();
        window.activateWindow();
        QVERIFY(waitFor([&] { return QApplication::activeWindow() == &window && box->hasFocus(); }, 5000));
        idle(50);
        auto *typing = new QProcess(this);
        typing->start(QStringLiteral("xdotool"), {"type", "--delay", "0", text});
        const bool whole = waitFor([&] { return box->text().size() >= text.size(); }, 120000);
        typing->waitForFinished(10000);
        delete typing;
        idle(200);
        QVERIFY2(whole && box->text() == text,
                 qPrintable(QStringLiteral("%1 of %2 characters arrived").arg(box->text().size()).arg(text.size())));
    }

    // Typed through an input method (test_keyline_ime: ibus with its pinyin
    // engine): the letters it takes give the box no key, only the Chinese it
    // commits on the space; the keys typed before and after them, a Tab and
    // digits into the next box, in the same call of xdotool, still arrive in
    // order, and nothing waits for the keys the input method keeps.
    void inputMethodTakesKeys_data()
    {
        QTest::addColumn<QString>("delay");
        QTest::newRow("5 ms a key") << "5";
        QTest::newRow("0 ms a key") << "0";
    }

    void inputMethodTakesKeys()
    {
        if (qgetenv("QT_IM_MODULE") != "ibus")
            QSKIP("typed through ibus by test_keyline_ime");
        QFETCH(QString, delay);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *a = new QLineEdit(&window);
        auto *c = new QLineEdit(&window);
        layout->addWidget(a);
        layout->addWidget(c);
        window.resize(400, 80);
        window.show();
        window.activateWindow();
        QVERIFY(waitFor([&] { return QApplication::activeWindow() == &window && a->hasFocus(); }, 5000));
        idle(200);

        xdotool({"type", "--delay", delay, "7zhangsan \t89"});
        const auto chinese = [](const QString &text) {
            return !text.isEmpty()
                && std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.script() == QChar::Script_Han; });
        };
        const bool done = waitFor([&] {
            return a->text().startsWith('7') && chinese(a->text().mid(1)) && c->text() == QLatin1String("89");
        }, 5000);
        QVERIFY2(done, qPrintable(QStringLiteral("a \"%1\", c \"%2\"").arg(a->text(), c->text())));
    }

    // A progress dialog shown while the program works takes a quick click
    // on its cancel button, and Escape, while the work runs.
    void progressDialogIsCancelledWhileItWorks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a quick click") << "click";
        QTest::newRow("Escape") << "Escape";
    }

    void progressDialogIsCancelledWhileItWorks()
    {
        QFETCH(QString, how);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new QLineEdit(&window);
        layout->addWidget(box);
        window.resize(400, 80);
        bool cancelled = false;
        bool finished = false;
        connect(new QShortcut(QKeySequence(Qt::Key_F7), &window), &QShortcut::activated, &window, [&] {
            QProgressDialog progress(QStringLiteral("working"), QStringLiteral("Cancel"), 0, 2000, &window);
            progress.setWindowModality(Qt::ApplicationModal);
            progress.setMinimumDuration(0);
            QElapsedTimer shown;
            bool operatorActed = false;
            for (int i = 0; i < 2000 && !progress.wasCanceled(); ++i) {
                QThread::msleep(5); // the work
                progress.setValue(i);
                QCoreApplication::processEvents();
                if (!progress.isVisible() || QGuiApplication::focusWindow() != progress.windowHandle())
                    continue;
                if (!shown.isValid())
                    shown.start();
                if (!operatorActed && shown.elapsed() > 200) {
                    operatorActed = true;
                    if (how == QLatin1String("click")) {
                        QWidget *cancel = progress.findChild<QPushButton *>();
                        const QPoint at = cancel->mapToGlobal(cancel->rect().center());
                        QProcess::startDetached(QStringLiteral("xdotool"),
                                                {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                                 "click", "1"});
                    } else {
                        QProcess::startDetached(QStringLiteral("xdotool"), {"key", how});
                    }
                }
            }
            cancelled = progress.wasCanceled();
            finished = true;
        });
        window.show();
        window.activateWindow();
        QVERIFY(waitFor([&] { return QApplication::activeWindow() == &window && box->hasFocus(); }, 5000));
        xdotool({"key", "F7"});
        QVERIFY(waitFor([&] { return finished; }, 30000));
        QVERIFY2(cancelled, "the work ran to its end");
    }
};

// As the program starts: the input method is prepared before the
// application is made.
int main(int argc, char *argv[])
{
    platform::keyline::prepareInputMethod();
    QApplication app(argc, argv);
    TestKeyline test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_keyline.moc"
