// The tracing library's log, written by runs one after another, and named
// outside the code page: the library's own build drives the calls,
// or the commands in WUK_TRACE_DRIVER_COMMAND and WUK_REPLAY_DRIVER_COMMAND
// (the driver and the tracing or replaying DLL under Wine, the vendor's
// beside the tracing one as its real library).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "controller_link.h"
#include "child_process.h"
#include "test_paths.h"
#include "trace_format.h"
#include "trace_run.h"
#include "vendor_fill.h"

namespace {

constexpr char TRACE_DRIVER[] = "WUK_TRACE_DRIVER_COMMAND";
constexpr char REPLAY_DRIVER[] = "WUK_REPLAY_DRIVER_COMMAND";

bool under_commands() { return std::getenv(TRACE_DRIVER) != nullptr; }

// The driver on the tracing library with the vendor's as the real one, then
// `steps`; and what its environment needs for that.
std::vector<std::string> tracing_driver(const std::vector<std::string>& steps) {
    std::vector<std::string> command =
        under_commands() ? program_command(TRACE_DRIVER)
                         : std::vector<std::string>{paths::link_driver(), paths::trace_library()};
    command.insert(command.end(), steps.begin(), steps.end());
    return command;
}

std::vector<std::string> replaying_driver(const std::vector<std::string>& steps) {
    std::vector<std::string> command =
        std::getenv(REPLAY_DRIVER) != nullptr ? program_command(REPLAY_DRIVER)
                                              : std::vector<std::string>{paths::link_driver(), paths::replay_library()};
    command.insert(command.end(), steps.begin(), steps.end());
    return command;
}

std::vector<std::string> tracing_environment(const std::string& log) {
    // Wine reads names from the environment in the locale's character set.
    std::vector<std::string> environment = {"WUKETC_TRACE_LOG=" + log, "LC_ALL=C.UTF-8"};
    if (!under_commands()) environment.push_back("WUKETC_REAL=" + paths::vendor_library());
    return environment;
}

std::set<std::string> files_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Four runs of an init and 60 writes of a whole data area (a line of some
// 14 kB) each.
constexpr int RUNS = 4;
constexpr std::uint64_t WRITES = 60;

std::vector<std::string> full_writes() {
    std::vector<std::string> steps = {"init"};
    for (std::uint64_t i = 0; i < WRITES; ++i) steps.push_back("write:2457:full");
    return steps;
}

// The tracing driver of full_writes() run RUNS times by `script`, a shell
// loop over "$@", into trace.log in `folder`.
Program_Run traced_runs(const std::string& folder, const char* script) {
    std::vector<std::string> command = {"/bin/sh", "-c", script, "sh"};
    const std::vector<std::string> driver = tracing_driver(full_writes());
    command.insert(command.end(), driver.begin(), driver.end());
    return run_in(folder, command, tracing_environment("trace.log"));
}

// A log of the RUNS runs of full_writes(): every line whole, and each call
// of each run there.
void expect_runs_whole(const std::string& log) {
    std::vector<std::uint8_t> full(MESSAGE_DATA_SIZE);
    vendor_fill::fill(vendor_fill::Kind::full, full.data());
    int headers = 0, torn = 0;
    std::vector<int> runs_with_seq(WRITES + 2, 0);
    for (const std::string& line : lines_of(log)) {
        if (trace_format::is_header(line.c_str())) {
            ++headers;
            continue;
        }
        trace_format::Call call;
        std::vector<std::uint8_t> data(MESSAGE_DATA_SIZE);
        const char* why = nullptr;
        const bool whole = trace_format::parse_call(line, &call, data.data(), &why) &&
                           call.sequence <= WRITES + 1 &&
                           (call.function == trace_format::Function::etc_Init || data == full);
        if (!whole) {
            if (++torn <= 3) ADD_FAILURE() << "a torn line: " << line.substr(0, 120);
            continue;
        }
        ++runs_with_seq[call.sequence];
    }
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(headers, RUNS);
    for (std::uint64_t seq = 1; seq <= WRITES + 1; ++seq)
        EXPECT_EQ(runs_with_seq[seq], RUNS) << "seq=" << seq;
}

// Four runs tracing into one log one after another, each write a whole data
// area (a line of some 14 kB): every line of the log is whole, each run's
// calls are all there, and each run replays by its number.
TEST(Log_Sharing, RunsOneAfterAnotherEachReplayByItsNumber) {
    Temp_Dir dir;
    const std::vector<std::string> steps = full_writes();
    const Program_Run run =
        traced_runs(dir.path(), "for run in 1 2 3 4; do \"$@\" >/dev/null || exit; done");
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");

    expect_runs_whole(slurp(dir.file("trace.log")));

    // Each run replays by itself, from its header to the next.
    std::set<std::string> named;
    for (int chosen = 1; chosen <= RUNS; ++chosen) {
        const Program_Run replayed =
            run_in(dir.path(), replaying_driver(steps),
                   {"WUKETC_REPLAY=trace.log", "WUKETC_REPLAY_RUN=" + std::to_string(chosen)});
        EXPECT_EQ(replayed.exit_status, 0) << "run " << chosen;
        // Only the line that names the run, each run its own.
        const Replay_Err err = split_replay_err(replayed.errors);
        EXPECT_NE(err.identity, "") << "run " << chosen << ": " << replayed.errors;
        EXPECT_EQ(err.rest, "") << "run " << chosen;
        named.insert(err.identity);
        std::vector<std::string> expected = {"etc_Init 0"};
        expected.resize(1 + WRITES, "etc_Write 0");
        EXPECT_EQ(lines_of(replayed.output), expected) << "run " << chosen;
    }
    EXPECT_EQ(named.size(), static_cast<std::size_t>(RUNS));
}

// A log named outside the code page is traced into and replayed from that
// very file, and no other is made.
TEST(Log_Paths, NamesOutsideTheCodePageAreTheFilesNamed) {
    Temp_Dir dir;
    const std::string work = dir.file("work");
    std::filesystem::create_directory(work);
    const std::string traced_name = "\xe6\x97\xa5\xe6\x9c\xac.log";  // 日本.log
    const std::string replayed_name = "\xc5\x91.log";                // ő.log
    const std::vector<std::string> steps = {"init", "write:2772:gaps", "read", "read", "write:2455"};

    const Program_Run traced = run_in(work, tracing_driver(steps), tracing_environment(traced_name));
    ASSERT_EQ(traced.exit_status, 0) << traced.errors;
    EXPECT_EQ(traced.errors, "");
    ASSERT_EQ(files_in(work), std::set<std::string>{traced_name});
    const std::vector<std::string> lines = lines_of(slurp(work + "/" + traced_name));
    ASSERT_EQ(lines.size(), 1 + steps.size());
    EXPECT_TRUE(trace_format::is_header(lines[0].c_str())) << lines[0];

    std::filesystem::rename(work + "/" + traced_name, work + "/" + replayed_name);
    const Program_Run replayed = run_in(work, replaying_driver(steps),
                                        {"WUKETC_REPLAY=" + replayed_name, "LC_ALL=C.UTF-8"});
    EXPECT_EQ(replayed.exit_status, 0);
    // Only the line that names the run replayed, by the file's own name.
    const std::vector<std::string> err = lines_of(replayed.errors);
    ASSERT_EQ(err.size(), 1u) << replayed.errors;
    EXPECT_EQ(err[0].rfind("wuketc_gen replay: " + replayed_name + ":1: replaying version=1 ", 0), 0u)
        << err[0];
    EXPECT_EQ(lines_of(replayed.output), lines_of(traced.output));
    EXPECT_EQ(files_in(work), std::set<std::string>{replayed_name});
}

// Every line of the log ends as the platform ends a line: LF natively,
// CR LF on Windows (Notepad shows it line by line); the replay reads it.
TEST(Log_Line_Ends, EveryLineEndsAsThePlatformEndsALine) {
    Temp_Dir dir;
    const std::vector<std::string> steps = {"init", "write:2772", "read"};
    const Program_Run traced = run_in(dir.path(), tracing_driver(steps), tracing_environment("trace.log"));
    ASSERT_EQ(traced.exit_status, 0) << traced.errors;
    const std::string log = slurp(dir.file("trace.log"));
    const std::string end = under_commands() ? "\r\n" : "\n";
    std::size_t lines = 0;
    for (std::size_t at = 0; at < log.size(); ++lines) {
        const std::size_t lf = log.find('\n', at);
        ASSERT_NE(lf, std::string::npos) << "a last line without its end";
        EXPECT_EQ(log.substr(lf + 1 - end.size(), end.size()), end) << "line " << lines + 1;
        EXPECT_EQ(log.substr(at, lf + 1 - end.size() - at).find('\r'), std::string::npos) << "line " << lines + 1;
        at = lf + 1;
    }
    EXPECT_EQ(lines, 1 + steps.size());
    const Program_Run replayed = run_in(dir.path(), replaying_driver(steps), {"WUKETC_REPLAY=trace.log"});
    EXPECT_EQ(lines_of(replayed.output), lines_of(traced.output));
    EXPECT_EQ(split_replay_err(replayed.errors).rest, "");
}

// A device is no log: the run is refused with one line, every call giving
// 251 (natively /dev/full; on Windows NUL, and a name that Windows keeps for
// a device in any folder and with any extension, refused as that).
TEST(Log_Devices, ADeviceIsNoLog) {
    struct Row {
        std::string log;
        const char* reason;
    };
    const std::vector<Row> rows =
        under_commands() ? std::vector<Row>{{"NUL", "a reserved device name of Windows"},
                                            {"con.log", "a reserved device name of Windows"},
                                            {"sub\\Com1.txt", "a reserved device name of Windows"},
                                            {"lpt9", "a reserved device name of Windows"}}
                         : std::vector<Row>{{"/dev/full", "not a regular file"}};
    for (const Row& row : rows) {
        Temp_Dir dir;
        const Program_Run run =
            run_in(dir.path(), tracing_driver({"init", "write:2455"}), tracing_environment(row.log));
        EXPECT_EQ(run.exit_status, 0) << row.log;
        EXPECT_EQ(lines_of(run.output), (std::vector<std::string>{"etc_Init 251", "etc_Write 251"})) << row.log;
        EXPECT_EQ(lines_of(run.errors), std::vector<std::string>{"wuketc_gen trace: cannot use log \"" + row.log +
                                                                 "\": " + row.reason});
        EXPECT_TRUE(files_in(dir.path()).empty()) << row.log;
    }
}

}  // namespace
