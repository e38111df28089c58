// The floor of a start-up run: wuk's ten pauses, inside the same 1 ms timer
// period, through the same Sleep (platform.h: the runtime's own on Windows,
// the nanosleep loop of src/platform_posix.cpp elsewhere), and nothing else.
// Whatever a run of wuk takes beyond this program's time is its own work.
#include "platform.h"

namespace {

// Mirrors TIMER_PERIOD_MS, CONNECTED_PAUSE_MS and the pause of each START_UP
// step in src/initialization.cpp: 2.9 s in all.
constexpr unsigned TIMER_PERIOD_MS = 1;
constexpr unsigned long START_UP_PAUSES_MS[] = {200, 100, 100, 100, 100, 100, 100, 100, 1000, 1000};

}  // namespace

int main() {
    timeBeginPeriod(TIMER_PERIOD_MS);
    for (const unsigned long pause_ms : START_UP_PAUSES_MS) Sleep(pause_ms);
    timeEndPeriod(TIMER_PERIOD_MS);
    return 0;
}
