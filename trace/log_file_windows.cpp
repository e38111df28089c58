#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "env_path.h"
#include "log_file.h"
#include "trace_format.h"
#include "refusal.h"

namespace log_file {
namespace {

HANDLE file = INVALID_HANDLE_VALUE;
wchar_t wide[env_path::WIDE_PATH_SIZE];  // one call at a time: the program has one thread

OVERLAPPED at(DWORD low, DWORD high) {
    OVERLAPPED where{};
    where.Offset = low;
    where.OffsetHigh = high;
    return where;
}

// Windows' line end, CR LF, in place of the format's LF: each line still
// with one call, so that a run killed part-way leaves whole lines.
bool write_all(const char* bytes, std::size_t length) {
    static char line[trace_format::MAX_LINE + 2];
    if (length > 0 && bytes[length - 1] == '\n' && length < sizeof line) {
        std::memcpy(line, bytes, length - 1);
        line[length - 1] = '\r';
        line[length] = '\n';
        bytes = line;
        ++length;
    }
    DWORD written = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

// True when the last part of `path`, up to its first dot and without
// trailing blanks, is one of the device names that Windows reserves.
bool reserved_device(const wchar_t* path) {
    const wchar_t* base = path;
    for (const wchar_t* c = path; *c != L'\0'; ++c)
        if (*c == L'\\' || *c == L'/' || *c == L':') base = c + 1;
    std::size_t length = 0;
    while (base[length] != L'\0' && base[length] != L'.') ++length;
    while (length > 0 && base[length - 1] == L' ') --length;
    static const wchar_t* const NAMES[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* name : NAMES)
        if (std::wcslen(name) == length && _wcsnicmp(base, name, length) == 0) return true;
    // COM1 to COM9 and LPT1 to LPT9.
    return length == 4 && (_wcsnicmp(base, L"COM", 3) == 0 || _wcsnicmp(base, L"LPT", 3) == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

}  // namespace

bool open(const char* entry, const char* default_name, char* name, std::size_t name_size,
          char* reason, std::size_t reason_size) {
    const env_path::Read named = env_path::read(entry, wide);
    if (named == env_path::Read::bad_name) return refusal(reason, reason_size, "bad entry name");
    if (named == env_path::Read::too_long) {
        std::snprintf(name, name_size, "%s", entry);
        return refusal(reason, reason_size, "path too long");
    }
    if (named == env_path::Read::unnamed &&
        MultiByteToWideChar(CP_UTF8, 0, default_name, -1, wide, env_path::WIDE_PATH_SIZE) == 0)
        return refusal(reason, reason_size, "bad default name");
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, name, static_cast<int>(name_size), nullptr,
                            nullptr) == 0) {
        std::snprintf(name, name_size, "%s", entry);
        return refusal(reason, reason_size, "path too long");
    }
    // CON, NUL, COM1 and the rest name a device in any folder, with any
    // extension: refused as that before anything opens one.
    if (reserved_device(wide)) return refusal(reason, reason_size, "a reserved device name of Windows");
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
    // of the file as it is then. Read too, for the last byte.
    file = CreateFileW(wide, FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return refusal(reason, reason_size, "cannot open", GetLastError());
    // A device (NUL, CON, a COM port) or a pipe is no log.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        close();
        return refusal(reason, reason_size, "not a regular file");
    }
    return true;
}

void join() {
    LARGE_INTEGER size{};
    char last = '\n';
    DWORD got = 0;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        const LONGLONG end = size.QuadPart - 1;
        OVERLAPPED where = at(static_cast<DWORD>(end), static_cast<DWORD>(end >> 32));
        const char cut_end[] = {trace_format::CUT_MARK, '\n'};
        if (ReadFile(file, &last, 1, &got, &where) && got == 1 && last != '\n')
            write_all(cut_end, sizeof cut_end);
    }
}

bool append(const char* bytes, std::size_t length, char* reason, std::size_t reason_size) {
    return write_all(bytes, length) || refusal(reason, reason_size, "cannot write", GetLastError());
}

void close() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
}

}  // namespace log_file
