#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "clock.h"
#include "os_time.h"

namespace os_clock {

// FILETIME counts 100 ns from 1601-01-01; this many lie before 1970.
constexpr std::int64_t FILETIME_TICKS_TO_1970 = 116444736000000000LL;

std::int64_t utc_microseconds() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const std::int64_t ticks =
        static_cast<std::int64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    return (ticks - FILETIME_TICKS_TO_1970) / 10;
}

double monotonic_seconds() { return static_cast<double>(os_time::monotonic_us()) / 1e6; }

unsigned long process_id() { return GetCurrentProcessId(); }

}  // namespace os_clock
