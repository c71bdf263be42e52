#pragma once
// What the desktop tests share: running the X tools, naming where the focus
// is, screenshots of a failure, the keys of a text for xdotool, and the
// numbers a card number turns into when a digit is lost.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace desktop {

// A check whose message is built only when it fails: QVERIFY2 builds its
// message (and a screenshot in it) on every pass as well.
#define DESKTOP_VERIFY(statement, message)                                                           \
    do {                                                                                             \
        if (!(statement)) {                                                                          \
            const QByteArray desktopVerifyText = QString(message).toLocal8Bit();                     \
            QTest::qVerify(false, #statement, desktopVerifyText.constData(), __FILE__, __LINE__);    \
            return;                                                                                  \
        }                                                                                            \
    } while (false)

// Runs an X tool to its end (10 s at most); its exit code, -1 when it hung.
inline int run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000))
        return -1;
    return p.exitCode();
}

// The widget that has the focus, by its name, or by its class and the names
// of the widgets it lies in when it has none.
inline QString focusName()
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("nothing");
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString text = QString::fromLatin1(w->metaObject()->className());
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            text += QStringLiteral(" in ") + p->objectName();
    return text;
}

// The active window's caption and the focused widget, for a message.
inline QString whereTheFocusIs()
{
    QWidget *active = QApplication::activeWindow();
    return QStringLiteral("active window %1, focus on %2")
        .arg(active ? QStringLiteral("\"%1\"").arg(active->windowTitle()) : QStringLiteral("none"), focusName());
}

// The whole screen saved in desktop-failures/ of the working folder; the
// file's path.
inline QString screenshot(const QString &name)
{
    const QString folder = QDir::currentPath() + QStringLiteral("/desktop-failures");
    QDir().mkpath(folder);
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    file = folder + QLatin1Char('/') + file + QStringLiteral(".png");
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(file);
    return file;
}

// Keys of a text for xdotool's key command (its type command takes the rest
// of the line as text and ends a chain).
inline QStringList keysOf(const QString &text)
{
    QStringList keys;
    for (const QChar c : text) {
        if (c == QLatin1Char('.'))
            keys << QStringLiteral("period");
        else if (c == QLatin1Char('-'))
            keys << QStringLiteral("minus");
        else
            keys << QString(c);
    }
    return keys;
}

// The number itself and every number it becomes when one of its digits is
// lost.
inline QSet<QString> withLostDigits(const QString &number)
{
    QSet<QString> numbers{number};
    for (int drop = 0; drop < number.size(); ++drop)
        numbers.insert(QString(number).remove(drop, 1));
    return numbers;
}

} // namespace desktop
