/*
 * Gives Clock its time. A fixed time set in this process wins; otherwise the value read through
 * processWide("fixedTime") is used; otherwise the current local time with its milliseconds
 * dropped. setFixed and reset update both stores.
 */
#include "platform/system/clock.h"

#include "platform/system/processwide.h"

#include <optional>

namespace platform {

namespace {
std::optional<QDateTime> &fixedTime()
{
    static std::optional<QDateTime> time;
    return time;
}

QDateTime toSeconds(const QDateTime &t)
{
    // Subtracting the millisecond part turns 10:00:05.789 into 10:00:05.000.
    return t.addMSecs(-t.time().msec());
}
} // namespace

QDateTime Clock::now()
{
    if (fixedTime())
        return *fixedTime();
    const QDateTime shared = processWide("fixedTime").toDateTime();
    if (shared.isValid())
        return shared;
    return toSeconds(QDateTime::currentDateTime());
}

void Clock::setFixed(const QDateTime &time)
{
    fixedTime() = toSeconds(time);
    setProcessWide("fixedTime", *fixedTime());
}

void Clock::reset()
{
    fixedTime().reset();
    setProcessWide("fixedTime", QVariant());
}

bool Clock::isFixed()
{
    return fixedTime().has_value() || processWide("fixedTime").toDateTime().isValid();
}

} // namespace platform
