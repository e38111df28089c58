// The serving loop: listen on the four loopback ports, accept a client's
// four connections in the library's order, read each request with the
// library's frame reader and answer it until the client leaves, then accept
// the next. Blocking sockets, one client at a time.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frame_reader.h"
#include "link_waits.h"
#include "os_time.h"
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

constexpr char ALREADY_CLOSED[] = "its client had already closed it";
constexpr char NEW_CLIENT[] = "a new client arrived";

// What one wait watches: the four listeners and, at CONNECTION, the
// client's request connection (or NO_SOCKET).
constexpr std::size_t CONNECTION = ports::COUNT;
constexpr std::size_t WATCHED = ports::COUNT + 1;

io::Status wait_for(const io::Socket* listeners, io::Socket connection, bool (&ready)[WATCHED],
                    std::int64_t deadline_ms) {
    io::Socket sockets[WATCHED];
    std::copy(listeners, listeners + ports::COUNT, sockets);
    sockets[CONNECTION] = connection;
    return waiting([&] { return io::wait_readable(sockets, ready, WATCHED, deadline_ms); });
}

// Takes the connection waiting on the listener of `role`, which is none of
// the client's, and closes it. False when the accept fails.
bool drop(const io::Socket* listeners, int role) {
    const io::Socket connection = io::accept_connection(listeners[role], RECORD_SEND_MS);
    if (connection == io::NO_SOCKET) return fail("accept failed"), false;
    const bool closed = io::peer_has_closed(connection);
    io::close_socket(connection);
    log_line("drop %s connection: %s", ports::ROLE_NAMES[role],
             closed ? ALREADY_CLOSED : "it came out of the library's order");
    return true;
}

// Drops what waits on the record, third and fourth ports, as `ready` says.
bool drop_strays(const io::Socket* listeners, const bool (&ready)[WATCHED]) {
    for (int role = ports::RECORD; role < ports::COUNT; ++role)
        if (ready[role] && !drop(listeners, role)) return false;
    return true;
}

// Takes a client's four connections in the order the library makes them:
// each once the one before it is up, so that a connection on a port whose
// turn has not come, or has passed, is none of the client's and is dropped
// (a stray, or what a client that gave up left). Until the client is
// whole, a new request connection is a new client in its place (after a
// port probe, or a client that gave up part-way), the end of its request
// connection ends it, and a connection its client had already closed is
// dropped. False when a wait fails.
bool accept_client(const io::Socket* listeners, io::Socket (&connections)[ports::COUNT]) {
    // The request connection, for its end until the client is whole.
    io::Socket watched = io::NO_SOCKET;
    for (int role = ports::REQUEST; role < ports::COUNT;) {
        bool ready[WATCHED];
        if (wait_for(listeners, watched, ready, io::NO_DEADLINE) != io::Status::ok)
            return fail("poll failed"), false;
        const bool ended = ready[CONNECTION] && io::peer_has_closed(watched);
        // Early requests wait until the client is whole; only its end counts.
        if (ready[CONNECTION] && !ended) watched = io::NO_SOCKET;
        if (ended || (role != ports::REQUEST && ready[ports::REQUEST])) {
            close_client(connections, ended ? "request connection ended" : NEW_CLIENT);
            role = ports::REQUEST;
            watched = io::NO_SOCKET;
            continue;
        }
        if (!ready[role]) {
            if (!drop_strays(listeners, ready)) return false;
            continue;
        }
        const io::Socket connection = io::accept_connection(listeners[role], RECORD_SEND_MS);
        if (connection == io::NO_SOCKET) return fail("accept failed"), false;
        if (role != ports::REQUEST && io::peer_has_closed(connection)) {
            io::close_socket(connection);
            log_line("drop %s connection: %s", ports::ROLE_NAMES[role], ALREADY_CLOSED);
            continue;
        }
        connections[role] = connection;
        if (role == ports::REQUEST) watched = connection;
        log_line("accept %s connection", ports::ROLE_NAMES[role++]);
    }
    return true;
}

// Why a request frame that had begun was given up: the library's own waits.
const char* stalled_frame() {
    static const std::string text =
        "a request frame stalled: no byte for " + std::to_string(link_wait::BYTE_MS) + " ms";
    return text.c_str();
}
const char* slow_frame() {
    static const std::string text =
        "a request frame took longer than " + std::to_string(link_wait::FRAME_MS) + " ms";
    return text.c_str();
}

// The request connection as the frame reader sees it. Before a frame
// begins it waits for as long as the client likes; from its first byte on,
// with the library's waits for a frame (link_waits.h). The listeners are
// watched meanwhile: a new request connection ends the client, a connection
// on another port is dropped. `why` names what ended a read, where it was
// not the connection's own end.
struct Request_Stream {
    const io::Socket* listeners;
    io::Socket connection;
    std::int64_t deadline_ms = io::NO_DEADLINE;
    std::int64_t frame_deadline_ms = io::NO_DEADLINE;  // from the frame's first byte
    const char* why = nullptr;
};

io::Status receive(void* context, std::uint8_t* bytes, std::size_t size, std::size_t* received) {
    auto* stream = static_cast<Request_Stream*>(context);
    for (;;) {
        bool ready[WATCHED];
        const io::Status waited =
            wait_for(stream->listeners, stream->connection, ready, stream->deadline_ms);
        if (waited == io::Status::timeout)
            stream->why = stream->deadline_ms == stream->frame_deadline_ms ? slow_frame()
                                                                           : stalled_frame();
        if (waited == io::Status::failed) stream->why = "a wait failed";
        if (waited != io::Status::ok) return waited;
        if (ready[ports::REQUEST]) {
            stream->why = NEW_CLIENT;
            return io::Status::closed;
        }
        if (!drop_strays(stream->listeners, ready)) {
            stream->why = "a connection could not be accepted";
            return io::Status::failed;
        }
        if (!ready[CONNECTION]) continue;
        const io::Status status = io::receive_blocking(&stream->connection, bytes, size, received);
        if (status != io::Status::ok) return status;
        const std::int64_t now = io::now_ms();
        if (stream->frame_deadline_ms == io::NO_DEADLINE)
            stream->frame_deadline_ms = now + link_wait::FRAME_MS;
        stream->deadline_ms = std::min(now + link_wait::BYTE_MS, stream->frame_deadline_ms);
        return status;
    }
}

// Reads and answers requests until the client is to go; why it goes.
const char* serve_client(const io::Socket* listeners, io::Socket request_connection,
                         Faulty_Unit* unit, Client* client) {
    for (;;) {
        Request request;
        std::uint8_t header[frame::HEADER_SIZE];
        Request_Stream stream{listeners, request_connection};
        const std::uint8_t status = read_frame(Byte_Source{receive, &stream}, &request.id,
                                               request.data.data(), &request.length, header);
        if (status == result::FRAME_TOO_LONG) {  // skipped whole: the stream stays in step
            log_line("oversized %u: its data exceed the data area, skipped",
                     static_cast<unsigned>(get_u16(header, frame::ID_OFFSET)));
            continue;
        }
        if (status == result::BAD_FRAME) {
            log_line("rx bad sync: %s", hex_bytes(header, frame::HEADER_SIZE).c_str());
            return "bad sync";
        }
        if (status != result::OK && stream.why) return stream.why;
        if (status == result::FRAME_CUT_SHORT) return "a request frame was cut short";
        if (status != result::OK) return "request connection ended";
        if (const char* reason = unit->respond(request, client)) return reason;
    }
}

}  // namespace

int serve(const Serve_Options& options) {
    // Blocked before the ports are told, so that a stop sent the moment
    // they are ends the first wait instead of being lost.
    hold_stops();

    if (!options.pid_file.empty()) {
        std::FILE* out = std::fopen(options.pid_file.c_str(), "w");
        if (!out || std::fprintf(out, sim::PID_FORMAT, os_time::process_id()) < 0 || std::fclose(out) != 0)
            return fail("cannot write the process id to " + options.pid_file,
                        std::strerror(errno));
    }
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
    log_line("wuk-sim: listening on 127.0.0.1 ports %u %u %u %u", bound[0], bound[1], bound[2],
             bound[3]);

    Faulty_Unit unit(options.faults, options.serial);
    for (;;) {
        io::Socket connections[ports::COUNT] = {io::NO_SOCKET, io::NO_SOCKET, io::NO_SOCKET,
                                                 io::NO_SOCKET};
        if (!accept_client(listeners, connections)) return sim::EXIT_ERROR;
        Client client;
        client.record = connections[ports::RECORD];
        close_client(connections,
                     serve_client(listeners, connections[ports::REQUEST], &unit, &client));
    }
}
