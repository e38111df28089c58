#include "replay_log.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "decimal.h"
#include "log_source.h"
#include "results.h"
#include "run_reader.h"

namespace replay_log {
namespace {

constexpr char PREFIX[] = "wuketc_gen replay";

run_reader::Reader reader;

// The chosen run: 0 for the last.
bool chosen_run(unsigned long* run) {
    *run = 0;
    const char* entry = std::getenv(RUN_ENTRY);
    if (entry == nullptr || *entry == '\0') return true;
    std::uint64_t n = 0;
    if (!decimal::read_all(entry, std::strchr(entry, '\0'), ULONG_MAX, &n) || n == 0) {
        std::fprintf(stderr, "%s: %s must be a run number from 1\n", PREFIX, RUN_ENTRY);
        return false;
    }
    *run = static_cast<unsigned long>(n);
    return true;
}

bool open_file() {
    char path[4096];
    char reason[256];
    const log_source::Opened opened =
        log_source::open(PATH_ENTRY, path, sizeof path, &reader.file, reason, sizeof reason);
    reader.prefix = PREFIX;
    reader.path = path;
    switch (opened) {
    case log_source::Opened::ok:
        return true;
    case log_source::Opened::unnamed:
        std::fprintf(stderr, "%s: %s names no log\n", PREFIX, PATH_ENTRY);
        return false;
    case log_source::Opened::too_long:
        std::fprintf(stderr, "%s: %s: path too long\n", PREFIX, PATH_ENTRY);
        return false;
    case log_source::Opened::cannot_open:
        std::fprintf(stderr, "%s: %s: cannot open: %s\n", PREFIX, path, reason);
        return false;
    }
    return false;
}

}  // namespace

std::uint8_t open() {
    if (!open_file()) return replay_result::NO_LOG;
    unsigned long wanted = 0;
    if (!chosen_run(&wanted)) return replay_result::NO_LOG;
    const std::uint8_t status = run_reader::read_run(reader, wanted);
    if (status != replay_result::OK) return status;
    // What is replayed, in one line: the run's header, whose fields name the
    // real library, the program and the system that were on site.
    std::fprintf(stderr, "%s: %s:%lu: replaying %.*s\n", PREFIX, reader.path.c_str(),
                 reader.run_lines[0].number,
                 static_cast<int>(run_reader::header(reader).size() - std::strlen(trace_format::HEADER_PREFIX)),
                 run_reader::header(reader).data() + std::strlen(trace_format::HEADER_PREFIX));
    return replay_result::OK;
}

std::uint8_t next(std::uint64_t number, trace_format::Call* call, std::uint8_t* data) {
    const std::uint8_t status = run_reader::next(reader, call, data);
    if (status == replay_result::BEYOND_THE_END) {
        char what[96];
        std::snprintf(what, sizeof what, "call %llu is beyond the end of the recorded run",
                      static_cast<unsigned long long>(number));
        run_reader::report(reader, reader.run_end, what);
    }
    return status;
}

const char* file_name() { return reader.path.c_str(); }

unsigned long line_number() { return reader.call_line; }

}  // namespace replay_log
