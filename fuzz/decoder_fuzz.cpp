// Any record the unit could send, decoded with either output channel.
// Input: byte 0 selects info_to_screen (low bit), bytes 1-2 the message ID
// (little-endian), the rest D0 onwards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "initialization.h"
#include "responses.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The decoder's lines are not the point here, only what it does to memory.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 3) return 0;
    static Message_Record record;
    std::memset(&record, 0, sizeof record);
    info_to_screen = bytes[0] & 1;
    record.message_id = static_cast<std::uint16_t>(bytes[1] | bytes[2] << 8);
    const std::size_t data = size - 3 < MESSAGE_DATA_SIZE ? size - 3 : MESSAGE_DATA_SIZE;
    std::memcpy(record.data, bytes + 3, data);
    Read_Control(&record);
    return 0;
}
