#pragma once
#include <QDate>
#include <QDateTime>

namespace platform {

// The one source of "now" for the programs: the local time to the second.
// Tests fix it to a known time; it then stays there until set again or reset.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }

    static void setFixed(const QDateTime &time);
    static void reset();
    static bool isFixed();
};

} // namespace platform
