// The catalogue of the unit's messages: one row per message ID with its name
// and the extent of its data as a request and as a response. The stand-in
// library sizes every request frame from it; the simulator sizes its answers
// and names every frame it logs from it.
#ifndef WUK_PROTOCOL_CATALOGUE_H
#define WUK_PROTOCOL_CATALOGUE_H

#include <cstddef>
#include <cstdint>

namespace catalogue {

constexpr int NOT_A_REQUEST = -1;
// The BST configuration request's extent depends on its entry count (D13).
constexpr int EXTENT_BY_ENTRIES = -2;

struct Message_Info {
    std::uint16_t id;
    const char* name;
    int request_extent;  // data bytes, NOT_A_REQUEST or EXTENT_BY_ENTRIES
    std::size_t response_extent;
};

// Null for an ID outside the catalogue.
const Message_Info* find(std::uint16_t id);

// The name of a message, or "unknown message" outside the catalogue.
const char* name(std::uint16_t id);

// Data bytes of a request with this ID and data, or -1 when the ID is not a
// request of the catalogue or its entry count does not fit the data area.
int request_extent(std::uint16_t id, const std::uint8_t* data);

}  // namespace catalogue

#endif
