// The trace log as the operating system holds it: one source file per
// platform, chosen by the build. A log is written by one run at a time (a
// run holds the unit's four ports, which a second program cannot have):
// each line with one system call on a descriptor opened for appending, so
// that a run killed part-way leaves whole lines before it, and no lock.
#ifndef WUK_TRACE_LOG_FILE_H
#define WUK_TRACE_LOG_FILE_H

#include <cstddef>

namespace log_file {

// Opens the file named by the environment entry `entry` (`default_name`
// when the entry is unset or empty) for appending, creating it, without
// waiting on whatever the name leads to; only a regular file is taken. Its
// name, as UTF-8, goes into `name` for messages either way. False with a
// reason when no log is taken.
bool open(const char* entry, const char* default_name, char* name, std::size_t name_size,
          char* reason, std::size_t reason_size);

// Joins this run to the runs before it in the log: when its last byte is
// no newline (a run cut off part-way through a line), ends that line,
// marked as cut (trace_format::CUT_MARK).
void join();

// Appends `length` bytes with one system call, a line's LF as the
// platform ends a line (CR LF on Windows). False with a reason when they
// did not all go out.
bool append(const char* bytes, std::size_t length, char* reason, std::size_t reason_size);

void close();

}  // namespace log_file

#endif
