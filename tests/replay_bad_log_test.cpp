// The replaying library on logs good and bad, driven call by call: the
// recorded results and records, the replay's own result and one line with
// the log's file name and line number for every log it cannot replay, and
// never a record filled from a bad line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "results.h"
#include "controller_link.h"
#include "test_paths.h"
#include "trace_run.h"

namespace {

const std::string HEADER =
    "# wuketc_trace version=1 pid=17 start=2026-12-22T09:45:51.000000Z real=\"/opt/wuk/real.so\"\n";
const std::string INIT =
    "time=2026-12-22T09:45:51.000000Z t=0.000000 seq=1 pid=17 fn=etc_Init result=0 dur=0.000100 "
    "address=127.0.0.1 ports=4993,4994,4997,4998 final=0\n";
const std::string WRITE =
    "time=2026-12-22T09:45:51.200000Z t=0.200000 seq=2 pid=17 fn=etc_Write result=0 dur=0.000100 "
    "id=2772 name=\"version\" len=7052 data=\n";
const std::string READ =
    "time=2026-12-22T09:45:51.300000Z t=0.300000 seq=3 pid=17 fn=etc_Read result=1 dur=0.000100 "
    "id=2772 name=\"version\" len=7052 data=574b3034\n";
const std::string RUN = HEADER + INIT + WRITE + READ;

// Changes the first match alone, so `from` must be long enough to pick its line: "result=0
// dur=0.000100 id" passes over the init, whose duration is followed by "address", and hits the
// write.
std::string replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // A search text that no longer matches would leave the log good and the case testing nothing,
    // so it stops the program instead.
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in the fixture");
    return text.replace(at, from.size(), to);
}

// A line as process `pid` logs it.
std::string of(const std::string& pid, const std::string& line) {
    const std::size_t at = line.find(" pid=17 ");
    return line.substr(0, at) + " pid=" + pid + line.substr(at + 7);
}
// Two runs traced into one log at once, their lines interleaved: the first
// run is its header alone, the second holds the lines of both processes.
const std::string INTERLEAVED = HEADER + "# wuketc_trace version=1 pid=18 start=2026-12-22T09:45:51.000000Z real=\"/opt/wuk/real.so\"\n" +
                                of("17", INIT) + of("18", INIT) + of("18", WRITE) + of("17", WRITE) +
                                of("17", READ) + of("18", replace(READ, "result=1", "result=0"));

// Builds the full data area in hex, two digits to a byte. `start` must have an even number of
// digits and `rest` exactly two, or the text ends at the wrong length; an empty `rest` would loop
// without end.
std::string hex_area(const std::string& start, const char* rest) {
    std::string hex = start;
    while (hex.size() < 2 * MESSAGE_DATA_SIZE) hex += rest;
    return hex;
}

// What the driver prints for a read: the recorded record, or the record
// left as it was (ID 48879, every byte 0x5a).
const std::string RECORDED = "id=2772 data=" + hex_area("574b3034", "00");
// Expected of every read that gives a replay error, so one byte copied from a bad line fails the
// case.
const std::string UNTOUCHED = "id=48879 data=" + hex_area("", "5a");

// One row: a log, the calls made against it and what must come out. steps and results pair up by
// index and must be equally long. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits and underscores.
struct Bad_Log {
    const char* name;
    const char* log;  // "trace.log" in the test's folder, holding `text`; or an absolute path
    std::string text;
    std::vector<std::string> environment;
    std::vector<std::string> steps;
    std::vector<std::string> results;  // the driver's lines, without the read's record
    std::string read_record;           // what the reads leave
    std::string error;                 // the stderr line after "wuketc_gen replay: ", or ""
};

const std::vector<std::string> CALLS = {"init", "write:2772", "read"};
const std::string NO_LOG = std::to_string(replay_result::NO_LOG);
const std::string EMPTY = std::to_string(replay_result::EMPTY_LOG);
const std::string CUT = std::to_string(replay_result::CUT_SHORT);
const std::string MALFORMED = std::to_string(replay_result::MALFORMED);
const std::string BEYOND = std::to_string(replay_result::BEYOND_THE_END);
const std::string WRONG = std::to_string(replay_result::WRONG_FUNCTION);
const std::string TWO = std::to_string(replay_result::TWO_PROCESSES);

// Three copies, one for each step of CALLS; a row with other steps has to list its results itself.
std::vector<std::string> all(const std::string& r) { return {r, r, r}; }

// `count` items for WUKETC_REPLAY_IGNORE, the last of them `last`.
std::string ignore_items(int count, const std::string& last) {
    // The fillers name message 2460, so for a write of 2772 only the last item counts. With count
    // 64 there are 63 fillers and the last item must still be honoured; with 65 the whole entry is
    // refused.
    std::string items;
    for (int i = 1; i < count; ++i) items += "2460:" + std::to_string(i) + ",";
    return items + last;
}

const Bad_Log CASES[] = {
    {"good", "trace.log", RUN, {}, CALLS, {"0", "0", "1"}, RECORDED, ""},
    {"notes_and_crlf_lines", "trace.log",
     HEADER + "# refused real=\"x\": y\r\n" + replace(INIT, "\n", "\r\n") + WRITE + READ, {}, CALLS,
     {"0", "0", "1"}, RECORDED, ""},
    {"missing", "none.log", RUN, {}, CALLS, all(NO_LOG), UNTOUCHED, "@none.log: cannot open: "},
    {"no_entry", "", RUN, {}, CALLS, all(NO_LOG), UNTOUCHED, "WUKETC_REPLAY names no log"},
    {"a_folder", ".", RUN, {}, CALLS, all(NO_LOG), UNTOUCHED, "@.: cannot read: "},
    {"empty", "trace.log", "", {}, CALLS, all(EMPTY), UNTOUCHED, "@trace.log:1: the log is empty"},
    {"cut_short_mid_line", "trace.log", RUN.substr(0, RUN.size() - 10), {}, CALLS,
     {"0", "0", CUT}, UNTOUCHED, "@trace.log:4: the log ends part-way through this line"},
    {"cut_short_header", "trace.log", HEADER.substr(0, 30), {}, CALLS, all(CUT), UNTOUCHED,
     "@trace.log:1: the log ends part-way through this line"},
    {"malformed_result", "trace.log", replace(RUN, "result=0 dur=0.000100 id", "result=x dur=0.000100 id"),
     {}, CALLS, {"0", MALFORMED, MALFORMED}, UNTOUCHED,
     "@trace.log:3: not a call line of the trace format: bad result"},
    {"malformed_data", "trace.log", replace(RUN, "data=574b3034", "data=574b3g34"), {}, CALLS,
     {"0", "0", MALFORMED}, UNTOUCHED,
     "@trace.log:4: not a call line of the trace format: data is not lowercase hex"},
    {"line_too_long", "trace.log", replace(RUN, "data=574b3034", "data=" + std::string(20000, '0')), {},
     CALLS, {"0", "0", MALFORMED}, UNTOUCHED, "@trace.log:4: line longer than any of the trace format"},
    {"out_of_sequence", "trace.log", replace(RUN, "seq=2", "seq=3"), {}, CALLS,
     {"0", MALFORMED, MALFORMED}, UNTOUCHED, "@trace.log:3: calls out of sequence: seq=3 where call 2 was due"},
    {"endless", "/dev/zero", "", {}, CALLS, all(MALFORMED), UNTOUCHED,
     "/dev/zero:1: a line that does not end within the 64 MiB of a run"},
    {"no_header", "trace.log", INIT + WRITE + READ, {}, CALLS, all(MALFORMED), UNTOUCHED,
     "@trace.log:1: no run header: not a trace log"},
    {"other_version", "trace.log", replace(RUN, "version=1", "version=2"), {}, CALLS, all(MALFORMED),
     UNTOUCHED, "@trace.log:1: run header of another format version"},
    {"beyond_the_end", "trace.log", RUN, {}, {"init", "write:2772", "read", "read"},
     {"0", "0", "1", BEYOND}, RECORDED, "@trace.log:5: call 4 is beyond the end of the recorded run"},
    {"beyond_the_end_of_a_run_with_another_after_it", "trace.log", RUN + RUN, {"WUKETC_REPLAY_RUN=1"},
     {"init", "write:2772", "read", "read"}, {"0", "0", "1", BEYOND}, RECORDED,
     "@trace.log:5: call 4 is beyond the end of the recorded run"},
    {"wrong_function", "trace.log", RUN, {}, {"init", "read", "read"}, {"0", WRONG, WRONG}, UNTOUCHED,
     "@trace.log:3: call 2 is etc_Read, the log has etc_Write"},
    {"last_run_by_default", "trace.log", RUN + replace(RUN, "result=1", "result=0"), {}, CALLS,
     {"0", "0", "0"}, RECORDED, ""},
    {"first_run_chosen", "trace.log", RUN + replace(RUN, "result=1", "result=0"),
     {"WUKETC_REPLAY_RUN=1"}, CALLS, {"0", "0", "1"}, RECORDED, ""},
    // A log is written by one run at a time: a run with lines of another
    // process is refused, naming both.
    {"interleaved_runs_first_chosen", "trace.log", INTERLEAVED, {"WUKETC_REPLAY_RUN=1"}, CALLS,
     all(BEYOND), UNTOUCHED, "@trace.log:2: call 1 is beyond the end of the recorded run"},
    {"interleaved_runs_last_by_default", "trace.log", INTERLEAVED, {}, CALLS, all(TWO), UNTOUCHED,
     "@trace.log:3: lines of two processes in one run: pid=18 and pid=17"},
    {"beyond_the_end_of_interleaved_runs", "trace.log", INTERLEAVED, {"WUKETC_REPLAY_RUN=1"},
     {"init", "write:2772", "read", "read"}, {BEYOND, BEYOND, BEYOND, BEYOND}, UNTOUCHED,
     "@trace.log:2: call 1 is beyond the end of the recorded run"},
    // A process id is its key's value: one that a note or a header's text
    // spells is none of the run's.
    {"another_pid_in_a_note", "trace.log",
     HEADER + "# refused real=\"/x pid=77 y/lib.so\": not a regular file\n" + INIT + WRITE + READ, {},
     CALLS, {"0", "0", "1"}, RECORDED, ""},
    {"another_pid_in_a_header_text", "trace.log",
     replace(RUN, " real=", " program=\"/x pid=5\" real=") +
         "# pid=18 other_threads=2: calls from threads other than the program's\n",
     {}, CALLS,
     {"0", "0", "1"}, RECORDED, ""},
    {"a_line_of_another_process", "trace.log", HEADER + INIT + of("18", WRITE) + READ, {}, CALLS, all(TWO),
     UNTOUCHED, "@trace.log:3: lines of two processes in one run: pid=17 and pid=18"},
    {"a_call_without_its_process", "trace.log", replace(RUN, " pid=17 fn=etc_Write", " fn=etc_Write"), {}, CALLS,
     {"0", MALFORMED, MALFORMED}, UNTOUCHED,
     "@trace.log:3: not a call line of the trace format: a call line lacks seq, pid, fn, result or dur"},
    {"a_header_without_its_process", "trace.log", replace(RUN, " pid=17 start", " start"), {}, CALLS,
     all(MALFORMED), UNTOUCHED, "@trace.log:1: run header without a pid"},
    // What the writer never writes is refused, never read another way: a
    // number with leading zeros (not read short, nor as two processes), a
    // real= unquoted, a key twice, a '#' line that is no note.
    {"a_header_pid_with_leading_zeros", "trace.log",
     replace(RUN, " pid=17 start", " pid=000000000000000017 start"), {}, CALLS, all(MALFORMED), UNTOUCHED,
     "@trace.log:1: run header with a bad pid"},
    {"a_header_version_with_leading_zeros", "trace.log", replace(RUN, "version=1", "version=0000000000000001"),
     {}, CALLS, all(MALFORMED), UNTOUCHED, "@trace.log:1: run header with a bad version"},
    {"a_call_pid_with_leading_zeros", "trace.log", HEADER + INIT + of("000000000000000017", WRITE) + READ, {},
     CALLS, {"0", MALFORMED, MALFORMED}, UNTOUCHED,
     "@trace.log:3: not a call line of the trace format: bad pid"},
    {"an_unquoted_real", "trace.log", replace(RUN, "real=\"/opt/wuk/real.so\"", "real=/opt/wuk/real.so"), {},
     CALLS, all(MALFORMED), UNTOUCHED, "@trace.log:1: run header with real not quoted"},
    {"a_header_key_twice", "trace.log", replace(RUN, " start=", " pid=18 start="), {}, CALLS, all(MALFORMED),
     UNTOUCHED, "@trace.log:1: run header with a key given twice"},
    {"a_call_key_twice", "trace.log", replace(RUN, "seq=2", "seq=2 seq=2"), {}, CALLS,
     {"0", MALFORMED, MALFORMED}, UNTOUCHED, "@trace.log:3: not a call line of the trace format: a key given twice"},
    {"a_hash_line_without_a_blank", "trace.log", HEADER + "#refused real=\"x\": y\n" + INIT + WRITE + READ, {},
     CALLS, all(MALFORMED), UNTOUCHED,
     "@trace.log:2: not a call line of the trace format: a line starting with # but not \"# \""},
    // A byte order mark before the log (an editor's) is no part of it.
    {"a_byte_order_mark", "trace.log", "\xEF\xBB\xBF" + replace(RUN, "seq=2", "seq=3"), {}, CALLS,
     {"0", MALFORMED, MALFORMED}, UNTOUCHED, "@trace.log:3: calls out of sequence: seq=3 where call 2 was due"},
    // Logs saved by an editor, then joined: the mark would hide a header.
    {"a_byte_order_mark_inside", "trace.log", RUN + "\xEF\xBB\xBF" + RUN, {}, CALLS, all(MALFORMED), UNTOUCHED,
     "@trace.log:5: a byte order mark inside the log (logs joined?)"},
    {"no_such_run", "trace.log", RUN + RUN, {"WUKETC_REPLAY_RUN=3"}, CALLS, all(EMPTY), UNTOUCHED,
     "@trace.log:8: no such run: 2 runs in the log"},
    {"bad_run_entry", "trace.log", RUN, {"WUKETC_REPLAY_RUN=first"}, CALLS, all(NO_LOG), UNTOUCHED,
     "WUKETC_REPLAY_RUN must be a run number from 1"},
    {"bad_pace_entry_yes", "trace.log", RUN, {"WUKETC_REPLAY_PACE=yes"}, CALLS, all(NO_LOG), UNTOUCHED,
     "WUKETC_REPLAY_PACE must be 0 or 1"},
    {"bad_pace_entry_2", "trace.log", RUN, {"WUKETC_REPLAY_PACE=2"}, CALLS, all(NO_LOG), UNTOUCHED,
     "WUKETC_REPLAY_PACE must be 0 or 1"},
    {"bad_pace_entry_one_point_zero", "trace.log", RUN, {"WUKETC_REPLAY_PACE=1.0"}, CALLS, all(NO_LOG), UNTOUCHED,
     "WUKETC_REPLAY_PACE must be 0 or 1"},
    {"pace_entry_0", "trace.log", RUN, {"WUKETC_REPLAY_PACE=0"}, CALLS, {"0", "0", "1"}, RECORDED, ""},
    {"pace_entry_empty", "trace.log", RUN, {"WUKETC_REPLAY_PACE="}, CALLS, {"0", "0", "1"}, RECORDED, ""},
    // A line that the next run had to end: its run is refused whole, the
    // next replays.
    {"a_line_cut_and_ended_by_the_next_run", "trace.log",
     HEADER + INIT + WRITE.substr(0, 60) + "\x18\n" + RUN, {"WUKETC_REPLAY_RUN=1"}, CALLS, all(CUT),
     UNTOUCHED, "@trace.log:3: a line cut short, ended by the next run"},
    {"the_run_after_a_cut_line", "trace.log", HEADER + INIT + WRITE.substr(0, 60) + "\x18\n" + RUN, {},
     CALLS, {"0", "0", "1"}, RECORDED, ""},
    // The mark on the log's last line, its line end not written: cut too.
    {"a_cut_mark_without_its_line_end", "trace.log", HEADER + INIT + WRITE.substr(0, 60) + "\x18", {}, CALLS,
     all(CUT), UNTOUCHED, "@trace.log:3: a line cut short, ended by the next run"},
    // Differences of a write: reported, and the recorded result stands.
    {"write_data_differs", "trace.log", RUN, {}, {"init", "write:2772:full", "read"}, {"0", "0", "1"},
     RECORDED, "@trace.log:3: call 2 etc_Write 2772 version: D0 is 0x01, recorded 0x00"},
    {"write_id_differs", "trace.log", RUN, {}, {"init", "write:2460", "read"}, {"0", "0", "1"}, RECORDED,
     "@trace.log:3: call 2 etc_Write message ID 2460, recorded 2772"},
    {"difference_left_out", "trace.log", RUN, {"WUKETC_REPLAY_IGNORE=2460:0,2772:0-7051"},
     {"init", "write:2772:full", "read"}, {"0", "0", "1"}, RECORDED, ""},
    {"bad_ignore_entry", "trace.log", RUN, {"WUKETC_REPLAY_IGNORE=2772"}, CALLS, {"0", "0", "1"},
     RECORDED, "WUKETC_REPLAY_IGNORE: bad item at character 5"},
    // An entry with more items than are kept is refused whole, with its own
    // line, rather than cut short.
    {"too_many_ignore_items", "trace.log", RUN, {"WUKETC_REPLAY_IGNORE=" + ignore_items(65, "2772:0-7051")},
     CALLS, {"0", "0", "1"}, RECORDED,
     "WUKETC_REPLAY_IGNORE: more than 64 items: every offset is compared"},
    {"as_many_ignore_items_as_taken", "trace.log", RUN,
     {"WUKETC_REPLAY_IGNORE=" + ignore_items(64, "2772:0-7051")}, {"init", "write:2772:full", "read"},
     {"0", "0", "1"}, RECORDED, ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Bad_Log.
// Without it a failure would show the row as raw bytes.
void PrintTo(const Bad_Log& c, std::ostream* os) { *os << c.name; }

class Replay_Log : public ::testing::TestWithParam<Bad_Log> {};

// The driver's lines and standard error against the row.
void expect_replayed(const Bad_Log& c, const Temp_Dir& dir, const Program_Run& run) {
    // The driver exits with 0 even when calls fail, since their results are in its output; another
    // status means that the driver itself did not run through. A failed ASSERT leaves only this
    // function, so callers do nothing after it.
    ASSERT_EQ(run.exit_status, 0) << run.errors;

    const std::vector<std::string> lines = lines_of(run.output);
    // Guards the indexing of steps and results in the loop below.
    ASSERT_EQ(lines.size(), c.steps.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& step = c.steps[i];
        // Whatever is neither init nor read counts as a write, which covers both "write:2772" and
        // "write:2772:full".
        const std::string function =
            step == "init" ? "etc_Init" : step == "read" ? "etc_Read" : "etc_Write";
        std::string expected = function + " " + c.results[i];
        if (step == "read") {
            // A replayed read fills the record; any other leaves it.
            const bool replayed = c.results[i] == "0" || c.results[i] == "1";
            // In beyond_the_end the third step expects the recorded record and the fourth
            // UNTOUCHED, so a failed read may not show what the read before it left.
            expected += " " + (replayed ? c.read_record : UNTOUCHED);
        }
        // The first 200 characters are compared as text to give a readable message; the whole line
        // is then compared as a plain truth value, which keeps thousands of hex digits out of the
        // report.
        EXPECT_EQ(lines[i].substr(0, 200), expected.substr(0, 200)) << "step " << i + 1;
        EXPECT_TRUE(lines[i] == expected) << "step " << i + 1;
    }

    // A run whose header reads is named on standard error, in one line, when
    // the replay starts; any other line is the case's error.
    std::vector<std::string> err = lines_of(run.errors);
    const std::string replay_line = "wuketc_gen replay: ";
    std::size_t named = 0;
    for (auto line = err.begin(); line != err.end();) {
        // rfind with position 0 tests for a prefix without searching the rest of the line.
        const bool identity = line->rfind(replay_line, 0) == 0 &&
                              line->find(": replaying version=1 pid=") != std::string::npos;
        named += identity;
        // erase invalidates the iterator, so the loop goes on from the one it returns.
        line = identity ? err.erase(line) : line + 1;
    }
    // With an error either count is right: a log refused before its header is read has no such
    // line, one that goes bad at a later call has one.
    EXPECT_LE(named, 1u) << run.errors;
    if (c.error.empty()) {
        EXPECT_EQ(named, 1u) << run.errors;
        EXPECT_EQ(err, std::vector<std::string>{}) << run.errors;
        return;
    }
    // One line however many calls fail, so a replay that repeats its complaint at each call fails
    // here.
    ASSERT_EQ(err.size(), 1u) << run.errors;
    // "@name" stands for the log's path in the test's folder.
    std::string line = "wuketc_gen replay: " + c.error;
    if (c.error[0] == '@') line = "wuketc_gen replay: " + dir.path() + "/" + c.error.substr(1);
    // Only the start has to match, because some messages go on with text that the row leaves out,
    // as after "cannot open: ".
    EXPECT_EQ(err[0].rfind(line, 0), 0u) << err[0] << "\nwanted: " << line;
}

std::vector<std::string> driver_command(const Bad_Log& c) {
    std::vector<std::string> command = {paths::link_driver(), paths::replay_library()};
    command.insert(command.end(), c.steps.begin(), c.steps.end());
    return command;
}

TEST_P(Replay_Log, ResultsRecordsAndTheLine) {
    const Bad_Log& c = GetParam();
    Temp_Dir dir;
    // The text is written for this one name. The row "missing" carries a good log too, but
    // none.log is never created.
    if (std::string(c.log) == "trace.log") spit(dir.file("trace.log"), c.text);
    std::vector<std::string> env = c.environment;
    // An absolute path such as /dev/zero and the empty name go through unchanged; other names are
    // put in the test's folder, so "." becomes the folder itself.
    const std::string log = c.log[0] == '/' || c.log[0] == '\0' ? c.log : dir.file(c.log);
    env.push_back("WUKETC_REPLAY=" + log);
    const Program_Run run = run_in(dir.path(), driver_command(c), env);
    expect_replayed(c, dir, run);
}

INSTANTIATE_TEST_SUITE_P(Cases, Replay_Log, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A log that is no file: read in one pass from a pipe, a process
// substitution, and a FIFO that nobody writes refused at once.
enum class Source { pipe, process_substitution, fifo_without_writer };

// The inner row leaves name and log empty, since the test works out the path from `source`. Its
// error therefore names /dev/stdin or, through "@", the FIFO.
struct Source_Case {
    const char* name;
    Source source;
    Bad_Log replay;  // the log's text and what the replay gives
};

// A pipe cannot be rewound, so these rows also show that the last run, a chosen run and the total
// in "2 runs in the log" are found in a single reading.
const Source_Case SOURCES[] = {
    {"pipe", Source::pipe, {"", "", RUN, {}, CALLS, {"0", "0", "1"}, RECORDED, ""}},
    {"pipe_last_run_by_default", Source::pipe,
     {"", "", RUN + replace(RUN, "result=1", "result=0"), {}, CALLS, {"0", "0", "0"}, RECORDED, ""}},
    {"pipe_first_run_chosen", Source::pipe,
     {"", "", RUN + replace(RUN, "result=1", "result=0"), {"WUKETC_REPLAY_RUN=1"}, CALLS,
      {"0", "0", "1"}, RECORDED, ""}},
    {"pipe_no_such_run", Source::pipe,
     {"", "", RUN + RUN, {"WUKETC_REPLAY_RUN=3"}, CALLS, all(EMPTY), UNTOUCHED,
      "/dev/stdin:8: no such run: 2 runs in the log"}},
    {"pipe_cut_short", Source::pipe,
     {"", "", RUN.substr(0, RUN.size() - 10), {}, CALLS, {"0", "0", CUT}, UNTOUCHED,
      "/dev/stdin:4: the log ends part-way through this line"}},
    {"process_substitution", Source::process_substitution,
     {"", "", RUN, {}, CALLS, {"0", "0", "1"}, RECORDED, ""}},
    {"fifo_without_writer", Source::fifo_without_writer,
     {"", "", RUN, {}, CALLS, all(EMPTY), UNTOUCHED, "@fifo:1: the log is empty"}},
};

void PrintTo(const Source_Case& c, std::ostream* os) { *os << c.name; }

class Replay_Source : public ::testing::TestWithParam<Source_Case> {};

TEST_P(Replay_Source, ReadInOnePass) {
    const Source_Case& c = GetParam();
    Temp_Dir dir;
    // Written for every source, though the FIFO case leaves it unread.
    spit(dir.file("trace.log"), c.replay.text);
    const std::string fifo = dir.file("fifo");
    std::vector<std::string> env = c.replay.environment;
    std::vector<std::string> shell;
    switch (c.source) {
    case Source::pipe:
        env.push_back("WUKETC_REPLAY=/dev/stdin");
        // After -c and the script, the first argument is $0, here the log's path, and "$@" is the
        // driver's command. A pipeline's status is that of its last command, so the driver's exit
        // status is the one checked.
        shell = {"/bin/sh", "-c", "cat \"$0\" | \"$@\""};
        break;
    case Source::process_substitution:
        // Process substitution is not in the POSIX shell, hence bash. The shell makes up the path
        // itself, so the entry is set inside the script and not through env.
        shell = {"/bin/bash", "-c", "WUKETC_REPLAY=<(cat \"$0\") \"$@\""};
        break;
    case Source::fifo_without_writer:
        // An ordinary blocking open of a FIFO for reading waits until somebody opens it for
        // writing. Nobody does here, so a replay that opened it that way would hang.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        env.push_back("WUKETC_REPLAY=" + fifo);
        // The fourth word fills $0, so that "$@" begins with the driver.
        shell = {"/bin/sh", "-c", "exec \"$@\"", "sh"};
        break;
    }
    // The two scripts that read the log have three words so far and get its path as $0; without it
    // the driver's own path would be taken for $0 and dropped from "$@".
    if (shell.size() == 3) shell.push_back(dir.file("trace.log"));
    const std::vector<std::string> driver = driver_command(c.replay);
    shell.insert(shell.end(), driver.begin(), driver.end());
    const Program_Run run = run_in(dir.path(), shell, env);
    expect_replayed(c.replay, dir, run);
}

INSTANTIATE_TEST_SUITE_P(Sources, Replay_Source, ::testing::ValuesIn(SOURCES),
                         [](const auto& info) { return std::string(info.param.name); });

// A log of any size: the replay keeps the run it replays alone. 300 MB of
// other processes' runs after run 1 (each with a whole data area) are read
// through, and run 1 and the last replay alike; a run bigger than one of
// the tracing library's is refused naming its limit.
TEST(Replay_Size, ALogOfAnySizeReplaysRunByRun) {
    Temp_Dir dir;
    {
        std::FILE* log = std::fopen(dir.file("big.log").c_str(), "wb");
        ASSERT_NE(log, nullptr);
        std::fputs(RUN.c_str(), log);
        const std::string full_write = replace(of("99", WRITE), "data=\n", "data=" + hex_area("", "a5") + "\n");
        const std::string other = replace(HEADER, "pid=17", "pid=99") + of("99", INIT) + full_write;
        for (std::size_t written = RUN.size(); written < 300u << 20; written += other.size())
            std::fputs(other.c_str(), log);
        std::fputs(replace(RUN, "result=1", "result=0").c_str(), log);
        ASSERT_EQ(std::fclose(log), 0);
    }
    struct Row {
        const char* name;
        std::vector<std::string> environment;
        const char* read_result;
    };
    const Row rows[] = {
        {"run_1", {"WUKETC_REPLAY_RUN=1"}, "1"},
        {"the_last_run", {}, "0"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> environment = row.environment;
        environment.push_back("WUKETC_REPLAY=" + dir.file("big.log"));
        const Program_Run run = run_in(
            dir.path(), {paths::link_driver(), paths::replay_library(), "init", "write:2772", "read"}, environment);
        EXPECT_EQ(lines_of(run.output),
                  (std::vector<std::string>{"etc_Init 0", "etc_Write 0",
                                            std::string("etc_Read ") + row.read_result + " " + RECORDED}))
            << row.name;
        EXPECT_EQ(split_replay_err(run.errors).rest, "") << row.name;
    }
    std::filesystem::remove(dir.file("big.log"));

    // One run of more than 64 MiB.
    {
        std::FILE* log = std::fopen(dir.file("one-run.log").c_str(), "wb");
        ASSERT_NE(log, nullptr);
        std::fputs((HEADER + INIT).c_str(), log);
        const std::string full_write = replace(WRITE, "data=\n", "data=" + hex_area("", "a5") + "\n");
        for (std::size_t written = 0; written < 70u << 20; written += full_write.size())
            std::fputs(full_write.c_str(), log);
        ASSERT_EQ(std::fclose(log), 0);
    }
    const Program_Run run = run_in(dir.path(), {paths::link_driver(), paths::replay_library(), "init"},
                                   {"WUKETC_REPLAY=" + dir.file("one-run.log")});
    EXPECT_EQ(lines_of(run.output), std::vector<std::string>{"etc_Init " + MALFORMED});
    EXPECT_EQ(run.errors, "wuketc_gen replay: " + dir.file("one-run.log") +
                              ":1: the run is longer than any of the trace format (64 MiB)\n");
}

// With WUKETC_REPLAY_PACE=1 each call takes its recorded duration.
TEST(Replay_Pace, RecordedDurationsAreTakenOnRequest) {
    Temp_Dir dir;
    std::string slow = RUN;
    for (std::size_t at; (at = slow.find("dur=0.000100")) != std::string::npos;)
        slow.replace(at, 12, "dur=0.300000");
    spit(dir.file("trace.log"), slow);
    const std::vector<std::string> command = {paths::link_driver(), paths::replay_library(), "init", "write:2772",
                                              "read"};
    const std::string log = "WUKETC_REPLAY=" + dir.file("trace.log");
    const Program_Run paced = run_in(dir.path(), command, {log, "WUKETC_REPLAY_PACE=1"});
    const Program_Run unpaced = run_in(dir.path(), command, {log});
    EXPECT_EQ(paced.output, unpaced.output);
    EXPECT_GE(paced.seconds, 0.9);
    EXPECT_LT(unpaced.seconds, paced.seconds);
}

}  // namespace
