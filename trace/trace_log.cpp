#include "trace_log.h"

#include <cstdio>

#include "log_file.h"

namespace trace_log {
namespace {

bool tracing = false;
// A copy: the program changes its environment later (SET Time's TZ entry).
char path[4096];

void tracing_off(const char* what, const char* reason) {
    std::fprintf(stderr, "wuketc_gen trace: tracing is off: cannot %s log \"%s\": %s\n", what, path,
                 reason);
}

}  // namespace

void open() {
    char reason[256];
    tracing = log_file::open(PATH_ENTRY, DEFAULT_PATH, path, sizeof path, reason, sizeof reason);
    if (!tracing) {
        tracing_off("open", reason);
        return;
    }
    // A run cut off part-way through a line (killed, or its disk full) must
    // not glue its last line to this run's header.
    log_file::join();
}

void write_line(const char* line, std::size_t length) {
    if (!tracing) return;
    char reason[256];
    if (!log_file::append(line, length, reason, sizeof reason)) {
        tracing_off("write", reason);
        log_file::close();
        tracing = false;
    }
}

}  // namespace trace_log
