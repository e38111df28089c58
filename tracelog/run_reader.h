// The one strict reader of a trace log's runs: it finds the run chosen by
// its number in one pass over the log, keeps that run's lines and no more,
// and hands out its calls in turn, each parsed whole before anything of it
// is used. The replaying library replays what it hands out; wuk-log
// compares and tabulates it. The log is data from outside: every line is
// bounded (trace_format::MAX_LINE) and checked; a fault prints one line on
// standard error, "PREFIX: FILE:LINE: REASON", and gives one of
// replay_result's codes (results.h).
#ifndef WUK_TRACELOG_RUN_READER_H
#define WUK_TRACELOG_RUN_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "trace_format.h"

namespace run_reader {

// A log may be of any size; a reader keeps the run it reads and no more. No
// run of the tracing library comes near this (a run is some 300 kB); a
// line that never ends (a device, a pipe that keeps on) stops here too.
constexpr std::size_t MAX_RUN_BYTES = 64u << 20;

// cut_short: the log ends part-way through it; cut: ended by the next run
// (trace_format::CUT_MARK); endless: no end within MAX_RUN_BYTES.
enum class Line_Kind { line, end_of_file, cut_short, cut, too_long, endless };

// A line of the chosen run, kept as it was read: its text (zero-terminated)
// in the run's text, or none for a line too long for the format.
struct Kept_Line {
    Line_Kind kind;
    unsigned long number;
    std::size_t at;
    std::size_t length;
};

struct Reader {
    const char* prefix = "";  // who reports: "wuketc_gen replay", "wuk-log"
    std::FILE* file = nullptr;
    std::string path;         // the log's name, for messages
    unsigned long line = 0;   // number of the line last read, from 1
    char text[trace_format::MAX_LINE + 2] = {};
    std::size_t length = 0;
    unsigned long runs = 0;   // runs seen: all of the log's when the one chosen is not there

    // The chosen run, read in the one pass over the log: a pipe can be
    // read only once.
    std::string run_text;
    std::vector<Kept_Line> run_lines;  // its header first
    bool run_too_big = false;          // lines left out past MAX_RUN_BYTES
    unsigned long run_end = 0;         // the line after its last
    std::size_t next_line = 0;         // the next of run_lines to hand out
    unsigned long call_line = 0;       // the line of the last call handed out
    std::uint64_t calls = 0;           // calls handed out
    // Runs read in turn: the next run's header, read and not yet kept.
    bool header_waiting = false;
    Line_Kind header_kind = Line_Kind::line;
};

// One line on standard error: "PREFIX: FILE:LINE: WHAT[: DETAIL]".
void report(const Reader& reader, unsigned long line, const char* what, const char* detail = nullptr);

// Reads `reader.file` to its end (and closes it), keeping run `wanted` (1
// for the log's first; 0 for the last) and checking its header, its lines'
// form and that one process wrote it. Its calls then follow by next().
std::uint8_t read_run(Reader& reader, unsigned long wanted);

// The log's runs in turn, in the same one pass: the next run, read and
// checked as read_run() reads it, its calls then by next(); its number is
// `reader.runs`. BEYOND_THE_END, reported by no line, after the last run;
// the log is closed at its end or at a fault that stops the pass.
std::uint8_t read_next_run(Reader& reader);

// The run's header line, once read.
std::string_view header(const Reader& reader);

// The run's next call: its fields into `call`, its data area into `data`
// (MESSAGE_DATA_SIZE bytes). BEYOND_THE_END, reported by no line, after the
// run's last.
std::uint8_t next(Reader& reader, trace_format::Call* call, std::uint8_t* data);

}  // namespace run_reader

#endif
