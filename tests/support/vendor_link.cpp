// A stand-in for a vendor's controller library, put behind the tracing
// library as its real library: it gives results that our own stand-in
// never gives, and keeps every record it received and delivered in the
// file named by WUK_VENDOR_CAPTURE (if set), each as one byte 'W' or 'R',
// the message ID (2 bytes, little-endian) and the whole data area.
//
//   etc_Init   0
//   etc_Write  200 for 2455 (DSRC configuration), else 0
//   etc_Read   1st: 2772 version record, result 1
//              2nd: 0xc8, record left as it was
//              later: the last written ID over a whole data area of one of
//              three fills in turn (vendor_fill.h), result 0
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controller_link.h"
#include "vendor_fill.h"

namespace {

int reads = 0;
std::uint16_t last_written = 0;

void capture(char kind, std::uint16_t id, const std::uint8_t* data) {
    const char* path = std::getenv("WUK_VENDOR_CAPTURE");
    if (path == nullptr) return;
    std::FILE* f = std::fopen(path, "ab");
    if (f == nullptr) return;
    const unsigned char head[3] = {static_cast<unsigned char>(kind), static_cast<unsigned char>(id),
                                   static_cast<unsigned char>(id >> 8)};
    std::fwrite(head, 1, sizeof head, f);
    std::fwrite(data, 1, MESSAGE_DATA_SIZE, f);
    std::fclose(f);
}

}  // namespace

extern "C" {

WUKETC_API std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t*, int, int, int, int, int) {
    return 0;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t* message_id,
                                              const std::uint8_t* data) {
    capture('W', *message_id, data);
    last_written = *message_id;
    return *message_id == 2455 ? 200 : 0;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Read(std::uint16_t* message_id, std::uint8_t* data) {
    ++reads;
    if (reads == 2) return 0xc8;
    std::uint8_t result = 0;
    if (reads == 1) {
        *message_id = 2772;
        std::memset(data, 0, MESSAGE_DATA_SIZE);
        std::memcpy(data, "WK0421170107", 12);  // serial number D0..D7, version D8..D11
        result = 1;
    } else {
        *message_id = last_written;
        vendor_fill::fill(static_cast<vendor_fill::Kind>(reads % 3), data);
    }
    capture('R', *message_id, data);
    return result;
}

}  // extern "C"
