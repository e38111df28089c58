#include <windows.h>

#include "env_path.h"

namespace env_path {

constexpr int ENTRY_SIZE = 64;

Read read(const char* entry, wchar_t* path) {
    wchar_t wide_entry[ENTRY_SIZE];
    if (MultiByteToWideChar(CP_UTF8, 0, entry, -1, wide_entry, ENTRY_SIZE) == 0)
        return Read::bad_name;
    const DWORD named = GetEnvironmentVariableW(wide_entry, path, WIDE_PATH_SIZE);
    if (named >= WIDE_PATH_SIZE) return Read::too_long;
    return named == 0 ? Read::unnamed : Read::named;
}

}  // namespace env_path
