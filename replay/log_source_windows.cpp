/*
 * Opens the log through the wide-character file call, since the name may hold any Unicode
 * character, and gives the caller a UTF-8 copy for messages.
 */
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "env_path.h"
#include "log_source.h"

namespace log_source {
namespace {

// Shared by every call, so calls must not overlap.
wchar_t wide[env_path::WIDE_PATH_SIZE];

}  // namespace

Opened open(const char* entry, char* name, std::size_t name_size, std::FILE** file, char* reason,
            std::size_t reason_size) {
    const env_path::Read named = env_path::read(entry, wide);
    if (named == env_path::Read::unnamed || named == env_path::Read::bad_name) return Opened::unnamed;
    // Length -1 converts the terminator too; 0 means the conversion failed, as when name is too
    // small.
    if (named == env_path::Read::too_long ||
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, name, static_cast<int>(name_size), nullptr,
                            nullptr) == 0)
        return Opened::too_long;
    *file = _wfopen(wide, L"rb");
    if (*file != nullptr) return Opened::ok;
    std::strncpy(reason, std::strerror(errno), reason_size - 1);
    reason[reason_size - 1] = '\0';
    return Opened::cannot_open;
}

}  // namespace log_source
