/*
 * Builds a record frame in one buffer, the encoded header first and the data bytes after it.
 */
#include "record_frame.h"

#include <cstring>

#include "frame.h"

std::vector<std::uint8_t> record_frame(std::uint16_t id, std::uint16_t length,
                                       const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(frame::HEADER_SIZE + size);
    frame::encode_header(bytes.data(), id, length);
    // An empty vector may give a null data(), which memcpy() must not get even for zero bytes.
    if (size > 0) std::memcpy(bytes.data() + frame::HEADER_SIZE, data, size);
    return bytes;
}

std::vector<std::uint8_t> record_frame(std::uint16_t id, const std::vector<std::uint8_t>& data) {
    return record_frame(id, static_cast<std::uint16_t>(data.size()), data.data(), data.size());
}
