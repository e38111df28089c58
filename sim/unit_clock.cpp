#include "unit_clock.h"

#include <time.h>

namespace {

constexpr std::int64_t MS_PER_SECOND = 1000;
constexpr std::int64_t NS_PER_MS = 1000000;

}  // namespace

std::int64_t host_utc_ms() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * MS_PER_SECOND + now.tv_nsec / NS_PER_MS;
}

void Unit_Clock::set(std::int32_t seconds, std::uint16_t milliseconds, std::int64_t host_ms) {
    offset_ms_ = static_cast<std::int64_t>(seconds) * MS_PER_SECOND + milliseconds - host_ms;
}

Unit_Clock::Reading Unit_Clock::read(std::int64_t host_ms) const {
    const std::int64_t unit_ms = host_ms + offset_ms_;
    // Rounds towards minus infinity, so a time before 1970 keeps 0..999 ms.
    std::int64_t seconds = unit_ms / MS_PER_SECOND;
    std::int64_t rest = unit_ms % MS_PER_SECOND;
    if (rest < 0) {
        --seconds;
        rest += MS_PER_SECOND;
    }
    return Reading{seconds, static_cast<std::uint16_t>(rest)};
}
