#pragma once
// Waiting in a desktop test as the program waits between an operator's keys:
// in an event loop of its own (QTest::qWait only processes events, as a
// handler that works does, and the keyboard line hands keys only to a loop
// that waits).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace support {

inline void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        idle(20);
    }
    return true;
}

} // namespace support
