/*
 * Opens a TCP listening socket and accepts connections from it, both non-blocking and closed on
 * exec. The setup steps run in a fixed order, and the first that fails goes through one helper
 * that sets the error text and closes the listener.
 */
#include "listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

bool listen_on_loopback(std::uint16_t port, Unique_Fd* listener, std::uint16_t* bound,
                        std::string* error) {
    const auto fail = [&](const char* step) {
        *error = "cannot listen on 127.0.0.1 port " + std::to_string(port) + ": " + step + ": " +
                 std::strerror(errno);
        // Comes after the message, since closing the descriptor could change errno.
        listener->reset();
        return false;
    };
    listener->reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!listener->is_open()) return fail("socket");
    const int one = 1;
    // Has to precede bind; it lets a restart reuse a port whose old connections are still in
    // TIME_WAIT.
    if (setsockopt(listener->get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return fail("SO_REUSEADDR");

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail("bind");
    if (listen(listener->get(), SOMAXCONN) != 0) return fail("listen");

    socklen_t size = sizeof address;
    // For port 0 the number is known only once the kernel has picked it, so it is read back from
    // the socket.
    if (getsockname(listener->get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return fail("getsockname");
    *bound = ntohs(address.sin_port);
    return true;
}

Unique_Fd accept_connection(int listener) {
    Unique_Fd connection(accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!connection.is_open()) return connection;
    // Answers and the records after them are small; none should wait for an ACK.
    const int one = 1;
    setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return connection;
}
