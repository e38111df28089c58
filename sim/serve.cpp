#include "serve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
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

// Why a client goes when the simulator stops.
constexpr char GONE_BY_STOP[] = "stopped";

// A client that takes no record for this long reads none at all.
constexpr int SEND_WAIT_MS = 1000;

// Set by the handler of SIGINT and SIGTERM, which are blocked except while
// the loop waits, so a stop always ends a wait and never a step half-done.
volatile std::sig_atomic_t stop_signal = 0;
void note_stop(int signal) { stop_signal = signal; }

// Owns one descriptor: every way out of the loop leaves no socket open.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

bool fail(const char* what) {
    std::fprintf(stderr, "wuk-sim: %s failed: %s\n", what, std::strerror(errno));
    return false;
}

// Listens on 127.0.0.1:port (port 0: the kernel picks one) and reports the
// port bound.
bool listen_on_loopback(std::uint16_t port, Fd* listener, std::uint16_t* bound) {
    const auto failed = [port](const char* step) {
        std::fprintf(stderr, "wuk-sim: cannot listen on 127.0.0.1 port %u: %s: %s\n",
                     static_cast<unsigned>(port), step, std::strerror(errno));
        return false;
    };
    *listener = Fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!listener->is_open()) return failed("socket");
    const int one = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (setsockopt(listener->get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return failed("SO_REUSEADDR");
    if (bind(listener->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return failed("bind");
    if (listen(listener->get(), SOMAXCONN) != 0) return failed("listen");
    if (getsockname(listener->get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return failed("getsockname");
    *bound = ntohs(address.sin_port);
    return true;
}

class Server : public Record_Sink {
public:
    Server(const Serve_Options& options, std::array<Fd, ports::COUNT> listeners,
           const sigset_t& waiting_mask)
        : options_(options),
          listeners_(std::move(listeners)),
          waiting_mask_(waiting_mask),
          unit_(options.faults) {}

    int run();

private:
    bool wait(pollfd* fds, nfds_t count);
    const char* accept_client();
    const char* serve_client();
    void close_all();
    bool send(const std::uint8_t* bytes, std::size_t size) override;
    static io::Status receive_request(void* server, std::uint8_t* bytes, std::size_t size,
                                      std::size_t* received);

    const Serve_Options& options_;
    std::array<Fd, ports::COUNT> listeners_;
    const sigset_t waiting_mask_;  // the stop signals let through while waiting
    std::array<Fd, ports::COUNT> connections_;
    Faulty_Unit unit_;
    Client_Tally tally_;
    bool record_stuck_ = false;  // the client took no record within SEND_WAIT_MS
    bool wait_failed_ = false;
};

int Server::run() {
    for (;;) {
        const char* reason = accept_client();
        if (!reason) reason = serve_client();
        close_all();
        if (stop_signal != 0 || wait_failed_) break;
        // The line comes after the close, so whoever reads it finds the
        // connections closed.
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
// connection that comes while the others are awaited is a new client in
// place of the unfinished one.
const char* Server::accept_client() {
    bool watch_request = false;  // the request connection, for its end
    for (int role = ports::REQUEST; role < ports::COUNT;) {
        pollfd fds[] = {{listeners_[role].get(), POLLIN, 0},
                        {listeners_[ports::REQUEST].get(), POLLIN, 0},
                        {connections_[ports::REQUEST].get(), POLLIN, 0}};
        const bool completing = role != ports::REQUEST;
        if (!wait(fds, completing ? (watch_request ? 3 : 2) : 1)) return GONE_BY_STOP;
        if (completing && fds[1].revents != 0) {
            close_all();
            log_line("close client: a new client arrived");
            role = ports::REQUEST;
            continue;
        }
        if (watch_request && fds[2].revents != 0) {
            // Requests wait until the client is complete; only its end counts now.
            if (io::peer_has_closed(connections_[ports::REQUEST].get()))
                return "request connection ended";
            watch_request = false;
            continue;
        }
        if (fds[0].revents == 0) continue;
        Fd connection(accept4(listeners_[role].get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.is_open()) continue;
        // A client that left before it was served leaves its connections
        // waiting in the listeners' queues, already closed: its request
        // connection is a client that came and went, the others are dropped.
        if (io::peer_has_closed(connection.get())) {
            if (role == ports::REQUEST) return "request connection ended";
            log_line("drop %s connection: its client had already closed it",
                     ports::ROLE_NAMES[role]);
            continue;
        }
        // Answers and the records after them are small; none should wait for an ACK.
        const int one = 1;
        setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const timeval send_wait{SEND_WAIT_MS / 1000, SEND_WAIT_MS % 1000 * 1000};
        setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &send_wait, sizeof send_wait);
        connections_[role] = std::move(connection);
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
        if (stop_signal != 0) return GONE_BY_STOP;
        switch (status) {
            case result::OK: {
                const char* close_reason = unit_.respond(request, &tally_, this);
                if (record_stuck_) return "the client reads no records; its queue is full";
                if (close_reason) return close_reason;
                break;
            }
            case result::FRAME_TOO_LONG: {
                const std::uint16_t id = get_u16(header, frame::ID_OFFSET);
                log_line("oversized %u %s: length %u exceeds the %lu-byte data area, skipped",
                         static_cast<unsigned>(id), catalogue::name(id),
                         static_cast<unsigned>(get_u16(header, frame::LENGTH_OFFSET)),
                         static_cast<unsigned long>(frame::MAX_DATA));
                break;
            }
            case result::BAD_FRAME:
                log_line("rx bad sync: %s", hex_bytes(header, frame::HEADER_SIZE).c_str());
                return "bad sync";
            case result::FRAME_CUT_SHORT:
                return "a request frame was cut short";
            default:
                return "request connection ended";
        }
    }
}

// The frame reader's byte source: the request connection, waited on as
// every wait of the loop is.
io::Status Server::receive_request(void* server, std::uint8_t* bytes, std::size_t size,
                                   std::size_t* received) {
    auto* self = static_cast<Server*>(server);
    const int fd = self->connections_[ports::REQUEST].get();
    pollfd readable{fd, POLLIN, 0};
    if (!self->wait(&readable, 1)) return io::Status::failed;
    return io::receive_some(fd, bytes, size, io::now_ms(), received);
}

void Server::close_all() {
    for (Fd& connection : connections_) connection.reset();
}

bool Server::send(const std::uint8_t* bytes, std::size_t size) {
    Fd& record = connections_[ports::RECORD];
    if (!record.is_open() || record_stuck_) return false;
    const io::Status status = io::send_all(record.get(), bytes, size, io::now_ms() + SEND_WAIT_MS);
    if (status == io::Status::ok) return true;
    if (status == io::Status::timeout) {
        record_stuck_ = true;
        return false;
    }
    record.reset();
    log_line("close record connection: sending failed");
    return false;
}

}  // namespace

int serve(const Serve_Options& options) {
    // The stop signals are blocked before the ready line, so that one sent
    // the moment it appears ends the first wait instead of being lost.
    sigset_t stops, waiting_mask;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &stops, &waiting_mask) != 0) {
        fail("sigprocmask");
        return sim::EXIT_ERROR;
    }
    sigdelset(&waiting_mask, SIGINT);
    sigdelset(&waiting_mask, SIGTERM);
    struct sigaction stop {};
    stop.sa_handler = note_stop;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    // A log reader that has gone must not end the simulator.
    std::signal(SIGPIPE, SIG_IGN);

    std::array<Fd, ports::COUNT> listeners;
    std::uint16_t bound[ports::COUNT] = {};
    for (int role = 0; role < ports::COUNT; ++role)
        if (!listen_on_loopback(options.ports[role], &listeners[role], &bound[role]))
            return sim::EXIT_ERROR;
    log_ready(bound, ports::COUNT);
    return Server(options, std::move(listeners), waiting_mask).run();
}
