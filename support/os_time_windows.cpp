#include <windows.h>

#include "filetime.h"
#include "os_time.h"

namespace os_time {

constexpr std::int64_t US_PER_SECOND = 1000000;
constexpr std::int64_t US_PER_MS = 1000;

std::int64_t monotonic_us() {
    LARGE_INTEGER count{}, frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    const std::int64_t seconds = count.QuadPart / frequency.QuadPart;
    const std::int64_t rest = count.QuadPart % frequency.QuadPart;
    return seconds * US_PER_SECOND + rest * US_PER_SECOND / frequency.QuadPart;
}

namespace {

using Read_System_Time = void(WINAPI*)(FILETIME*);

// The precise system time (to well under a microsecond) came with Windows 8;
// Windows 7 has only the one that moves on each clock tick. Looked up once,
// by name, so that whatever links this still loads where it is missing.
Read_System_Time system_time_reader() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC precise =
        kernel != nullptr ? GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
    if (precise == nullptr) return GetSystemTimeAsFileTime;
    return reinterpret_cast<Read_System_Time>(reinterpret_cast<void*>(precise));
}

}  // namespace

std::int64_t utc_us() {
    static const Read_System_Time read_system_time = system_time_reader();
    FILETIME now{};
    read_system_time(&now);
    return filetime::utc_us(now.dwHighDateTime, now.dwLowDateTime);
}

void sleep_us(std::int64_t us) {
    if (us <= 0) return;
    // Adding half a millisecond before the division rounds to the nearest: 1500 us becomes 2 and
    // 1499 us becomes 1.
    Sleep(static_cast<DWORD>((us + US_PER_MS / 2) / US_PER_MS));
}

unsigned long process_id() { return GetCurrentProcessId(); }

unsigned long thread_id() { return GetCurrentThreadId(); }

}  // namespace os_time
