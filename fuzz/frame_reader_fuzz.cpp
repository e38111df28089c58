// Any byte stream arriving from the unit, read frame after frame the way
// etc_Read reads it, in pieces whose sizes the input also chooses.
// Input: byte 0 caps the size of each piece handed out (1..256), the rest is
// the stream. Guard bytes around the data area catch any write past it.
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
    std::size_t piece;
};

io::Status receive(void* context, std::uint8_t* out, std::size_t size, std::size_t* received) {
    auto* s = static_cast<Stream*>(context);
    if (s->size == 0) return io::Status::timeout;
    std::size_t n = size < s->piece ? size : s->piece;
    if (n > s->size) n = s->size;
    std::memcpy(out, s->bytes, n);
    s->bytes += n;
    s->size -= n;
    *received = n;
    return io::Status::ok;
}

constexpr std::size_t GUARD = 32;
constexpr std::uint8_t GUARD_BYTE = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 1) return 0;
    Stream stream{bytes + 1, size - 1, static_cast<std::size_t>(bytes[0]) + 1};
    static std::uint8_t area[GUARD + MESSAGE_DATA_SIZE + GUARD];
    std::memset(area, GUARD_BYTE, sizeof area);
    for (;;) {
        std::uint16_t id = 0;
        std::size_t length = 0;
        const std::uint8_t status =
            read_frame(Byte_Source{receive, &stream}, &id, area + GUARD, &length);
        for (std::size_t i = 0; i < GUARD; ++i)
            if (area[i] != GUARD_BYTE || area[GUARD + MESSAGE_DATA_SIZE + i] != GUARD_BYTE)
                std::abort();
        if (status == result::OK && length > MESSAGE_DATA_SIZE) std::abort();
        // Only a delivered frame or a skipped long one leave the stream in step.
        if (status != result::OK && status != result::FRAME_TOO_LONG) break;
    }
    return 0;
}
