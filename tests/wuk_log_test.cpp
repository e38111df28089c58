// wuk-log on real traced runs against wuk-sim: a faulty run compared with a
// good one names the root cause and the step it took, with the field and
// both values; who ran and the unit's clock; runs chosen and refused as the
// replay chooses and refuses them; one table row per run of many logs,
// agreeing with each run's own verdict line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "sim_constants.h"
#include "test_paths.h"
#include "trace_run.h"

namespace {

constexpr int TOOL_TIMEOUT_MS = 10000;

Finished wuk_log(const std::vector<std::string>& args) {
    std::vector<std::string> command{paths::wuk_log()};
    command.insert(command.end(), args.begin(), args.end());
    return run_program(command, TOOL_TIMEOUT_MS);
}

// Options that start no simulator: no unit answers.
const std::vector<std::string> NO_UNIT{"(no unit)"};

// The program traced into `log` against a simulator with `options`; its verdict.
std::string traced(const Temp_Dir& dir, const std::string& log, const std::vector<std::string>& options = {},
                   const std::string& real = "") {
    std::unique_ptr<Sim_Process> sim;
    if (options != NO_UNIT) sim = std::make_unique<Sim_Process>(with_unit_ports(options));
    const Program_Run run = traced_run(dir, log, real.empty() ? paths::stand_in_library() : real);
    EXPECT_EQ(run.exit_status, options == NO_UNIT ? 1 : 0) << run.errors;
    return run.verdict;
}

// Each of `texts` in `report`, in this order.
void expect_in_order(const std::string& report, const std::vector<std::string>& texts) {
    std::size_t at = 0;
    for (const std::string& text : texts) {
        const std::size_t found = report.find(text, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << text << "\" after offset " << at << " in:\n" << report;
        at = found + text.size();
    }
}

std::vector<std::string> json_values(const std::string& file, const std::vector<std::string>& queries) {
    std::string list;
    for (const std::string& q : queries) list += (list.empty() ? "" : ";") + q;
    const Finished got = run_program({paths::cmake(), "-DIN=" + file, "-DQUERY=" + list, "-P", paths::json_query()},
                                     TOOL_TIMEOUT_MS);
    EXPECT_EQ(got.exit_status, 0) << got.errors;
    return lines_of(got.errors);
}

// --- a faulty run beside a good one ----------------------------------------

constexpr char LEFT_OUT[] =
    "left out: bst.beacon_id (2457:8-11), time.seconds, time.ms (2459:4-9), time.seconds, time.ms (2460:4-9)";

struct Diff_Case {
    const char* name;
    std::vector<std::string> faults;    // of the second run's simulator
    int exit_status;
    std::vector<std::string> in_order;  // texts of the report, in order
    std::vector<std::string> never;     // texts it never holds
};

const Diff_Case DIFF_CASES[] = {
    {"two_good_runs", {}, 0, {"unit (same):", LEFT_OUT, "wuk-log: the same by meaning\n"}, {"step"}},
    {"unit_refuses_dsrc", {"--result", "2455=7"}, 1,
     {"step 3 (2455 DSRC configuration)\n  read unit_result: 0 (success) -> 7\n", LEFT_OUT,
      "wuk-log: different: 1 difference\n"},
     {"write"}},
    {"silent_uplink", {"--silent", "1407"}, 1,
     {"step 7 (1407 TRX uplink parameters)\n  read result: 0 ok -> 3 nothing arrived in time\n",
      "timing (never a difference):\n", "  step 7 etc_Read 1407: 0.0", " s -> 0.5", "wuk-log: different: 1 difference\n"},
     {}},
    {"two_silent_steps_one_block", {"--silent", "1406", "--silent", "1407"}, 1,
     {"steps 6..7 (2 steps)\n  read result: 0 ok -> 3 nothing arrived in time\n", "wuk-log: different: 1 difference\n"},
     {"\nstep "}},
    {"unsolicited_1408", {"--unsolicited", "1408"}, 1,
     {"1408 TRX response sent unasked: a 0 times, b 4 times (steps 2,4,6,8); answers late in b: 2460 GET time at "
      "step 3, 2455 DSRC configuration at step 5",
      "wuk-log: different: 1 difference\n"},
     {"\nstep ", "record"}},
    {"bad_frame_then_lost_link", {"--bad-frame", "2460:short"}, 1,
     {"step 2 (2460 GET time)\n  read result: 0 ok -> 6 frame cut short\n",
      "link lost in b after step 2: steps 3..9 (7 steps), every call 4 connection lost\n"},
     {"step 3 ("}},
    {"no_unit", NO_UNIT, 1,
     {"etc_Init\n  init result: 0 ok -> 8 connection refused or unreachable\n",
      "only in a: step 1 (2772 version), step 2 (2460 GET time), step 3", "step 9 (2450 DSRC link mode)\n",
      "wuk-log: different: 3 differences\n"},
     {"\nstep "}},
    {"dropped_after_five", {"--drop-after", "5"}, 1,
     {"link lost in b after step 5: steps 6..9 (4 steps), every call 4 connection lost\n",
      "wuk-log: different: 1 difference\n"},
     {"step 6 ("}},
};

void PrintTo(const Diff_Case& c, std::ostream* os) { *os << c.name; }

class Wuk_Log_Diff : public ::testing::TestWithParam<Diff_Case> {};

TEST_P(Wuk_Log_Diff, NamesTheRootCauseAndTheStepsFieldsAgainstAGoodRun) {
    const Diff_Case& c = GetParam();
    Temp_Dir dir;
    traced(dir, dir.file("good.log"));
    traced(dir, dir.file("site.log"), c.faults);
    const Finished got = wuk_log({"diff", dir.file("good.log"), dir.file("site.log")});
    EXPECT_EQ(got.exit_status, c.exit_status) << got.output << got.errors;
    EXPECT_EQ(got.errors, "");
    expect_in_order(got.output, c.in_order);
    for (const std::string& text : c.never) EXPECT_EQ(got.output.find(text), std::string::npos) << text << " in:\n" << got.output;
}

INSTANTIATE_TEST_SUITE_P(Faults, Wuk_Log_Diff, ::testing::ValuesIn(DIFF_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// --- who ran, and the unit's clock ----------------------------------------

// The log with the unit's clock in its GET time answer (D4..D7, LE) moved by `seconds`.
std::string clock_moved(const std::string& log, int seconds) {
    std::string out;
    for (std::string line : lines_of(log)) {
        const std::size_t data = line.find(" data=");
        if (line.find(" fn=etc_Read ") != std::string::npos && line.find(" id=2460 ") != std::string::npos &&
            data != std::string::npos && line.size() >= data + 6 + 16) {
            const std::size_t at = data + 6 + 8;  // D4's two digits
            unsigned long clock = 0;
            for (int i = 3; i >= 0; --i) clock = clock << 8 | std::stoul(line.substr(at + 2 * i, 2), nullptr, 16);
            clock += static_cast<unsigned long>(seconds);
            char le[9];
            std::snprintf(le, sizeof le, "%02lx%02lx%02lx%02lx", clock & 0xFF, (clock >> 8) & 0xFF,
                          (clock >> 16) & 0xFF, (clock >> 24) & 0xFF);
            line.replace(at, 8, le);
        }
        out += line + "\n";
    }
    return out;
}

// Both sides' clock offsets in a diff's report.
bool clock_offsets(const std::string& report, double* a, double* b) {
    const std::size_t at = report.find("\n  clock_offset_s: ");
    return at != std::string::npos && std::sscanf(report.c_str() + at, "\n  clock_offset_s: %lf | %lf", a, b) == 2;
}

TEST(Wuk_Log_Diff, TellsAnotherLibraryFromTheSameOneElsewhereAndAFastClock) {
    Temp_Dir dir;
    traced(dir, dir.file("good.log"));
    std::filesystem::create_directory(dir.file("elsewhere"));
    const std::string copy = dir.file("elsewhere/libwuketc_gen_real.so");
    std::filesystem::copy_file(paths::stand_in_library(), copy);
    traced(dir, dir.file("copy.log"), {}, copy);
    traced(dir, dir.file("vendor.log"), {}, paths::vendor_library());

    const Finished same = wuk_log({"diff", dir.file("good.log"), dir.file("copy.log")});
    EXPECT_EQ(same.exit_status, 0) << same.output;
    expect_in_order(same.output, {"information (never a difference):\n  real: ", copy, "wuk-log: the same by meaning"});
    EXPECT_EQ(same.output.find("identity:"), std::string::npos) << same.output;

    const Finished other = wuk_log({"diff", dir.file("good.log"), dir.file("vendor.log")});
    EXPECT_EQ(other.exit_status, 1) << other.output;
    expect_in_order(other.output, {"identity:\n  real_sha256: ", "\n  real_size: "});

    spit(dir.file("fast.log"), clock_moved(slurp(dir.file("good.log")), 37));
    const Finished fast = wuk_log({"diff", dir.file("good.log"), dir.file("fast.log")});
    EXPECT_EQ(fast.exit_status, 1) << fast.output;
    double a = 0, b = 0;
    ASSERT_TRUE(clock_offsets(fast.output, &a, &b)) << fast.output;
    EXPECT_NEAR(b - a, 37.0, 0.01);
    EXPECT_NEAR(a, 0.0, 0.5);  // the simulator's clock is the PC's
    // Within the 2 s that count as the same, a clock is no difference.
    spit(dir.file("near.log"), clock_moved(slurp(dir.file("good.log")), 1));
    EXPECT_EQ(wuk_log({"diff", dir.file("good.log"), dir.file("near.log")}).exit_status, 0);
}

// --- runs chosen and refused as the replay does ---------------------------

TEST(Wuk_Log_Runs, AreChosenAndRefusedAsTheReplayChoosesAndRefusesThem) {
    Temp_Dir dir;
    const std::string good = dir.file("good.log"), refused = dir.file("refused.log");
    traced(dir, good);
    traced(dir, refused, {"--result", "2455=7"});
    const std::string good_text = slurp(good);
    spit(dir.file("two.log"), good_text + slurp(refused));
    const std::string two = dir.file("two.log");
    EXPECT_EQ(wuk_log({"diff", two + ":1", good}).exit_status, 0);
    EXPECT_EQ(wuk_log({"diff", two + ":2", refused}).exit_status, 0);
    EXPECT_EQ(wuk_log({"diff", two, refused}).exit_status, 0);  // the last
    EXPECT_EQ(wuk_log({"diff", two, good}).exit_status, 1);
    // A file whose name ends in ":2" is that file.
    spit(dir.file("named.log:2"), good_text);
    EXPECT_EQ(wuk_log({"diff", dir.file("named.log:2"), good}).exit_status, 0);

    std::string crlf;
    for (const std::string& line : lines_of(good_text)) crlf += line + "\r\n";
    spit(dir.file("crlf.log"), crlf);
    EXPECT_EQ(wuk_log({"diff", dir.file("crlf.log"), good}).exit_status, 0);

    // Line 3 is the first write; each bad log is the good one edited.
    const std::vector<std::string> lines = lines_of(good_text);
    auto joined = [](const std::vector<std::string>& l) {
        std::string text;
        for (const std::string& line : l) text += line + "\n";
        return text;
    };
    std::vector<std::string> junk = lines, other_pid = lines, cut = lines;
    junk.insert(junk.begin() + 3, "junk");
    const std::size_t pid = other_pid[4].find(" pid=") + 5;
    other_pid[4].replace(pid, other_pid[4].find(' ', pid) - pid, "1");
    cut[3] = cut[3].substr(0, 40) + '\x18';
    std::string unended = good_text;
    unended.pop_back();
    struct Bad {
        const char* name;
        std::string text;
        std::string says;  // after the file's name
    };
    const Bad bad[] = {
        {"junk.log", joined(junk), ":4: not a call line of the trace format"},
        {"pid.log", joined(other_pid), ":5: lines of two processes in one run: pid="},
        {"cut.log", joined(cut), ":4: a line cut short, ended by the next run"},
        {"unended.log", unended, ":" + std::to_string(lines.size()) + ": the log ends part-way through this line"},
        {"three.log", joined(lines), ":" + std::to_string(lines.size()) + ": no such run: 1 runs in the log"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        spit(dir.file(b.name), b.text);
        const std::string named = dir.file(b.name) + (std::string(b.name) == "three.log" ? ":3" : "");
        const Finished got = wuk_log({"diff", named, good});
        EXPECT_EQ(got.exit_status, 2);
        EXPECT_EQ(got.output, "");
        EXPECT_EQ(got.errors.rfind("wuk-log: " + dir.file(b.name) + b.says, 0), 0u) << got.errors;
    }
    const Finished usage = wuk_log({"--help"});
    EXPECT_EQ(usage.exit_status, 0);
    EXPECT_EQ(usage.output.rfind("usage: wuk-log diff ", 0), 0u) << usage.output;
    const Finished unknown = wuk_log({"merge", good, two});
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(unknown.output, "");
    // Without its first step and its last, its calls numbered anew: the
    // steps between are paired still, each end told on its own.
    std::string ends = lines[0] + "\n" + lines[1] + "\n";
    for (std::size_t i = 4, seq = 2; i + 2 < lines.size(); ++i, ++seq)
        ends += std::regex_replace(lines[i], std::regex(" seq=[0-9]+ "), " seq=" + std::to_string(seq) + " ") + "\n";
    spit(dir.file("ends.log"), ends);
    const Finished both_ends = wuk_log({"diff", good, dir.file("ends.log")});
    EXPECT_EQ(both_ends.exit_status, 1);
    expect_in_order(both_ends.output, {"\nonly in a: step 1 (2772 version)\nonly in a: step 9 (2450 DSRC link mode)\n",
                                       "different: 3 differences"});  // the unit, unnamed in b
    EXPECT_EQ(both_ends.output.find("\nstep "), std::string::npos) << both_ends.output;

    // A read that failed carries the record read before it; its timing
    // line names the step's request.
    std::vector<std::string> slow = lines;
    slow[7] = std::regex_replace(slow[7], std::regex(" result=0 dur=[0-9.]+ id=2455 name=\"[^\"]*\""),
                                 " result=3 dur=0.500000 id=2460 name=\"GET time\"");
    spit(dir.file("slow.log"), joined(slow));
    const Finished slow_read = wuk_log({"diff", dir.file("slow.log"), good});
    expect_in_order(slow_read.output, {"\ntiming (never a difference):\n  step 3 etc_Read 2455: 0.500 s -> "});

    // Past every log's last, however great the number.
    for (const char* past : {":0", ":99999999999999"}) {
        const Finished got = wuk_log({"diff", two + past, good});
        EXPECT_EQ(got.exit_status, 2);
        EXPECT_NE(got.errors.find("no such run: 2 runs in the log"), std::string::npos) << past << got.errors;
    }
    const struct {
        std::vector<std::string> args;
        const char* says;
    } refusals[] = {
        {{"diff", good, two, "--ignore"}, "wuk-log: --ignore needs ID:FIRST-LAST,...\n"},
        {{"diff", good, two, "--ignore", "2457:8-11,9999:0-3"},
         "wuk-log: --ignore 2457:8-11,9999:0-3: 9999 is no message of the catalogue\n"},
    };
    for (const auto& r : refusals) {
        const Finished got = wuk_log(r.args);
        EXPECT_EQ(got.exit_status, 2);
        EXPECT_EQ(got.output, "");
        EXPECT_EQ(got.errors.rfind(r.says, 0), 0u) << got.errors;
    }
}

// --- the table of many runs ----------------------------------------------

// The rows of an RFC 4180 text, each a list of its cells.
std::vector<std::vector<std::string>> read_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            rows.back().back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            rows.back().emplace_back();
        } else if (!quoted && c == '\n') {
            rows.emplace_back(1);
        } else if (c != '\r' || quoted) {
            rows.back().back() += c;
        }
    }
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

// "n/9" as the verdict line counts it.
std::string steps_ok_of(const std::string& verdict) {
    int failed = 0, all = 0;
    if (std::sscanf(verdict.c_str(), "wuk: all %d steps done", &all) == 1) return std::to_string(all) + "/" + std::to_string(all);
    if (std::sscanf(verdict.c_str(), "wuk: %d of %d steps failed", &failed, &all) == 2)
        return std::to_string(all - failed) + "/" + std::to_string(all);
    return "no verdict: " + verdict;
}

TEST(Wuk_Log_Table, OneRowPerRunOfEveryLogAgreeingWithEachVerdict) {
    Temp_Dir dir;
    std::filesystem::create_directories(dir.file("site_a/week1"));
    std::filesystem::create_directory(dir.file("site_b"));
    const std::string good = dir.file("site_a/week1/good.log");
    const std::string refused = dir.file("site_b/REFUSED.LOG");
    const std::string dropped = dir.file("dropped.txt");
    const std::string verdict_good = traced(dir, good);
    const std::string verdict_refused = traced(dir, refused, {"--result", "2455=7"});
    const std::string verdict_dropped = traced(dir, dropped, {"--drop-after", "5"});
    // Another library: the stand-in with a byte more.
    std::filesystem::create_directory(dir.file("other"));
    const std::string other_library = dir.file("other/libwuketc_gen_real.so");
    spit(other_library, slurp(paths::stand_in_library()) + "x");
    const std::string other = dir.file("site_b/other.log");
    const std::string verdict_other = traced(dir, other, {}, other_library);
    spit(dir.file("site_b/junk.log"), "junk\n");
    spit(dir.file("site_b/notes.txt"), "not a log, not named one\n");

    const std::vector<std::string> named{"table", dir.file("site_a"), dir.file("site_b"), dropped};
    std::vector<std::string> csv_args = named, json_args = named;
    csv_args.push_back("--csv");
    json_args.push_back("--json");

    const Finished csv = wuk_log(csv_args);
    EXPECT_EQ(csv.exit_status, 2);
    EXPECT_EQ(csv.errors, "wuk-log: " + dir.file("site_b/junk.log") + ":1: no run header: not a trace log\n");
    const auto rows = read_csv(csv.output);
    ASSERT_EQ(rows.size(), 5u) << csv.output;
    EXPECT_EQ(csv.output.substr(0, csv.output.find('\n')),
              "start,log,run,os,dll_version,dll_sha256,dll_size,unit_serial,unit_software,clock_offset_s,"
              "steps_ok,failed_steps,run_time_s,dll_changed");
    struct Expected {
        std::string log, verdict, failed, dll_changed;
    };
    const Expected expected[] = {{good, verdict_good, "", ""},
                                 {refused, verdict_refused, "2455 unit result 7", ""},
                                 {dropped, verdict_dropped, "1406..2450 (4 steps) write 4 connection lost", ""},
                                 {other, verdict_other, "", "*"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].log);
        const std::vector<std::string>& row = rows[i + 1];
        ASSERT_EQ(row.size(), 14u);
        EXPECT_EQ(row[1], expected[i].log);  // in the order they ran
        EXPECT_EQ(row[2], "1");
        EXPECT_EQ(row[5].size(), 64u);
        EXPECT_EQ(row[7], sim::SERIAL_NUMBER);  // the simulator's own
        // The software as the verdict line shows it.
        EXPECT_NE(expected[i].verdict.find("(software " + row[8] + ")"), std::string::npos) << expected[i].verdict;
        EXPECT_LT(std::abs(std::stod(row[9])), 0.5);
        EXPECT_EQ(row[10], steps_ok_of(expected[i].verdict));
        EXPECT_EQ(row[11], expected[i].failed);
        EXPECT_EQ(row[13], expected[i].dll_changed);
    }

    const Finished text = wuk_log(named);
    EXPECT_EQ(text.exit_status, 2);
    expect_in_order(text.output, {"start", "dll_changed\n", rows[1][5].substr(0, 12) + "  ", "4 runs from 5 files\n"});
    EXPECT_EQ(text.output.find(rows[1][5]), std::string::npos);  // the SHA-256 cut to 12

    const Finished json = wuk_log(json_args);
    EXPECT_EQ(json.exit_status, 2);
    spit(dir.file("table.json"), json.output);
    const std::vector<std::string> values =
        json_values(dir.file("table.json"), {"schema", "length:runs", "runs.1.failed_steps.0.step",
                                             "runs.1.failed_steps.0.id", "runs.1.failed_steps.0.why",
                                             "runs.0.clock_offset_s", "length:errors"});
    const std::vector<std::string> want{"wuk-log table 1", "4", "3", "2455", "unit result 7"};
    ASSERT_EQ(values.size(), 7u);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(values[i], want[i]);
    EXPECT_LT(std::abs(std::stod(values[5])), 0.5);
    EXPECT_EQ(values[6], "1");

    // A run killed after its third step: the rest of the list did not run.
    std::string killed_text;
    std::istringstream lines(slurp(good));
    std::string line;
    for (int n = 0; n < 8 && std::getline(lines, line); ++n) killed_text += line + "\n";
    const std::string killed = dir.file("killed.log");
    spit(killed, killed_text);
    const Finished killed_csv = wuk_log({"table", killed, "--csv"});
    EXPECT_EQ(killed_csv.exit_status, 0) << killed_csv.errors;
    const auto killed_rows = read_csv(killed_csv.output);
    ASSERT_EQ(killed_rows.size(), 2u) << killed_csv.output;
    EXPECT_EQ(killed_rows[1][10], "3/9");
    EXPECT_EQ(killed_rows[1][11], "steps 4..9 (6 steps) not run");
}

TEST(Wuk_Log_Diff, TheJsonDocumentHoldsTheChangesOfTheText) {
    Temp_Dir dir;
    traced(dir, dir.file("good.log"));
    traced(dir, dir.file("site.log"), {"--result", "2455=7"});
    const Finished got = wuk_log({"diff", dir.file("good.log"), dir.file("site.log"), "--json"});
    EXPECT_EQ(got.exit_status, 1) << got.output << got.errors;
    spit(dir.file("diff.json"), got.output);
    const std::vector<std::string> want{"wuk-log diff 1", "OFF", "1", "step", "3", "2455", "read", "field",
                                        "unit_result", "0 (success)", "7", "3", "1"};
    EXPECT_EQ(json_values(dir.file("diff.json"),
                          {"schema", "same", "length:differences", "differences.0.kind", "differences.0.steps_b.0",
                           "differences.0.ids.0", "differences.0.changes.0.call", "differences.0.changes.0.what",
                           "differences.0.changes.0.field", "differences.0.changes.0.a", "differences.0.changes.0.b",
                           "length:left_out", "count"}),
              want)
        << got.output;
    // --all compares what is left out by default: the BeaconId and the clocks differ.
    const Finished all = wuk_log({"diff", dir.file("good.log"), dir.file("site.log"), "--all"});
    expect_in_order(all.output, {"write bst.beacon_id: "});
    EXPECT_EQ(all.output.find("left out"), std::string::npos) << all.output;
    // --ignore in the replay's syntax leaves out the result byte too.
    const Finished ignored = wuk_log({"diff", dir.file("good.log"), dir.file("site.log"), "--ignore", "2455:0"});
    EXPECT_EQ(ignored.exit_status, 0) << ignored.output;
    const Finished bad = wuk_log({"diff", dir.file("good.log"), dir.file("site.log"), "--ignore", "2455:x"});
    EXPECT_EQ(bad.exit_status, 2);
    EXPECT_EQ(bad.output, "");
}

}  // namespace
