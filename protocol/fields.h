// What each data byte of a message means: one row per field of a message's
// request or response, with its D-offset, width, kind, a filter name, a
// label and, where the unit's values have names, those names. The one
// place a field's meaning is written; the Wireshark plugin, the replay's
// difference lines and the simulator's log read it.
#ifndef WUK_PROTOCOL_FIELDS_H
#define WUK_PROTOCOL_FIELDS_H

#include <cstddef>
#include <cstdint>

namespace fields {

enum class Direction { request, response };

enum class Kind {
    unsigned_int,   // little-endian, 1, 2 or 4 bytes
    characters,     // one character a byte, as the unit sends them
    bytes,          // a block shown as hex
    clock_seconds,  // signed 4 bytes: seconds since 1970-01-01 00:00 UTC
};

struct Value_Name {
    std::uint32_t value;
    const char* name;
};

struct Field {
    std::uint16_t id;
    Direction direction;
    std::size_t offset;  // D-offset of the first byte
    std::size_t width;   // bytes
    Kind kind;
    const char* filter;  // below the protocol's name: "bst.beacon_id"
    const char* label;   // "BeaconId"
    const Value_Name* values;  // null, or `value_count` names
    std::size_t value_count;
    bool brief;  // part of a message's one-line summary
};

// Every row, grouped by message and direction, each group by offset.
const Field* begin();
const Field* end();

// The field of a message's request or response that holds data byte
// `offset`, or null. Where two rows share a byte, the first.
const Field* at(std::uint16_t id, Direction direction, std::size_t offset);

// The name of `value` among the field's value names, or null.
const char* value_name(const Field& field, std::uint32_t value);

// The field's value from the data area: unsigned, or sign-extended for a
// clock; 0 for characters and byte blocks.
std::int64_t value(const Field& field, const std::uint8_t* data);

// The message's brief fields that lie within its first `extent` data bytes,
// as "label value" texts joined by ", " ("BeaconId 18", "unit result 7",
// "power mode on"), into `out` (`size` bytes, terminated); characters
// outside printable ASCII show as '.'. Its length; 0 when there is no
// brief field, or `out` holds the part that fits.
std::size_t summary(std::uint16_t id, Direction direction, const std::uint8_t* data,
                    std::size_t extent, char* out, std::size_t size);

}  // namespace fields

#endif
