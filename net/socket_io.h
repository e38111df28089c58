// The socket layer of the stand-in library, the simulator and the
// benchmark: Winsock on Windows, BSD sockets elsewhere. Every call is bounded in time; none raises a signal.
#ifndef WUK_NET_SOCKET_IO_H
#define WUK_NET_SOCKET_IO_H

#include <cstddef>
#include <cstdint>

#include "io_status.h"

namespace io {

#if defined(_WIN32)
using Socket = std::uintptr_t;
constexpr Socket NO_SOCKET = ~static_cast<Socket>(0);  // INVALID_SOCKET
#else
using Socket = int;
constexpr Socket NO_SOCKET = -1;
#endif

// Milliseconds of a monotonic clock, for deadlines.
std::int64_t now_ms();

// Opens a TCP connection (TCP_NODELAY) to address:port before the deadline.
// On success `out` holds a non-blocking socket; on failure no socket is left
// open. Status::closed stands for refused or unreachable.
Status connect_to(const std::uint8_t address[4], std::uint16_t port, std::int64_t deadline_ms,
                  Socket* out);

// Sends all bytes before the deadline. Status::closed: the peer is gone.
Status send_all(Socket s, const std::uint8_t* bytes, std::size_t size, std::int64_t deadline_ms);

// Waits until bytes arrive or the deadline passes, then takes up to `size`.
// Status::closed: the peer closed the connection.
Status receive_some(Socket s, std::uint8_t* bytes, std::size_t size, std::int64_t deadline_ms,
                    std::size_t* received);

// True when the peer has closed a connection that carries nothing towards
// us; never waits.
bool peer_has_closed(Socket s);

void close_socket(Socket s);

}  // namespace io

#endif
