// The exit status by the outcome (WUK_EXIT_BY_OUTCOME=1): how a played list
// went, by the rule that the verdict tells.
#include <gtest/gtest.h>

#include <vector>

#include "Control.h"
#include "outcome.h"
#include "results.h"

namespace {

struct Step {
    int code;
    Send_Outcome send;
    std::uint8_t read_status;
    std::uint16_t answer_id;
    std::uint8_t result;  // the answer's D0
};

int outcome_of(const std::vector<Step>& steps) {
    std::vector<Step_Outcome> outcomes;
    for (const Step& s : steps) {
        Message_Record answer{};
        answer.message_id = s.answer_id;
        answer.data[0] = s.result;
        outcomes.push_back(step_outcome(command_info(s.code), s.send, s.read_status, answer));
    }
    return outcome_status(outcomes.data(), outcomes.size());
}

TEST(Outcome, TellsHowThePlayedListWent) {
    using namespace command_code;
    const Step time_ok{GET_TIME, {true, 0}, 0, 2460, 0};
    const Step dsrc_ok{DSRC_CONFIGURATION, {true, 0}, 0, 2455, 0};
    const struct {
        const char* name;
        std::vector<Step> steps;
        int status;
    } cases[] = {
        {"every step answered with result 0", {time_ok, dsrc_ok}, OUTCOME_ALL_DONE},
        {"the unit's result 7", {time_ok, {DSRC_CONFIGURATION, {true, 0}, 0, 2455, 7}}, OUTCOME_STEPS_FAILED},
        {"nothing in time", {{GET_TIME, {true, 0}, result::TIMEOUT, 0, 0}, dsrc_ok},
         OUTCOME_STEPS_FAILED},
        {"answered out of turn", {{GET_TIME, {true, 0}, 0, 1408, 0}, dsrc_ok}, OUTCOME_STEPS_FAILED},
        {"a vendor's code of its own", {{GET_TIME, {true, 0}, 199, 0, 0}, dsrc_ok}, OUTCOME_STEPS_FAILED},
        // The replaying library stops at a fault of its log: the rest of the
        // list was not played from it, even after steps that failed there.
        {"the replay's log ends part-way",
         {{DSRC_CONFIGURATION, {true, 0}, 0, 2455, 7}, {GET_TIME, {true, 0}, replay_result::CUT_SHORT, 0, 0}},
         OUTCOME_NOT_PLAYED},
        {"a call beyond the replay's run",
         {time_ok, {DSRC_CONFIGURATION, {true, replay_result::BEYOND_THE_END}, replay_result::BEYOND_THE_END, 0, 0}},
         OUTCOME_NOT_PLAYED},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome_of(c.steps), c.status) << c.name;
}

}  // namespace
