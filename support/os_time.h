// The clocks, the sleep and the ids of the running process and thread that
// every part built here reads: the libraries (the tracing library stamps each
// call with all of them), the program's own runtime layer and the
// simulator. One source file per platform, chosen by the build.
#ifndef WUK_SUPPORT_OS_TIME_H
#define WUK_SUPPORT_OS_TIME_H

#include <cstdint>

namespace os_time {

// Microseconds of a monotonic clock from an arbitrary origin.
std::int64_t monotonic_us();

// Wall-clock microseconds since 1970-01-01 00:00 UTC, as precise as the
// system keeps it.
std::int64_t utc_us();

// Blocks the thread for `us` microseconds (to the millisecond at least);
// a signal that interrupts it does not cut it short.
void sleep_us(std::int64_t us);

unsigned long process_id();

// The calling thread's id, never 0.
unsigned long thread_id();

}  // namespace os_time

#endif
