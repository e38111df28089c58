/*
 * Forms the real library's path, then loads it and binds its three functions through the Windows
 * loader. Paths are UTF-16 for system calls and UTF-8 for the caller, so choose_path converts its
 * result on the way out and load converts it back. Both work in the one static buffer, whose
 * content lasts only until the next call of either; the caller's UTF-8 text is what carries the
 * path between them.
 */
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "env_path.h"
#include "real_library.h"
#include "refusal.h"

namespace real_library {
namespace {

constexpr wchar_t DEFAULT_FILE[] = L"wuketc_gen_real.dll";
constexpr DWORD WIDE_PATH_SIZE = env_path::WIDE_PATH_SIZE;

wchar_t wide[WIDE_PATH_SIZE];  // one call at a time: the program has one thread

// The length of -1 converts the terminator too, so success means a complete, terminated string; a
// buffer too small gives 0 and so false.
bool to_utf8(const wchar_t* from, char* to, std::size_t size) {
    return WideCharToMultiByte(CP_UTF8, 0, from, -1, to, static_cast<int>(size), nullptr,
                               nullptr) > 0;
}

// A drive path "C:\..." or "C:/...", or a UNC path "\\server\...".
bool is_absolute(const wchar_t* p) {
    // A drive letter alone is not enough: "C:x.dll" depends on that drive's current folder and is
    // refused. The tests stop at the first mismatch, so a short string is not read past its
    // terminator.
    const bool drive = ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) &&
                       p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
    const bool unc = p[0] == L'\\' && p[1] == L'\\';
    return drive || unc;
}

// Takes no reference on the module, so callers have nothing to free.
HMODULE module_of(const void* self) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(self), &module);
    return module;
}

}  // namespace

bool choose_path(const void* self, char* path, std::size_t path_size, char* reason,
                 std::size_t reason_size) {
    const env_path::Read named = env_path::read(PATH_ENTRY, wide);
    if (named == env_path::Read::too_long) return refusal(reason, reason_size, "path too long");
    // Unset or empty: the default, as for the log's entry.
    if (named != env_path::Read::named) {
        // The folder of this library as loaded, whatever the working directory.
        const HMODULE own = module_of(self);
        const DWORD n = own == nullptr ? 0 : GetModuleFileNameW(own, wide, WIDE_PATH_SIZE);
        // A path that does not fit is cut and the buffer size returned, so n equal to
        // WIDE_PATH_SIZE means truncation.
        if (n == 0 || n >= WIDE_PATH_SIZE)
            return refusal(reason, reason_size, "cannot find the tracing library's own folder",
                           GetLastError());
        wchar_t* slash = std::wcsrchr(wide, L'\\');
        // Room is needed for the terminator as well: the folder "C:\a\" has 5 characters and the
        // file name 19, so 24 must be less than the buffer size.
        if (slash == nullptr ||
            static_cast<std::size_t>(slash + 1 - wide) + std::wcslen(DEFAULT_FILE) >= WIDE_PATH_SIZE)
            return refusal(reason, reason_size, "cannot find the tracing library's own folder");
        std::wcscpy(slash + 1, DEFAULT_FILE);
    }
    if (!to_utf8(wide, path, path_size)) return refusal(reason, reason_size, "path too long");
    return true;
}

bool load(const char* path, const void* self, Functions* functions, char* reason,
          std::size_t reason_size) {
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, WIDE_PATH_SIZE) == 0)
        return refusal(reason, reason_size, "path too long");
    if (!is_absolute(wide)) return refusal(reason, reason_size, "not an absolute path");
    // A full path, and the real library's own dependencies from its folder:
    // no search path decides what loads.
    const HMODULE library = LoadLibraryExW(wide, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) return refusal(reason, reason_size, "cannot be loaded", GetLastError());
    const FARPROC init = GetProcAddress(library, REAL_INIT_NAME);
    const FARPROC write = GetProcAddress(library, REAL_WRITE_NAME);
    const FARPROC read = GetProcAddress(library, REAL_READ_NAME);
    const char* missing = init == nullptr ? "lacks " REAL_INIT_NAME
                          : write == nullptr ? "lacks " REAL_WRITE_NAME
                          : read == nullptr ? "lacks " REAL_READ_NAME
                                            : nullptr;
    // Loading a module already in the process returns its existing handle, so comparing handles is
    // enough. This reason replaces one about a lacking function, and FreeLibrary then drops only
    // the reference just taken.
    if (library == module_of(self)) missing = "is the tracing library itself";
    if (missing != nullptr) {
        FreeLibrary(library);
        return refusal(reason, reason_size, missing);
    }
    // Written only after the checks, so a refusal leaves the caller's table untouched. The library
    // stays loaded for as long as these pointers may be used.
    functions->init = reinterpret_cast<Init_Function>(reinterpret_cast<void*>(init));
    functions->write = reinterpret_cast<Write_Function>(reinterpret_cast<void*>(write));
    functions->read = reinterpret_cast<Read_Function>(reinterpret_cast<void*>(read));
    return true;
}

}  // namespace real_library
