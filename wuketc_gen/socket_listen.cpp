#include "socket_listen.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace io {

Socket listen_on_loopback(std::uint16_t* port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(*port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    const int one = 1;
    const Socket s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s == NO_SOCKET) return NO_SOCKET;
    // SO_REUSEADDR must precede bind, so that a restart can take a port whose old connections
    // linger. getsockname then puts the real port in place of a requested 0.
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(s, any, sizeof address) != 0 || listen(s, SOMAXCONN) != 0 ||
        getsockname(s, any, &size) != 0) {
        // close may overwrite errno, which the caller reads.
        const int error = errno;
        close(s);
        errno = error;
        return NO_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return s;
}

Socket accept_connection(Socket listener, int send_ms) {
    Socket s;
    while ((s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) == NO_SOCKET)
        if (errno != ECONNABORTED && errno != EINTR) return NO_SOCKET;
    const int one = 1;
    // 1500 ms becomes 1 s and 500000 us.
    const timeval send_wait{send_ms / 1000, send_ms % 1000 * 1000};
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &send_wait, sizeof send_wait);
    return s;
}

Status receive_blocking(void* socket, std::uint8_t* bytes, std::size_t size,
                        std::size_t* received) {
    ssize_t n;
    while ((n = recv(*static_cast<const Socket*>(socket), bytes, size, 0)) < 0 && errno == EINTR) {
    }
    *received = n > 0 ? static_cast<std::size_t>(n) : 0;
    // Zero bytes means an orderly close, so `size` must be above 0.
    return n > 0 ? Status::ok : n == 0 ? Status::closed : Status::failed;
}

Status wait_readable(const Socket* sockets, bool* ready, std::size_t count,
                     std::int64_t deadline_ms) {
    std::vector<pollfd> fds(count);
    for (std::size_t i = 0; i < count; ++i) fds[i] = {sockets[i], POLLIN, 0};
    for (;;) {
        int timeout = -1;
        if (deadline_ms != NO_DEADLINE) {
            const std::int64_t left = deadline_ms - now_ms();
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        const int n = poll(fds.data(), static_cast<nfds_t>(count), timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::failed;
        for (std::size_t i = 0; i < count; ++i) ready[i] = fds[i].revents != 0;
        return n > 0 ? Status::ok : Status::timeout;
    }
}

}  // namespace io
