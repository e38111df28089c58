#include "replay_log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "decimal.h"
#include "log_source.h"
#include "results.h"

namespace replay_log {
namespace {

// cut_short: the log ends part-way through it; cut: ended by the next run
// (trace_format::CUT_MARK); endless: no end within MAX_RUN_BYTES.
enum class Line_Kind { line, end_of_file, cut_short, cut, too_long, endless };

// What is kept of one run: its lines' text and where each stands. A log
// may be of any size; the replay keeps the run it replays and no more. No
// run of the tracing library comes near this (a run is some 300 kB); a
// line that never ends (a device, a pipe that keeps on) stops here too.
constexpr std::size_t MAX_RUN_BYTES = 64u << 20;

// A line of the chosen run, kept as it was read: its text (zero-terminated)
// in the run's text, or none for a line too long for the format.
struct Kept_Line {
    Line_Kind kind;
    unsigned long number;
    std::size_t at;
    std::size_t length;
};

struct Reader {
    std::FILE* file;
    char path[4096];
    unsigned long line;        // number of the line last read, from 1
    char text[trace_format::MAX_LINE + 2];
    std::size_t length;

    // The chosen run, read in the one pass over the log: a pipe can be
    // read only once.
    std::string run_text;
    std::vector<Kept_Line> run_lines;  // its header first
    bool run_too_big;                  // lines left out past MAX_RUN_BYTES
    unsigned long run_end;             // the line after its last
    std::size_t next_line;             // the next of run_lines to hand out
    unsigned long call_line;           // the line of the last call handed out
    std::uint64_t calls;               // calls handed out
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
// too long. The log's first bytes, when they are a byte order mark, are
// no line's.
Line_Kind read_line() {
    const std::string_view bom = trace_format::BYTE_ORDER_MARK;
    reader.length = 0;
    bool any = false, too_long = false;
    std::size_t bytes = 0;
    for (;;) {
        const int c = std::getc(reader.file);
        if (c == EOF) {
            reader.text[reader.length] = '\0';
            if (!any) return Line_Kind::end_of_file;
            ++reader.line;
            if (too_long) return Line_Kind::too_long;
            // The mark alone, its line end not written, is the mark still.
            return trace_format::is_cut({reader.text, reader.length}) ? Line_Kind::cut : Line_Kind::cut_short;
        }
        any = true;
        if (++bytes > MAX_RUN_BYTES) {
            ++reader.line;
            return Line_Kind::endless;
        }
        if (c == '\n') break;
        if (reader.length < trace_format::MAX_LINE + 1)
            reader.text[reader.length++] = static_cast<char>(c);
        else
            too_long = true;
        if (reader.line == 0 && bytes == bom.size() && std::string_view(reader.text, reader.length) == bom)
            reader.length = 0;
    }
    ++reader.line;
    if (reader.length > 0 && reader.text[reader.length - 1] == '\r') --reader.length;
    reader.text[reader.length] = '\0';
    if (too_long || reader.length > trace_format::MAX_LINE) return Line_Kind::too_long;
    if (trace_format::is_cut({reader.text, reader.length})) return Line_Kind::cut;
    return Line_Kind::line;
}

void keep(Line_Kind kind) {
    const std::size_t length = kind == Line_Kind::too_long ? 0 : reader.length;
    const std::size_t kept = reader.run_text.size() + reader.run_lines.size() * sizeof(Kept_Line);
    if (kept + length + 1 + sizeof(Kept_Line) > MAX_RUN_BYTES) {
        reader.run_too_big = true;
        return;
    }
    reader.run_lines.push_back({kind, reader.line, reader.run_text.size(), length});
    reader.run_text.append(reader.text, length);
    reader.run_text.push_back('\0');
}

// A fault of the line itself, whatever it holds, reported, in the order
// that every reader of the format checks them: too long, cut and ended by
// the next run, a control character (a CR alone among them), cut short by
// the log's end. OK for none.
std::uint8_t line_fault(const Kept_Line& line) {
    if (line.kind == Line_Kind::too_long) {
        report(line.number, trace_format::TOO_LONG_REFUSAL);
        return replay_result::MALFORMED;
    }
    if (line.kind == Line_Kind::cut) {
        report(line.number, trace_format::CUT_REFUSAL);
        return replay_result::CUT_SHORT;
    }
    if (trace_format::has_control({&reader.run_text[line.at], line.length})) {
        report(line.number, trace_format::CONTROL_REFUSAL);
        return replay_result::MALFORMED;
    }
    if (line.kind == Line_Kind::cut_short) {
        report(line.number, "the log ends part-way through this line");
        return replay_result::CUT_SHORT;
    }
    return replay_result::OK;
}

// A run is one process's, its header's `run_pid`: the first call line whose
// pid is another is reported with both, and the run refused. Each pid is
// read as its key's value, as the plugin reads it; notes name no process
// of the run, and a line that is no call is refused where it is replayed.
std::uint8_t one_process(unsigned long run_pid) {
    const char* why = nullptr;
    static std::uint8_t scratch[MESSAGE_DATA_SIZE];
    for (std::size_t i = 1; i < reader.run_lines.size(); ++i) {
        const Kept_Line& line = reader.run_lines[i];
        const char* text = &reader.run_text[line.at];
        trace_format::Call call;
        if (line.kind != Line_Kind::line || trace_format::is_note(text) ||
            !trace_format::parse_call({text, line.length}, &call, scratch, &why) ||
            call.pid == run_pid)
            continue;
        char detail[64];
        std::snprintf(detail, sizeof detail, "pid=%lu and pid=%lu", run_pid, call.pid);
        report(line.number, trace_format::TWO_PROCESSES_REFUSAL, detail);
        return replay_result::TWO_PROCESSES;
    }
    return replay_result::OK;
}

// The chosen run: 0 for the last.
bool chosen_run(unsigned long* run) {
    *run = 0;
    const char* entry = std::getenv(RUN_ENTRY);
    if (entry == nullptr || *entry == '\0') return true;
    std::uint64_t n = 0;
    if (!decimal::read_all(entry, std::strchr(entry, '\0'), ULONG_MAX, &n) || n == 0) {
        std::fprintf(stderr, "wuketc_gen replay: %s must be a run number from 1\n", RUN_ENTRY);
        return false;
    }
    *run = static_cast<unsigned long>(n);
    return true;
}

bool open_file() {
    char reason[256];
    switch (log_source::open(PATH_ENTRY, reader.path, sizeof reader.path, &reader.file, reason,
                             sizeof reason)) {
    case log_source::Opened::ok:
        return true;
    case log_source::Opened::unnamed:
        std::fprintf(stderr, "wuketc_gen replay: %s names no log\n", PATH_ENTRY);
        return false;
    case log_source::Opened::too_long:
        std::fprintf(stderr, "wuketc_gen replay: %s: path too long\n", PATH_ENTRY);
        return false;
    case log_source::Opened::cannot_open:
        std::fprintf(stderr, "wuketc_gen replay: %s: cannot open: %s\n", reader.path, reason);
        return false;
    }
    return false;
}

}  // namespace

std::uint8_t open() {
    if (!open_file()) return replay_result::NO_LOG;
    unsigned long wanted = 0;
    if (!chosen_run(&wanted)) return replay_result::NO_LOG;

    // One pass: the chosen run's lines are kept, from its header to the
    // next; for the last, each run's until the next begins.
    unsigned long runs = 0;
    bool in_run = false;
    for (;;) {
        const Line_Kind kind = read_line();
        if (kind == Line_Kind::end_of_file) break;
        if (kind == Line_Kind::endless) {
            char what[96];
            std::snprintf(what, sizeof what, "a line that does not end within the %zu MiB of a run",
                          MAX_RUN_BYTES >> 20);
            report(reader.line, what);
            return replay_result::MALFORMED;
        }
        const bool whole = kind == Line_Kind::line || kind == Line_Kind::cut_short || kind == Line_Kind::cut;
        // Only the log's first bytes may be a byte order mark: one further
        // on (logs saved by an editor, then joined) would hide a run's header.
        if (whole && std::string_view(reader.text, reader.length).substr(0, 3) == trace_format::BYTE_ORDER_MARK) {
            report(reader.line, "a byte order mark inside the log (logs joined?)");
            return replay_result::MALFORMED;
        }
        if (whole && trace_format::is_header(reader.text)) {
            ++runs;
            if (in_run && wanted != 0) break;  // the chosen run is whole
            in_run = wanted == 0 || runs == wanted;
            if (in_run) {
                // Only the run replayed is kept: the last one's lines go
                // when the next begins.
                reader.run_text.clear();
                reader.run_text.shrink_to_fit();
                reader.run_lines.clear();
                reader.run_lines.shrink_to_fit();
                reader.run_too_big = false;
            }
        }
        if (in_run) keep(kind);
    }
    // A read that failed is no end of the log (a folder opens, then fails).
    if (std::ferror(reader.file)) {
        std::fprintf(stderr, "wuketc_gen replay: %s: cannot read: %s\n", reader.path,
                     std::strerror(errno));
        return replay_result::NO_LOG;
    }
    std::fclose(reader.file);
    reader.file = nullptr;
    const unsigned long lines = reader.line;
    if (lines == 0) {
        report(1, "the log is empty");
        return replay_result::EMPTY_LOG;
    }
    if (runs == 0) {
        report(1, "no run header: not a trace log");
        return replay_result::MALFORMED;
    }
    if (reader.run_lines.empty()) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "%lu runs in the log", runs);
        report(lines, "no such run", detail);
        return replay_result::EMPTY_LOG;
    }

    reader.run_end = reader.run_lines.back().number + 1;
    const Kept_Line& header = reader.run_lines[0];
    if (reader.run_too_big) {
        char what[96];
        std::snprintf(what, sizeof what, "the run is longer than any of the trace format (%zu MiB)",
                      MAX_RUN_BYTES >> 20);
        report(header.number, what);
        return replay_result::MALFORMED;
    }
    if (const std::uint8_t fault = line_fault(header); fault != replay_result::OK) return fault;
    // A run with a line cut short is refused whole: what the line held is
    // lost, and every call after it would be replayed out of step.
    for (const Kept_Line& line : reader.run_lines)
        if (line.kind == Line_Kind::cut) {
            report(line.number, trace_format::CUT_REFUSAL);
            return replay_result::CUT_SHORT;
        }
    unsigned long pid = 0;
    const char* why = nullptr;
    if (!trace_format::parse_header({&reader.run_text[header.at], header.length}, &pid, &why)) {
        report(header.number, why);
        return replay_result::MALFORMED;
    }
    if (const std::uint8_t fault = one_process(pid); fault != replay_result::OK) return fault;
    // What is replayed, in one line: the run's header, whose fields name the
    // real library, the program and the system that were on site.
    std::fprintf(stderr, "wuketc_gen replay: %s:%lu: replaying %s\n", reader.path, header.number,
                 &reader.run_text[header.at] + std::strlen(trace_format::HEADER_PREFIX));
    reader.call_line = header.number;
    reader.next_line = 1;
    return replay_result::OK;
}

std::uint8_t next(std::uint64_t number, trace_format::Call* call, std::uint8_t* data) {
    for (;;) {
        char what[96];
        if (reader.next_line >= reader.run_lines.size()) {
            std::snprintf(what, sizeof what, "call %llu is beyond the end of the recorded run",
                          static_cast<unsigned long long>(number));
            report(reader.run_end, what);
            return replay_result::BEYOND_THE_END;
        }
        const Kept_Line& line = reader.run_lines[reader.next_line++];
        if (const std::uint8_t fault = line_fault(line); fault != replay_result::OK) return fault;
        const char* text = &reader.run_text[line.at];
        if (trace_format::is_note(text)) continue;
        const char* why = nullptr;
        if (!trace_format::parse_call({text, line.length}, call, data, &why)) {
            report(line.number, "not a call line of the trace format", why);
            return replay_result::MALFORMED;
        }
        if (call->sequence != reader.calls + 1) {
            std::snprintf(what, sizeof what, "seq=%llu where call %llu was due",
                          static_cast<unsigned long long>(call->sequence),
                          static_cast<unsigned long long>(reader.calls + 1));
            report(line.number, "calls out of sequence", what);
            return replay_result::MALFORMED;
        }
        ++reader.calls;
        reader.call_line = line.number;
        return replay_result::OK;
    }
}

const char* file_name() { return reader.path; }

unsigned long line_number() { return reader.call_line; }

}  // namespace replay_log
