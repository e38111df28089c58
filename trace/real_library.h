// Finding and loading the real controller library behind the tracing
// library: one source file per platform, chosen by the build.
#ifndef WUK_TRACE_REAL_LIBRARY_H
#define WUK_TRACE_REAL_LIBRARY_H

#include <cstddef>
#include <cstdint>

#include "controller_link.h"

namespace real_library {

using Init_Function = std::uint8_t(WUKETC_CALL*)(const std::uint8_t*, int, int, int, int, int);
using Write_Function = std::uint8_t(WUKETC_CALL*)(const std::uint16_t*, const std::uint8_t*);
using Read_Function = std::uint8_t(WUKETC_CALL*)(std::uint16_t*, std::uint8_t*);

struct Functions {
    Init_Function init;
    Write_Function write;
    Read_Function read;
};

// The environment entry that names the real library by absolute path.
constexpr char PATH_ENTRY[] = "WUKETC_REAL";

constexpr std::size_t PATH_SIZE = 4096;    // bytes of a path, UTF-8
constexpr std::size_t REASON_SIZE = 512;

// The real library's path into `path`: the WUKETC_REAL entry (unless unset
// or empty), or else the
// platform's default file name in the folder of the module that holds
// `self` (an address inside the tracing library). False with a reason when no
// path can be formed.
bool choose_path(const void* self, char* path, std::size_t path_size, char* reason,
                 std::size_t reason_size);

// Loads the library at `path`, which must be absolute, must not be the
// module that holds `self`, and must export the three functions. False with
// a reason, and nothing left loaded, otherwise.
bool load(const char* path, const void* self, Functions* functions, char* reason,
          std::size_t reason_size);

}  // namespace real_library

#endif
