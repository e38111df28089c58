#include "outcome.h"

#include <cstdlib>
#include <cstring>

int played_list_status(const Step_Outcome* steps, std::size_t count) {
    const char* by_outcome = std::getenv("WUK_EXIT_BY_OUTCOME");
    if (by_outcome == nullptr || std::strcmp(by_outcome, "1") != 0) return 0;
    for (std::size_t i = 0; i < count; ++i)
        if (step_rule::judge(steps[i].step) != step_rule::Failure::none) return OUTCOME_STEPS_FAILED;
    return OUTCOME_ALL_DONE;
}
