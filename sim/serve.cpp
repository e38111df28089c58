#include "serve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "catalogue.h"
#include "frame.h"
#include "frame_reader.h"
#include "log.h"
#include "results.h"

namespace {

constexpr int WAIT_FOREVER = -1;
// Once a request frame has begun, the rest must follow within this time.
constexpr std::int64_t FRAME_WAIT_MS = 1000;
// A client that takes no record for this long reads none at all.
constexpr std::int64_t SEND_WAIT_MS = 1000;
constexpr std::size_t SCRAP_SIZE = 4096;

// Owns one descriptor: every way out of the loop leaves no socket open.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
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

std::int64_t now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int remaining_ms(std::int64_t deadline_ms) {
    const std::int64_t left = deadline_ms - now_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

void fail(const std::string& message) { std::fprintf(stderr, "wuk-sim: %s\n", message.c_str()); }

// Listens on 127.0.0.1:port (port 0: the kernel picks one) and reports the
// port bound.
bool listen_on_loopback(std::uint16_t port, Fd* listener, std::uint16_t* bound) {
    const auto failed = [&](const char* step) {
        fail("cannot listen on 127.0.0.1 port " + std::to_string(port) + ": " + step + ": " +
             std::strerror(errno));
        return false;
    };
    *listener = Fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!listener->is_open()) return failed("socket");
    const int one = 1;
    if (setsockopt(listener->get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return failed("SO_REUSEADDR");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return failed("bind");
    if (listen(listener->get(), SOMAXCONN) != 0) return failed("listen");
    socklen_t size = sizeof address;
    if (getsockname(listener->get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return failed("getsockname");
    *bound = ntohs(address.sin_port);
    return true;
}

// SIGINT and SIGTERM as a descriptor that poll watches like the sockets.
// SIGPIPE is ignored besides, so that a log reader that has gone cannot end
// the simulator; the sockets send with MSG_NOSIGNAL anyway.
bool open_stop_signals(Fd* signals) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &stop, nullptr) != 0) {
        fail(std::string("cannot block SIGINT and SIGTERM: ") + std::strerror(errno));
        return false;
    }
    std::signal(SIGPIPE, SIG_IGN);
    *signals = Fd(signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!signals->is_open()) {
        fail(std::string("cannot open a signalfd: ") + std::strerror(errno));
        return false;
    }
    return true;
}

// The name of the pending stop signal, or null when none is pending.
const char* take_stop_signal(int signals) {
    signalfd_siginfo info{};
    if (read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return nullptr;
    return info.ssi_signo == static_cast<std::uint32_t>(SIGINT) ? "SIGINT" : "SIGTERM";
}

// The frame reader's byte source on a client's request connection.
struct Request_Stream {
    int fd;
    std::int64_t deadline_ms;
};

io::Status receive_request_bytes(void* context, std::uint8_t* bytes, std::size_t size,
                                 std::size_t* received) {
    const auto* stream = static_cast<const Request_Stream*>(context);
    for (;;) {
        const ssize_t n = recv(stream->fd, bytes, size, 0);
        if (n > 0) {
            *received = static_cast<std::size_t>(n);
            return io::Status::ok;
        }
        if (n == 0 || (errno != EINTR && !would_block())) return io::Status::closed;
        pollfd waiting{stream->fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, remaining_ms(stream->deadline_ms));
        if (ready == 0) return io::Status::timeout;
        if (ready < 0 && errno != EINTR) return io::Status::failed;
    }
}

class Server : public Record_Sink {
public:
    Server(const Serve_Options& options, std::array<Fd, ports::COUNT> listeners, Fd signals)
        : options_(options),
          listeners_(std::move(listeners)),
          signals_(std::move(signals)),
          unit_(options.faults) {}

    int run();

private:
    enum class Outcome { serving, connected, client_gone, new_client, stop, failed };

    Outcome accept_client();
    Outcome serve_client();
    Outcome read_request();
    void read_idle(int role);
    Outcome end_client(const char* reason);
    void close_all();
    bool send(const std::uint8_t* bytes, std::size_t size) override;

    // Waits for one of `fds`; false when poll failed.
    bool wait(std::vector<pollfd>* fds);
    bool stop_requested(const pollfd& signals);

    const Serve_Options& options_;
    std::array<Fd, ports::COUNT> listeners_;
    Fd signals_;
    std::array<Fd, ports::COUNT> connections_;
    Faulty_Unit unit_;
    Client_Tally tally_;
    bool record_stuck_ = false;  // the client took no record within SEND_WAIT_MS
};

int Server::run() {
    for (;;) {
        Outcome outcome = accept_client();
        if (outcome == Outcome::connected) outcome = serve_client();
        if (outcome == Outcome::stop) break;
        if (outcome == Outcome::failed) return sim::EXIT_ERROR;
        if (outcome == Outcome::client_gone && options_.exit_on_disconnect) {
            log_line("exit: the client has gone");
            break;
        }
    }
    close_all();
    return sim::EXIT_OK;
}

bool Server::wait(std::vector<pollfd>* fds) {
    for (;;) {
        if (poll(fds->data(), fds->size(), WAIT_FOREVER) >= 0) return true;
        if (errno != EINTR) {
            fail(std::string("poll failed: ") + std::strerror(errno));
            return false;
        }
    }
}

bool Server::stop_requested(const pollfd& signals) {
    if (signals.revents == 0) return false;
    const char* name = take_stop_signal(signals_.get());
    if (name) log_line("stop: %s", name);
    return name != nullptr;
}

// Takes the four connections in the order the library makes them. A new
// request connection that comes while the others are awaited is a new
// client in place of the unfinished one.
Server::Outcome Server::accept_client() {
    const int request_listener = listeners_[ports::REQUEST].get();
    bool watch_request = true;
    for (int role = ports::REQUEST; role < ports::COUNT;) {
        std::vector<pollfd> fds = {{signals_.get(), POLLIN, 0},
                                   {listeners_[role].get(), POLLIN, 0}};
        const bool completing = role != ports::REQUEST;
        if (completing) fds.push_back({request_listener, POLLIN, 0});
        if (completing && watch_request)
            fds.push_back({connections_[ports::REQUEST].get(), POLLIN, 0});
        if (!wait(&fds)) return Outcome::failed;
        if (stop_requested(fds[0])) return Outcome::stop;
        if (completing && fds[2].revents != 0) {
            close_all();
            log_line("close client: a new client arrived");
            role = ports::REQUEST;
            continue;
        }
        if (completing && watch_request && fds[3].revents != 0) {
            // Requests wait until the client is complete; only its end counts now.
            char byte;
            const ssize_t n = recv(connections_[ports::REQUEST].get(), &byte, 1, MSG_PEEK);
            if (n == 0 || (n < 0 && !would_block() && errno != EINTR))
                return end_client("request connection ended");
            watch_request = n < 0;
            continue;
        }
        if (fds[1].revents == 0) continue;
        Fd connection(accept4(listeners_[role].get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!connection.is_open()) continue;
        // A client that left before it was served leaves its connections
        // waiting in the listeners' queues, already closed: its request
        // connection is a client that came and went, the others are dropped.
        char byte;
        const bool stale = recv(connection.get(), &byte, 1, MSG_PEEK) == 0;
        if (stale && role != ports::REQUEST) {
            log_line("drop %s connection: its client had already closed it", ports::ROLE_NAMES[role]);
            continue;
        }
        // Answers and the records after them are small; none should wait for an ACK.
        const int one = 1;
        setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const bool replaced = connections_[role].is_open();
        connections_[role] = std::move(connection);
        if (role == ports::REQUEST) {
            tally_ = Client_Tally();
            record_stuck_ = false;
        }
        log_line("accept %s connection%s", ports::ROLE_NAMES[role],
                 replaced ? ", replacing the previous one" : "");
        if (stale) return end_client("request connection ended");
        ++role;
    }
    return Outcome::connected;
}

Server::Outcome Server::serve_client() {
    for (;;) {
        std::vector<pollfd> fds = {{signals_.get(), POLLIN, 0},
                                   {listeners_[ports::REQUEST].get(), POLLIN, 0}};
        std::vector<int> roles = {-1, -1};
        for (int role = 0; role < ports::COUNT; ++role) {
            if (!connections_[role].is_open()) continue;
            fds.push_back({connections_[role].get(), POLLIN, 0});
            roles.push_back(role);
        }
        if (!wait(&fds)) return Outcome::failed;
        if (stop_requested(fds[0])) return Outcome::stop;
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            if (roles[i] != ports::REQUEST) {
                read_idle(roles[i]);
                continue;
            }
            const Outcome outcome = read_request();
            if (outcome != Outcome::serving) return outcome;
        }
        // A new client replaces this one, connection by connection.
        if (fds[1].revents != 0) return Outcome::new_client;
    }
}

Server::Outcome Server::read_request() {
    Request request;
    std::uint8_t header[frame::HEADER_SIZE];
    Request_Stream stream{connections_[ports::REQUEST].get(), now_ms() + FRAME_WAIT_MS};
    const std::uint8_t status = read_frame(Byte_Source{receive_request_bytes, &stream}, &request.id,
                                           request.data.data(), &request.length, header);
    switch (status) {
        case result::OK: {
            const char* close_reason = unit_.respond(request, &tally_, this);
            if (record_stuck_) return end_client("the client reads no records; its queue is full");
            return close_reason ? end_client(close_reason) : Outcome::serving;
        }
        case result::TIMEOUT:
            return Outcome::serving;
        case result::FRAME_TOO_LONG: {
            const std::uint16_t id = get_u16(header, frame::ID_OFFSET);
            log_line("oversized %u %s: length %u exceeds the %lu-byte data area, skipped",
                     static_cast<unsigned>(id), catalogue::name(id),
                     static_cast<unsigned>(get_u16(header, frame::LENGTH_OFFSET)),
                     static_cast<unsigned long>(frame::MAX_DATA));
            return Outcome::serving;
        }
        case result::BAD_FRAME:
            log_line("rx bad sync: %s", hex_bytes(header, frame::HEADER_SIZE).c_str());
            return end_client("bad sync");
        case result::FRAME_CUT_SHORT:
            return end_client("a request frame was cut short");
        default:
            return end_client("request connection ended");
    }
}

// Nothing is meant to arrive on the other three connections; anything that
// does is counted and dropped, and their end is noticed.
void Server::read_idle(int role) {
    std::uint8_t scrap[SCRAP_SIZE];
    const ssize_t n = recv(connections_[role].get(), scrap, sizeof scrap, 0);
    if (n < 0 && (would_block() || errno == EINTR)) return;
    if (n > 0) {
        log_line("ignored %ld bytes on the %s connection", static_cast<long>(n),
                 ports::ROLE_NAMES[role]);
        return;
    }
    connections_[role].reset();
    log_line("close %s connection: ended by the client", ports::ROLE_NAMES[role]);
}

// The line comes after the close, so whoever reads it finds the
// connections closed.
Server::Outcome Server::end_client(const char* reason) {
    close_all();
    log_line("close client: %s", reason);
    return Outcome::client_gone;
}

void Server::close_all() {
    for (Fd& connection : connections_) connection.reset();
}

bool Server::send(const std::uint8_t* bytes, std::size_t size) {
    Fd& record = connections_[ports::RECORD];
    if (!record.is_open() || record_stuck_) return false;
    const std::int64_t deadline = now_ms() + SEND_WAIT_MS;
    while (size > 0) {
        const ssize_t n = ::send(record.get(), bytes, size, MSG_NOSIGNAL);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && would_block()) {
            pollfd waiting{record.get(), POLLOUT, 0};
            if (poll(&waiting, 1, remaining_ms(deadline)) != 0) continue;
            record_stuck_ = true;
            return false;
        }
        record.reset();
        log_line("close record connection: sending failed");
        return false;
    }
    return true;
}

}  // namespace

int serve(const Serve_Options& options) {
    // The signals are caught before the ready line, so that a stop sent the
    // moment it appears is not lost.
    Fd signals;
    if (!open_stop_signals(&signals)) return sim::EXIT_ERROR;
    std::array<Fd, ports::COUNT> listeners;
    std::uint16_t bound[ports::COUNT] = {};
    for (int role = 0; role < ports::COUNT; ++role)
        if (!listen_on_loopback(options.ports[role], &listeners[role], &bound[role]))
            return sim::EXIT_ERROR;
    log_ready(bound, ports::COUNT);
    return Server(options, std::move(listeners), std::move(signals)).run();
}
