// The one monotonic clock and the one sleep of every part built here: the
// libraries, the program's own runtime layer and the simulator. One source
// file per platform, chosen by the build.
#ifndef WUK_SUPPORT_OS_TIME_H
#define WUK_SUPPORT_OS_TIME_H

#include <cstdint>

namespace os_time {

// Microseconds of a monotonic clock from an arbitrary origin.
std::int64_t monotonic_us();

// Blocks the thread for `us` microseconds (to the millisecond at least);
// a signal that interrupts it does not cut it short.
void sleep_us(std::int64_t us);

}  // namespace os_time

#endif
