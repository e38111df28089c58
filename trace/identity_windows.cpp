#include <windows.h>
#include <bcrypt.h>

#include <cstdio>

#include "env_path.h"
#include "filetime.h"
#include "hex.h"
#include "identity.h"

namespace identity::os {
namespace {

using env_path::WIDE_PATH_SIZE;

// The length -1 converts the terminator too, so even an empty path counts as 1 and zero means
// failure alone.
bool to_wide(const char* path, wchar_t* wide) {
    return MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, WIDE_PATH_SIZE) != 0;
}

bool to_utf8(const wchar_t* wide, char* out, std::size_t size) {
    return WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, static_cast<int>(size), nullptr,
                               nullptr) != 0;
}

// BCrypt's SHA-256 of the first `size` bytes of an open file; false when
// they cannot all be read. Windows 7 wants the hash object's memory from
// the caller.
bool digest_of(HANDLE file, std::uint64_t size, unsigned char* digest) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return false;
    static unsigned char object[1024];
    DWORD object_size = 0, got = 0;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH,
                                reinterpret_cast<PUCHAR>(&object_size), sizeof object_size, &got,
                                0) == 0 &&
              object_size <= sizeof object &&
              BCryptCreateHash(algorithm, &hash, object, object_size, nullptr, 0, 0) == 0;
    static unsigned char chunk[16384];
    std::uint64_t left = size;
    while (ok && left > 0) {
        DWORD n = 0;
        const DWORD want = left < sizeof chunk ? static_cast<DWORD>(left) : sizeof chunk;
        ok = ReadFile(file, chunk, want, &n, nullptr) && n > 0 && BCryptHashData(hash, chunk, n, 0) == 0;
        left -= n;
    }
    ok = ok && BCryptFinishHash(hash, digest, 32, 0) == 0;
    if (hash != nullptr) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok;
}

File_Facts facts_of(DWORD size_high, DWORD size_low, const FILETIME& written) {
    return {static_cast<std::uint64_t>(size_high) << 32 | size_low,
            filetime::utc_us(written.dwHighDateTime, written.dwLowDateTime)};
}

bool facts_of(HANDLE file, File_Facts* facts) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return false;
    *facts = facts_of(info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
    return true;
}

bool same(const File_Facts& a, const File_Facts& b) {
    return a.size == b.size && a.mtime_us == b.mtime_us;
}

bool wide_file_version(const wchar_t* path, char* out, std::size_t size) {
    DWORD ignored = 0;
    // Zero when the file carries no version resource.
    const DWORD bytes = GetFileVersionInfoSizeW(path, &ignored);
    static unsigned char info[65536];
    if (bytes == 0 || bytes > sizeof info || !GetFileVersionInfoW(path, 0, bytes, info))
        return false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block: `fixed` then points into `info`, so nothing is freed, and the next call
    // overwrites it.
    if (!VerQueryValueW(info, L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD)
        return false;
    std::snprintf(out, size, "%u.%u.%u.%u", static_cast<unsigned>(HIWORD(fixed->dwFileVersionMS)),
                  static_cast<unsigned>(LOWORD(fixed->dwFileVersionMS)),
                  static_cast<unsigned>(HIWORD(fixed->dwFileVersionLS)),
                  static_cast<unsigned>(LOWORD(fixed->dwFileVersionLS)));
    return true;
}

}  // namespace

Hashed hash_file(const char* path, File_Facts* facts, char* digits) {
    static wchar_t wide[WIDE_PATH_SIZE];
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!to_wide(path, wide) || !GetFileAttributesExW(wide, GetFileExInfoStandard, &data))
        return Hashed::missing;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return Hashed::not_regular;
    *facts = facts_of(data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
    const HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Hashed::unreadable;
    unsigned char digest[32];
    File_Facts now{};
    Hashed hashed = Hashed::unreadable;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        hashed = Hashed::not_regular;
    } else if (!facts_of(file, &now) || !same(now, *facts)) {
        hashed = Hashed::changed;
    } else {
        const bool read_whole = digest_of(file, facts->size, digest);
        hashed = !facts_of(file, &now) || !same(now, *facts) ? Hashed::changed
                 : read_whole                                 ? Hashed::ok
                                                              : Hashed::unreadable;
    }
    CloseHandle(file);
    if (hashed != Hashed::ok) return hashed;
    digits[hex::write(digest, sizeof digest, '\0', digits)] = '\0';
    return Hashed::ok;
}

bool file_version(const char* path, char* out, std::size_t size) {
    static wchar_t wide[WIDE_PATH_SIZE];
    return to_wide(path, wide) && wide_file_version(wide, out, size);
}

bool program_path(char* out, std::size_t size) {
    static wchar_t wide[WIDE_PATH_SIZE];
    const DWORD n = GetModuleFileNameW(nullptr, wide, WIDE_PATH_SIZE);
    // A path that was cut returns the full buffer size, hence the strict upper bound.
    return n > 0 && n < WIDE_PATH_SIZE && to_utf8(wide, out, size);
}

void system_name(char* out, std::size_t size) {
    // GetVersionEx reports what the program's manifest asks for, not what
    // runs; ntdll's RtlGetVersion tells the truth. Looked up by name: it has
    // no import library here.
    using Get_Version = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    // RtlGetVersion reads this size to learn which structure it got.
    version.dwOSVersionInfoSize = sizeof version;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const FARPROC found = ntdll != nullptr ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    const bool known =
        found != nullptr &&
        reinterpret_cast<Get_Version>(reinterpret_cast<void*>(found))(&version) == 0;
    // Stays FALSE when the call fails, which leaves the suffix off.
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    if (known)
        std::snprintf(out, size, "Windows %lu.%lu.%lu%s", version.dwMajorVersion,
                      version.dwMinorVersion, version.dwBuildNumber, wow64 ? " WOW64" : "");
    else
        std::snprintf(out, size, "Windows%s", wow64 ? " WOW64" : "");
}

}  // namespace identity::os
