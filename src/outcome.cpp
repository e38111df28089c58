/*
 * Reduces the judged steps of a played list to one exit status, and reads from the environment
 * whether the run should exit with it.
 */
#include "outcome.h"

#include <cstdlib>
#include <cstring>

#include "results.h"

namespace {

// One of the replaying library's own results: the replay stopped there.
bool replay_stopped(std::uint8_t status) { return result::source(status) == result::Source::replay; }

}  // namespace

bool exit_by_outcome() {
    const char* entry = std::getenv("WUK_EXIT_BY_OUTCOME");
    // Only the exact text 1 switches this on; unset, 01 and true leave it off.
    return entry != nullptr && std::strcmp(entry, "1") == 0;
}

int outcome_status(const Step_Outcome* steps, std::size_t count) {
    int status = OUTCOME_ALL_DONE;
    for (std::size_t i = 0; i < count; ++i) {
        const step_rule::Step& s = steps[i].step;
        const step_rule::Failure failure = step_rule::judge(s);
        if (failure == step_rule::Failure::none) continue;
        // A replay stop returns at once and outranks failures already noted: an ordinary failure
        // at step 2 and a replay stop at step 5 give 1, not 3.
        if ((failure == step_rule::Failure::send_failed && replay_stopped(s.send_status)) ||
            (failure == step_rule::Failure::read_failed && replay_stopped(s.read_status)))
            return OUTCOME_NOT_PLAYED;
        status = OUTCOME_STEPS_FAILED;
    }
    return status;
}
