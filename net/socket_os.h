// The socket layer's one seam between Winsock and BSD sockets: every call
// that differs between them, for socket_io.cpp (the library's side) and
// socket_listen.cpp (the unit's side). Private to the socket layer.
#ifndef WUK_NET_SOCKET_OS_H
#define WUK_NET_SOCKET_OS_H

#include <string>

#include "socket_io.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
namespace io {
namespace os {
using poll_fd = WSAPOLLFD;
inline int poll_many(poll_fd* fds, int count, int timeout) {
    return WSAPoll(fds, static_cast<ULONG>(count), timeout);
}
// Waits for a connect in progress to end, either way. Windows reports a
// failed connect in select's exception set; WSAPoll before Windows 10 2004
// does not report it at all, and the wait would run out as a timeout.
inline int wait_connect_one(Socket s, int timeout) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval wait{timeout / 1000, (timeout % 1000) * 1000};
    return select(0, nullptr, &writable, &failed, &wait);
}
inline bool startup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
inline int last_error() { return WSAGetLastError(); }
inline bool in_progress(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
inline bool would_block(int error) { return error == WSAEWOULDBLOCK; }
inline bool interrupted(int error) { return error == WSAEINTR; }
// A connection that its peer reset before it was taken.
inline bool aborted(int error) { return error == WSAECONNRESET; }
inline bool set_non_blocking(Socket s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}
inline void close_raw(Socket s) { closesocket(s); }
// A listener that no other socket may share its port with (Windows lets a
// second SO_REUSEADDR socket take over a bound port); a port whose old
// connections linger in TIME_WAIT binds without it.
inline Socket listening_socket() {
    const Socket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const BOOL on = TRUE;
    if (s != NO_SOCKET && setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                                     reinterpret_cast<const char*>(&on), sizeof on) != 0) {
        closesocket(s);
        return NO_SOCKET;
    }
    return s;
}
inline Socket accept_raw(Socket listener) { return accept(listener, nullptr, nullptr); }
inline void set_send_timeout(Socket s, int ms) {
    const DWORD wait = static_cast<DWORD>(ms);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
}
inline void keep_error(int error) { WSASetLastError(error); }
inline std::string error_text(int error) {
    char text[256];
    const DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, static_cast<DWORD>(error), 0, text, sizeof text,
                                      nullptr);
    std::string said(text, size);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.'))
        said.pop_back();
    // The number always, as Windows in any language and Wine both give it.
    const std::string number = "Winsock error " + std::to_string(error);
    return said.empty() ? number : number + ": " + said;
}
constexpr int SEND_FLAGS = 0;
// Looks at the next byte, never waiting, on a blocking socket (the
// simulator's) too: Winsock has no flag for that, so a poll that waits for
// nothing goes first.
inline int peek_now(Socket s, char* byte) {
    WSAPOLLFD fd{};
    fd.fd = s;
    fd.events = POLLIN;
    const int ready = WSAPoll(&fd, 1, 0);
    if (ready == 0) WSASetLastError(WSAEWOULDBLOCK);
    return ready <= 0 ? -1 : recv(s, byte, 1, MSG_PEEK);
}
using opt_len = int;
using io_len = int;
}  // namespace os
}  // namespace io
static_assert(io::NO_SOCKET == INVALID_SOCKET, "invalid socket value");
#else
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
namespace io {
namespace os {
using poll_fd = pollfd;
inline int poll_many(poll_fd* fds, int count, int timeout) {
    return poll(fds, static_cast<nfds_t>(count), timeout);
}
// A connect that ends, either way, makes the socket writable for poll.
inline int wait_connect_one(Socket s, int timeout) {
    pollfd fd{};
    fd.fd = s;
    fd.events = POLLOUT;
    return poll(&fd, 1, timeout);
}
inline bool startup() { return true; }
inline int last_error() { return errno; }
inline bool in_progress(int error) { return error == EINPROGRESS; }
inline bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
inline bool interrupted(int error) { return error == EINTR; }
// A connection that its peer reset before it was taken.
inline bool aborted(int error) { return error == ECONNABORTED; }
inline bool set_non_blocking(Socket s) {
    const int flags = fcntl(s, F_GETFL, 0);
    return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
inline void close_raw(Socket s) { close(s); }
// A port whose old connections linger in TIME_WAIT binds at once.
inline Socket listening_socket() {
    const Socket s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    const int one = 1;
    if (s != NO_SOCKET && setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        const int error = errno;
        close(s);
        errno = error;
        return NO_SOCKET;
    }
    return s;
}
inline Socket accept_raw(Socket listener) {
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}
inline void set_send_timeout(Socket s, int ms) {
    const timeval wait{ms / 1000, ms % 1000 * 1000};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}
inline void keep_error(int error) { errno = error; }
inline std::string error_text(int error) { return std::strerror(error); }
// A write to a connection the peer has closed must give a result, not SIGPIPE.
constexpr int SEND_FLAGS = MSG_NOSIGNAL;
// Looks at the next byte, never waiting, on a blocking socket (the
// simulator's) too.
inline ssize_t peek_now(Socket s, char* byte) { return recv(s, byte, 1, MSG_PEEK | MSG_DONTWAIT); }
using opt_len = socklen_t;
using io_len = std::size_t;
}  // namespace os
}  // namespace io
#endif

#endif
