/*
 * Reruns this test executable for a single test function. The child gets a marker variable, and
 * CUPS_SERVER is set to a socket path in the temp folder, so its print system does not use the
 * machine's printer.
 */
#include "support/noprinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace testsupport {

namespace {
const char kMarker[] = "KORVANTA_TEST_NO_PRINTER";
}

bool inProcessWithoutPrinter()
{
    return qEnvironmentVariableIsSet(kMarker);
}

bool rerunWithoutPrinter(const QString &testFunction, QByteArray *output)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("CUPS_SERVER"), QDir::tempPath() + QStringLiteral("/no-such-cups-server.sock"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {testFunction});
    // A child still running after two minutes counts as a failure.
    const bool finished = child.waitForFinished(120000);
    if (output)
        *output = child.readAll();
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace testsupport
