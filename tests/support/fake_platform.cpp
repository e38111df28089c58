// The fake runtime layer, for the builds where the program's own layer
// provides _putenv, _ftime and Sleep: pauses are recorded in the fakes' call
// log instead of taken, the clock is scripted.
#include "fake_link.h"

int _putenv(const char* entry) {
    fake_link::state().environment.emplace_back(entry);
    return 0;
}

void _ftime(struct _timeb* now) { *now = fake_link::state().clock; }

void Sleep(unsigned long milliseconds) {
    fake_link::record_call("sleep " + std::to_string(milliseconds));
}

unsigned timeBeginPeriod(unsigned period_ms) {
    fake_link::state().calls.push_back("begin period " + std::to_string(period_ms));
    return TIMERR_NOERROR;
}

unsigned timeEndPeriod(unsigned period_ms) {
    fake_link::state().calls.push_back("end period " + std::to_string(period_ms));
    return TIMERR_NOERROR;
}

// The test process keeps its own descriptors and signals.
void prepare_console() {}

// As this platform's own layer: no console window of its own.
Console_Facts console_facts() { return {}; }
