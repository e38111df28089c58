// Reads one frame from a byte stream into a message ID and a record's data
// area. The stream is anything that hands out bytes with a bounded wait: a
// socket in the library and in the simulator, a buffer in the fuzzer and the
// tests. The one reader of frames.
#ifndef WUK_PROTOCOL_FRAME_READER_H
#define WUK_PROTOCOL_FRAME_READER_H

#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "io_status.h"

struct Byte_Source {
    // Waits for bytes within the source's own time limit, then takes up to
    // `size` of them into `bytes`; `received` is at least 1 on Status::ok.
    io::Status (*receive)(void* context, std::uint8_t* bytes, std::size_t size,
                          std::size_t* received);
    void* context;
};

// Result codes of results.h: OK with the record delivered (the data area
// past the frame's data cleared); TIMEOUT when nothing arrived at all;
// CONNECTION_LOST when the stream ended before a frame began; FRAME_TOO_LONG
// after skipping a frame whose data would not fit (the stream stays in step);
// FRAME_CUT_SHORT when the stream ended or stalled inside a frame; BAD_FRAME
// when the bytes do not start a frame. After CONNECTION_LOST, FRAME_CUT_SHORT
// and BAD_FRAME the stream is out of step and must not be read further.
// Never writes past the MESSAGE_DATA_SIZE bytes of `data`. On OK `length`
// holds the number of data bytes the frame carried. `header`, when given,
// receives the frame's HEADER_SIZE header bytes whenever they all arrived,
// so that a reader can name the frame it skipped or rejected.
std::uint8_t read_frame(const Byte_Source& source, std::uint16_t* message_id, std::uint8_t* data,
                        std::size_t* length, std::uint8_t* header = nullptr);

#endif
