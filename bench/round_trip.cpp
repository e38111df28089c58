// The stand-in library's request/response round trip against a running
// wuk-sim: etc_Write of a version request (no data) and etc_Read of its
// 12-byte answer, timed one by one.
//   round_trip PORT1 PORT2 PORT3 PORT4 [ROUND_TRIPS]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "controller_link.h"
#include "latency.h"
#include "messages.h"
#include "ports.h"

namespace {

constexpr std::uint8_t LOOPBACK[4] = {127, 0, 0, 1};
constexpr int PORT_COUNT = ports::COUNT;
constexpr int FIRST_PORT_ARGUMENT = 1;
// With four ports this is 5: argc 5 means no count was given, and argc 6 puts it in argv[5].
constexpr int COUNT_ARGUMENT = FIRST_PORT_ARGUMENT + PORT_COUNT;
constexpr int FINAL_BYTE = 0;
constexpr std::uint8_t OK = 0;

Message_Record request;
Message_Record response;

// Handed to time_round_trips as its callback, so a false from either half stops the benchmark
// before it reports.
bool round_trip() {
    request.message_id = msg::VERSION;
    if (etc_Write(&request.message_id, request.data) != OK) return false;
    // A delivered record is not enough: one with another ID is not the answer to this request and
    // fails the trip.
    return read_delivered(etc_Read(&response.message_id, response.data)) &&
           response.message_id == msg::VERSION;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != COUNT_ARGUMENT && argc != COUNT_ARGUMENT + 1) {
        std::fprintf(stderr, "usage: %s PORT1 PORT2 PORT3 PORT4 [ROUND_TRIPS]\n", argv[0]);
        return EXIT_FAILURE;
    }
    int ports[PORT_COUNT];
    for (int i = 0; i < PORT_COUNT; ++i) ports[i] = std::atoi(argv[FIRST_PORT_ARGUMENT + i]);
    const long count = argc > COUNT_ARGUMENT ? std::atol(argv[COUNT_ARGUMENT]) : bench::DEFAULT_ROUND_TRIPS;
    // atol gives 0 for text that is no number, so "abc" is refused here just like 0 or a negative
    // count, before connecting.
    if (count <= 0) {
        std::fprintf(stderr, "round_trip: the round-trip count must be positive\n");
        return EXIT_FAILURE;
    }

    const std::uint8_t status = etc_Init(LOOPBACK, ports[0], ports[1], ports[2], ports[3], FINAL_BYTE);
    if (status != OK) {
        std::fprintf(stderr, "round_trip: etc_Init failed with %u\n", static_cast<unsigned>(status));
        return EXIT_FAILURE;
    }
    // The warm-up trips come on top of count: a count of 1 sends 1001 requests and times the last
    // one.
    if (!bench::time_round_trips(round_trip, count)) {
        std::fprintf(stderr, "round_trip: a round trip failed\n");
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
