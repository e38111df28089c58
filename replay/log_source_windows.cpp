/*
 * Opens the log through the wide-character calls, so that its path is not limited to the ANSI code
 * page, and converts that path to UTF-8 for messages.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "log_source.h"

namespace log_source {
namespace {

constexpr DWORD WIDE_PATH_SIZE = 32768;  // the longest path Windows takes
constexpr int ENTRY_SIZE = 64;

// Static because 32768 wide characters take 64 kB, much for a stack; each call overwrites it.
wchar_t wide[WIDE_PATH_SIZE];

}  // namespace

Opened open(const char* entry, char* name, std::size_t name_size, std::FILE** file, char* reason,
            std::size_t reason_size) {
    wchar_t wide_entry[ENTRY_SIZE];
    if (MultiByteToWideChar(CP_UTF8, 0, entry, -1, wide_entry, ENTRY_SIZE) == 0)
        return Opened::unnamed;
    const DWORD named = GetEnvironmentVariableW(wide_entry, wide, WIDE_PATH_SIZE);
    if (named == 0) return Opened::unnamed;
    // For a value that does not fit, the call returns the size needed, terminator included.
    if (named >= WIDE_PATH_SIZE ||
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, name, static_cast<int>(name_size), nullptr,
                            nullptr) == 0)
        return Opened::too_long;
    *file = _wfopen(wide, L"rb");
    if (*file != nullptr) return Opened::ok;
    std::strncpy(reason, std::strerror(errno), reason_size - 1);
    // strncpy adds no terminator when the text fills its limit.
    reason[reason_size - 1] = '\0';
    return Opened::cannot_open;
}

}  // namespace log_source
