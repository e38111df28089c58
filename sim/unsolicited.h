// The records the unit sends unasked (2483 transaction status, 1408 TRX
// response, 1423), as --unsolicited adds them after each answer.
#ifndef WUK_SIM_UNSOLICITED_H
#define WUK_SIM_UNSOLICITED_H

#include <cstdint>
#include <vector>

bool is_unsolicited(std::uint16_t id);

// The record's data, as long as the catalogue's response extent. The
// transaction status reports `requests` (the client's requests so far)
// truncated to a byte. Empty for an ID that is no unsolicited record.
std::vector<std::uint8_t> unsolicited_record(std::uint16_t id, std::uint32_t requests);

#endif
