// The run's outcome as an exit status, for a script that must tell its
// caller how the run went (run.cmd, replay.cmd). wuk itself exits 0 once
// the list was played, whatever the unit answered; with the environment
// entry WUK_EXIT_BY_OUTCOME=1 it exits by the outcome instead. Which steps
// failed is step_rule's judgement, the one the verdict tells.
#ifndef WUK_OUTCOME_H
#define WUK_OUTCOME_H

#include <cstddef>

#include "verdict.h"

// Exit statuses by the outcome.
constexpr int OUTCOME_ALL_DONE = 0;      // the unit took the whole list
// etc_Init failed, nothing was sent; or the replaying library stopped at a
// fault of its log, so that the list was not played from it.
constexpr int OUTCOME_NOT_PLAYED = 1;
constexpr int OUTCOME_STEPS_FAILED = 3;  // the list was played, and steps failed

// True when WUK_EXIT_BY_OUTCOME=1 is in the environment.
bool exit_by_outcome();

// The outcome of a played list, by its steps.
int outcome_status(const Step_Outcome* steps, std::size_t count);

#endif
