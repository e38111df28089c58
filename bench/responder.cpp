// The least a unit can do, as the floor of the simulator's round trip: it
// takes the library's four connections in their order, reads each request
// frame with the one frame reader and answers it on the record connection
// with one fixed frame, the simulator's version answer. It logs nothing,
// keeps no state and waits in blocking calls only. When the client leaves it
// takes the next one; a signal ends it.
//   responder [--ports-fd N] [PORT1 PORT2 PORT3 PORT4]    (default 0 0 0 0: any free ports)
// It writes the ports bound to descriptor N as the simulator does, so
// tools/sim.sh starts it as it starts the simulator.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame.h"
#include "frame_reader.h"
#include "messages.h"
#include "ports.h"
#include "results.h"
#include "sim_constants.h"
#include "socket_listen.h"

namespace {

constexpr char READY_PREFIX[] = "responder: listening on 127.0.0.1 ports ";
constexpr int FIRST_PORT_ARGUMENT = 1;
constexpr std::size_t ANSWER_SIZE = frame::HEADER_SIZE + version_response::EXTENT;
constexpr int SEND_MS = 1000;  // an answer that cannot go out in this long ends the client

int fail(const char* what) {
    std::fprintf(stderr, "responder: %s: %s\n", what, std::strerror(errno));
    return EXIT_FAILURE;
}

// Answers every request until the client closes a connection or sends
// something that is no frame.
void serve(const int (&connections)[ports::COUNT], const std::uint8_t (&answer)[ANSWER_SIZE]) {
    int request_connection = connections[ports::REQUEST];
    const Byte_Source source{io::receive_blocking, &request_connection};
    static Message_Record request;
    std::size_t length = 0;
    while (read_frame(source, &request.message_id, request.data, &length) == result::OK &&
           send(connections[ports::RECORD], answer, sizeof answer, MSG_NOSIGNAL) ==
               static_cast<ssize_t>(sizeof answer)) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argv[0];
    int ports_fd = -1;
    if (argc >= 3 && std::strcmp(argv[1], sim::PORTS_FD_OPTION) == 0) {
        ports_fd = std::atoi(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc != 1 && argc != FIRST_PORT_ARGUMENT + ports::COUNT) {
        std::fprintf(stderr, "usage: %s [%s N] [PORT1 PORT2 PORT3 PORT4]\n", program,
                     sim::PORTS_FD_OPTION);
        return EXIT_FAILURE;
    }
    // A shell starts a background job with SIGINT ignored; the responder ends
    // on it as the simulator does.
    std::signal(SIGINT, SIG_DFL);
    int listeners[ports::COUNT];
    std::uint16_t bound[ports::COUNT];
    for (int role = 0; role < ports::COUNT; ++role) {
        const int port = argc == 1 ? 0 : std::atoi(argv[FIRST_PORT_ARGUMENT + role]);
        bound[role] = static_cast<std::uint16_t>(port);
        listeners[role] = io::listen_on_loopback(&bound[role]);
        if (listeners[role] == io::NO_SOCKET) return fail("cannot listen on loopback");
    }
    if (ports_fd >= 0) {
        std::FILE* out = fdopen(ports_fd, "w");
        if (!out || std::fprintf(out, sim::PORTS_FORMAT, bound[0], bound[1], bound[2], bound[3]) < 0 ||
            std::fclose(out) != 0)
            return fail("cannot write the ports");
    }
    std::printf("%s%u %u %u %u\n", READY_PREFIX, bound[0], bound[1], bound[2], bound[3]);
    std::fflush(stdout);

    std::uint8_t answer[ANSWER_SIZE];
    std::uint8_t data[version_response::EXTENT];
    std::memcpy(data + version_response::D_SERIAL, sim::SERIAL_NUMBER, version_response::SERIAL_SIZE);
    std::memcpy(data + version_response::D_VERSION, sim::SOFTWARE_VERSION, version_response::VERSION_SIZE);
    frame::encode(answer, msg::VERSION, data, sizeof data);

    for (;;) {
        int connections[ports::COUNT];
        for (int role = 0; role < ports::COUNT; ++role)
            if ((connections[role] = io::accept_connection(listeners[role], SEND_MS)) ==
                io::NO_SOCKET)
                return fail("cannot accept a connection");
        serve(connections, answer);
        for (const int c : connections) close(c);
    }
}
