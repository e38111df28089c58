/*
 * Cuts a byte stream into request frames, with at most one event per call. take first drops what
 * is left of an oversized frame's data, then gathers the header through take_header, then copies
 * data until the announced length is reached. Progress sits in the members, so a frame may be
 * split at any byte.
 */
#include "frame_assembler.h"

#include <algorithm>
#include <cstring>

std::size_t Frame_Assembler::take(const std::uint8_t* bytes, std::size_t size) {
    event_ = Event::none;
    if (lost_) {
        event_ = Event::bad_sync;
        return 0;
    }
    std::size_t used = 0;
    if (skip_left_ > 0) {
        used = std::min(skip_left_, size);
        skip_left_ -= used;
        if (skip_left_ > 0) return used;
    }
    if (header_got_ < frame::HEADER_SIZE) {
        if (used == size) return used;
        used += take_header(bytes + used, size - used);
        if (event_ != Event::none || header_got_ < frame::HEADER_SIZE) return used;
    }
    // A request without data completes in this same call: n is 0 and the length is already
    // reached.
    const std::size_t n = std::min(header_fields_.length - data_got_, size - used);
    if (n > 0) std::memcpy(request_.data.data() + data_got_, bytes + used, n);
    data_got_ += n;
    used += n;
    if (data_got_ < header_fields_.length) return used;
    request_.id = header_fields_.message_id;
    request_.length = header_fields_.length;
    // Only the header count starts over; the data stays readable through request() until the next
    // acceptable header is complete.
    header_got_ = 0;
    event_ = Event::request;
    return used;
}

std::size_t Frame_Assembler::take_header(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t n = std::min(frame::HEADER_SIZE - header_got_, size);
    std::memcpy(header_.data() + header_got_, bytes, n);
    header_got_ += n;
    if (header_got_ < frame::HEADER_SIZE) return n;
    if (!frame::decode_header(header_.data(), &header_fields_)) {
        lost_ = true;
        event_ = Event::bad_sync;
        return n;
    }
    if (header_fields_.length > frame::MAX_DATA) {
        skip_left_ = header_fields_.length;
        header_got_ = 0;
        event_ = Event::oversized;
        return n;
    }
    request_.data.fill(0);
    data_got_ = 0;
    return n;
}

void Frame_Assembler::reset() { *this = Frame_Assembler(); }
