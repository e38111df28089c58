#include "socket_listen.h"

#include <vector>

#include "socket_os.h"

namespace io {
using namespace os;

Socket listen_on_loopback(std::uint16_t* port) {
    if (!startup()) return NO_SOCKET;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(*port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    opt_len size = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    const Socket s = listening_socket();
    if (s == NO_SOCKET) return NO_SOCKET;
    if (bind(s, any, sizeof address) != 0 || listen(s, SOMAXCONN) != 0 ||
        getsockname(s, any, &size) != 0) {
        const int error = last_error();
        close_raw(s);
        keep_error(error);
        return NO_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return s;
}

Socket accept_connection(Socket listener, int send_ms) {
    Socket s;
    while ((s = accept_raw(listener)) == NO_SOCKET)
        if (!aborted(last_error()) && !interrupted(last_error())) return NO_SOCKET;
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    set_send_timeout(s, send_ms);
    return s;
}

Status receive_blocking(void* socket, std::uint8_t* bytes, std::size_t size,
                        std::size_t* received) {
    decltype(recv(Socket{}, nullptr, 0, 0)) n;
    while ((n = recv(*static_cast<const Socket*>(socket), reinterpret_cast<char*>(bytes),
                     static_cast<io_len>(size), 0)) < 0 &&
           interrupted(last_error())) {
    }
    *received = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n > 0 ? Status::ok : n == 0 ? Status::closed : Status::failed;
}

Status wait_readable(const Socket* sockets, bool* ready, std::size_t count,
                     std::int64_t deadline_ms) {
    // Only the sockets there are: WSAPoll takes no placeholder entry.
    std::vector<poll_fd> fds;
    std::vector<std::size_t> of;
    for (std::size_t i = 0; i < count; ++i) {
        ready[i] = false;
        if (sockets[i] == NO_SOCKET) continue;
        poll_fd fd{};
        fd.fd = sockets[i];
        fd.events = POLLIN;
        fds.push_back(fd);
        of.push_back(i);
    }
    for (;;) {
        int timeout = -1;
        if (deadline_ms != NO_DEADLINE) {
            const std::int64_t left = deadline_ms - now_ms();
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        const int n = poll_many(fds.data(), static_cast<int>(fds.size()), timeout);
        if (n < 0 && interrupted(last_error())) continue;
        if (n < 0) return Status::failed;
        for (std::size_t i = 0; i < fds.size(); ++i) ready[of[i]] = fds[i].revents != 0;
        return n > 0 ? Status::ok : Status::timeout;
    }
}

std::string failure_text() { return error_text(last_error()); }

}  // namespace io
