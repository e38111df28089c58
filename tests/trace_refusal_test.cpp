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
    std::vector<std::string> command = {WUK_LINK_DRIVER, library};
    command.insert(command.end(), STEPS.begin(), STEPS.end());
    return run_in(dir.path(), command, env);
}

struct Refusal {
    const char* name;
    bool entry_set;     // false: WUKETC_REAL not in the environment
    std::string real;   // its value, or the path looked at by default
    const char* reason;
};

TEST(Trace_Refusal, EachRefusalGivesItsResultALineAndALogNote) {
    Temp_Dir dir;
    spit(dir.file("not-a-library.so"), "just text\n");
    ASSERT_EQ(mkfifo(dir.file("fifo.so").c_str(), 0600), 0);
    const Refusal rows[] = {
        {"relative_path", true, "wuketc_gen/libwuketc_gen.so", "not an absolute path"},
        {"empty_entry", true, "", "not an absolute path"},
        {"missing_file", true, dir.file("none/libwuketc_gen_real.so"), "cannot be loaded: "},
        {"not_a_library", true, dir.file("not-a-library.so"), "cannot be loaded: "},
        {"the_tracing_library_itself", true, WUK_TRACE_LIBRARY, "is the tracing library itself"},
        {"lacks_etc_read", true, WUK_PARTIAL_LIBRARY, "lacks etc_Read"},
        // Neither is read: a FIFO nobody writes, a device that never ends.
        {"a_fifo", true, dir.file("fifo.so"), "not a regular file"},
        {"a_device_without_end", true, "/dev/zero", "not a regular file"},
        // Shown with '?' for the line break, so that every line stays one.
        {"a_line_break_in_the_path", true, dir.file("real\nlib.so"), "a control character in the path"},
        {"nothing_beside_it", false, folder_of(WUK_TRACE_LIBRARY) + "/libwuketc_gen_real.so",
         "cannot be loaded: "},
    };
    const std::string refused = std::to_string(trace_result::REAL_LIBRARY_REFUSED);
    for (const Refusal& row : rows) {
        const std::string log = dir.file(std::string(row.name) + ".log");
        std::vector<std::string> env = {"WUKETC_TRACE_LOG=" + log};
        if (row.entry_set) env.push_back("WUKETC_REAL=" + row.real);
        const Program_Run run = driven(dir, WUK_TRACE_LIBRARY, env);
        // At once: a run that hangs is killed long after this.
        EXPECT_LT(run.seconds, 10.0) << row.name;
        // All three calls give the tracing library's own result; the read
        // leaves the record as it was.
        EXPECT_EQ(run.output,
                  "etc_Init " + refused + "\netc_Write " + refused + "\n" + untouched_read(250))
            << row.name;
        std::string shown = row.real;
        for (char& c : shown)
            if (c == '\n') c = '?';
        const std::string line = "wuketc_gen trace: cannot use real library \"" + shown + "\": ";
        const std::vector<std::string> err = lines_of(run.errors);
        ASSERT_EQ(err.size(), 1u) << row.name << ": " << run.errors;
        EXPECT_EQ(err[0].rfind(line + row.reason, 0), 0u) << row.name << ": " << err[0];

        const std::vector<std::string> logged = lines_of(slurp(log));
        ASSERT_EQ(logged.size(), 5u) << row.name;
        EXPECT_EQ(logged[0].rfind("# wuketc_trace version=1 ", 0), 0u) << logged[0];
        EXPECT_NE(logged[0].find(" real=" + shown), std::string::npos) << logged[0];
        EXPECT_EQ(logged[1].rfind("# refused real=\"" + shown + "\": " + row.reason, 0), 0u)
            << row.name << ": " << logged[1];
        for (int i = 2; i < 5; ++i)
            EXPECT_NE(logged[i].find(" result=" + refused + " "), std::string::npos) << logged[i];
    }
}

TEST(Trace_Refusal, TheProgramPrintsTheResultAndStops) {
    Temp_Dir dir;
    const Program_Run run = run_in(dir.path(), {WUK_PATH},
                           {"LD_LIBRARY_PATH=" + folder_of(WUK_TRACE_LIBRARY), "WUKETC_REAL=relative.so",
                            "WUKETC_TRACE_LOG=" + dir.file("trace.log")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "Initate the WuK\n Error!! 250 in etc_Init()\n");
}

// A second copy of the tracing library put where the real one belongs is
// the tracing library too: it refuses itself, and the program, which the
// first copy serves, prints that result instead of recursing into a crash.
TEST(Trace_Refusal, ACopyOfTheTracingLibraryAsTheRealOneIsRefused) {
    Temp_Dir dir;
    const std::string tracer = slurp(WUK_TRACE_LIBRARY);
    spit(dir.file("libwuketc_gen.so"), tracer);
    spit(dir.file("libwuketc_gen_real.so"), tracer);
    const Program_Run run = run_in(dir.path(), {WUK_PATH},
                                   {"LD_LIBRARY_PATH=" + dir.path(),
                                    "WUKETC_TRACE_LOG=" + dir.file("trace.log")});
    EXPECT_EQ(run.exit_status, 1) << run.errors;
    EXPECT_EQ(run.output, "Initate the WuK\n Error!! 250 in etc_Init()\n");
    EXPECT_NE(run.errors.find("is the tracing library itself"), std::string::npos) << run.errors;
}

// A log that cannot be opened, is no regular file, or cannot be written
// changes no call. The calls fill more than a pipe holds, so that a FIFO
// taken as the log would stall them.
TEST(Trace_Log, ALogThatCannotBeUsedChangesNoCall) {
    Temp_Dir dir;
    std::vector<std::string> steps = {"init"};
    for (int i = 0; i < 8; ++i) steps.push_back("write:2457:full");
    steps.push_back("read");
    const auto run_on = [&](const std::string& library, const std::vector<std::string>& env) {
        std::vector<std::string> command = {WUK_LINK_DRIVER, library};
        command.insert(command.end(), steps.begin(), steps.end());
        return run_in(dir.path(), command, env);
    };
    const Program_Run direct = run_on(WUK_VENDOR_LIBRARY, {});
    ASSERT_EQ(direct.exit_status, 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder"));
    struct Row {
        const char* name;
        std::string log;
        const char* line;
    };
    const Row rows[] = {
        {"cannot_open", dir.file("no-such-folder/trace.log"),
         "wuketc_gen trace: tracing is off: cannot open log \"%\": "},
        {"a_folder", dir.file("folder"), "wuketc_gen trace: tracing is off: cannot open log \"%\": "},
        {"a_character_device", "/dev/full",
         "wuketc_gen trace: tracing is off: cannot open log \"%\": not a regular file"},
        {"a_fifo_nobody_reads", dir.file("fifo"),
         "wuketc_gen trace: tracing is off: cannot open log \"%\": not a regular file"},
    };
    for (const Row& row : rows) {
        const Program_Run run = run_on(WUK_TRACE_LIBRARY, {"WUKETC_TRACE_LOG=" + row.log,
                                                           "WUKETC_REAL=" + std::string(WUK_VENDOR_LIBRARY)});
        EXPECT_EQ(run.exit_status, 0) << row.name;
        EXPECT_EQ(run.output, direct.output) << row.name;
        std::string line = row.line;
        line.replace(line.find('%'), 1, row.log);
        const std::vector<std::string> err = lines_of(run.errors);
        ASSERT_EQ(err.size(), 1u) << row.name << ": " << run.errors;
        EXPECT_EQ(err[0].rfind(line, 0), 0u) << row.name << ": " << err[0];
    }
}

// Without an entry the log is wuketc_trace.log in the working directory,
// appended to by each run, never truncated.
TEST(Trace_Log, TheDefaultLogIsAppendedRunByRun) {
    Temp_Dir dir;
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(driven(dir, WUK_TRACE_LIBRARY, {"WUKETC_REAL=" + std::string(WUK_VENDOR_LIBRARY)})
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
// line of its own; but a line that a live run is still writing is that
// run's own: while another run holds the log (here flock(1) holding it
// shared, as every tracing run does), a run starting up ends no line of it.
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
        {"another_run_writing", {"flock", "--shared", "wuketc_trace.log"}, false},
    };
    for (const Row& row : rows) {
        Temp_Dir dir;
        spit(dir.file("wuketc_trace.log"), cut);
        std::vector<std::string> command = row.around;
        command.insert(command.end(), {WUK_LINK_DRIVER, WUK_TRACE_LIBRARY, "init"});
        ASSERT_EQ(run_in(dir.path(), command, {"WUKETC_REAL=" + std::string(WUK_VENDOR_LIBRARY)})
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
