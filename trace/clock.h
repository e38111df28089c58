// The operating system's clocks, process and thread id, for the tracing library:
// one source file per platform, chosen by the build.
#ifndef WUK_TRACE_CLOCK_H
#define WUK_TRACE_CLOCK_H

#include <cstdint>

namespace os_clock {

// Wall-clock microseconds since 1970-01-01 00:00 UTC.
std::int64_t utc_microseconds();

// Seconds of a monotonic clock from an arbitrary origin.
double monotonic_seconds();

unsigned long process_id();

// The calling thread's id, never 0.
unsigned long thread_id();

}  // namespace os_clock

#endif
