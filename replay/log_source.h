// Opening the log to replay, as the operating system names files: one
// source file per platform, chosen by the build.
#ifndef WUK_REPLAY_LOG_SOURCE_H
#define WUK_REPLAY_LOG_SOURCE_H

#include <cstddef>
#include <cstdio>

namespace log_source {

enum class Opened { ok, unnamed, too_long, cannot_open };

// Opens the file named by the environment entry `entry` for reading in
// binary, its name as UTF-8 into `name` for messages. A FIFO that nobody
// writes does not hold the open up: reading it then finds its end at once.
// With cannot_open, the reason goes into `reason`.
Opened open(const char* entry, char* name, std::size_t name_size, std::FILE** file, char* reason,
            std::size_t reason_size);

}  // namespace log_source

#endif
