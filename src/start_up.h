// The start-up run as data: the unit's endpoint, the pause after connecting,
// the timer period the run asks for, and the list of steps with the pause
// after each. The run driver plays it; the benchmark's floor makes the same
// pauses from it.
#ifndef WUK_START_UP_H
#define WUK_START_UP_H

#include <cstdint>

#include "Control.h"
#include "ports.h"

namespace start_up {

// The unit's endpoint: 127.0.0.1 on four ports.
constexpr std::uint8_t UNIT_ADDRESS[4] = {127, 0, 0, 1};
inline constexpr const auto& UNIT_PORTS = ports::UNIT_DEFAULTS;
constexpr int FINAL_BYTE = 0;
constexpr int CONNECTED_PAUSE_MS = 200;
// Windows ends a Sleep on a timer tick, 15.625 ms apart by default, so each
// 100 ms pause would last 109 ms; with a 1 ms period it ends within 1 ms.
constexpr unsigned TIMER_PERIOD_MS = 1;

struct Step {
    int code;
    int pause_ms;
};

constexpr Step STEPS[] = {
    {command_code::GET_VERSION, 100},
    {command_code::GET_TIME, 100},
    {command_code::DSRC_CONFIGURATION, 100},
    {command_code::BST_CONFIGURATION, 100},
    {command_code::SET_TIME, 100},
    {command_code::CARRIER_FREQUENCY, 100},
    {command_code::UPLINK_PARAMETERS, 100},
    {command_code::POWER_ON, 1000},
    {command_code::LINK_SINGLE, 1000},
};

}  // namespace start_up

#endif
