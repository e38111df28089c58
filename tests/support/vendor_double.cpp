// A stand-in for a vendor's controller library, put behind the tracing
// library as its real library, with the habit that the environment entry
// WUK_VENDOR_HABIT names (HABITS below; unset or empty: results).
//
// results: results that our own stand-in never gives, every record it
// received and delivered kept in the file named by WUK_VENDOR_CAPTURE (if
// set), each as one byte 'W' or 'R', the message ID (2 bytes,
// little-endian) and the whole data area
//   etc_Init   0
//   etc_Write  200 for 2455 (DSRC configuration), else 0
//   etc_Read   1st: 2772 version record, result 1
//              2nd: 0xc8, record left as it was
//              later: the last written ID over a whole data area of one of
//              three fills in turn (vendor_fill.h), result 0
// meddles: two habits of vendor builds that the tracing library must see
// through
//   etc_Init   drains the unit's greeting through its own exported etc_Read
//              (a call that, on Linux, binds to whichever etc_Read the
//              process found first), then gives 0
//   etc_Write  takes the request, then scribbles MEDDLED_BYTE over the
//              whole data area it was handed as const, and gives 0
//   etc_Read   nothing arrived: 3, the record left as it was
// own_thread: a thread of its own
//   etc_Init   starts a thread that calls the library's own exported
//              etc_Read OWN_READS times, a few milliseconds apart (calls
//              that, on Linux, bind to whichever etc_Read the process
//              found first), then gives 0
//   etc_Write  0
//   etc_Read   nothing arrived: 3, the record left as it was
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "controller_link.h"
#include "vendor_fill.h"

namespace {

enum class Habit { results, meddles, own_thread };

constexpr struct {
    const char* name;
    Habit habit;
} HABITS[] = {{"results", Habit::results}, {"meddles", Habit::meddles}, {"own_thread", Habit::own_thread}};

constexpr std::uint8_t MEDDLED_BYTE = 0xee;
constexpr std::uint8_t NOTHING_ARRIVED = 3;
constexpr int OWN_READS = 20;

// A habit the double does not know ends the process: a test that names one
// would otherwise pass on the wrong double.
Habit chosen_habit() {
    const char* name = std::getenv("WUK_VENDOR_HABIT");
    if (name == nullptr || *name == '\0') return Habit::results;
    for (const auto& h : HABITS)
        if (std::strcmp(h.name, name) == 0) return h.habit;
    std::fprintf(stderr, "vendor double: no habit %s\n", name);
    std::abort();
}

Habit habit() {
    static const Habit chosen = chosen_habit();
    return chosen;
}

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
    if (habit() == Habit::meddles) {
        static Message_Record greeting;
        etc_Read(&greeting.message_id, greeting.data);
    } else if (habit() == Habit::own_thread) {
        std::thread([] {
            static Message_Record drained;
            for (int i = 0; i < OWN_READS; ++i) {
                etc_Read(&drained.message_id, drained.data);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }).detach();
    }
    return 0;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t* message_id,
                                              const std::uint8_t* data) {
    if (habit() == Habit::meddles) {
        std::memset(const_cast<std::uint8_t*>(data), MEDDLED_BYTE, MESSAGE_DATA_SIZE);
        return 0;
    }
    if (habit() == Habit::own_thread) return 0;
    capture('W', *message_id, data);
    last_written = *message_id;
    return *message_id == 2455 ? 200 : 0;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Read(std::uint16_t* message_id, std::uint8_t* data) {
    if (habit() != Habit::results) return NOTHING_ARRIVED;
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
