#include "run_reader.h"

#include <cerrno>
#include <cstring>

#include "results.h"

namespace run_reader {
namespace {

// Reads one line into reader.text without its LF (and a CR before it), at
// most MAX_LINE bytes; a longer line is read to its end and reported as
// too long. The log's first bytes, when they are a byte order mark, are
// no line's.
Line_Kind read_line(Reader& reader) {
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

void keep(Reader& reader, Line_Kind kind) {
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
std::uint8_t line_fault(const Reader& reader, const Kept_Line& line) {
    if (line.kind == Line_Kind::too_long) {
        report(reader, line.number, trace_format::TOO_LONG_REFUSAL);
        return replay_result::MALFORMED;
    }
    if (line.kind == Line_Kind::cut) {
        report(reader, line.number, trace_format::CUT_REFUSAL);
        return replay_result::CUT_SHORT;
    }
    if (trace_format::has_control({&reader.run_text[line.at], line.length})) {
        report(reader, line.number, trace_format::CONTROL_REFUSAL);
        return replay_result::MALFORMED;
    }
    if (line.kind == Line_Kind::cut_short) {
        report(reader, line.number, "the log ends part-way through this line");
        return replay_result::CUT_SHORT;
    }
    return replay_result::OK;
}

// A run is one process's, its header's `run_pid`: the first call line whose
// pid is another is reported with both, and the run refused. Each pid is
// read as its key's value, as the plugin reads it; notes name no process
// of the run, and a line that is no call is refused where it is handed out.
std::uint8_t one_process(const Reader& reader, unsigned long run_pid) {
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
        report(reader, line.number, trace_format::TWO_PROCESSES_REFUSAL, detail);
        return replay_result::TWO_PROCESSES;
    }
    return replay_result::OK;
}

}  // namespace

void report(const Reader& reader, unsigned long line, const char* what, const char* detail) {
    if (detail != nullptr)
        std::fprintf(stderr, "%s: %s:%lu: %s: %s\n", reader.prefix, reader.path.c_str(), line, what,
                     detail);
    else
        std::fprintf(stderr, "%s: %s:%lu: %s\n", reader.prefix, reader.path.c_str(), line, what);
}

namespace {

// Closes the log, its faults told: a read that failed is no end of it (a
// folder opens, then fails).
bool close_log(Reader& reader) {
    const bool failed = std::ferror(reader.file) != 0;
    if (failed)
        std::fprintf(stderr, "%s: %s: cannot read: %s\n", reader.prefix, reader.path.c_str(),
                     std::strerror(errno));
    std::fclose(reader.file);
    reader.file = nullptr;
    return !failed;
}

// Reads run `wanted` (0: the last); `in_turn`: stops at the next run's
// header, kept for the next call, and leaves the log open.
std::uint8_t read(Reader& reader, unsigned long wanted, bool in_turn) {
    // One pass: the chosen run's lines are kept, from its header to the
    // next; for the last, each run's until the next begins.
    bool in_run = false;
    reader.run_text.clear();
    reader.run_lines.clear();
    reader.run_too_big = false;
    reader.next_line = 0;
    reader.calls = 0;
    for (;;) {
        Line_Kind kind = reader.header_kind;
        if (reader.header_waiting)
            reader.header_waiting = false;
        else
            kind = read_line(reader);
        if (kind == Line_Kind::end_of_file) break;
        if (kind == Line_Kind::endless) {
            char what[96];
            std::snprintf(what, sizeof what, "a line that does not end within the %zu MiB of a run",
                          MAX_RUN_BYTES >> 20);
            report(reader, reader.line, what);
            close_log(reader);
            return replay_result::MALFORMED;
        }
        const bool whole = kind == Line_Kind::line || kind == Line_Kind::cut_short || kind == Line_Kind::cut;
        // Only the log's first bytes may be a byte order mark: one further
        // on (logs saved by an editor, then joined) would hide a run's header.
        if (whole && std::string_view(reader.text, reader.length).substr(0, 3) == trace_format::BYTE_ORDER_MARK) {
            report(reader, reader.line, "a byte order mark inside the log (logs joined?)");
            close_log(reader);
            return replay_result::MALFORMED;
        }
        if (whole && trace_format::is_header(reader.text)) {
            ++reader.runs;
            if (in_run && wanted != 0) {  // the chosen run is whole
                if (in_turn) {
                    --reader.runs;
                    reader.header_waiting = true;
                    reader.header_kind = kind;
                }
                break;
            }
            in_run = wanted == 0 || reader.runs == wanted;
            if (in_run) {
                // Only the run read is kept: the last one's lines go when
                // the next begins.
                reader.run_text.clear();
                reader.run_text.shrink_to_fit();
                reader.run_lines.clear();
                reader.run_lines.shrink_to_fit();
                reader.run_too_big = false;
            }
        }
        if (in_run) keep(reader, kind);
    }
    if (!reader.header_waiting && !close_log(reader)) return replay_result::NO_LOG;
    const unsigned long lines = reader.line;
    if (lines == 0) {
        report(reader, 1, "the log is empty");
        return replay_result::EMPTY_LOG;
    }
    if (reader.runs == 0) {
        report(reader, 1, "no run header: not a trace log");
        return replay_result::MALFORMED;
    }
    if (reader.run_lines.empty()) {
        if (in_turn) return replay_result::BEYOND_THE_END;
        char detail[64];
        std::snprintf(detail, sizeof detail, "%lu runs in the log", reader.runs);
        report(reader, lines, "no such run", detail);
        return replay_result::EMPTY_LOG;
    }

    reader.run_end = reader.run_lines.back().number + 1;
    const Kept_Line& first = reader.run_lines[0];
    if (reader.run_too_big) {
        char what[96];
        std::snprintf(what, sizeof what, "the run is longer than any of the trace format (%zu MiB)",
                      MAX_RUN_BYTES >> 20);
        report(reader, first.number, what);
        return replay_result::MALFORMED;
    }
    if (const std::uint8_t fault = line_fault(reader, first); fault != replay_result::OK) return fault;
    // A run with a line cut short is refused whole: what the line held is
    // lost, and every call after it would be handed out of step.
    for (const Kept_Line& line : reader.run_lines)
        if (line.kind == Line_Kind::cut) {
            report(reader, line.number, trace_format::CUT_REFUSAL);
            return replay_result::CUT_SHORT;
        }
    unsigned long pid = 0;
    const char* why = nullptr;
    if (!trace_format::parse_header(header(reader), &pid, &why)) {
        report(reader, first.number, why);
        return replay_result::MALFORMED;
    }
    if (const std::uint8_t fault = one_process(reader, pid); fault != replay_result::OK) return fault;
    reader.call_line = first.number;
    reader.next_line = 1;
    return replay_result::OK;
}

}  // namespace

std::uint8_t read_run(Reader& reader, unsigned long wanted) { return read(reader, wanted, false); }

std::uint8_t read_next_run(Reader& reader) {
    if (reader.file == nullptr) return replay_result::BEYOND_THE_END;
    return read(reader, reader.runs + 1, true);
}

std::string_view header(const Reader& reader) {
    const Kept_Line& first = reader.run_lines[0];
    return {&reader.run_text[first.at], first.length};
}

std::uint8_t next(Reader& reader, trace_format::Call* call, std::uint8_t* data) {
    for (;;) {
        if (reader.next_line >= reader.run_lines.size()) return replay_result::BEYOND_THE_END;
        const Kept_Line& line = reader.run_lines[reader.next_line++];
        if (const std::uint8_t fault = line_fault(reader, line); fault != replay_result::OK) return fault;
        const char* text = &reader.run_text[line.at];
        if (trace_format::is_note(text)) continue;
        const char* why = nullptr;
        if (!trace_format::parse_call({text, line.length}, call, data, &why)) {
            report(reader, line.number, "not a call line of the trace format", why);
            return replay_result::MALFORMED;
        }
        if (call->sequence != reader.calls + 1) {
            char what[96];
            std::snprintf(what, sizeof what, "seq=%llu where call %llu was due",
                          static_cast<unsigned long long>(call->sequence),
                          static_cast<unsigned long long>(reader.calls + 1));
            report(reader, line.number, "calls out of sequence", what);
            return replay_result::MALFORMED;
        }
        ++reader.calls;
        reader.call_line = line.number;
        return replay_result::OK;
    }
}

}  // namespace run_reader
