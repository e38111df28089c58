// The run's outcome as an exit status, for a script that must tell its
// caller how the run went (run.cmd). wuk itself exits 0 once the list was
// played, whatever the unit answered; with the environment entry
// WUK_EXIT_BY_OUTCOME=1 it exits by the outcome instead. Which steps failed
// is step_rule's judgement, the one the verdict tells.
#ifndef WUK_OUTCOME_H
#define WUK_OUTCOME_H

#include <cstddef>

#include "verdict.h"

// Exit statuses by the outcome. The connection's is wuk's own.
constexpr int OUTCOME_ALL_DONE = 0;      // the unit took the whole list
constexpr int OUTCOME_NO_CONNECTION = 1;  // etc_Init failed: nothing was sent
constexpr int OUTCOME_STEPS_FAILED = 3;  // the list was played, and steps failed

// The exit status of a played list: 0, or with WUK_EXIT_BY_OUTCOME=1 in the
// environment OUTCOME_ALL_DONE or OUTCOME_STEPS_FAILED by its steps.
int played_list_status(const Step_Outcome* steps, std::size_t count);

#endif
