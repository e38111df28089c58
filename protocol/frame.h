// The frame in which a record crosses a TCP connection between the stand-in
// library and the unit, in either direction.
//
//   +------+------+------+------+------+------+----------------+
//   | 0x57 | 0x4B | id lo| id hi|len lo|len hi| data: len bytes|
//   +------+------+------+------+------+------+----------------+
//     sync "WK"     message ID    data length   D0 .. D(len-1)
//
// Example, the GET time request: 57 4B 9C 09 00 00
#ifndef WUK_PROTOCOL_FRAME_H
#define WUK_PROTOCOL_FRAME_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "controller_link.h"
#include "messages.h"

namespace frame {

constexpr std::uint8_t SYNC0 = 0x57;  // 'W'
constexpr std::uint8_t SYNC1 = 0x4B;  // 'K'
constexpr std::size_t SYNC_OFFSET = 0;
constexpr std::size_t ID_OFFSET = 2;
constexpr std::size_t LENGTH_OFFSET = 4;
constexpr std::size_t HEADER_SIZE = 6;
// A frame's data never exceeds the record's data area; a longer length field
// marks a malformed frame.
constexpr std::size_t MAX_DATA = MESSAGE_DATA_SIZE;
constexpr std::size_t MAX_FRAME = HEADER_SIZE + MAX_DATA;

struct Header {
    std::uint16_t message_id;
    std::uint16_t length;
};

inline void encode_header(std::uint8_t* out, std::uint16_t message_id, std::uint16_t length) {
    out[SYNC_OFFSET] = SYNC0;
    out[SYNC_OFFSET + 1] = SYNC1;
    put_u16(out, ID_OFFSET, message_id);
    put_u16(out, LENGTH_OFFSET, length);
}

// The whole frame of `size` data bytes into `out`, which holds
// HEADER_SIZE + size bytes; returns that size. A sound peer keeps to
// MAX_DATA; the simulator's long frames go up to what the length field
// holds. The one encoder of frames: the library's requests, the simulator's
// records.
inline std::size_t encode(std::uint8_t* out, std::uint16_t message_id, const std::uint8_t* data,
                          std::size_t size) {
    encode_header(out, message_id, static_cast<std::uint16_t>(size));
    if (size > 0) std::memcpy(out + HEADER_SIZE, data, size);
    return HEADER_SIZE + size;
}

// False when the bytes do not start with the sync pair.
inline bool decode_header(const std::uint8_t* in, Header* header) {
    if (in[SYNC_OFFSET] != SYNC0 || in[SYNC_OFFSET + 1] != SYNC1) return false;
    header->message_id = get_u16(in, ID_OFFSET);
    header->length = get_u16(in, LENGTH_OFFSET);
    return true;
}

}  // namespace frame

#endif
