#pragma once
#include <QByteArray>
#include <QString>

namespace testsupport {

// Tests of printing on a machine without a printer run their test function
// again in a child process whose print system has no printer at all:
//
//     if (!testsupport::inProcessWithoutPrinter()) {
//         QByteArray output;
//         QVERIFY2(testsupport::rerunWithoutPrinter("thisTest", &output), output.constData());
//         return;
//     }
//     ... the test proper, without a printer ...
bool inProcessWithoutPrinter();
// Runs the test function in the child; true when it passed. The child's
// output goes to `output`.
bool rerunWithoutPrinter(const QString &testFunction, QByteArray *output);

} // namespace testsupport
