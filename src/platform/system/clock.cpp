#include "platform/system/clock.h"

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
    return t.addMSecs(-t.time().msec());
}
} // namespace

QDateTime Clock::now()
{
    if (fixedTime())
        return *fixedTime();
    return toSeconds(QDateTime::currentDateTime());
}

void Clock::setFixed(const QDateTime &time)
{
    fixedTime() = toSeconds(time);
}

void Clock::reset()
{
    fixedTime().reset();
}

bool Clock::isFixed()
{
    return fixedTime().has_value();
}

} // namespace platform
