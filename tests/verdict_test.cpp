// What the program adds for the engineer beside its log: the answers to an
// argument, and the verdict on a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Control.h"
#include "arguments.h"
#include "program_fixture.h"
#include "verdict.h"

namespace {

// Answers with no run: the library is never called.
TEST_F(Program_Test, AnArgumentNeverStartsARun) {
    const struct {
        std::vector<std::string> arguments;
        int exit_status;
        bool usage;  // the help text on standard output, else nothing there
    } cases[] = {
        {{"/?"}, 0, true},          {{"-?"}, 0, true},        {{"-h"}, 0, true},
        {{"--help"}, 0, true},      {{"--version"}, 0, false}, {{"-v"}, 0, false},
        {{"/v"}, 0, false},         {{"x"}, USAGE_ERROR, false}, {{""}, USAGE_ERROR, false},
        {{"/?", "x"}, USAGE_ERROR, false}, {{"-V"}, USAGE_ERROR, false},
    };
    for (const auto& c : cases) {
        const std::string shown = c.arguments[0] + (c.arguments.size() > 1 ? " ..." : "");
        fake_link::reset();
        capture();
        EXPECT_EQ(run_main(c.arguments), c.exit_status) << shown;
        const std::string out = output();
        EXPECT_TRUE(fake_link::state().calls.empty()) << shown << ": " << fake_link::state().calls[0];
        if (c.exit_status != 0)
            EXPECT_EQ(out, "") << shown;
        else if (c.usage)
            EXPECT_NE(out.find("\nUsage: wuk\n"), std::string::npos) << shown << ": " << out;
        else
            EXPECT_EQ(out.find('\n'), out.size() - 1) << shown << ": one line, not " << out;
    }
}

Message_Record record(std::uint16_t id, std::vector<std::uint8_t> data = {}) {
    Message_Record r{};
    r.message_id = id;
    for (std::size_t i = 0; i < data.size(); ++i) r.data[i] = data[i];
    return r;
}

// A version answer: D0..D7 the serial number, D8..D11 the software version.
Message_Record version(const std::string& serial_and_software) {
    return record(2772, std::vector<std::uint8_t>(serial_and_software.begin(), serial_and_software.end()));
}

// A step as the run driver sees it: the code, what the send and the read
// returned, and the record the read left.
struct Step {
    int code;
    Send_Outcome send;
    std::uint8_t read_status;
    Message_Record answer;
};

Step good(int code, std::uint16_t id) { return {code, {true, 0}, 0, record(id)}; }
Step read(int code, const Message_Record& answer) { return {code, {true, 0}, 0, answer}; }

std::string verdict_of(const std::vector<Step>& steps) {
    std::vector<Step_Outcome> outcomes;
    for (const Step& s : steps)
        outcomes.push_back(step_outcome(command_info(s.code), s.send, s.read_status, s.answer));
    char line[VERDICT_SIZE];
    format_verdict(outcomes.data(), outcomes.size(), line);
    return line;
}

TEST(Verdict, NamesTheUnitAndEachReasonOnce) {
    using namespace command_code;
    const Step unit = read(GET_VERSION, version("WK0421170107"));
    const Step silent = {GET_TIME, {true, 0}, 3, record(0)};
    const Step lost = {SET_TIME, {true, 4}, 4, record(0)};
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* verdict;
    } cases[] = {
        {"all answered with result 0",
         {unit, good(DSRC_CONFIGURATION, 2455), good(POWER_ON, 1405)},
         "wuk: all 3 steps done, unit WK042117 (software 01.0.7) reported success"},
        {"no version answer", {good(DSRC_CONFIGURATION, 2455)},
         "wuk: all 1 steps done, the unit reported success"},
        // A result of 1 delivers a record as 0 does; a version answer has no
        // result byte, whatever D0 holds.
        {"read result 1, the simulator's serial number",
         {{GET_VERSION, {true, 0}, 1, version("SIM000010107")}},
         "wuk: all 1 steps done, unit SIM00001 (software 01.0.7) reported success: this was "
         "wuk-sim, not a unit"},
        {"a serial number with bytes that are no characters",
         {read(GET_VERSION, record(2772, {'S', 'I', 0, 0x80, '1', '2', '3', '4', '0', '1', 0, '7'}))},
         "wuk: all 1 steps done, unit SI..1234 (software 01...7) reported success"},
        // The version answer names the unit wherever it came, out of turn
        // too; an answer to no step's request is named by its ID.
        {"version answered out of turn",
         {good(GET_TIME, 2460), read(DSRC_CONFIGURATION, version("WK0421170107")),
          good(SET_TIME, 2459)},
         "wuk: 1 of 3 steps failed, unit WK042117 (software 01.0.7): step 2: answered out of turn "
         "by 2772 version"},
        {"a version answer that did not arrive whole names no unit",
         {{GET_VERSION, {true, 0}, 12, version("WK0421170107")}},
         "wuk: 1 of 1 steps failed: step 1: no answer (read result 12, answer shorter than its "
         "message)"},
        // Equal reasons are said once, their steps as ranges; results of
        // the unit's own are listed in the steps' order; the simulator's
        // note comes last.
        {"reasons grouped",
         {read(GET_VERSION, version("SIM000010107")), silent, silent, good(DSRC_CONFIGURATION, 2455),
          silent, lost, lost,
          read(DSRC_CONFIGURATION, record(2455, {7})), read(CARRIER_FREQUENCY, record(1406, {0, 10, 255})),
          read(BST_CONFIGURATION, record(2457, {255}))},
         "wuk: 8 of 10 steps failed, unit SIM00001 (software 01.0.7): steps 2-3, 5: no answer (read "
         "result 3, nothing arrived in time); steps 6-7: not sent (result 4, connection lost); steps "
         "8-10: the unit answered with results 7, 10, 255: this was wuk-sim, not a unit"},
        {"a code that sends nothing, an unknown code of the library",
         {{SINGLE_BST, {false, 0}, 0, record(17)}, {GET_TIME, {true, 0}, 199, record(0)}},
         "wuk: 2 of 2 steps failed: step 1: nothing was sent; step 2: no answer (read result 199, "
         "unknown result)"},
        // Records the unit sent unasked are the cause, named once: each ID
        // and how often it came, and how many answers came a step late.
        {"unasked records push answers late",
         {unit, read(GET_TIME, record(2483)), read(DSRC_CONFIGURATION, record(1408)),
          read(SET_TIME, record(2460)), read(POWER_ON, record(2483)), read(POWER_OFF, record(2455)),
          read(LINK_OFF, record(1))},
         "wuk: 6 of 7 steps failed, unit WK042117 (software 01.0.7): unasked records 2483 x2, 1408 "
         "x1 pushed 2 answers late; steps 2-6: answered out of turn; step 7: answered out of turn "
         "by 1 unknown message"},
        {"unasked records only",
         {read(GET_TIME, record(1423)), read(SET_TIME, record(1423))},
         "wuk: 2 of 2 steps failed: unasked records 1423 x2; steps 1-2: answered out of turn"},
        // With nothing unasked, a late answer is named by its ID.
        {"an answer a step late",
         {silent, read(SET_TIME, record(2460))},
         "wuk: 2 of 2 steps failed: step 1: no answer (read result 3, nothing arrived in time); "
         "step 2: answered out of turn by 2460 GET time"},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict_of(c.steps), c.verdict) << c.name;
}

// Nine steps that each fail for another of the longest reasons, from the
// simulator, still fit the line whole.
TEST(Verdict, LongestVerdictFitsItsLine) {
    std::vector<Step> steps = {read(command_code::GET_VERSION, version("SIM000010107"))};
    for (std::uint8_t code = 240; steps.size() < 8; ++code)
        steps.push_back({command_code::CARRIER_FREQUENCY, {true, 0}, code, record(0)});
    steps.push_back({command_code::CARRIER_FREQUENCY, {true, 0}, 0, record(65535)});
    const std::string line = verdict_of(steps);
    const std::string last = "answered out of turn by 65535 unknown message: this was wuk-sim, not a unit";
    ASSERT_GE(line.size(), last.size()) << line;
    EXPECT_EQ(line.substr(line.size() - last.size()), last) << line;
    EXPECT_LT(line.size() + 1, VERDICT_SIZE);
}

// A failed etc_Init: the link could not connect, or a library could not
// start, as the result table says whose code it is.
TEST(Verdict, AFailedStartNamesItsCause) {
    const struct {
        std::uint8_t status;
        const char* verdict;
    } cases[] = {
        {8, "wuk: could not connect (result 8: connection refused or unreachable): nothing was sent"},
        // A vendor's own code, outside the table: the link's.
        {42, "wuk: could not connect (result 42: unknown result): nothing was sent"},
        {250, "wuk: could not start: the real library cannot be used (result 250): nothing was sent"},
        {251, "wuk: could not start: the trace log cannot be written (result 251): nothing was sent"},
        {242, "wuk: could not start: log cut short (replay result 242): nothing was sent"},
    };
    for (const auto& c : cases) {
        char line[VERDICT_SIZE];
        format_init_failure(c.status, line);
        EXPECT_STREQ(line, c.verdict) << static_cast<int>(c.status);
    }
}

}  // namespace
