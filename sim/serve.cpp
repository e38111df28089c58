// The serving loop: listen on the four loopback ports, accept a client's
// four connections in the library's order, read each request with the
// library's frame reader and answer it until the client leaves, then accept
// the next. Blocking sockets, one client at a time.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frame_reader.h"
#include "results.h"
#include "socket_listen.h"
#include "sim.h"

namespace {

// Says on stderr why the simulator cannot go on; its exit status.
int fail(const std::string& what, const std::string& why = io::failure_text()) {
    std::fprintf(stderr, "wuk-sim: %s: %s\n", what.c_str(), why.c_str());
    return sim::EXIT_ERROR;
}

void close_client(io::Socket (&connections)[ports::COUNT], const char* reason) {
    for (io::Socket& connection : connections)
        io::close_socket(connection), connection = io::NO_SOCKET;
    // After the close, so that whoever reads it finds the connections closed.
    log_line("close client: %s", reason);
}

// Takes a client's four connections in the order the library makes them.
// Until it is whole, a new request connection is a new client in its place
// (after a port probe, or a client that gave up part-way), the end of its
// request connection ends it, and a connection its client had already
// closed is dropped. False when a wait fails.
bool accept_client(const io::Socket* listeners, io::Socket (&connections)[ports::COUNT]) {
    // The request connection, for its end until the client is whole.
    io::Socket watched = io::NO_SOCKET;
    for (int role = ports::REQUEST; role < ports::COUNT;) {
        io::Watch fds[] = {{listeners[role], false},
                           {listeners[ports::REQUEST], false},
                           {watched, false}};
        if (!waiting([&] { return io::wait_readable(fds, role == ports::REQUEST ? 1 : 3); }))
            return fail("poll failed"), false;
        const bool ended = fds[2].ready && io::peer_has_closed(watched);
        // Early requests wait until the client is whole; only its end counts.
        if (fds[2].ready && !ended) watched = io::NO_SOCKET;
        if (ended || (role != ports::REQUEST && fds[1].ready)) {
            close_client(connections, ended ? "request connection ended" : "a new client arrived");
            role = ports::REQUEST;
            watched = io::NO_SOCKET;
            continue;
        }
        if (!fds[0].ready) continue;
        const io::Socket connection = io::accept_connection(listeners[role], RECORD_SEND_MS);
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
const char* serve_client(io::Socket request_connection, Faulty_Unit* unit, Client* client) {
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
    hold_stops();

    io::Socket listeners[ports::COUNT];
    std::uint16_t bound[ports::COUNT];
    for (int role = 0; role < ports::COUNT; ++role)
        if ((listeners[role] = io::listen_on_loopback(&(bound[role] = options.ports[role]))) ==
            io::NO_SOCKET)
            return fail("cannot listen on 127.0.0.1 port " + std::to_string(options.ports[role]));
    const bool to_file = !options.ports_file.empty();
    if (options.ports_fd >= 0 || to_file) {
        std::FILE* out = to_file ? std::fopen(options.ports_file.c_str(), "w")
                                 : fdopen(options.ports_fd, "w");
        if (!out ||
            std::fprintf(out, sim::PORTS_FORMAT, bound[0], bound[1], bound[2], bound[3]) < 0 ||
            std::fclose(out) != 0)
            return fail("cannot write the ports to " +
                            (to_file ? options.ports_file
                                     : "descriptor " + std::to_string(options.ports_fd)),
                        std::strerror(errno));
    }
    std::printf("wuk-sim: listening on 127.0.0.1 ports %u %u %u %u\n", bound[0], bound[1], bound[2],
                bound[3]);

    Faulty_Unit unit(options.faults);
    for (;;) {
        io::Socket connections[ports::COUNT] = {io::NO_SOCKET, io::NO_SOCKET, io::NO_SOCKET,
                                                 io::NO_SOCKET};
        if (!accept_client(listeners, connections)) return sim::EXIT_ERROR;
        Client client;
        client.record = connections[ports::RECORD];
        close_client(connections, serve_client(connections[ports::REQUEST], &unit, &client));
    }
}
