// The run's verdict: one line that says whether the unit took the start-up
// list and which unit answered, written to standard error after the run,
// apart from the log. Which steps failed is step_rule's judgement
// (protocol/step_rule.h); the verdict only tells it, in at most two lines
// of an 80-column window for the runs the simulator's faults play.
#ifndef WUK_VERDICT_H
#define WUK_VERDICT_H

#include <cstddef>
#include <cstdint>

#include "Control.h"
#include "controller_link.h"
#include "messages.h"
#include "step_rule.h"

struct Step_Outcome {
    const Command_Info* command;  // the step's command
    step_rule::Step step;
    // The data of the record read, when it was the version answer (2772):
    // the unit that answered.
    std::uint8_t version[version_response::EXTENT];
};

// The outcome of a step, from what was sent and what the read left in `record`.
Step_Outcome step_outcome(const Command_Info* command, Send_Outcome send, std::uint8_t read_status,
                          const Message_Record& record);

// Room for the longest verdict: nine steps that each failed for another
// reason, the longest, from a simulator.
constexpr std::size_t VERDICT_SIZE = 1024;

// The verdict on the steps, as one line without its newline. The unit is
// named from its version answer, wherever in the run it came:
//   "wuk: all 9 steps done, unit WK042117 (software 01.0.7) reported success"
//   "wuk: 2 of 9 steps failed, unit WK042117 (software 01.0.7): step 3: REASON; steps 5-6: REASON"
// Steps that failed for one reason are named together. Records the unit
// sent unasked are named once, before the steps they put out of turn:
//   "unasked records 1408 x4 pushed 4 answers late; steps 2-9: answered out of turn"
// A serial number of the simulator's adds ": this was wuk-sim, not a unit".
void format_verdict(const Step_Outcome* steps, std::size_t count, char (&line)[VERDICT_SIZE]);

// The verdict when etc_Init failed with `status`: the link could not
// connect, or a library could not start (the result table's source).
void format_init_failure(std::uint8_t status, char (&line)[VERDICT_SIZE]);

#endif
