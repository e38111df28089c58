// A vendor's controller library with two habits of vendor builds that the
// tracing library must see through:
//   etc_Init   drains the unit's greeting through its own exported etc_Read
//              (a call that, on Linux, binds to whichever etc_Read the
//              process found first), then gives 0
//   etc_Write  takes the request, then scribbles MEDDLED_BYTE over the
//              whole data area it was handed as const, and gives 0
//   etc_Read   nothing arrived: 3, the record left as it was
#include <cstring>

#include "controller_link.h"

namespace {
constexpr std::uint8_t MEDDLED_BYTE = 0xee;
constexpr std::uint8_t NOTHING_ARRIVED = 3;
}  // namespace

extern "C" {

WUKETC_API std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t*, int, int, int, int, int) {
    static Message_Record greeting;
    etc_Read(&greeting.message_id, greeting.data);
    return 0;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t*, const std::uint8_t* data) {
    std::memset(const_cast<std::uint8_t*>(data), MEDDLED_BYTE, MESSAGE_DATA_SIZE);
    return 0;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Read(std::uint16_t*, std::uint8_t*) {
    return NOTHING_ARRIVED;
}

}  // extern "C"
