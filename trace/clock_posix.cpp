#include <time.h>
#include <unistd.h>

#include "clock.h"
#include "os_time.h"

namespace os_clock {

std::int64_t utc_microseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Cuts off, never rounds: 123456789 ns give 123456 µs.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

double monotonic_seconds() { return static_cast<double>(os_time::monotonic_us()) / 1e6; }

unsigned long process_id() { return static_cast<unsigned long>(getpid()); }

unsigned long thread_id() { return static_cast<unsigned long>(gettid()); }

}  // namespace os_clock
