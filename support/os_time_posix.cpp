#include <cerrno>
#include <time.h>
#include <unistd.h>

#include "os_time.h"

namespace os_time {

constexpr std::int64_t US_PER_SECOND = 1000000;
constexpr long NS_PER_US = 1000;

std::int64_t monotonic_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * US_PER_SECOND + now.tv_nsec / NS_PER_US;
}

std::int64_t utc_us() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * US_PER_SECOND + now.tv_nsec / NS_PER_US;
}

void sleep_us(std::int64_t us) {
    if (us <= 0) return;
    timespec left{static_cast<time_t>(us / US_PER_SECOND),
                  static_cast<long>(us % US_PER_SECOND) * NS_PER_US};
    // Any other error (a bad argument) would come again at once.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

unsigned long process_id() { return static_cast<unsigned long>(getpid()); }

unsigned long thread_id() { return static_cast<unsigned long>(gettid()); }

}  // namespace os_time
