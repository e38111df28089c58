// The platform's own calendar for the log's UTC times: one source file per
// platform, chosen by the build.
#ifndef WUK_TRACELOG_UTC_CALENDAR_H
#define WUK_TRACELOG_UTC_CALENDAR_H

#include <cstdint>

namespace utc_calendar {

struct Fields {
    int year;
    int month;   // 1..12
    int day;     // 1..31
    int hour;
    int minute;
    int second;
};

// The UTC date and time of `seconds` since 1970-01-01 00:00 UTC; false when
// the platform cannot say.
bool fields(std::int64_t seconds, Fields* out);

}  // namespace utc_calendar

#endif
