// The simulated unit: the state that requests change (power mode, link
// mode, clock) and the data of every record it sends, its answers and its
// unasked records alike. Which IDs it answers, how long each record is and
// where its result byte sits come from the catalogue.
#ifndef WUK_SIM_UNIT_H
#define WUK_SIM_UNIT_H

#include <cstdint>
#include <vector>

#include "sim_constants.h"

// Milliseconds since 1970-01-01 00:00 UTC by the host (CLOCK_REALTIME).
std::int64_t host_utc_ms();

class Unit {
public:
    // The answer's data, as long as the catalogue's response extent, to a
    // request of the catalogue; `request` is a whole data area, zero past
    // the bytes that arrived. A nonzero `result` is reported in place of
    // success and the request then changes nothing. `host_ms` is the host's
    // UTC time at receipt. Empty for an ID that is no request.
    std::vector<std::uint8_t> answer(std::uint16_t id, const std::uint8_t* request,
                                     std::uint8_t result, std::int64_t host_ms);

    // The data of a record the unit sends unasked, as long as its response
    // extent. The transaction status reports `requests` (the client's
    // requests so far) truncated to a byte. Empty for any other ID.
    static std::vector<std::uint8_t> unsolicited_record(std::uint16_t id, std::uint32_t requests);

private:
    // The unit's clock runs as the host's UTC clock plus the offset that the
    // last SET time put on it.
    std::int64_t clock_offset_ms_ = 0;
    std::uint8_t power_mode_ = sim::INITIAL_POWER_MODE;
    std::uint8_t link_mode_ = sim::INITIAL_LINK_MODE;
};

#endif
