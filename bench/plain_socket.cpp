/*
 * Opens, accepts and connects IPv4 loopback stream sockets and moves whole buffers over them. A
 * server passes the descriptor from listen_on_loopback to accept_one, a client dials the reported
 * port, and both then exchange bytes through the two transfer loops. A descriptor whose setup
 * fails is closed before NO_SOCKET is returned, so callers own just what they receive.
 */
#include "plain_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plain {
namespace {

constexpr int BACKLOG = 2;

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Passes a negative descriptor through, so accept_one can hand over its result unchecked.
int with_no_delay(int s) {
    const int one = 1;
    if (s >= 0 && setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
        close(s);
        return NO_SOCKET;
    }
    return s;
}

}  // namespace

int listen_on_loopback(std::uint16_t* port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) return NO_SOCKET;
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    // Port 0 lets the kernel choose, so getsockname must follow bind to read the choice back into
    // address.
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(s, BACKLOG) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(s);
        return NO_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return s;
}

int accept_one(int listener) {
    int s;
    do {
        s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    return with_no_delay(s);
}

int connect_to_loopback(std::uint16_t port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) return NO_SOCKET;
    const sockaddr_in address = loopback(port);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return NO_SOCKET;
    }
    return with_no_delay(s);
}

bool send_all(int s, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = send(s, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool receive_all(int s, std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = recv(s, bytes, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the peer closed. A short read is no failure: 18 bytes arriving as 6 and then
        // 12 take two passes.
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace plain
