// The bytes of a record frame as the unit puts it on the record connection.
#ifndef WUK_SIM_RECORD_FRAME_H
#define WUK_SIM_RECORD_FRAME_H

#include <cstddef>
#include <cstdint>
#include <vector>

// A header whose length field says `length`, then `size` bytes of `data`.
// The two differ only in the malformed frames the simulator sends on
// purpose.
std::vector<std::uint8_t> record_frame(std::uint16_t id, std::uint16_t length,
                                       const std::uint8_t* data, std::size_t size);

// A well-formed frame carrying all of `data`.
std::vector<std::uint8_t> record_frame(std::uint16_t id, const std::vector<std::uint8_t>& data);

#endif
