// The plain loopback round trip that the library's is measured against: a
// 6-byte request frame out and a 6+12-byte answer frame back over blocking
// TCP_NODELAY connections, answered by a child process (as wuk-sim is a
// process of its own) that does nothing but send the answer.
//   tcp_ping_pong [ROUND_TRIPS [CONNECTIONS]]
// With one connection (the default) request and answer share it; with two
// the request goes out on the first and the answer comes back on the
// second, as between the library and the unit.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frame.h"
#include "latency.h"
#include "messages.h"

namespace {

constexpr std::size_t REQUEST_SIZE = frame::HEADER_SIZE;
constexpr std::size_t ANSWER_SIZE = frame::HEADER_SIZE + version_response::EXTENT;
constexpr int COUNT_ARGUMENT = 1;
constexpr int CONNECTIONS_ARGUMENT = 2;
constexpr int MAX_CONNECTIONS = 2;
constexpr int REQUESTS = 0;
constexpr int NO_SOCKET = -1;

struct Link {
    int requests;
    int answers;
};

int with_no_delay(int s) {
    const int one = 1;
    if (s >= 0 && setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
        close(s);
        return NO_SOCKET;
    }
    return s;
}

// Blocking calls move a whole small frame at once: send returns when all of
// it is queued, and MSG_WAITALL makes recv wait for all of it. False when the
// peer closed or the call failed.
bool send_all(int s, const std::uint8_t* bytes, std::size_t size) {
    return send(s, bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}
bool receive_all(int s, std::uint8_t* bytes, std::size_t size) {
    return recv(s, bytes, size, MSG_WAITALL) == static_cast<ssize_t>(size);
}

// Answers each request frame until the client closes.
[[noreturn]] void serve(int listener, int connections) {
    int sockets[MAX_CONNECTIONS];
    for (int i = 0; i < connections; ++i) sockets[i] = with_no_delay(accept(listener, nullptr, nullptr));
    const Link link{sockets[REQUESTS], sockets[connections - 1]};
    std::uint8_t request[REQUEST_SIZE];
    std::uint8_t answer[ANSWER_SIZE] = {};
    frame::encode_header(answer, msg::VERSION, version_response::EXTENT);
    while (link.requests >= 0 && link.answers >= 0 && receive_all(link.requests, request, sizeof request) &&
           send_all(link.answers, answer, sizeof answer)) {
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

    // A listener on any free loopback port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, MAX_CONNECTIONS) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return fail("cannot listen on loopback");
    const pid_t server = fork();
    if (server < 0) return fail("cannot start the answering process");
    if (server == 0) serve(listener, connections);
    close(listener);

    // Connected one after the other, so the server accepts them in order.
    int sockets[MAX_CONNECTIONS];
    for (int i = 0; i < connections; ++i) {
        sockets[i] = with_no_delay(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
        if (sockets[i] < 0 || connect(sockets[i], reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return fail("cannot connect to the answering process");
    }
    const Link link{sockets[REQUESTS], sockets[connections - 1]};
    std::uint8_t request[REQUEST_SIZE];
    std::uint8_t answer[ANSWER_SIZE];
    frame::encode_header(request, msg::VERSION, 0);
    const auto round_trip = [&] {
        return send_all(link.requests, request, sizeof request) && receive_all(link.answers, answer, sizeof answer);
    };

    const bool ok = bench::time_round_trips(round_trip, count);
    for (int i = 0; i < connections; ++i) close(sockets[i]);
    int child_status = 0;
    waitpid(server, &child_status, 0);
    return ok ? EXIT_SUCCESS : fail("a round trip failed");
}
