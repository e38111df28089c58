// Gathers request frames from a byte stream that may deliver them in pieces
// or several at once. Its buffers are fixed: a header and one data area.
#ifndef WUK_SIM_FRAME_ASSEMBLER_H
#define WUK_SIM_FRAME_ASSEMBLER_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "controller_link.h"
#include "frame.h"

struct Request {
    std::uint16_t id = 0;
    std::size_t length = 0;                              // data bytes the frame carried
    std::array<std::uint8_t, MESSAGE_DATA_SIZE> data{};  // zero past `length`
};

class Frame_Assembler {
public:
    enum class Event {
        none,       // the bytes went into a frame still incomplete
        request,    // request() holds a complete frame
        bad_sync,   // header() starts without the sync pair; the stream is lost
        oversized,  // header() announces more data than a record holds; that data is skipped
    };

    // Takes bytes up to the end of the next complete frame or fault and
    // returns how many it took, so that the caller deals with the event
    // before handing over the rest. After bad_sync it takes nothing more.
    std::size_t take(const std::uint8_t* bytes, std::size_t size);

    Event event() const { return event_; }
    const Request& request() const { return request_; }
    const std::uint8_t* header() const { return header_.data(); }
    std::uint16_t header_length() const { return header_fields_.length; }

    // Forgets any part frame, for a new connection.
    void reset();

private:
    std::size_t take_header(const std::uint8_t* bytes, std::size_t size);

    std::array<std::uint8_t, frame::HEADER_SIZE> header_{};
    std::size_t header_got_ = 0;
    frame::Header header_fields_{};
    std::size_t data_got_ = 0;
    std::size_t skip_left_ = 0;
    bool lost_ = false;
    Event event_ = Event::none;
    Request request_;
};

#endif
