// A vendor's controller library with a thread of its own:
//   etc_Init   starts a thread that calls the library's own exported
//              etc_Read OWN_READS times, a few milliseconds apart (calls
//              that, on Linux, bind to whichever etc_Read the process
//              found first), then gives 0
//   etc_Write  0
//   etc_Read   nothing arrived: 3, the record left as it was
#include <chrono>
#include <thread>

#include "controller_link.h"

namespace {
constexpr int OWN_READS = 20;
constexpr std::uint8_t NOTHING_ARRIVED = 3;
}  // namespace

extern "C" {

WUKETC_API std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t*, int, int, int, int, int) {
    std::thread([] {
        static Message_Record drained;
        for (int i = 0; i < OWN_READS; ++i) {
            etc_Read(&drained.message_id, drained.data);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }).detach();
    return 0;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t*, const std::uint8_t*) { return 0; }

WUKETC_API std::uint8_t WUKETC_CALL etc_Read(std::uint16_t*, std::uint8_t*) { return NOTHING_ARRIVED; }

}  // extern "C"
