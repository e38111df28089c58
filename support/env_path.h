// An environment entry read as a wide path, as Windows names files beyond
// the code page: the tracing library's log and real library, the replay's
// log. Windows only.
#ifndef WUK_SUPPORT_ENV_PATH_H
#define WUK_SUPPORT_ENV_PATH_H

#include <cstddef>

namespace env_path {

constexpr std::size_t WIDE_PATH_SIZE = 32768;  // the longest path Windows takes

enum class Read {
    named,     // `path` holds the entry's value
    unnamed,   // the entry is unset or empty
    too_long,  // its value does not fit WIDE_PATH_SIZE
    bad_name,  // `entry` is no UTF-8 name of at most 63 characters
};

// The value of the environment entry `entry` (UTF-8) into `path`, which
// holds WIDE_PATH_SIZE characters.
Read read(const char* entry, wchar_t* path);

}  // namespace env_path

#endif
