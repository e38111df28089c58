/*
 * Takes one frame off a stream in two steps, the header and then as much data as its length field
 * gives. Both go through read_exact, which gathers partial receives and turns a stop into a result
 * code. The message ID and length are set only on OK, but the data may be partly overwritten on
 * failure.
 */
#include "frame_reader.h"

#include <cstring>

#include "results.h"

namespace {

// Fills `size` bytes. `started` says whether part of the frame has already
// arrived, which turns the end of the stream into a cut-short frame.
std::uint8_t read_exact(const Byte_Source& source, std::uint8_t* bytes, std::size_t size,
                        bool started) {
    while (size > 0) {
        std::size_t got = 0;
        const io::Status status = source.receive(source.context, bytes, size, &got);
        if (status != io::Status::ok) {
            if (started) return result::FRAME_CUT_SHORT;
            return status == io::Status::timeout ? result::TIMEOUT : result::CONNECTION_LOST;
        }
        // From the first byte on, a timeout no longer means silence but a frame cut short.
        started = true;
        bytes += got;
        size -= got;
    }
    return result::OK;
}

// Takes and drops the data of an oversized frame, in bounded pieces.
std::uint8_t skip(const Byte_Source& source, std::size_t size) {
    // A length of 1200 would be dropped as 512, 512 and 176 bytes.
    std::uint8_t scrap[512];
    while (size > 0) {
        const std::size_t piece = size < sizeof scrap ? size : sizeof scrap;
        const std::uint8_t status = read_exact(source, scrap, piece, true);
        if (status != result::OK) return status;
        size -= piece;
    }
    return result::OK;
}

}  // namespace

std::uint8_t read_frame(const Byte_Source& source, std::uint16_t* message_id, std::uint8_t* data,
                        std::size_t* length, std::uint8_t* header_out) {
    std::uint8_t raw[frame::HEADER_SIZE];
    std::uint8_t status = read_exact(source, raw, sizeof raw, false);
    if (status != result::OK) return status;
    if (header_out) std::memcpy(header_out, raw, sizeof raw);

    frame::Header header;
    if (!frame::decode_header(raw, &header)) return result::BAD_FRAME;
    if (header.length > frame::MAX_DATA) {
        status = skip(source, header.length);
        return status == result::OK ? result::FRAME_TOO_LONG : status;
    }
    status = read_exact(source, data, header.length, true);
    if (status != result::OK) return status;
    // Clears what an earlier, longer record may have left. The length check above keeps the
    // subtraction from wrapping.
    std::memset(data + header.length, 0, MESSAGE_DATA_SIZE - header.length);
    *message_id = header.message_id;
    *length = header.length;
    return result::OK;
}
