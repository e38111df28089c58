// The tracing library's refusals of a real library, and a log it cannot
// open or write: its own result (or none at all), one line on standard
// error, and what the log keeps of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller_link.h"
#include "results.h"
#include "test_paths.h"
#include "trace_format.h"
#include "trace_run.h"

namespace {

const std::vector<std::string> STEPS = {"init", "write:2772", "read"};

std::string untouched_read(unsigned result) {
    return "etc_Read " + std::to_string(result) + " id=48879 data=" +
           [] {
               std::string hex;
               for (std::size_t i = 0; i < MESSAGE_DATA_SIZE; ++i) hex += "5a";
               return hex;
           }() +
           "\n";
}

Program_Run driven(const Temp_Dir& dir, const std::string& library, const std::vector<std::string>& env) {
    std::vector<std::string> command = {paths::link_driver(), library};
    command.insert(command.end(), STEPS.begin(), STEPS.end());
    return run_in(dir.path(), command, env);
}

struct Refusal {
    const char* name;
    bool entry_set;     // false: WUKETC_REAL not in the environment
    std::string real;   // its value, or the path looked at by default
    const char* reason;
    std::string looked_at = "";  // the path looked at, when not `real`
};

TEST(Trace_Refusal, EachRefusalGivesItsResultALineAndALogNote) {
    Temp_Dir dir;
    spit(dir.file("not-a-library.so"), "just text\n");
    ASSERT_EQ(mkfifo(dir.file("fifo.so").c_str(), 0600), 0);
    const Refusal rows[] = {
        {"relative_path", true, "wuketc_gen/libwuketc_gen.so", "not an absolute path"},
        // Empty is unset, as for the log's entry: the default.
        {"empty_entry", true, "", "cannot be loaded: ", folder_of(paths::trace_library()) + "/libwuketc_gen_real.so"},
        {"missing_file", true, dir.file("none/libwuketc_gen_real.so"), "cannot be loaded: "},
        {"not_a_library", true, dir.file("not-a-library.so"), "cannot be loaded: "},
        {"the_tracing_library_itself", true, paths::trace_library(), "is the tracing library itself"},
        {"lacks_etc_read", true, paths::partial_library(), "lacks etc_Read"},
        // Neither is read: a FIFO nobody writes, a device that never ends.
        {"a_fifo", true, dir.file("fifo.so"), "not a regular file"},
        {"a_device_without_end", true, "/dev/zero", "not a regular file"},
        // Shown with '?' for the line break, so that every line stays one.
        {"a_line_break_in_the_path", true, dir.file("real\nlib.so"), "a control character in the path"},
        {"nothing_beside_it", false, folder_of(paths::trace_library()) + "/libwuketc_gen_real.so",
         "cannot be loaded: "},
    };
    const std::string refused = std::to_string(trace_result::REAL_LIBRARY_REFUSED);
    for (const Refusal& row : rows) {
        const std::string log = dir.file(std::string(row.name) + ".log");
        std::vector<std::string> env = {"WUKETC_TRACE_LOG=" + log};
        if (row.entry_set) env.push_back("WUKETC_REAL=" + row.real);
        const Program_Run run = driven(dir, paths::trace_library(), env);
        // At once: a run that hangs is killed long after this.
        EXPECT_LT(run.seconds, 10.0) << row.name;
        // All three calls give the tracing library's own result; the read
        // leaves the record as it was.
        EXPECT_EQ(run.output,
                  "etc_Init " + refused + "\netc_Write " + refused + "\n" + untouched_read(250))
            << row.name;
        std::string shown = row.looked_at.empty() ? row.real : row.looked_at;
        for (char& c : shown)
            if (c == '\n') c = '?';
        const std::string line = "wuketc_gen trace: cannot use real library \"" + shown + "\": ";
        const std::vector<std::string> err = lines_of(run.errors);
        ASSERT_EQ(err.size(), 1u) << row.name << ": " << run.errors;
        EXPECT_EQ(err[0].rfind(line + row.reason, 0), 0u) << row.name << ": " << err[0];

        const std::vector<std::string> logged = lines_of(slurp(log));
        ASSERT_EQ(logged.size(), 5u) << row.name;
        EXPECT_EQ(logged[0].rfind("# wuketc_trace version=1 ", 0), 0u) << logged[0];
        EXPECT_NE(logged[0].find(" real=\"" + shown + "\""), std::string::npos) << logged[0];
        EXPECT_EQ(logged[1].rfind("# refused real=\"" + shown + "\": " + row.reason, 0), 0u)
            << row.name << ": " << logged[1];
        for (int i = 2; i < 5; ++i)
            EXPECT_NE(logged[i].find(" result=" + refused + " "), std::string::npos) << logged[i];
    }
}

// The program prints the refusal's result, stops, and its verdict says
// which library could not start and what it could not use: the real
// library, or a trace log in a read-only folder (a mount of the run's own,
// which the super-user cannot write either).
TEST(Trace_Refusal, TheProgramSaysWhatCouldNotStart) {
    Temp_Dir dir;
    std::filesystem::create_directory(dir.file("read-only"));
    const struct {
        const char* name;
        std::string real;
        std::string log;
        std::string error;  // the tracing library's line on standard error
        const char* printed;
        const char* verdict;
    } rows[] = {
        {"a_relative_real_library", "relative.so", dir.file("trace.log"),
         "wuketc_gen trace: cannot use real library \"relative.so\": not an absolute path",
         " Error!! 250 in etc_Init()\n",
         "wuk: could not start: the real library cannot be used (result 250): nothing was sent"},
        {"a_read_only_folder", paths::vendor_library(), dir.file("read-only/trace.log"),
         "wuketc_gen trace: cannot use log \"" + dir.file("read-only/trace.log") +
             "\": Read-only file system",
         " Error!! 251 in etc_Init()\n",
         "wuk: could not start: the trace log cannot be written (result 251): nothing was sent"},
    };
    for (const auto& row : rows) {
        const Program_Run run = run_in(
            dir.path(),
            {"unshare", "-m", "sh", "-c",
             "set -e; mount --bind \"$0\" \"$0\"; mount -o remount,bind,ro \"$0\"; exec \"$@\"",
             dir.file("read-only"), paths::wuk()},
            {"LD_LIBRARY_PATH=" + folder_of(paths::trace_library()), "WUKETC_REAL=" + row.real,
             "WUKETC_TRACE_LOG=" + row.log});
        EXPECT_EQ(run.exit_status, 1) << row.name;
        EXPECT_EQ(run.output, std::string("Initate the WuK\n") + row.printed) << row.name;
        const std::vector<std::string> err = lines_of(run.errors);
        ASSERT_EQ(err.size(), 1u) << row.name << ": " << run.errors;
        EXPECT_EQ(err[0], row.error) << row.name;
        EXPECT_EQ(run.verdict, row.verdict) << row.name;
    }
}

// A second copy of the tracing library put where the real one belongs is
// the tracing library too: it refuses itself, and the program, which the
// first copy serves, prints that result instead of recursing into a crash.
TEST(Trace_Refusal, ACopyOfTheTracingLibraryAsTheRealOneIsRefused) {
    Temp_Dir dir;
    const std::string tracer = slurp(paths::trace_library());
    spit(dir.file("libwuketc_gen.so"), tracer);
    spit(dir.file("libwuketc_gen_real.so"), tracer);
    const Program_Run run = run_in(dir.path(), {paths::wuk()},
                                   {"LD_LIBRARY_PATH=" + dir.path(),
                                    "WUKETC_TRACE_LOG=" + dir.file("trace.log")});
    EXPECT_EQ(run.exit_status, 1) << run.errors;
    EXPECT_EQ(run.output, "Initate the WuK\n Error!! 250 in etc_Init()\n");
    EXPECT_NE(run.errors.find("is the tracing library itself"), std::string::npos) << run.errors;
}

// A log that cannot be used refuses the run, as an unusable real library
// does: every call gives the log's own result, one line names the log and why, and nothing
// reaches the real library (so nothing the unit). The calls would fill
// more than a pipe holds, so that a FIFO taken as the log would stall them.
TEST(Trace_Log, ALogThatCannotBeUsedRefusesTheRun) {
    Temp_Dir dir;
    std::vector<std::string> steps = {"init"};
    for (int i = 0; i < 8; ++i) steps.push_back("write:2457:full");
    steps.push_back("read");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder"));
    std::filesystem::create_directory(dir.file("read-only"));
    std::filesystem::create_directory(dir.file("full"));
    // The super-user writes into any folder that is only marked read-only:
    // these two are a read-only mount and a full one, in a mount namespace
    // of the run's own.
    const std::vector<std::string> in_mounts = {
        "unshare", "-m", "sh", "-c",
        "set -e; mount --bind \"$0\" \"$0\"; mount -o remount,bind,ro \"$0\";"
        "mount -t tmpfs -o size=4k wuk-full \"$1\"; head -c 4096 /dev/zero >\"$1/filler\" || true;"
        "shift; exec \"$@\"",
        dir.file("read-only"), dir.file("full")};
    struct Row {
        const char* name;
        std::string log;
        const char* reason;
    };
    const Row rows[] = {
        {"a_missing_folder", dir.file("no-such-folder/trace.log"), "No such file or directory"},
        {"a_folder", dir.file("folder"), "Is a directory"},
        {"a_read_only_folder", dir.file("read-only/trace.log"), "Read-only file system"},
        {"a_full_disk", dir.file("full/trace.log"), "No space left on device"},
        {"a_character_device", "/dev/full", "not a regular file"},
        {"a_fifo_nobody_reads", dir.file("fifo"), "not a regular file"},
    };
    const std::string refused = std::to_string(trace_result::LOG_REFUSED);
    std::string all_refused = "etc_Init " + refused + "\n";
    for (std::size_t i = 1; i + 1 < steps.size(); ++i) all_refused += "etc_Write " + refused + "\n";
    all_refused += untouched_read(trace_result::LOG_REFUSED);
    for (const Row& row : rows) {
        const std::string capture = dir.file(std::string(row.name) + ".capture");
        std::vector<std::string> command = in_mounts;
        command.insert(command.end(), {paths::link_driver(), paths::trace_library()});
        command.insert(command.end(), steps.begin(), steps.end());
        const Program_Run run = run_in(dir.path(), command,
                                       {"WUKETC_TRACE_LOG=" + row.log, "WUK_VENDOR_CAPTURE=" + capture,
                                        "WUKETC_REAL=" + paths::vendor_library()});
        EXPECT_EQ(run.exit_status, 0) << row.name << ": " << run.errors;
        EXPECT_EQ(run.output, all_refused) << row.name;
        EXPECT_EQ(lines_of(run.errors), std::vector<std::string>{"wuketc_gen trace: cannot use log \"" + row.log +
                                                                 "\": " + row.reason})
            << row.name;
        EXPECT_FALSE(std::filesystem::exists(capture)) << row.name << ": the real library was called";
    }
}

// Without an entry the log is wuketc_trace.log in the working directory,
// appended to by each run, never truncated.
TEST(Trace_Log, TheDefaultLogIsAppendedRunByRun) {
    Temp_Dir dir;
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(driven(dir, paths::trace_library(), {"WUKETC_REAL=" + paths::vendor_library()})
                      .exit_status,
                  0);
    int headers = 0, calls = 0;
    for (const std::string& line : lines_of(slurp(dir.file("wuketc_trace.log")))) {
        headers += line.rfind("# wuketc_trace ", 0) == 0;
        calls += line.rfind("time=", 0) == 0;
    }
    EXPECT_EQ(headers, 2);
    EXPECT_EQ(calls, 2 * static_cast<int>(STEPS.size()));
}


// A run cut off part-way through a line leaves the next run's header on a
// line of its own. A log is written by one run at a time and takes no
// lock: a lock that another program holds on it (here flock(1) holding it
// shared) changes nothing.
TEST(Trace_Log, ARunCutOffMidLineLeavesTheNextHeaderWhole) {
    const std::string cut = "time=2026-12-22T09:53:23.658189Z t=0.301200 seq=3 fn=etc_Re";
    const std::string header = "# wuketc_trace version=1 ";
    struct Row {
        const char* name;
        std::vector<std::string> around;  // what the run is started under
        bool ended;                       // the cut line ended before the header
    };
    const Row rows[] = {
        {"no_other_run", {}, true},
        {"a_lock_held_by_another_program", {"flock", "--shared", "wuketc_trace.log"}, true},
    };
    for (const Row& row : rows) {
        Temp_Dir dir;
        spit(dir.file("wuketc_trace.log"), cut);
        std::vector<std::string> command = row.around;
        command.insert(command.end(), {paths::link_driver(), paths::trace_library(), "init"});
        ASSERT_EQ(run_in(dir.path(), command, {"WUKETC_REAL=" + paths::vendor_library()})
                      .exit_status,
                  0)
            << row.name;
        const std::vector<std::string> lines = lines_of(slurp(dir.file("wuketc_trace.log")));
        ASSERT_GE(lines.size(), 2u) << row.name;
        if (row.ended) {
            EXPECT_EQ(lines[0], cut + trace_format::CUT_MARK) << row.name;
            EXPECT_EQ(lines[1].rfind(header, 0), 0u) << row.name << ": " << lines[1];
        } else {
            EXPECT_EQ(lines[0].rfind(cut + header, 0), 0u) << row.name << ": " << lines[0];
        }
    }
}
}  // namespace
