// Who ran: the facts a run's header records beside the real library's path,
// so that a log from site names the vendor's library, the program and the
// system it ran on. Gathered once, at a run's first call.
//
//   tracer_version=1.0.0                 this tracing library's version
//   real_size=123904                     the real library's size in bytes
//   real_mtime=2026-12-22T09:45:51.000000Z   its modification time, UTC
//   real_sha256=9f86d0...                its SHA-256, lowercase hex
//   real_version=1.0.0.0                 its fixed file version (Windows)
//   program="C:\wuk\wuk.exe"             the program's path
//   program_version=1.0.0.0              its fixed file version (Windows)
//   os="Windows 6.1.7601 WOW64"          the system's name, version and, on
//                                        Windows, WOW64 when 32-bit on 64-bit
// A fact that cannot be learned (no such file, no version resource) is left
// out. The real library is hashed only when it is a regular file, and no
// further than the size first seen: a FIFO or a device would never end.
#ifndef WUK_TRACE_IDENTITY_H
#define WUK_TRACE_IDENTITY_H

#include <cstddef>
#include <cstdint>

namespace identity {

// Room for every field with two paths of real_library::PATH_SIZE.
constexpr std::size_t TEXT_SIZE = 9216;

// The fields above, each after one blank, into `out`; "" when they do not fit.
// Null when the real library may be tried, else why not: it is no regular
// file, or it changed while it was hashed (its facts are then left out).
const char* describe(const char* real_path, char* out, std::size_t size);

// What each platform's source file provides.
namespace os {

struct File_Facts {
    std::uint64_t size;
    std::int64_t mtime_us;  // since 1970-01-01 00:00 UTC
};

constexpr std::size_t SHA256_HEX_SIZE = 65;  // 64 digits and the zero
constexpr std::size_t VERSION_SIZE = 24;     // "65535.65535.65535.65535"

enum class Hashed { ok, missing, not_regular, changed, unreadable };

// The facts of the file at `path` and its SHA-256 in lowercase hex, read
// only when it is a regular file and no further than the size first seen;
// `changed` when its size or modification time after the hash is not what
// they were before it. `facts` holds with `ok` and `unreadable`.
Hashed hash_file(const char* path, File_Facts* facts, char* digits);
// The four numbers of a binary's fixed file version, dotted; false where the
// platform keeps none.
bool file_version(const char* path, char* out, std::size_t size);
bool program_path(char* out, std::size_t size);
void system_name(char* out, std::size_t size);

}  // namespace os
}  // namespace identity

#endif
