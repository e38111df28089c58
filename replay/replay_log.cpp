#include "replay_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replay_result.h"

namespace replay_log {
namespace {

enum class Line_Kind { line, end_of_file, cut_short, too_long, too_big };

// No log of real runs comes near this (a run is at most some 300 kB); a
// file that never ends (a device, a pipe that keeps on) stops here.
constexpr unsigned long long MAX_LOG_BYTES = 256ull << 20;

struct Reader {
    std::FILE* file;
    char path[4096];
    unsigned long line;        // number of the line last read, from 1
    unsigned long call_line;   // the line of the last call handed out
    std::uint64_t calls;       // calls handed out
    char text[trace_format::MAX_LINE + 2];
    std::size_t length;
    unsigned long long bytes;  // read so far, both passes
};

Reader reader;

void report(unsigned long line, const char* what, const char* detail = nullptr) {
    if (detail != nullptr)
        std::fprintf(stderr, "wuketc_gen replay: %s:%lu: %s: %s\n", reader.path, line, what, detail);
    else
        std::fprintf(stderr, "wuketc_gen replay: %s:%lu: %s\n", reader.path, line, what);
}

// Reads one line into reader.text without its LF (and a CR before it), at
// most MAX_LINE bytes; a longer line is read to its end and reported as
// too long.
Line_Kind read_line() {
    reader.length = 0;
    bool any = false, too_long = false;
    for (;;) {
        const int c = std::getc(reader.file);
        if (c == EOF) {
            reader.text[reader.length] = '\0';
            if (!any) return Line_Kind::end_of_file;
            ++reader.line;
            return too_long ? Line_Kind::too_long : Line_Kind::cut_short;
        }
        any = true;
        if (++reader.bytes > MAX_LOG_BYTES) return Line_Kind::too_big;
        if (c == '\n') break;
        if (reader.length < trace_format::MAX_LINE + 1)
            reader.text[reader.length++] = static_cast<char>(c);
        else
            too_long = true;
    }
    ++reader.line;
    if (reader.length > 0 && reader.text[reader.length - 1] == '\r') --reader.length;
    reader.text[reader.length] = '\0';
    if (too_long || reader.length > trace_format::MAX_LINE) return Line_Kind::too_long;
    return Line_Kind::line;
}

// The chosen run: 0 for the last.
bool chosen_run(unsigned long* run) {
    *run = 0;
    const char* entry = std::getenv(RUN_ENTRY);
    if (entry == nullptr || *entry == '\0') return true;
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(entry, &end, 10);
    if (entry[0] < '0' || entry[0] > '9' || *end != '\0' || errno != 0 || n == 0) {
        std::fprintf(stderr, "wuketc_gen replay: %s must be a run number from 1\n", RUN_ENTRY);
        return false;
    }
    *run = n;
    return true;
}

}  // namespace

std::uint8_t open() {
    const char* named = std::getenv(PATH_ENTRY);
    if (named == nullptr || *named == '\0') {
        std::fprintf(stderr, "wuketc_gen replay: %s names no log\n", PATH_ENTRY);
        return replay_result::NO_LOG;
    }
    if (std::strlen(named) >= sizeof reader.path) {
        std::fprintf(stderr, "wuketc_gen replay: %s: path too long\n", PATH_ENTRY);
        return replay_result::NO_LOG;
    }
    std::strcpy(reader.path, named);
    unsigned long wanted = 0;
    if (!chosen_run(&wanted)) return replay_result::NO_LOG;
    reader.file = std::fopen(reader.path, "rb");
    if (reader.file == nullptr) {
        std::fprintf(stderr, "wuketc_gen replay: %s: cannot open: %s\n", reader.path,
                     std::strerror(errno));
        return replay_result::NO_LOG;
    }

    // First pass: where each run starts.
    unsigned long runs = 0, start_line = 0;
    long start_offset = -1;
    for (;;) {
        const long offset = std::ftell(reader.file);
        const Line_Kind kind = read_line();
        if (kind == Line_Kind::end_of_file) break;
        if (kind == Line_Kind::too_big) {
            report(reader.line + 1, "the log is longer than any of the trace format (256 MiB)");
            return replay_result::MALFORMED;
        }
        if ((kind == Line_Kind::line || kind == Line_Kind::cut_short) &&
            trace_format::is_header(reader.text)) {
            ++runs;
            if (wanted == 0 || runs == wanted) {
                start_offset = offset;
                start_line = reader.line;
            }
        }
    }
    // A read that failed is no end of the log (a folder opens, then fails).
    if (std::ferror(reader.file)) {
        std::fprintf(stderr, "wuketc_gen replay: %s: cannot read: %s\n", reader.path,
                     std::strerror(errno));
        return replay_result::NO_LOG;
    }
    const unsigned long lines = reader.line;
    if (lines == 0) {
        report(1, "the log is empty");
        return replay_result::EMPTY_LOG;
    }
    if (runs == 0) {
        report(1, "no run header: not a trace log");
        return replay_result::MALFORMED;
    }
    if (start_offset < 0) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "%lu runs in the log", runs);
        report(lines, "no such run", detail);
        return replay_result::EMPTY_LOG;
    }

    if (std::fseek(reader.file, start_offset, SEEK_SET) != 0) {
        report(start_line, "cannot read", std::strerror(errno));
        return replay_result::NO_LOG;
    }
    reader.line = start_line - 1;
    reader.bytes = 0;
    if (read_line() == Line_Kind::cut_short) {
        report(reader.line, "the log ends part-way through this line");
        return replay_result::CUT_SHORT;
    }
    int version = 0;
    const char* why = nullptr;
    if (!trace_format::parse_header(reader.text, &version, &why)) {
        report(reader.line, why);
        return replay_result::MALFORMED;
    }
    // What is replayed, in one line: the run's header, whose fields name the
    // real library, the program and the system that were on site.
    std::fprintf(stderr, "wuketc_gen replay: %s:%lu: replaying %s\n", reader.path, reader.line,
                 reader.text + std::strlen(trace_format::HEADER_PREFIX));
    reader.call_line = reader.line;
    return replay_result::OK;
}

std::uint8_t next(std::uint64_t number, trace_format::Call* call, std::uint8_t* data) {
    for (;;) {
        const Line_Kind kind = read_line();
        char what[96];
        if (kind == Line_Kind::end_of_file ||
            (kind == Line_Kind::line && trace_format::is_header(reader.text))) {
            std::snprintf(what, sizeof what, "call %llu is beyond the end of the recorded run",
                          static_cast<unsigned long long>(number));
            report(kind == Line_Kind::end_of_file ? reader.line + 1 : reader.line, what);
            return replay_result::BEYOND_THE_END;
        }
        if (kind == Line_Kind::cut_short) {
            report(reader.line, "the log ends part-way through this line");
            return replay_result::CUT_SHORT;
        }
        if (kind == Line_Kind::too_long || kind == Line_Kind::too_big) {
            report(reader.line, "line longer than any of the trace format");
            return replay_result::MALFORMED;
        }
        if (reader.text[0] == '#') continue;  // a note
        const char* why = nullptr;
        if (!trace_format::parse_call(reader.text, reader.length, call, data, &why)) {
            report(reader.line, "not a call line of the trace format", why);
            return replay_result::MALFORMED;
        }
        if (call->sequence != reader.calls + 1) {
            std::snprintf(what, sizeof what, "seq=%llu where call %llu was due",
                          static_cast<unsigned long long>(call->sequence),
                          static_cast<unsigned long long>(reader.calls + 1));
            report(reader.line, "calls out of sequence", what);
            return replay_result::MALFORMED;
        }
        ++reader.calls;
        reader.call_line = reader.line;
        return replay_result::OK;
    }
}

const char* file_name() { return reader.path; }

unsigned long line_number() { return reader.call_line; }

}  // namespace replay_log
