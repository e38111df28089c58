#include <windows.h>

#include <cstdint>

#include "filetime.h"
#include "utc_calendar.h"

namespace utc_calendar {

// The system's calendar rather than the runtime's gmtime_s, which takes no
// time before 1970.
bool fields(std::int64_t seconds, Fields* out) {
    constexpr std::int64_t LATEST = (INT64_MAX - filetime::TICKS_TO_1970) / filetime::TICKS_PER_SECOND;
    constexpr std::int64_t EARLIEST = -filetime::TICKS_TO_1970 / filetime::TICKS_PER_SECOND;
    if (seconds > LATEST || seconds < EARLIEST) return false;
    const std::int64_t ticks = seconds * filetime::TICKS_PER_SECOND + filetime::TICKS_TO_1970;
    FILETIME file_time{};
    file_time.dwLowDateTime = static_cast<DWORD>(ticks);
    file_time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME calendar{};
    if (!FileTimeToSystemTime(&file_time, &calendar)) return false;
    *out = {calendar.wYear, calendar.wMonth, calendar.wDay,
            calendar.wHour, calendar.wMinute, calendar.wSecond};
    return true;
}

}  // namespace utc_calendar
