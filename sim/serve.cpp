#include "serve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "catalogue.h"
#include "frame_reader.h"
#include "log.h"
#include "results.h"
#include "socket_io.h"

namespace {

// A client that takes no record for this long reads none at all.
constexpr int SEND_WAIT_MS = 1000;
constexpr char STOPPED[] = "stopped";

// Set by the handler of SIGINT and SIGTERM, which are blocked except while
// the loop waits: a stop ends a wait, never a step half-done.
volatile std::sig_atomic_t stop_signal = 0;
void note_stop(int signal) { stop_signal = signal; }

bool fail(const char* what) {
    std::fprintf(stderr, "wuk-sim: %s failed: %s\n", what, std::strerror(errno));
    return false;
}

bool cannot_listen(std::uint16_t port, const char* step) {
    std::fprintf(stderr, "wuk-sim: cannot listen on 127.0.0.1 port %u: %s: %s\n",
                 static_cast<unsigned>(port), step, std::strerror(errno));
    return false;
}

// Listens on 127.0.0.1:port (port 0: the kernel picks one); the port bound.
bool listen_on_loopback(std::uint16_t port, int* listener, std::uint16_t* bound) {
    *listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (*listener < 0) return cannot_listen(port, "socket");
    const int one = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    if (setsockopt(*listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return cannot_listen(port, "SO_REUSEADDR");
    if (bind(*listener, any, sizeof address) != 0) return cannot_listen(port, "bind");
    if (listen(*listener, SOMAXCONN) != 0) return cannot_listen(port, "listen");
    if (getsockname(*listener, any, &size) != 0) return cannot_listen(port, "getsockname");
    *bound = ntohs(address.sin_port);
    return true;
}

class Server : public Record_Sink {
public:
    Server(const Serve_Options& options, const int* listeners, const sigset_t& waiting_mask)
        : options_(options), listeners_(listeners), waiting_mask_(waiting_mask),
          unit_(options.faults) {}

    // Clients one after the other until a stop; the exit status.
    int run() {
        for (;;) {
            const char* reason = accept_client();
            if (!reason) reason = serve_client();
            close_all();
            if (stop_signal != 0 || wait_failed_) break;
            // After the close, so that whoever reads it finds the connections closed.
            log_line("close client: %s", reason);
            if (options_.exit_on_disconnect) {
                log_line("exit: the client has gone");
                return sim::EXIT_OK;
            }
        }
        if (wait_failed_) return sim::EXIT_ERROR;
        log_line("stop: %s", stop_signal == SIGINT ? "SIGINT" : "SIGTERM");
        return sim::EXIT_OK;
    }

private:
    bool wait(pollfd* fds, nfds_t count);
    const char* accept_client();
    const char* serve_client();
    void close_all() {
        for (int& connection : connections_) {
            io::close_socket(connection);
            connection = -1;
        }
    }
    bool send(const std::uint8_t* bytes, std::size_t size) override;
    static io::Status receive_request(void* server, std::uint8_t* bytes, std::size_t size,
                                      std::size_t* received);

    const Serve_Options& options_;
    const int* listeners_;
    const sigset_t waiting_mask_;  // the stop signals let through while waiting
    int connections_[ports::COUNT] = {-1, -1, -1, -1};
    Faulty_Unit unit_;
    Client_Tally tally_;
    bool record_stuck_ = false;  // the client took no record within SEND_WAIT_MS
    bool wait_failed_ = false;
};

// Every wait of the loop: the log goes out first, and a stop signal ends
// it. False on a stop, or when the wait itself failed (said on stderr).
bool Server::wait(pollfd* fds, nfds_t count) {
    flush_log();
    for (;;) {
        if (ppoll(fds, count, nullptr, &waiting_mask_) >= 0) return true;
        if (errno != EINTR) {
            wait_failed_ = true;
            return fail("poll");
        }
        if (stop_signal != 0) return false;
    }
}

// Takes the four connections in the order the library makes them; null
// once they are all there, else why the client goes. A new request
// connection while the others are awaited is a new client in place of the
// unfinished one.
const char* Server::accept_client() {
    bool watch_request = false;  // the request connection, for its end
    for (int role = ports::REQUEST; role < ports::COUNT;) {
        pollfd fds[] = {{listeners_[role], POLLIN, 0},
                        {listeners_[ports::REQUEST], POLLIN, 0},
                        {connections_[ports::REQUEST], POLLIN, 0}};
        const bool completing = role != ports::REQUEST;
        if (!wait(fds, completing ? (watch_request ? 3 : 2) : 1)) return STOPPED;
        if (completing && fds[1].revents != 0) {
            close_all();
            log_line("close client: a new client arrived");
            role = ports::REQUEST;
            continue;
        }
        if (watch_request && fds[2].revents != 0) {
            // Requests wait until the client is complete; only its end counts now.
            if (io::peer_has_closed(connections_[ports::REQUEST])) return "request connection ended";
            watch_request = false;
            continue;
        }
        if (fds[0].revents == 0) continue;
        const int connection = accept4(listeners_[role], nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // A client that left before it was served leaves its connections
        // waiting in the listeners' queues, already closed: its request
        // connection is a client that came and went, the others are dropped.
        if (io::peer_has_closed(connection)) {
            io::close_socket(connection);
            if (role == ports::REQUEST) return "request connection ended";
            log_line("drop %s connection: its client had already closed it", ports::ROLE_NAMES[role]);
            continue;
        }
        // Answers and the records after them are small; none should wait for an ACK.
        const int one = 1;
        const timeval send_wait{SEND_WAIT_MS / 1000, SEND_WAIT_MS % 1000 * 1000};
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &send_wait, sizeof send_wait);
        connections_[role] = connection;
        log_line("accept %s connection", ports::ROLE_NAMES[role]);
        if (role == ports::REQUEST) watch_request = true;
        ++role;
    }
    tally_ = Client_Tally();
    record_stuck_ = false;
    return nullptr;
}

// Reads and answers requests until the client is to go; why it goes.
const char* Server::serve_client() {
    for (;;) {
        Request request;
        std::uint8_t header[frame::HEADER_SIZE];
        const std::uint8_t status = read_frame(Byte_Source{receive_request, this}, &request.id,
                                               request.data.data(), &request.length, header);
        if (stop_signal != 0) return STOPPED;
        if (status == result::FRAME_TOO_LONG) {
            const std::uint16_t id = get_u16(header, frame::ID_OFFSET);
            log_line("oversized %u %s: length %u exceeds the %lu-byte data area, skipped",
                     static_cast<unsigned>(id), catalogue::name(id),
                     static_cast<unsigned>(get_u16(header, frame::LENGTH_OFFSET)),
                     static_cast<unsigned long>(frame::MAX_DATA));
            continue;
        }
        if (status == result::BAD_FRAME) {
            log_line("rx bad sync: %s", hex_bytes(header, frame::HEADER_SIZE).c_str());
            return "bad sync";
        }
        if (status == result::FRAME_CUT_SHORT) return "a request frame was cut short";
        if (status != result::OK) return "request connection ended";
        const char* close_reason = unit_.respond(request, &tally_, this);
        if (record_stuck_) return "the client reads no records; its queue is full";
        if (close_reason) return close_reason;
    }
}

// The frame reader's byte source: the request connection, waited on as
// every wait of the loop is.
io::Status Server::receive_request(void* server, std::uint8_t* bytes, std::size_t size,
                                   std::size_t* received) {
    auto* self = static_cast<Server*>(server);
    pollfd readable{self->connections_[ports::REQUEST], POLLIN, 0};
    if (!self->wait(&readable, 1)) return io::Status::failed;
    return io::receive_some(readable.fd, bytes, size, io::now_ms(), received);
}

bool Server::send(const std::uint8_t* bytes, std::size_t size) {
    int& record = connections_[ports::RECORD];
    if (record < 0 || record_stuck_) return false;
    const io::Status status = io::send_all(record, bytes, size, io::now_ms() + SEND_WAIT_MS);
    if (status == io::Status::timeout) record_stuck_ = true;
    if (status == io::Status::ok || status == io::Status::timeout) return status == io::Status::ok;
    io::close_socket(record);
    record = -1;
    log_line("close record connection: sending failed");
    return false;
}

}  // namespace

int serve(const Serve_Options& options) {
    // The stop signals are blocked before the ready line, so that one sent
    // the moment it appears ends the first wait instead of being lost.
    constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM};
    sigset_t stops, waiting_mask;
    sigemptyset(&stops);
    for (const int signal : STOP_SIGNALS) sigaddset(&stops, signal);
    if (sigprocmask(SIG_BLOCK, &stops, &waiting_mask) != 0) {
        fail("sigprocmask");
        return sim::EXIT_ERROR;
    }
    struct sigaction stop {};
    stop.sa_handler = note_stop;
    for (const int signal : STOP_SIGNALS) {
        sigaction(signal, &stop, nullptr);
        sigdelset(&waiting_mask, signal);
    }
    // A log reader that has gone must not end the simulator.
    std::signal(SIGPIPE, SIG_IGN);

    int listeners[ports::COUNT];
    std::uint16_t bound[ports::COUNT] = {};
    for (int role = 0; role < ports::COUNT; ++role)
        if (!listen_on_loopback(options.ports[role], &listeners[role], &bound[role]))
            return sim::EXIT_ERROR;
    log_ready(bound, ports::COUNT);
    return Server(options, listeners, waiting_mask).run();
}
