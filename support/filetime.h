// Windows' FILETIME, 100 ns ticks since 1601-01-01 00:00 UTC, against the
// microseconds and seconds since 1970 that the rest of the code counts in.
#ifndef WUK_SUPPORT_FILETIME_H
#define WUK_SUPPORT_FILETIME_H

#include <cstdint>

namespace filetime {

constexpr std::int64_t TICKS_TO_1970 = 116444736000000000LL;
constexpr std::int64_t TICKS_PER_US = 10;
constexpr std::int64_t TICKS_PER_SECOND = 10000000;

// Microseconds since 1970 of a FILETIME's two halves.
constexpr std::int64_t utc_us(std::uint32_t high, std::uint32_t low) {
    return ((static_cast<std::int64_t>(high) << 32 | low) - TICKS_TO_1970) / TICKS_PER_US;
}

}  // namespace filetime

#endif
