#include "socket_io.h"

#include "os_time.h"
#include "socket_os.h"

namespace io {
using namespace os;
namespace {

int remaining(std::int64_t deadline_ms) {
    const std::int64_t left = deadline_ms - now_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Runs `wait_one(milliseconds)`, a poll or select of one socket, until it
// reports the socket ready or the deadline passes.
template <typename Wait>
Status wait_until(Wait wait_one, std::int64_t deadline_ms) {
    for (;;) {
        const int n = wait_one(remaining(deadline_ms));
        if (n > 0) return Status::ok;
        if (n == 0) return Status::timeout;
        if (!interrupted(last_error())) return Status::failed;
    }
}

// Waits for the socket to become readable or writable.
Status wait_for(Socket s, short events, std::int64_t deadline_ms) {
    return wait_until(
        [s, events](int timeout) {
            poll_fd fd{};
            fd.fd = s;
            fd.events = events;
            return poll_many(&fd, 1, timeout);
        },
        deadline_ms);
}

}  // namespace

std::int64_t now_ms() { return os_time::monotonic_us() / 1000; }

Status connect_to(const std::uint8_t address[4], std::uint16_t port, std::int64_t deadline_ms,
                  Socket* out) {
    *out = NO_SOCKET;
    if (!startup()) return Status::failed;
    const Socket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == NO_SOCKET) return Status::failed;

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(static_cast<std::uint32_t>(address[0]) << 24 |
                                 static_cast<std::uint32_t>(address[1]) << 16 |
                                 static_cast<std::uint32_t>(address[2]) << 8 | address[3]);
    int one = 1;
    Status status = Status::failed;
    if (set_non_blocking(s) &&
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one) ==
            0) {
        if (connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
            status = Status::ok;
        } else if (in_progress(last_error())) {
            status = wait_until([s](int timeout) { return wait_connect_one(s, timeout); },
                                deadline_ms);
            // Ended: SO_ERROR tells a connection from a refusal.
            if (status == Status::ok) {
                int error = 0;
                opt_len length = sizeof error;
                if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
                        0 ||
                    error != 0)
                    status = Status::closed;
            }
        } else {
            status = Status::closed;
        }
    }
    if (status != Status::ok) {
        close_raw(s);
        return status;
    }
    *out = s;
    return Status::ok;
}

Status send_all(Socket s, const std::uint8_t* bytes, std::size_t size, std::int64_t deadline_ms) {
    while (size > 0) {
        const auto n = send(s, reinterpret_cast<const char*>(bytes), static_cast<io_len>(size),
                            SEND_FLAGS);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        const int error = last_error();
        if (n < 0 && (would_block(error) || interrupted(error))) {
            const Status waited = wait_for(s, POLLOUT, deadline_ms);
            if (waited != Status::ok) return waited;
            continue;
        }
        return Status::closed;
    }
    return Status::ok;
}

Status receive_some(Socket s, std::uint8_t* bytes, std::size_t size, std::int64_t deadline_ms,
                    std::size_t* received) {
    *received = 0;
    for (;;) {
        const auto n = recv(s, reinterpret_cast<char*>(bytes), static_cast<io_len>(size), 0);
        if (n > 0) {
            *received = static_cast<std::size_t>(n);
            return Status::ok;
        }
        if (n == 0) return Status::closed;
        const int error = last_error();
        if (!would_block(error) && !interrupted(error)) return Status::closed;
        const Status waited = wait_for(s, POLLIN, deadline_ms);
        if (waited != Status::ok) return waited;
    }
}

bool peer_has_closed(Socket s) {
    char byte;
    const auto n = peek_now(s, &byte);
    if (n == 0) return true;
    return n < 0 && !would_block(last_error()) && !interrupted(last_error());
}

void close_socket(Socket s) {
    if (s != NO_SOCKET) close_raw(s);
}

}  // namespace io
