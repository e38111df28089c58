// The simulated unit: the state that requests change (power mode, link
// mode, clock) and the data of its answer to each request it knows.
#ifndef WUK_SIM_UNIT_H
#define WUK_SIM_UNIT_H

#include <cstdint>
#include <vector>

#include "sim_constants.h"
#include "unit_clock.h"

class Unit {
public:
    // True for the requests the unit answers.
    static bool answers(std::uint16_t id);

    // True for the answers that carry a result the unit can report as a
    // failure (every answer but the version's).
    static bool reports_result(std::uint16_t id);

    // The answer's data, as long as the catalogue's response extent, to a
    // request the unit answers; `request` is a whole data area, zero past
    // the bytes that arrived. A nonzero `result` is reported in place of
    // success and the request then changes nothing. `host_ms` is the host's
    // UTC time at receipt. Empty for an ID the unit does not answer.
    std::vector<std::uint8_t> answer(std::uint16_t id, const std::uint8_t* request,
                                     std::uint8_t result, std::int64_t host_ms);

private:
    std::uint8_t power_mode_ = sim::INITIAL_POWER_MODE;
    std::uint8_t link_mode_ = sim::INITIAL_LINK_MODE;
    Unit_Clock clock_;
};

#endif
