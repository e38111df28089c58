// The plain loopback round trip that the library's is measured against: a
// 6-byte request frame out and a 6+12-byte answer frame back over blocking
// TCP_NODELAY connections, answered by a child process (as wuk-sim is a
// process of its own) that does nothing but send the answer.
//   tcp_ping_pong [ROUND_TRIPS [CONNECTIONS]]
// With one connection (the default) request and answer share it; with two
// the request goes out on the first and the answer comes back on the
// second, as between the library and the unit.
#include <sys/wait.h>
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

constexpr std::size_t REQUEST_SIZE = frame::HEADER_SIZE;
constexpr std::size_t ANSWER_SIZE = frame::HEADER_SIZE + version_response::EXTENT;
constexpr int COUNT_ARGUMENT = 1;
constexpr int CONNECTIONS_ARGUMENT = 2;
constexpr int MAX_CONNECTIONS = 2;
constexpr int REQUESTS = 0;

struct Link {
    int requests;
    int answers;
};

// Answers each request frame until the client closes.
[[noreturn]] void serve(int listener, int connections) {
    int sockets[MAX_CONNECTIONS];
    for (int i = 0; i < connections; ++i) sockets[i] = plain::accept_one(listener);
    const Link link{sockets[REQUESTS], sockets[connections - 1]};
    std::uint8_t request[REQUEST_SIZE];
    std::uint8_t answer[ANSWER_SIZE] = {};
    frame::encode_header(answer, msg::VERSION, version_response::EXTENT);
    while (link.requests >= 0 && link.answers >= 0 &&
           plain::receive_all(link.requests, request, sizeof request) &&
           plain::send_all(link.answers, answer, sizeof answer)) {
    }
    _exit(EXIT_SUCCESS);
}

int fail(const char* what) {
    std::fprintf(stderr, "tcp_ping_pong: %s\n", what);
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > COUNT_ARGUMENT ? std::atol(argv[COUNT_ARGUMENT]) : bench::DEFAULT_ROUND_TRIPS;
    const int connections = argc > CONNECTIONS_ARGUMENT ? std::atoi(argv[CONNECTIONS_ARGUMENT]) : 1;
    if (count <= 0) return fail("the round-trip count must be positive");
    if (connections < 1 || connections > MAX_CONNECTIONS) return fail("one or two connections");

    std::uint16_t port = 0;
    const int listener = plain::listen_on_loopback(&port);
    if (listener < 0) return fail("cannot listen on loopback");
    const pid_t server = fork();
    if (server < 0) return fail("cannot start the answering process");
    if (server == 0) serve(listener, connections);
    close(listener);

    // Connected one after the other, so the server accepts them in order.
    int sockets[MAX_CONNECTIONS];
    for (int i = 0; i < connections; ++i) {
        sockets[i] = plain::connect_to_loopback(port);
        if (sockets[i] < 0) return fail("cannot connect to the answering process");
    }
    const Link link{sockets[REQUESTS], sockets[connections - 1]};
    std::uint8_t request[REQUEST_SIZE];
    std::uint8_t answer[ANSWER_SIZE];
    frame::encode_header(request, msg::VERSION, 0);
    const auto round_trip = [&] {
        return plain::send_all(link.requests, request, sizeof request) &&
               plain::receive_all(link.answers, answer, sizeof answer);
    };

    const bool ok = bench::time_round_trips(round_trip, count);
    for (int i = 0; i < connections; ++i) close(sockets[i]);
    int child_status = 0;
    waitpid(server, &child_status, 0);
    return ok ? EXIT_SUCCESS : fail("a round trip failed");
}
