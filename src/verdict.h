// The run's verdict: one line that says whether the unit took the start-up
// list, written to standard error after the run, apart from the log. Which
// steps failed, and why, is step_rule's judgement (protocol/step_rule.h).
#ifndef WUK_VERDICT_H
#define WUK_VERDICT_H

#include <cstddef>
#include <cstdint>

#include "Control.h"
#include "controller_link.h"
#include "step_rule.h"

struct Step_Outcome {
    const Command_Info* command;  // the step's command
    step_rule::Step step;
};

// The outcome of a step, from what was sent and what the read left in `record`.
Step_Outcome step_outcome(const Command_Info* command, Send_Outcome send, std::uint8_t read_status,
                          const Message_Record& record);

// Room for the longest verdict: every step of a list of nine failed.
constexpr std::size_t VERDICT_SIZE = 2048;

// The verdict on the steps, as one line without its newline:
//   "wuk: all 9 steps done, the unit reported success", or
//   "wuk: 2 of 9 steps failed: NAME (REASON); NAME (REASON)".
void format_verdict(const Step_Outcome* steps, std::size_t count, char (&line)[VERDICT_SIZE]);

// The verdict when etc_Init failed with `status`.
void format_connect_failure(std::uint8_t status, char (&line)[VERDICT_SIZE]);

#endif
