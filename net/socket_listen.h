// The unit's side of the loopback link, for the simulator and the
// benchmark's responder: its ports listening, and a client's connections
// taken one by one, in blocking calls.
#ifndef WUK_NET_SOCKET_LISTEN_H
#define WUK_NET_SOCKET_LISTEN_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "socket_io.h"

namespace io {

// Listens on 127.0.0.1:*port (0: any free port); *port is then the port
// bound. NO_SOCKET, with failure_text(), when it cannot.
Socket listen_on_loopback(std::uint16_t* port);

// The next connection (TCP_NODELAY: answers are small and must not wait
// for an ACK), its sends bounded to send_ms. Blocks; NO_SOCKET, with
// failure_text(), on failure. One that its peer has closed is taken as any
// other.
Socket accept_connection(Socket listener, int send_ms);

// Blocks until bytes arrive on a blocking socket, then takes up to `size`;
// a Byte_Source's receive, its context the Socket.
Status receive_blocking(void* socket, std::uint8_t* bytes, std::size_t size,
                        std::size_t* received);

// Blocks until one of the `count` sockets can be read without waiting (a
// listener with a connection to accept, a connection with bytes or its
// end), at most until `deadline_ms` of now_ms (NO_DEADLINE: for ever).
// Status::ok with `ready[i]` true for each such socket; Status::timeout;
// Status::failed, with failure_text(). A NO_SOCKET entry is never ready.
constexpr std::int64_t NO_DEADLINE = -1;
Status wait_readable(const Socket* sockets, bool* ready, std::size_t count,
                     std::int64_t deadline_ms);

// Why the last of the calls above failed, in the system's words.
std::string failure_text();

}  // namespace io

#endif
