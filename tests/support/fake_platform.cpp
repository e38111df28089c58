#include "fake_platform.h"

#include "fake_link.h"

namespace fake_platform {

State& state() {
    static State s;
    return s;
}

void reset() { state() = State{}; }

}  // namespace fake_platform

int _putenv(const char* entry) {
    fake_platform::state().environment.emplace_back(entry);
    return 0;
}

void _ftime(struct _timeb* now) { *now = fake_platform::state().clock; }

void Sleep(unsigned long milliseconds) {
    fake_link::state().calls.push_back("sleep " + std::to_string(milliseconds));
}

unsigned timeBeginPeriod(unsigned period_ms) {
    fake_link::state().calls.push_back("begin period " + std::to_string(period_ms));
    return TIMERR_NOERROR;
}

unsigned timeEndPeriod(unsigned period_ms) {
    fake_link::state().calls.push_back("end period " + std::to_string(period_ms));
    return TIMERR_NOERROR;
}
