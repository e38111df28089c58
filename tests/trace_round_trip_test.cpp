// The tracing and the replaying wuketc_gen around the program: a run traced
// on the simulator or on a vendor's library replays with the same console
// output; the log holds exactly what crossed the library boundary; the real
// library is looked for beside the tracing library only. (Refusals are in
// trace_refusal_test.cpp, bad logs in replay_bad_log_test.cpp.)
//
// The program runs as built here, with the library chosen by
// LD_LIBRARY_PATH, or under the commands in WUK_TRACE_COMMAND and
// WUK_REPLAY_COMMAND (for example wuk.exe under Wine, in a folder with the
// tracing or the replaying DLL beside it); then only the round trip runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "hex_text.h"
#include "test_paths.h"
#include "trace_format.h"
#include "trace_run.h"

namespace {

constexpr char BST_PROGRESS[] = "SET BST Configuration - 2457 with BeaconId ";

bool under_commands() { return std::getenv(TRACE_COMMAND) != nullptr; }

// The BeaconId of the BST progress line, or -1.
int beacon_id(const std::string& output) {
    for (const std::string& line : lines_of(output))
        if (line.rfind(BST_PROGRESS, 0) == 0) return std::stoi(line.substr(sizeof BST_PROGRESS - 1));
    return -1;
}

// The console output with CR LF as LF and the BeaconId masked.
std::string comparable(const std::string& output) {
    std::string text;
    for (const std::string& line : lines_of(output))
        text += (line.rfind(BST_PROGRESS, 0) == 0 ? std::string(BST_PROGRESS) + "<BeaconId>" : line) +
                "\n";
    return text;
}

// --- round trip against the simulator -----------------------------------

struct Round_Trip_Case {
    const char* name;
    std::vector<std::string> simulator_options;
    const char* shows;  // a line of the traced output that the fault leaves
};

const Round_Trip_Case ROUND_TRIPS[] = {
    {"plain", {}, "Read command ID: 24500"},
    {"results", {"--result", "2455=5", "--result", "1406=8"},
     "Read command ID: 1406 Response for 1406 - Read returned 0x08 0x09"},
    {"unsolicited", {"--unsolicited", "2483,1408,1423"},
     "Read command ID: 1408 Response for 1408 - Read returned 0x00 0x01"},
    {"silent", {"--silent", "2460"}, "Error at read!! 0x03 Handle it!!"},
};

void PrintTo(const Round_Trip_Case& c, std::ostream* os) { *os << c.name; }

class Round_Trip : public ::testing::TestWithParam<Round_Trip_Case> {};

// The recorded values that vary from run to run: the BeaconId (D8..D11 of
// 2457) and SET Time's clock (D4..D9 of 2459).
struct Varying_Field {
    const char* message;
    unsigned first, last;
};
const Varying_Field VARYING[] = {{"2457 BST configuration", 8, 11}, {"2459 SET time", 4, 9}};

// A replay's standard error starts with one line naming what it replays:
// the recorded run's header, with the identity of what ran. The lines after
// it.
std::vector<std::string> after_the_identity(const std::string& err) {
    std::vector<std::string> lines = lines_of(err);
    const std::regex identity(
        "wuketc_gen replay: .*trace\\.log:1: replaying version=1 pid=\\d+ start=\\S+ "
        "tracer_version=\\S+ real_size=\\d+ real_mtime=\\S+ real_sha256=[0-9a-f]{64} .*os=\".+\" "
        "real=.+");
    EXPECT_FALSE(lines.empty()) << "no identity line";
    if (lines.empty()) return lines;
    EXPECT_TRUE(std::regex_match(lines[0], identity)) << lines[0];
    lines.erase(lines.begin());
    return lines;
}

TEST_P(Round_Trip, ReplayShowsWhatTheTraceSaw) {
    const Round_Trip_Case& c = GetParam();
    Temp_Dir dir;
    const std::string log = dir.file("trace.log");
    Program_Run traced;
    {
        std::vector<std::string> options = with_unit_ports();
        options.insert(options.end(), c.simulator_options.begin(), c.simulator_options.end());
        Sim_Process sim(options);
        traced = traced_run(dir, log, paths::stand_in_library());
    }
    ASSERT_EQ(traced.exit_status, 0) << traced.output << traced.errors;
    EXPECT_EQ(traced.errors, "");
    ASSERT_NE(traced.output.find(c.shows), std::string::npos) << traced.output;

    const Program_Run replayed = replayed_run(dir, log);
    EXPECT_EQ(replayed.exit_status, 0);
    EXPECT_EQ(comparable(replayed.output), comparable(traced.output));
    EXPECT_EQ(replayed.verdict, traced.verdict);
    EXPECT_NE(traced.verdict, "");

    // One line per varying field that differs, naming it by its label and
    // offset with both values, and nothing else.
    const std::regex difference(
        "wuketc_gen replay: .*trace\\.log:\\d+: call \\d+ etc_Write (\\d+ [A-Za-z ]+): "
        "([A-Za-z ]+) \\(D(\\d+)\\) is (-?\\d+), recorded (-?\\d+)");
    std::vector<std::string> named;
    for (const std::string& line : after_the_identity(replayed.errors)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, difference)) << line;
        if (m[2] == "BeaconId") {
            EXPECT_EQ(std::stoi(m[4]), beacon_id(replayed.output)) << line;
            EXPECT_EQ(std::stoi(m[5]), beacon_id(traced.output)) << line;
        }
        bool varying = false;
        for (const Varying_Field& field : VARYING)
            varying = varying || (m[1] == field.message && std::stoul(m[3]) >= field.first &&
                                  std::stoul(m[3]) <= field.last);
        EXPECT_TRUE(varying) << line;
        named.push_back(m[1]);
    }
    std::vector<std::string> expected;
    if (beacon_id(traced.output) != beacon_id(replayed.output))
        expected.push_back(VARYING[0].message);
    expected.push_back(VARYING[1].message);  // the clock's milliseconds move on
    EXPECT_EQ(named, expected) << replayed.errors;
}

INSTANTIATE_TEST_SUITE_P(Faults, Round_Trip, ::testing::ValuesIn(ROUND_TRIPS),
                         [](const auto& info) { return std::string(info.param.name); });

// With the varying fields left out, a replay reports no difference.
TEST(Round_Trip_Ignore, LeftOutOffsetsAreNotReported) {
    if (under_commands()) GTEST_SKIP() << "the round trip alone runs under the commands";
    Temp_Dir dir;
    const std::string log = dir.file("trace.log");
    {
        Sim_Process sim(with_unit_ports());
        ASSERT_EQ(traced_run(dir, log, paths::stand_in_library()).exit_status, 0);
    }
    const Program_Run replayed = replayed_run(dir, log, {"WUKETC_REPLAY_IGNORE=2457:8-11,2459:4-9"});
    EXPECT_EQ(replayed.exit_status, 0);
    EXPECT_EQ(after_the_identity(replayed.errors), std::vector<std::string>{});
}

}  // namespace

namespace {

// --- a vendor's library: results the stand-in never gives ----------------

// One run of the program against a vendor's library, then one through the
// tracing library in front of it, then one replaying that log.
struct Three_Runs {
    Program_Run direct, traced, replayed;
};

// `environment` for the direct and the traced run (the vendor double's
// habit), `replay_environment` for the replay.
Three_Runs run_three_ways(const Temp_Dir& dir, const std::string& log, const std::string& library,
                          std::vector<std::string> replay_environment = {},
                          std::vector<std::string> environment = {}) {
    std::vector<std::string> direct_environment = environment;
    direct_environment.push_back("LD_LIBRARY_PATH=" + folder_of(library));
    Program_Run direct = run_in(dir.path(), {paths::wuk()}, direct_environment);
    Program_Run traced = traced_run(dir, log, library, std::move(environment));
    Program_Run replayed = replayed_run(dir, log, std::move(replay_environment));
    return {std::move(direct), std::move(traced), std::move(replayed)};
}

TEST(Vendor_Results, TracedAndReplayedTheProgramPrintsTheSameLines) {
    if (under_commands()) GTEST_SKIP() << "the round trip alone runs under the commands";
    Temp_Dir dir;
    const std::string log = dir.file("trace.log");
    const auto [direct, traced, replayed] = run_three_ways(dir, log, paths::vendor_library());

    // The vendor's 1 from a read, 0xc8 from a read and 200 from a write.
    for (const char* text : {"Read command ID: 2772   Serial number: WK042117\n   Software version: "
                             "01.0.7\n0\n",
                             "GET Time - 2460\nError at read!! 0xc8 Handle it!!\n1\n",
                             "SET DSRC Configuration - 2455\nError in SET DSRC Configuration 200\n"})
        EXPECT_NE(direct.output.find(text), std::string::npos)
            << text << "\nin:\n" << direct.output;
    EXPECT_EQ(direct.exit_status, 0);
    EXPECT_EQ(traced.exit_status, direct.exit_status);
    EXPECT_EQ(replayed.exit_status, direct.exit_status);
    EXPECT_EQ(comparable(traced.output), comparable(direct.output));
    EXPECT_EQ(comparable(replayed.output), comparable(direct.output));
    EXPECT_EQ(traced.errors, "");

    // Saved again by an editor that puts a byte order mark first (Notepad's
    // UTF-8), the log replays as the log without it.
    spit(log, "\xEF\xBB\xBF" + slurp(log));
    const Program_Run marked = replayed_run(dir, log);
    EXPECT_EQ(marked.exit_status, replayed.exit_status);
    EXPECT_EQ(comparable(marked.output), comparable(replayed.output));
    EXPECT_EQ(lines_of(marked.errors).size(), lines_of(replayed.errors).size()) << marked.errors;
    EXPECT_EQ(lines_of(marked.errors).at(0), lines_of(replayed.errors).at(0));
}

// Vendors' libraries with habits: one calls its own etc_Read from its
// etc_Init and scribbles on the data it is given, one calls its own etc_Read
// from a thread of its own. The log holds the program's calls alone, each
// write as the program passed it (and the other thread's calls counted in
// one note), so the replay runs through with no difference beyond the
// fields that vary from run to run.
TEST(Vendor_Habits, TheLogHoldsTheProgramsCallsAsTheProgramMadeThem) {
    if (under_commands()) GTEST_SKIP() << "the round trip alone runs under the commands";
    struct Row {
        const char* name;
        const char* habit;  // the vendor double's
        const char* note;  // the note the run ends with, after the pid; "" for none
    };
    const Row rows[] = {
        {"self_calls_and_scribbles", "meddles", ""},
        {"a_thread_of_its_own", "own_thread",
         " other_threads=20: calls from threads other than the program's, passed to the real library unlogged"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Temp_Dir dir;
        const std::string log = dir.file("trace.log");
        const auto [direct, traced, replayed] =
            run_three_ways(dir, log, paths::vendor_library(), {"WUKETC_REPLAY_IGNORE=2457:8-11,2459:4-9"},
                           {std::string("WUK_VENDOR_HABIT=") + row.habit});

        ASSERT_EQ(direct.exit_status, 0) << direct.output;
        EXPECT_EQ(traced.exit_status, 0);
        EXPECT_EQ(traced.errors, "");
        EXPECT_EQ(comparable(traced.output), comparable(direct.output));
        std::vector<std::string> functions, notes;
        for (const std::string& line : lines_of(slurp(log))) {
            const std::size_t at = line.find(" fn=");
            if (at != std::string::npos) functions.push_back(line.substr(at + 4, line.find(' ', at + 4) - at - 4));
            if (trace_format::is_note(line.c_str())) notes.push_back(line);
        }
        std::vector<std::string> made = {"etc_Init"};
        for (int step = 0; step < 9; ++step) made.insert(made.end(), {"etc_Write", "etc_Read"});
        EXPECT_EQ(functions, made);
        if (*row.note == '\0') {
            EXPECT_EQ(notes, std::vector<std::string>{});
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].substr(notes[0].find(' ', 2)), row.note) << notes[0];
            EXPECT_EQ(lines_of(slurp(log)).back(), notes[0]);
        }
        EXPECT_EQ(replayed.exit_status, 0);
        EXPECT_EQ(after_the_identity(replayed.errors), std::vector<std::string>{});
        EXPECT_EQ(comparable(replayed.output), comparable(direct.output));
    }
}

// --- lossless: the log holds exactly what crossed the boundary ------------

struct Crossing {
    char kind;  // 'W' or 'R'
    std::uint16_t message_id;
    std::vector<std::uint8_t> data;
    bool operator==(const Crossing& o) const {
        return kind == o.kind && message_id == o.message_id && data == o.data;
    }
};

std::vector<Crossing> crossings_in_log(const std::string& log) {
    std::vector<Crossing> found;
    for (const std::string& line : lines_of(log)) {
        if (line.empty() || trace_format::is_header(line.c_str()) || trace_format::is_note(line.c_str()))
            continue;
        trace_format::Call call;
        std::vector<std::uint8_t> data(MESSAGE_DATA_SIZE);
        const char* why = nullptr;
        EXPECT_TRUE(trace_format::parse_call(line, &call, data.data(), &why))
            << why << ": " << line.substr(0, 200);
        if (call.function == trace_format::Function::etc_Init) continue;
        found.push_back({call.function == trace_format::Function::etc_Write ? 'W' : 'R',
                         call.message_id, data});
    }
    return found;
}

TEST(Lossless, TheLogHoldsExactlyWhatCrossedTheLibraryBoundary) {
    Temp_Dir dir;
    const std::string log = dir.file("trace.log"), capture = dir.file("vendor.bin");
    const Program_Run run = run_in(dir.path(),
                           {paths::link_driver(), paths::trace_library(), "init", "write:2457:full", "read",
                            "write:2459:gaps", "read", "write:1405:zero", "read", "read", "read",
                            "write:4242:gaps"},
                           {"WUKETC_TRACE_LOG=" + log, "WUKETC_REAL=" + paths::vendor_library(),
                            "WUK_VENDOR_CAPTURE=" + capture});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    const std::vector<Crossing> logged = crossings_in_log(slurp(log));

    // Writes: what the vendor's library received, byte for byte.
    std::vector<Crossing> received;
    const std::string raw = slurp(capture);
    constexpr std::size_t ENTRY = 3 + MESSAGE_DATA_SIZE;
    ASSERT_EQ(raw.size() % ENTRY, 0u);
    for (std::size_t at = 0; at < raw.size(); at += ENTRY)
        if (raw[at] == 'W')
            received.push_back({'W',
                                static_cast<std::uint16_t>(static_cast<std::uint8_t>(raw[at + 1]) |
                                                           static_cast<std::uint8_t>(raw[at + 2]) << 8),
                                std::vector<std::uint8_t>(raw.begin() + at + 3, raw.begin() + at + ENTRY)});
    // Reads: what the caller found in its record afterwards.
    std::vector<Crossing> delivered;
    const std::regex read_line("etc_Read \\d+ id=(\\d+) data=([0-9a-f]+)");
    for (const std::string& line : lines_of(run.output)) {
        std::smatch m;
        if (std::regex_match(line, m, read_line))
            delivered.push_back({'R', static_cast<std::uint16_t>(std::stoul(m[1])), bytes_of_hex(m[2])});
    }
    ASSERT_EQ(received.size(), 4u);
    ASSERT_EQ(delivered.size(), 5u);

    std::vector<Crossing> logged_writes, logged_reads;
    for (const Crossing& c : logged) (c.kind == 'W' ? logged_writes : logged_reads).push_back(c);
    ASSERT_EQ(logged_writes.size(), received.size());
    for (std::size_t i = 0; i < received.size(); ++i)
        EXPECT_TRUE(logged_writes[i] == received[i]) << "write " << i + 1;
    ASSERT_EQ(logged_reads.size(), delivered.size());
    for (std::size_t i = 0; i < delivered.size(); ++i)
        EXPECT_TRUE(logged_reads[i] == delivered[i]) << "read " << i + 1;
    // Among them a data area set to its last byte.
    EXPECT_NE(received[0].data.back(), 0);
}

// --- where the real library is looked for --------------------------------

// The tracing library and the vendor's as its real one, side by side in
// `folder` of `dir`; in `planted`, a real library that answers 42.
void place_libraries(const Temp_Dir& dir, const std::string& folder, const std::string& planted) {
    namespace fs = std::filesystem;
    fs::create_directory(dir.file(folder));
    fs::create_directory(dir.file(planted));
    fs::copy_file(paths::trace_library(), dir.file(folder + "/libwuketc_gen.so"));
    fs::copy_file(paths::vendor_library(), dir.file(folder + "/libwuketc_gen_real.so"));
    fs::copy_file(paths::refusing_library(), dir.file(planted + "/libwuketc_gen_real.so"));
}

TEST(Real_Library, FoundBesideTheTracingLibraryNotInTheWorkingDirectory) {
    Temp_Dir dir;
    // The planted one in the working directory.
    place_libraries(dir, "lib", "work");
    const Program_Run run = run_in(dir.file("work"),
                           {paths::link_driver(), dir.file("lib/libwuketc_gen.so"), "init", "write:2455"},
                           {"WUKETC_TRACE_LOG=" + dir.file("trace.log")});
    EXPECT_EQ(run.output, "etc_Init 0\netc_Write 200\n") << run.errors;
    EXPECT_NE(slurp(dir.file("trace.log")).find(" real=\"" + dir.file("lib/libwuketc_gen_real.so") + "\"\n"),
              std::string::npos);
}

// A tracing library reached through a symbolic link looks beside the file
// the link leads to, not beside the link.
TEST(Real_Library, ASymbolicLinkIsFollowedToItsFolder) {
    Temp_Dir dir;
    // The planted one beside the link.
    place_libraries(dir, "target", "lib");
    std::filesystem::create_symlink(dir.file("target/libwuketc_gen.so"),
                                    dir.file("lib/libwuketc_gen.so"));
    const Program_Run run = run_in(dir.path(),
                                   {paths::link_driver(), dir.file("lib/libwuketc_gen.so"), "init", "write:2455"},
                                   {"WUKETC_TRACE_LOG=" + dir.file("trace.log")});
    EXPECT_EQ(run.output, "etc_Init 0\netc_Write 200\n") << run.errors;
}

}  // namespace
