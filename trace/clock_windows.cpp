#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "clock.h"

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

double monotonic_seconds() {
    LARGE_INTEGER count{}, frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

unsigned long process_id() { return GetCurrentProcessId(); }

void sleep_seconds(double seconds) {
    if (seconds <= 0) return;
    Sleep(static_cast<DWORD>(seconds * 1000 + 0.5));
}

}  // namespace os_clock
