// The floor of a start-up run: wuk's ten pauses, inside the same 1 ms timer
// period, through the same Sleep (platform.h: the runtime's own on Windows,
// the nanosleep loop of src/platform_posix.cpp elsewhere), and nothing else.
// Whatever a run of wuk takes beyond this program's time is its own work.
#include "platform.h"
#include "start_up.h"

int main() {
    using namespace start_up;
    timeBeginPeriod(TIMER_PERIOD_MS);
    Sleep(CONNECTED_PAUSE_MS);
    for (const Step& step : STEPS) Sleep(static_cast<unsigned long>(step.pause_ms));
    timeEndPeriod(TIMER_PERIOD_MS);
    return 0;
}
