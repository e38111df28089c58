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

// A step as the run driver sees it: the code, what the send and the read
// returned, and the record the read left.
struct Step {
    int code;
    Send_Outcome send;
    std::uint8_t read_status;
    Message_Record answer;
};

Step good(int code, std::uint16_t id) { return {code, {true, 0}, 0, record(id)}; }

std::string verdict_of(const std::vector<Step>& steps) {
    std::vector<Step_Outcome> outcomes;
    for (const Step& s : steps)
        outcomes.push_back(step_outcome(command_info(s.code), s.send, s.read_status, s.answer));
    char line[VERDICT_SIZE];
    format_verdict(outcomes.data(), outcomes.size(), line);
    return line;
}

TEST(Verdict, NamesEachFailedStepAndWhy) {
    using namespace command_code;
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* verdict;
    } cases[] = {
        {"all answered with result 0",
         {good(GET_VERSION, 2772), good(DSRC_CONFIGURATION, 2455), good(POWER_ON, 1405)},
         "wuk: all 3 steps done, the unit reported success"},
        // A result of 1 delivers a record as 0 does; a version answer has no
        // result byte, whatever D0 holds.
        {"read result 1, version with D0 set",
         {{GET_VERSION, {true, 0}, 1, record(2772, {0x57})}},
         "wuk: all 1 steps done, the unit reported success"},
        {"send failed",
         {{DSRC_CONFIGURATION, {true, 4}, 4, record(0)}, good(GET_TIME, 2460)},
         "wuk: 1 of 2 steps failed: SET DSRC Configuration (not sent: send result 4, connection lost)"},
        {"read failed",
         {good(GET_TIME, 2460), {UPLINK_PARAMETERS, {true, 0}, 3, record(1406, {0, 0, 2})}},
         "wuk: 1 of 2 steps failed: SET_TRX_Uplink_Parameters (no answer: read result 3, nothing "
         "arrived in time)"},
        {"answered out of turn",
         {good(GET_TIME, 1408), good(SET_TIME, 4711)},
         "wuk: 2 of 2 steps failed: GET Time (answered out of turn by 1408 TRX response); SET Time "
         "(answered out of turn by 4711 unknown message)"},
        // D0 for the status answers, D1 for the transceiver's.
        {"the unit's own results",
         {{DSRC_CONFIGURATION, {true, 0}, 0, record(2455, {7})},
          {CARRIER_FREQUENCY, {true, 0}, 0, record(1406, {0, 10, 255})},
          {CARRIER_FREQUENCY, {true, 0}, 0, record(1406, {9, 0, 255})},
          {BST_CONFIGURATION, {true, 0}, 0, record(2457, {255})}},
         "wuk: 3 of 4 steps failed: SET DSRC Configuration (the unit answered with result 7); "
         "SET_TRX_Carrier_Frequency (the unit answered with result 10); SET BST Configuration (the "
         "unit answered with result 255)"},
        {"a code that sends nothing", {{SINGLE_BST, {false, 0}, 0, record(17)}},
         "wuk: 1 of 1 steps failed: Sending single BST (nothing was sent)"},
        {"an unknown code of the library", {{GET_TIME, {true, 0}, 199, record(0)}},
         "wuk: 1 of 1 steps failed: GET Time (no answer: read result 199, unknown result)"},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict_of(c.steps), c.verdict) << c.name;
}

// Nine steps that each fail for the longest reason still fit the line whole.
TEST(Verdict, LongestVerdictFitsItsLine) {
    std::vector<Step> steps(9, {command_code::CARRIER_FREQUENCY, {true, 0}, 0, record(2483)});
    const std::string line = verdict_of(steps);
    const std::string last = "(answered out of turn by 2483 transaction status)";
    EXPECT_EQ(line.compare(line.size() - last.size(), last.size(), last), 0) << line;
    EXPECT_LT(line.size() + 1, VERDICT_SIZE);
}

TEST(Verdict, FailedConnection) {
    char line[VERDICT_SIZE];
    format_connect_failure(8, line);
    EXPECT_STREQ(line, "wuk: could not connect (result 8: connection refused or unreachable): "
                       "nothing was sent");
}

}  // namespace
