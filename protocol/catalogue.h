// The catalogue of the unit's messages: one row per message ID with every
// fact that the library, the simulator and the tests go by: its name, the
// extent of its data as a request (or that it is never requested) and as a
// response, where its result byte sits, and whether the unit sends it
// unasked.
#ifndef WUK_PROTOCOL_CATALOGUE_H
#define WUK_PROTOCOL_CATALOGUE_H

#include <cstddef>
#include <cstdint>

namespace catalogue {

constexpr int NOT_A_REQUEST = -1;
// The BST configuration request's extent depends on its entry count (D13).
constexpr int EXTENT_BY_ENTRIES = -2;
// The record carries no result byte (the version answer, 1423).
constexpr int NO_RESULT = -1;

struct Message_Info {
    std::uint16_t id;
    const char* name;
    int request_extent;  // data bytes, NOT_A_REQUEST or EXTENT_BY_ENTRIES
    std::size_t response_extent;
    int result_offset;  // D-offset of the result byte (0: success), or NO_RESULT
    bool unsolicited;   // the unit sends it unasked, between responses
};

// Null for an ID outside the catalogue.
const Message_Info* find(std::uint16_t id);

// The name of a message, or "unknown message" outside the catalogue.
const char* name(std::uint16_t id);

// Data bytes of a request with this ID and data, or -1 when the ID is not a
// request of the catalogue or its entry count does not fit the data area.
int request_extent(std::uint16_t id, const std::uint8_t* data);

// True for the IDs that a client may send, the ones the unit answers.
bool is_request(std::uint16_t id);

// True for the records the unit sends unasked.
bool is_unsolicited(std::uint16_t id);

// Every row, in the catalogue's order.
const Message_Info* begin();
const Message_Info* end();

}  // namespace catalogue

#endif
