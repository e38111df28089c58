// The unit's side of the loopback link, for the simulator and the
// benchmark's responder: its ports listening, and a client's connections
// taken one by one, in blocking calls.
#ifndef WUKETC_SOCKET_LISTEN_H
#define WUKETC_SOCKET_LISTEN_H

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

// One socket to wait on; NO_SOCKET is no socket, never ready.
struct Watch {
    Socket socket;
    bool ready;  // set by wait_readable: a connection or bytes wait, or the peer has gone
};

// Blocks until at least one of the `count` sockets is ready; false, with
// failure_text(), when the wait fails.
bool wait_readable(Watch* watches, int count);

// Blocks until bytes arrive on a blocking socket, then takes up to `size`;
// a Byte_Source's receive, its context the Socket.
Status receive_blocking(void* socket, std::uint8_t* bytes, std::size_t size,
                        std::size_t* received);

// Why the last of the calls above failed, in the system's words.
std::string failure_text();

}  // namespace io

#endif
