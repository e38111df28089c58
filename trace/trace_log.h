// The tracing library's log file: appended to, each line written whole with
// one system call as its call returns, so that a crash or a kill keeps every
// line before it. A log that cannot be opened, is no regular file, or takes
// not even the run's first line (a full disk) refuses the run: no trace is
// lost without a word. One that fails later, part-way through the run, turns
// tracing off with one line on standard error; the calls go on unchanged.
#ifndef WUK_TRACE_LOG_H
#define WUK_TRACE_LOG_H

#include <cstddef>

namespace trace_log {

constexpr char PATH_ENTRY[] = "WUKETC_TRACE_LOG";
constexpr char DEFAULT_PATH[] = "wuketc_trace.log";  // in the working directory

// Opens the log named by WUKETC_TRACE_LOG (the default when unset or
// empty) and writes the run's first line. False with the reason, the log
// closed, when the log cannot be used.
bool start(const char* first_line, std::size_t length, char* reason, std::size_t reason_size);

// The log's name as given, for messages.
const char* name();

// Writes one whole line; nothing once tracing is off.
void write_line(const char* line, std::size_t length);

}  // namespace trace_log

#endif
