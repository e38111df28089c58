// A link-time fake of the runtime's _putenv, _ftime, Sleep and timer period
// calls, for the builds where the program's own layer provides them: pauses
// and timer period requests are recorded in the fake link's call log instead
// of taken, the clock is scripted.
#ifndef WUK_TESTS_FAKE_PLATFORM_H
#define WUK_TESTS_FAKE_PLATFORM_H

#include <string>
#include <vector>

#include "platform.h"

namespace fake_platform {

struct State {
    struct _timeb clock {};               // what _ftime reports
    std::vector<std::string> environment;  // every _putenv entry, in order
};

State& state();
void reset();

}  // namespace fake_platform

#endif
