// Any byte stream arriving from the unit, read frame after frame the way
// etc_Read reads it, in pieces whose sizes the input also chooses.
// Input: byte 0 sets the first piece of every read (1..256 bytes), the rest
// is the stream. Each further piece of the same read is twice the one before:
// every read still arrives split, at any point up to 256 bytes in and again
// after that, while a frame of 7 kB takes a dozen pieces, not thousands. The
// data area is a heap block of exactly its size, so that AddressSanitizer
// reports a write past it at the line that writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "controller_link.h"
#include "frame_reader.h"
#include "results.h"

namespace {

struct Stream {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t first_piece;
    std::size_t piece;  // the next piece's cap
    std::size_t left;   // what the read in progress still wants
};

io::Status receive(void* context, std::uint8_t* out, std::size_t size, std::size_t* received) {
    auto* s = static_cast<Stream*>(context);
    if (s->size == 0) return io::Status::timeout;
    // A read asking for anything but the rest of the last one is a new read.
    if (size != s->left) s->piece = s->first_piece;
    std::size_t n = size < s->piece ? size : s->piece;
    if (n > s->size) n = s->size;
    std::memcpy(out, s->bytes, n);
    s->bytes += n;
    s->size -= n;
    s->left = size - n;
    s->piece *= 2;
    *received = n;
    return io::Status::ok;
}

// Kept from input to input: a frame's reader must clear what it does not
// fill, whatever the area held before.
std::uint8_t* const area = new std::uint8_t[MESSAGE_DATA_SIZE];

// The reader keeps nothing from one frame to the next but the stream's
// place, and each delivered frame clears the rest of the 7 kB area: an input
// of a thousand empty frames would cost a thousand clears and show nothing
// that a few of them do not.
constexpr int MAX_FRAMES = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t first_piece = static_cast<std::size_t>(bytes[0]) + 1;
    Stream stream{bytes + 1, size - 1, first_piece, first_piece, 0};
    for (int frames = 0; frames < MAX_FRAMES; ++frames) {
        std::uint16_t id = 0;
        std::size_t length = 0;
        const std::uint8_t status =
            read_frame(Byte_Source{receive, &stream}, &id, area, &length);
        if (status == result::OK && length > MESSAGE_DATA_SIZE) std::abort();
        // Only a delivered frame or a skipped long one leave the stream in step.
        if (status != result::OK && status != result::FRAME_TOO_LONG) break;
    }
    return 0;
}
