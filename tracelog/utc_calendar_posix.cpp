/*
 * Splits seconds since 1970 into UTC calendar fields through gmtime_r.
 */
#include <time.h>

#include "utc_calendar.h"

namespace utc_calendar {

bool fields(std::int64_t seconds, Fields* out) {
    const time_t t = static_cast<time_t>(seconds);
    tm calendar{};
    // The cast back catches a time_t too narrow for the value, which would give a wrong date.
    if (static_cast<std::int64_t>(t) != seconds || gmtime_r(&t, &calendar) == nullptr) return false;
    *out = {calendar.tm_year + 1900, calendar.tm_mon + 1, calendar.tm_mday,
            calendar.tm_hour,        calendar.tm_min,     calendar.tm_sec};
    return true;
}

}  // namespace utc_calendar
