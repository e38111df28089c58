#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "clock.h"
#include "os_time.h"

namespace os_clock {

// FILETIME counts 100 ns from 1601-01-01; this many lie before 1970.
constexpr std::int64_t FILETIME_TICKS_TO_1970 = 116444736000000000LL;

using Read_System_Time = void(WINAPI*)(FILETIME*);

// The precise system time (to well under a microsecond) came with Windows 8;
// Windows 7 has only the one that moves on each clock tick. Looked up once,
// by name, so that the library still loads where it is missing.
Read_System_Time system_time_reader() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC precise =
        kernel != nullptr ? GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
    if (precise == nullptr) return GetSystemTimeAsFileTime;
    return reinterpret_cast<Read_System_Time>(reinterpret_cast<void*>(precise));
}

std::int64_t utc_microseconds() {
    static const Read_System_Time read_system_time = system_time_reader();
    FILETIME now{};
    read_system_time(&now);
    const std::int64_t ticks =
        static_cast<std::int64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    return (ticks - FILETIME_TICKS_TO_1970) / 10;
}

double monotonic_seconds() { return static_cast<double>(os_time::monotonic_us()) / 1e6; }

unsigned long process_id() { return GetCurrentProcessId(); }

unsigned long thread_id() { return GetCurrentThreadId(); }

}  // namespace os_clock
