// The serving loop: listen on the four loopback ports, accept a client's
// four connections in the library's order, read each request with the
// library's frame reader and answer it until the client leaves, then accept
// the next. Every wait is a ppoll that lets the stop signals in.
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
#include "results.h"
#include "sim.h"

namespace {

constexpr char STOPPED[] = "stopped";
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM};

// Set by the handler of the stop signals, which are blocked except while
// the loop waits: a stop ends a wait, never a step half-done.
volatile std::sig_atomic_t stop_signal = 0;
void note_stop(int signal) { stop_signal = signal; }

// Says on stderr why the simulator cannot go on; false.
bool fail(const std::string& what) {
    std::fprintf(stderr, "wuk-sim: %s: %s\n", what.c_str(), std::strerror(errno));
    return false;
}

// Listens on 127.0.0.1:port (port 0: the kernel picks one); the port bound.
bool listen_on_loopback(std::uint16_t port, int* listener, std::uint16_t* bound) {
    const int one = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    const auto cannot = [port](const char* step) {
        return fail("cannot listen on 127.0.0.1 port " + std::to_string(port) + ": " + step);
    };
    *listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (*listener < 0) return cannot("socket");
    if (setsockopt(*listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return cannot("SO_REUSEADDR");
    if (bind(*listener, any, sizeof address) != 0) return cannot("bind");
    if (listen(*listener, SOMAXCONN) != 0) return cannot("listen");
    if (getsockname(*listener, any, &size) != 0) return cannot("getsockname");
    *bound = ntohs(address.sin_port);
    return true;
}

class Server {
public:
    Server(const Serve_Options& options, const int* listeners, const sigset_t& mask)
        : options_(options), listeners_(listeners), waiting_mask_(mask), unit_(options.faults) {}

    // Clients one after the other until a stop; the exit status.
    int run() {
        for (;;) {
            const char* reason = accept_client();
            if (!reason) reason = serve_client();
            close_all();
            if (stop_signal != 0 || failed_) break;
            // After the close, so that whoever reads it finds the connections closed.
            log_line("close client: %s", reason);
            if (options_.exit_on_disconnect) {
                log_line("exit: the client has gone");
                return sim::EXIT_OK;
            }
        }
        if (failed_) return sim::EXIT_ERROR;
        log_line("stop: %s", stop_signal == SIGINT ? "SIGINT" : "SIGTERM");
        return sim::EXIT_OK;
    }

private:
    void close_all() {
        for (int& connection : connections_) io::close_socket(connection), connection = -1;
    }

    // Every wait of the loop: the log goes out first, and a stop signal
    // ends it. False on a stop, or when the wait itself failed.
    bool wait(pollfd* fds, nfds_t count) {
        flush_log();
        while (ppoll(fds, count, nullptr, &waiting_mask_) < 0) {
            if (errno != EINTR) return failed_ = true, fail("poll failed");
            if (stop_signal != 0) return false;
        }
        return true;
    }

    // Takes the four connections in the order the library makes them; null
    // once they are all there, else why the client goes.
    const char* accept_client() {
        int watched = -1;  // the request connection, for its end before the client is whole
        for (int role = ports::REQUEST; role < ports::COUNT;) {
            // While the rest is awaited, a new request connection is a new
            // client in place of the unfinished one.
            pollfd fds[] = {{listeners_[role], POLLIN, 0},
                            {listeners_[ports::REQUEST], POLLIN, 0},
                            {watched, POLLIN, 0}};
            if (!wait(fds, role == ports::REQUEST ? 1 : 3)) return STOPPED;
            if (role != ports::REQUEST && fds[1].revents != 0) {
                close_all();
                log_line("close client: a new client arrived");
                role = ports::REQUEST;
                continue;
            }
            if (fds[2].revents != 0) {
                // Requests wait until the client is whole; only its end counts now.
                if (io::peer_has_closed(watched)) return "request connection ended";
                watched = -1;
                continue;
            }
            const int connection = accept4(listeners_[role], nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            // A client that left before it was served leaves its connections
            // in the listeners' queues, already closed: its request connection
            // is a client that came and went, the others are dropped.
            if (io::peer_has_closed(connection)) {
                io::close_socket(connection);
                if (role == ports::REQUEST) return "request connection ended";
                log_line("drop %s connection: its client had already closed it",
                         ports::ROLE_NAMES[role]);
                continue;
            }
            // Answers and the records after them are small; none should wait for an
            // ACK.
            const int one = 1;
            const timeval send_wait{sim::RECORD_SEND_MS / 1000, sim::RECORD_SEND_MS % 1000 * 1000};
            setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &send_wait, sizeof send_wait);
            connections_[role] = connection;
            if (role == ports::REQUEST) watched = connection;
            log_line("accept %s connection", ports::ROLE_NAMES[role++]);
        }
        client_ = Client();
        client_.record = connections_[ports::RECORD];
        return nullptr;
    }

    // Reads and answers requests until the client is to go; why it goes.
    const char* serve_client() {
        for (;;) {
            Request request;
            std::uint8_t header[frame::HEADER_SIZE];
            const std::uint8_t status = read_frame(Byte_Source{receive, this}, &request.id,
                                                   request.data.data(), &request.length, header);
            if (stop_signal != 0) return STOPPED;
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
            if (const char* reason = unit_.respond(request, &client_)) return reason;
        }
    }

    // The frame reader's byte source: the request connection, waited on as
    // every wait of the loop is.
    static io::Status receive(void* server, std::uint8_t* bytes, std::size_t size,
                              std::size_t* received) {
        auto* self = static_cast<Server*>(server);
        pollfd readable{self->connections_[ports::REQUEST], POLLIN, 0};
        if (!self->wait(&readable, 1)) return io::Status::failed;
        return io::receive_some(readable.fd, bytes, size, io::now_ms(), received);
    }

    const Serve_Options& options_;
    const int* listeners_;
    const sigset_t waiting_mask_;  // the stop signals let through while waiting
    int connections_[ports::COUNT] = {-1, -1, -1, -1};
    Faulty_Unit unit_;
    Client client_;
    bool failed_ = false;
};

}  // namespace

int serve(const Serve_Options& options) {
    // The stop signals are blocked before the ports are told, so that one
    // sent the moment they are ends the first wait instead of being lost.
    sigset_t stops, waiting_mask;
    sigemptyset(&stops);
    for (const int signal : STOP_SIGNALS) sigaddset(&stops, signal);
    if (sigprocmask(SIG_BLOCK, &stops, &waiting_mask) != 0)
        return fail("sigprocmask failed"), sim::EXIT_ERROR;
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
    if (options.ports_fd >= 0) {
        std::FILE* out = fdopen(options.ports_fd, "w");
        if (!out ||
            std::fprintf(out, sim::PORTS_FORMAT, bound[0], bound[1], bound[2], bound[3]) < 0 ||
            std::fclose(out) != 0)
            return fail("cannot write the ports to descriptor " + std::to_string(options.ports_fd)),
                   sim::EXIT_ERROR;
    }
    std::printf("wuk-sim: listening on 127.0.0.1 ports %u %u %u %u\n", bound[0], bound[1], bound[2],
                bound[3]);
    return Server(options, listeners, waiting_mask).run();
}
