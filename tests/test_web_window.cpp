// The web information window: the address list of the program folder, the
// served page loaded with its status texts, an empty or missing list, an
// address that cannot be loaded, F6, closing with its tab page, and the login
// that opens it.
#include "core/mainwindow/form_main.h"
#include "core/operators/form_user.h"
#include "platform/ini/ini.h"
#include "support/program.h"
#include "ui_form_user.h"
#include "web/form_ie.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using web::TForm_IE;

namespace {

// python3's http.server on 127.0.0.1, serving one page, for the test's life.
struct PageServer {
    QTemporaryDir dir;
    QProcess process;
    int port = 0;

    PageServer()
    {
        QFile page(dir.filePath("page.html"));
        page.open(QIODevice::WriteOnly);
        page.write("<html><head><title>Korvanta page</title></head><body>served</body></html>");
        page.close();
        // Port "0" lets the system choose a free port, and "-u" keeps the output unbuffered, so
        // the startup line that names the port arrives while the loop below is still reading.
        process.start("/usr/bin/python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                                           dir.path()});
        QByteArray out;
        // Polls for up to 50 × 200 ms, about 10 s, and adds each piece of output to out, because
        // the startup line can arrive in parts; if no port is ever read, port stays 0.
        for (int i = 0; i < 50 && port == 0; ++i) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
            // The first "port <digits>" in the output gives the port; for example, "port 43117"
            // sets port to 43117.
            const auto m = QRegularExpression("port (\\d+)").match(QString::fromLatin1(out));
            if (m.hasMatch())
                port = m.captured(1).toInt();
        }
    }
    ~PageServer()
    {
        // Kills the server and waits up to 3 s for it to end before the QProcess and the temporary
        // folder are destroyed.
        process.kill();
        process.waitForFinished(3000);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/page.html").arg(port); }
};

// A port that nobody listens on.
int closedPort()
{
    // Listening on port 0 makes the system hand out a free port; closing the listener right after
    // means nothing listens on the returned port at that moment.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

struct Program : testsupport::Program {
    // The base class logs in as 超级管理员, and then the web window command is installed on the main
    // window.
    Program() : testsupport::Program(QStringLiteral("超级管理员")) { web::installWebWindow(*main); }
    // Deletes a web window that is still open so it does not outlive the main window; if the
    // window was already closed, instance gives null and the delete does nothing.
    ~Program() { delete core::TabbedChildWindow::instance<TForm_IE>(); }

    void addresses(const QByteArray &text)
    {
        // The txt folder must exist before http.txt can be written; if the open fails, QVERIFY
        // returns from this helper and the test fails.
        QDir().mkpath(folder.file("txt"));
        QFile file(folder.file("txt/http.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    int pages(const QString &text)
    {
        int n = 0;
        // Counts the tabs that carry exactly this text, so a doubled page would show as 2.
        for (int i = 0; i < main->tabStrip()->count(); ++i)
            n += main->tabStrip()->tabText(i) == text;
        return n;
    }
};

bool waitLoaded(TForm_IE *w, QSignalSpy &spy)
{
    // Checks the status text every 100 ms, up to 150 times (15 s); the result also needs at least
    // one loadFinished in the spy, so a status left over from an earlier load does not count.
    for (int i = 0; i < 150 && w->statusText() != QStringLiteral("下载完毕"); ++i)
        QTest::qWait(100);
    return w->statusText() == QStringLiteral("下载完毕") && !spy.isEmpty();
}

QString documentTitle(TForm_IE *w)
{
    QString title;
    bool done = false;
    // runJavaScript answers asynchronously; the callback writes into the locals, and the loop
    // below waits up to 100 × 50 ms for it.
    w->WebBrowser1->page()->runJavaScript("document.title", [&](const QVariant &v) {
        title = v.toString();
        done = true;
    });
    for (int i = 0; i < 100 && !done; ++i)
        QTest::qWait(50);
    // If the script did not answer in time, the title comes back empty.
    return title;
}

} // namespace

class TestWebWindow : public QObject {
    Q_OBJECT
private slots:
    void opensTheLastAddressOfTheList()
    {
        PageServer server;
        QVERIFY(server.port > 0);
        Program p;
        const int closed = closedPort();
        // The first two addresses point at the closed port and the served page comes last, so only
        // picking the last line can load the page.
        p.addresses(QStringLiteral("http://127.0.0.1:%1/one\nhttp://127.0.0.1:%1/two\n%2\n")
                        .arg(closed)
                        .arg(server.url())
                        .toUtf8());
        // Another current folder: the list of the program folder still counts.
        const QString cwd = QDir::currentPath();
        // The current folder is changed only around runCommand, so the list must be found through
        // the program folder; the old folder is restored at once.
        QDir::setCurrent(QDir::tempPath());
        p.main->runCommand("n68");
        QDir::setCurrent(cwd);
        TForm_IE *w = core::TabbedChildWindow::instance<TForm_IE>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("WEB信息窗"));
        QCOMPARE(p.pages("WEB信息窗"), 1);
        QCOMPARE(w->Combobox1->currentText(), server.url());
        // Right after the command, the status shows "打开  " followed by the address and " ...",
        // before any load has finished.
        QCOMPARE(w->statusText(), "打开  " + server.url() + " ...");
        QSignalSpy loaded(w->WebBrowser1, &QWebEngineView::loadFinished);
        QVERIFY(waitLoaded(w, loaded));
        // The first argument of loadFinished is the success flag.
        QCOMPARE(loaded.last().at(0).toBool(), true);
        QCOMPARE(documentTitle(w), QString("Korvanta page"));

        // F6 while it is open brings the same window forward.
        QVERIFY(p.main->dispatchShortcut(QKeyCombination(Qt::Key_F6)));
        QCOMPARE(core::TabbedChildWindow::instance<TForm_IE>(), w);
        QCOMPARE(p.pages("WEB信息窗"), 1);
        QCOMPARE(p.main->tabStrip()->tabText(p.main->tabStrip()->currentIndex()), QString("WEB信息窗"));

        // Enter in the box navigates.
        loaded.clear();
        // Enter in the combo box navigates to its edited text, shown at once in the status line.
        w->Combobox1->setCurrentText(server.url() + "?again");
        QTest::keyClick(w->Combobox1, Qt::Key_Return);
        QCOMPARE(w->statusText(), "打开  " + server.url() + "?again ...");
        QVERIFY(waitLoaded(w, loaded));

        // 退出&X: the window and its page go.
        const int before = p.main->tabStrip()->count();
        // Clicking BitBtn11 deletes the window, so instance gives null, and removes exactly one
        // tab.
        w->BitBtn11->click();
        QVERIFY(!core::TabbedChildWindow::instance<TForm_IE>());
        QCOMPARE(p.main->tabStrip()->count(), before - 1);
        QCOMPARE(p.pages("WEB信息窗"), 0);
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    void emptyOrMissingList()
    {
        // Each case gets a fresh Program; in the missing case, an existing http.txt is removed
        // first.
        for (bool missing : {false, true}) {
            Program p;
            if (missing)
                QVERIFY(!QFile::exists(p.folder.file("txt/http.txt")) || QFile::remove(p.folder.file("txt/http.txt")));
            else
                p.addresses("");
            p.main->runCommand("n68");
            TForm_IE *w = core::TabbedChildWindow::instance<TForm_IE>();
            QVERIFY(w);
            // With no address, the combo box, the browser URL and the status line all stay empty.
            QCOMPARE(w->Combobox1->currentText(), QString());
            QVERIFY(w->WebBrowser1->url().isEmpty());
            QCOMPARE(w->statusText(), QString());
            QVERIFY(p.dialogs.calls().isEmpty());
        }
    }

    void anAddressThatCannotBeLoaded()
    {
        PageServer server;
        Program p;
        // The only address is on a closed port, so the load must finish with false.
        p.addresses(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()).toUtf8());
        p.main->runCommand("n68");
        TForm_IE *w = core::TabbedChildWindow::instance<TForm_IE>();
        QVERIFY(w);
        QSignalSpy loaded(w->WebBrowser1, &QWebEngineView::loadFinished);
        QVERIFY(loaded.wait(15000));
        QCOMPARE(loaded.last().at(0).toBool(), false);
        // The buttons still work, and so does a good address afterwards.
        for (QPushButton *b : {w->BitBtn17, w->BitBtn9, w->BitBtn10, w->BitBtn14})
            b->click();
        // A malformed address and an unresolvable host are each sent through BitBtn13; neither may
        // show a dialog.
        for (const char *bad : {"http://", "no such host.invalid"}) {
            w->Combobox1->setCurrentText(bad);
            w->BitBtn13->click();
        }
        // The pause lets those attempts run before the spy is cleared, so waitLoaded sees the good
        // address's result.
        QTest::qWait(300);
        loaded.clear();
        w->Combobox1->setCurrentText(server.url());
        w->BitBtn13->click();
        QVERIFY(waitLoaded(w, loaded));
        QCOMPARE(documentTitle(w), QString("Korvanta page"));
        QVERIFY(p.dialogs.calls().isEmpty());
    }

    void theLoginOpensIt()
    {
        PageServer server;
        // The base Program here has nobody logged in, so the login window is what opens the web
        // window.
        testsupport::Program started; // nobody logged in yet
        web::installWebWindow(*started.main);
        platform::IniFile ini(started.folder.file("card_cssz.ini"));
        // These two ini settings, written before the window is shown, turn on opening the web
        // window at login and turn off the reminder window.
        ini.writeString("jrxtdkwebxxc", "进入系统打开WEB信息窗", "true");
        ini.writeString("tsck", "提醒窗口", "false");
        QDir().mkpath(started.folder.file("txt"));
        QFile file(started.folder.file("txt/http.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(server.url().toUtf8() + "\n");
        file.close();
        started.main->show();
        core::TForm_user *login = started.main->loginWindow();
        QVERIFY(login);
        login->form()->ComboBox1->setEditText("超级管理员");
        login->form()->Edit1->setText("");
        // Calling BitBtn1Click directly performs the login as 超级管理员 with an empty password.
        login->BitBtn1Click();
        TForm_IE *w = core::TabbedChildWindow::instance<TForm_IE>();
        QVERIFY(w);
        QCOMPARE(w->Combobox1->currentText(), server.url());
        QSignalSpy loaded(w->WebBrowser1, &QWebEngineView::loadFinished);
        QVERIFY(waitLoaded(w, loaded));
        // The tabs are counted inline because started is not the local Program and has no pages
        // helper.
        int pages = 0;
        for (int i = 0; i < started.main->tabStrip()->count(); ++i)
            pages += started.main->tabStrip()->tabText(i) == QStringLiteral("WEB信息窗");
        QCOMPARE(pages, 1);
        // started lacks the local Program's destructor, so the test deletes the window itself.
        delete w;
    }
};

QTEST_MAIN(TestWebWindow)
#include "test_web_window.moc"
