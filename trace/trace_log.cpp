#include "trace_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trace_log {
namespace {

std::FILE* file = nullptr;
// A copy: the program changes its environment later (SET Time's TZ entry).
char path[4096];

void tracing_off(const char* what, int error) {
    std::fprintf(stderr, "wuketc_gen trace: tracing is off: cannot %s log \"%s\": %s\n", what, path,
                 std::strerror(error));
}

}  // namespace

void open() {
    const char* named = std::getenv(PATH_ENTRY);
    if (named == nullptr || *named == '\0') named = DEFAULT_PATH;
    if (std::strlen(named) >= sizeof path) {
        std::snprintf(path, sizeof path, "%.64s...", named);
        tracing_off("open", ENAMETOOLONG);
        return;
    }
    std::strcpy(path, named);
    // Binary: the same bytes on every platform, lines end in LF. Opened for
    // reading too, for its last byte; every write still goes to the end.
    file = std::fopen(path, "a+b");
    if (file == nullptr) {
        tracing_off("open", errno);
        return;
    }
    // A run cut off part-way through a line (killed, or its disk full) must
    // not glue its last line to this run's header.
    const bool cut_off = std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) != '\n';
    std::fseek(file, 0, SEEK_END);  // from reading to writing
    if (cut_off) write_line("\n", 1);
}

void write_line(const char* line, std::size_t length) {
    if (file == nullptr) return;
    errno = 0;
    if (std::fwrite(line, 1, length, file) != length || std::fflush(file) != 0) {
        tracing_off("write", errno != 0 ? errno : EIO);
        std::fclose(file);
        file = nullptr;
    }
}

}  // namespace trace_log
