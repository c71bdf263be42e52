// The start of the main program on a real desktop (run_desktop.sh: Xvfb with
// openbox): the programs are the built ones, started as the operator starts
// them, and the windows are read from the window manager (xdotool, xprop).
//
// A second start while the first one shows its login window, which is kept
// above the other windows: the second one's message ("数据库正由另一个程序使用")
// is the topmost window, not hidden under that login.
#include "support/fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using testsupport::ProgramFolder;

namespace {

QString output(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The visible windows of a process (by the process id the window carries).
QList<quint64> windowsOf(qint64 pid)
{
    QList<quint64> ids;
    const QStringList lines = output(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--pid"), QString::number(pid)})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        ids.append(line.trimmed().toULongLong());
    return ids;
}

// One property of a window as xprop prints it after "=".
QString windowProperty(quint64 id, const QString &name)
{
    const QString text = output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), name});
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : text.mid(eq + 1).trimmed();
}

QString titleOf(quint64 id)
{
    QString title = windowProperty(id, QStringLiteral("_NET_WM_NAME"));
    if (title.startsWith(QLatin1Char('"')) && title.endsWith(QLatin1Char('"')))
        title = title.mid(1, title.size() - 2);
    return title;
}

// The visible window of a process with this title; 0 while there is none.
quint64 windowTitled(qint64 pid, const QString &title)
{
    for (quint64 id : windowsOf(pid)) {
        if (titleOf(id) == title)
            return id;
    }
    return 0;
}

// The window manager's clients from the bottom to the top.
QList<quint64> stacking()
{
    QList<quint64> ids;
    const QString text = output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text); it.hasNext();)
        ids.append(it.next().captured().mid(2).toULongLong(nullptr, 16));
    return ids;
}

quint64 topmost()
{
    const QList<quint64> ids = stacking();
    return ids.isEmpty() ? 0 : ids.last();
}

// A program started here, ended when the test ends.
struct Started {
    QProcess process;
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

} // namespace

class TestStartupDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run by run_desktop.sh");
    }

    void aSecondStartsMessageIsAboveTheFirstOnesLogin()
    {
        ProgramFolder folder;
        QVERIFY(folder.isValid());

        Started first;
        first.process.start(folder.program(QStringLiteral("Korvanta")), {});
        QVERIFY2(first.process.waitForStarted(10000), qPrintable(first.process.errorString()));
        quint64 login = 0;
        QTRY_VERIFY_WITH_TIMEOUT((login = windowTitled(first.process.processId(), QStringLiteral("用户登陆"))) != 0,
                                 60000);
        // The login is kept above the other windows.
        QVERIFY2(windowProperty(login, QStringLiteral("_NET_WM_STATE")).contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
                 qPrintable(windowProperty(login, QStringLiteral("_NET_WM_STATE"))));
        QTRY_COMPARE_WITH_TIMEOUT(topmost(), login, 10000);

        Started second;
        second.process.start(folder.program(QStringLiteral("Korvanta")), {});
        QVERIFY2(second.process.waitForStarted(10000), qPrintable(second.process.errorString()));
        quint64 box = 0;
        QTRY_VERIFY_WITH_TIMEOUT((box = windowTitled(second.process.processId(), QStringLiteral("提示"))) != 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(topmost(), box, 10000);

        // Closed, the message ends the second start; the first one goes on.
        output(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(box)});
        QVERIFY(second.process.waitForFinished(30000));
        QCOMPARE(second.process.exitCode(), 1);
        QCOMPARE(first.process.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestStartupDesktop)
#include "test_startup_desktop.moc"
