// The unit's own clock: the host's UTC clock plus whatever offset the last
// SET time request put on it. Times pass in as host milliseconds so that
// the clock holds no hidden reading of its own.
#ifndef WUK_SIM_UNIT_CLOCK_H
#define WUK_SIM_UNIT_CLOCK_H

#include <cstdint>

// Milliseconds since 1970-01-01 00:00 UTC by the host (CLOCK_REALTIME).
std::int64_t host_utc_ms();

class Unit_Clock {
public:
    struct Reading {
        std::int64_t seconds;        // whole seconds since the epoch, rounded down
        std::uint16_t milliseconds;  // 0..999
    };

    // From now on the clock reads `seconds` and `milliseconds` at host time
    // `host_ms`, and runs on with the host. Milliseconds past 999 carry.
    void set(std::int32_t seconds, std::uint16_t milliseconds, std::int64_t host_ms);

    Reading read(std::int64_t host_ms) const;

private:
    std::int64_t offset_ms_ = 0;
};

#endif
