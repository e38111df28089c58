/*
 * Turns the performance counter into microseconds and passes sleeps to Sleep, which takes whole
 * milliseconds.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "os_time.h"

namespace os_time {

constexpr std::int64_t US_PER_SECOND = 1000000;
constexpr std::int64_t US_PER_MS = 1000;

std::int64_t monotonic_us() {
    LARGE_INTEGER count{}, frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    const std::int64_t seconds = count.QuadPart / frequency.QuadPart;
    const std::int64_t rest = count.QuadPart % frequency.QuadPart;
    return seconds * US_PER_SECOND + rest * US_PER_SECOND / frequency.QuadPart;
}

void sleep_us(std::int64_t us) {
    if (us <= 0) return;
    // Adding half a millisecond before the division rounds to the nearest: 1500 us becomes 2 and
    // 1499 us becomes 1.
    Sleep(static_cast<DWORD>((us + US_PER_MS / 2) / US_PER_MS));
}

}  // namespace os_time
