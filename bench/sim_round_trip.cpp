// The simulator's share of the library's round trip: the same version
// request and answer with wuk-sim over the same four connections, but sent
// and read with plain blocking calls instead of the library. What the
// library's round trip takes beyond this is the library's own; what this
// takes beyond the plain ping-pong is wuk-sim's and the second connection's.
//   sim_round_trip PORT1 PORT2 PORT3 PORT4 [ROUND_TRIPS]
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frame.h"
#include "latency.h"
#include "messages.h"
#include "plain_socket.h"

namespace {

constexpr int PORT_COUNT = 4;
constexpr int REQUEST_PORT = 0;
constexpr int RECORD_PORT = 1;
constexpr int FIRST_PORT_ARGUMENT = 1;
constexpr int COUNT_ARGUMENT = FIRST_PORT_ARGUMENT + PORT_COUNT;
constexpr std::size_t ANSWER_SIZE = frame::HEADER_SIZE + version_response::EXTENT;

int fail(const char* what) {
    std::fprintf(stderr, "sim_round_trip: %s\n", what);
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != COUNT_ARGUMENT && argc != COUNT_ARGUMENT + 1) {
        std::fprintf(stderr, "usage: %s PORT1 PORT2 PORT3 PORT4 [ROUND_TRIPS]\n", argv[0]);
        return EXIT_FAILURE;
    }
    const long count = argc > COUNT_ARGUMENT ? std::atol(argv[COUNT_ARGUMENT]) : bench::DEFAULT_ROUND_TRIPS;
    if (count <= 0) return fail("the round-trip count must be positive");

    // In the library's order: the simulator takes a client as its four
    // connections arrive.
    int sockets[PORT_COUNT];
    for (int i = 0; i < PORT_COUNT; ++i) {
        sockets[i] = plain::connect_to_loopback(
            static_cast<std::uint16_t>(std::atoi(argv[FIRST_PORT_ARGUMENT + i])));
        if (sockets[i] < 0) return fail("cannot connect to wuk-sim");
    }
    std::uint8_t request[frame::HEADER_SIZE];
    std::uint8_t answer[ANSWER_SIZE];
    frame::encode_header(request, msg::VERSION, 0);
    const auto round_trip = [&] {
        frame::Header header{};
        return plain::send_all(sockets[REQUEST_PORT], request, sizeof request) &&
               plain::receive_all(sockets[RECORD_PORT], answer, sizeof answer) &&
               frame::decode_header(answer, &header) && header.message_id == msg::VERSION &&
               header.length == version_response::EXTENT;
    };

    const bool ok = bench::time_round_trips(round_trip, count);
    for (const int s : sockets) close(s);
    return ok ? EXIT_SUCCESS : fail("a round trip failed");
}
