// The serving loop: listen on the four loopback ports, accept a client's
// four connections in the library's order, read each request with the
// library's frame reader and answer it until the client leaves, then accept
// the next. Blocking sockets, one client at a time.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "frame_reader.h"
#include "results.h"
#include "socket_listen.h"
#include "sim.h"

namespace {

// Says on stderr why the simulator cannot go on; its exit status.
int fail(const std::string& what) {
    std::fprintf(stderr, "wuk-sim: %s: %s\n", what.c_str(), std::strerror(errno));
    return sim::EXIT_ERROR;
}

// A stop signal is let in only while the loop waits for a connection or a
// request, when the log has all gone out: the stop line is the last, and
// no answer is left half-sent.
void stop(int signal) {
    static const char sigint[] = "stop: SIGINT\n", sigterm[] = "stop: SIGTERM\n";
    const bool is_int = signal == SIGINT;
    const ssize_t ignored = write(STDOUT_FILENO, is_int ? sigint : sigterm,
                                  is_int ? sizeof sigint - 1 : sizeof sigterm - 1);
    (void)ignored;
    _exit(sim::EXIT_OK);
}

void let_stops_in(bool in) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(in ? SIG_UNBLOCK : SIG_BLOCK, &stops, nullptr);
}

void close_client(int (&connections)[ports::COUNT], const char* reason) {
    for (int& connection : connections) io::close_socket(connection), connection = -1;
    // After the close, so that whoever reads it finds the connections closed.
    log_line("close client: %s", reason);
}

// Takes a client's four connections in the order the library makes them.
// Until it is whole, a new request connection is a new client in its place
// (after a port probe, or a client that gave up part-way), the end of its
// request connection ends it, and a connection its client had already
// closed is dropped. False when a wait fails.
bool accept_client(const int* listeners, int (&connections)[ports::COUNT]) {
    int watched = -1;  // the request connection, for its end until the client is whole
    for (int role = ports::REQUEST; role < ports::COUNT;) {
        pollfd fds[] = {{listeners[role], POLLIN, 0},
                        {listeners[ports::REQUEST], POLLIN, 0},
                        {watched, POLLIN, 0}};
        if (waiting([&] { return poll(fds, role == ports::REQUEST ? 1 : 3, -1); }) < 0)
            return fail("poll failed"), false;
        const bool ended = fds[2].revents != 0 && io::peer_has_closed(watched);
        // Early requests wait until the client is whole; only its end counts.
        if (fds[2].revents != 0 && !ended) watched = -1;
        if (ended || (role != ports::REQUEST && fds[1].revents != 0)) {
            close_client(connections, ended ? "request connection ended" : "a new client arrived");
            role = ports::REQUEST;
            watched = -1;
            continue;
        }
        if (fds[0].revents == 0) continue;
        const int connection = io::accept_connection(listeners[role], RECORD_SEND_MS);
        if (connection == io::NO_SOCKET) return fail("accept failed"), false;
        if (role != ports::REQUEST && io::peer_has_closed(connection)) {
            io::close_socket(connection);
            log_line("drop %s connection: its client had already closed it",
                     ports::ROLE_NAMES[role]);
            continue;
        }
        connections[role] = connection;
        if (role == ports::REQUEST) watched = connection;
        log_line("accept %s connection", ports::ROLE_NAMES[role++]);
    }
    return true;
}

// The frame reader's byte source: the request connection, for as long as
// it takes.
io::Status receive(void* connection, std::uint8_t* bytes, std::size_t size, std::size_t* received) {
    return waiting([&] { return io::receive_blocking(connection, bytes, size, received); });
}

// Reads and answers requests until the client is to go; why it goes.
const char* serve_client(int request_connection, Faulty_Unit* unit, Client* client) {
    for (;;) {
        Request request;
        std::uint8_t header[frame::HEADER_SIZE];
        const std::uint8_t status = read_frame(Byte_Source{receive, &request_connection},
                                               &request.id, request.data.data(), &request.length,
                                               header);
        if (status == result::FRAME_TOO_LONG) {  // skipped whole: the stream stays in step
            log_line("oversized %u: its data exceed the data area, skipped",
                     static_cast<unsigned>(get_u16(header, frame::ID_OFFSET)));
            continue;
        }
        if (status == result::BAD_FRAME) {
            log_line("rx bad sync: %s", hex_bytes(header, frame::HEADER_SIZE).c_str());
            return "bad sync";
        }
        if (status == result::FRAME_CUT_SHORT) return "a request frame was cut short";
        if (status != result::OK) return "request connection ended";
        if (const char* reason = unit->respond(request, client)) return reason;
    }
}

}  // namespace

void wait_begins(bool begins) {
    if (begins) flush_log();
    let_stops_in(begins);
}

int serve(const Serve_Options& options) {
    // Blocked before the ports are told, so that a stop sent the moment
    // they are ends the first wait instead of being lost.
    let_stops_in(false);
    struct sigaction on_stop {};
    on_stop.sa_handler = stop;
    sigaction(SIGINT, &on_stop, nullptr);
    sigaction(SIGTERM, &on_stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a log reader that has gone must not end the simulator

    int listeners[ports::COUNT];
    std::uint16_t bound[ports::COUNT];
    for (int role = 0; role < ports::COUNT; ++role)
        if ((listeners[role] = io::listen_on_loopback(&(bound[role] = options.ports[role]))) < 0)
            return fail("cannot listen on 127.0.0.1 port " + std::to_string(options.ports[role]));
    if (options.ports_fd >= 0) {
        std::FILE* out = fdopen(options.ports_fd, "w");
        if (!out ||
            std::fprintf(out, sim::PORTS_FORMAT, bound[0], bound[1], bound[2], bound[3]) < 0 ||
            std::fclose(out) != 0)
            return fail("cannot write the ports to descriptor " + std::to_string(options.ports_fd));
    }
    std::printf("wuk-sim: listening on 127.0.0.1 ports %u %u %u %u\n", bound[0], bound[1], bound[2],
                bound[3]);

    Faulty_Unit unit(options.faults);
    for (;;) {
        int connections[ports::COUNT] = {-1, -1, -1, -1};
        if (!accept_client(listeners, connections)) return sim::EXIT_ERROR;
        Client client;
        client.record = connections[ports::RECORD];
        close_client(connections, serve_client(connections[ports::REQUEST], &unit, &client));
    }
}
