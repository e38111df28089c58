#include "trace_log.h"

#include <cstdio>

#include "log_file.h"

namespace trace_log {
namespace {

bool tracing = false;
// A copy: the program changes its environment later (SET Time's TZ entry).
char path[4096];

}  // namespace

bool start(const char* first_line, std::size_t length, char* reason, std::size_t reason_size) {
    if (!log_file::open(PATH_ENTRY, DEFAULT_PATH, path, sizeof path, reason, reason_size)) return false;
    // A run cut off part-way through a line (killed, or its disk full) must
    // not glue its last line to this run's header.
    log_file::join();
    if (!log_file::append(first_line, length, reason, reason_size)) {
        log_file::close();
        return false;
    }
    tracing = true;
    return true;
}

const char* name() { return path; }

void write_line(const char* line, std::size_t length) {
    if (!tracing) return;
    char reason[256];
    if (!log_file::append(line, length, reason, sizeof reason)) {
        std::fprintf(stderr, "wuketc_gen trace: tracing is off: cannot write log \"%s\": %s\n", path,
                     reason);
        log_file::close();
        tracing = false;
    }
}

}  // namespace trace_log
