// The unit's four TCP ports: the order in which the library connects them,
// what each carries, and the numbers the unit listens on. The one place of
// these numbers: the program connects to them, the simulator listens on
// them, the tests build their port options from them.
#ifndef WUK_PORTS_H
#define WUK_PORTS_H

#include <cstdint>

namespace ports {

constexpr int COUNT = 4;
// Roles, by position in that order.
constexpr int REQUEST = 0;  // request frames, library to unit
constexpr int RECORD = 1;   // record frames, unit to library: responses and unsolicited records
constexpr int THIRD = 2;    // opened and held; nothing travels on it
constexpr int FOURTH = 3;   // opened and held; nothing travels on it

constexpr const char* ROLE_NAMES[COUNT] = {"request", "record", "third", "fourth"};
constexpr std::uint16_t UNIT_DEFAULTS[COUNT] = {4993, 4994, 4997, 4998};

}  // namespace ports

#endif
