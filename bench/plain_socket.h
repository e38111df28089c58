// Blocking loopback TCP with TCP_NODELAY and nothing else: the plainest way
// to move a frame, for the baselines that the library's round trip is
// measured against.
#ifndef WUK_BENCH_PLAIN_SOCKET_H
#define WUK_BENCH_PLAIN_SOCKET_H

#include <cstddef>
#include <cstdint>

namespace plain {

constexpr int NO_SOCKET = -1;

// A listening socket on 127.0.0.1 at any free port, which `port` receives.
int listen_on_loopback(std::uint16_t* port);

// Accepts one connection and sets TCP_NODELAY on it.
int accept_one(int listener);

// A connection to 127.0.0.1:port with TCP_NODELAY.
int connect_to_loopback(std::uint16_t port);

// False when the peer closed or the call failed before all bytes moved.
bool send_all(int s, const std::uint8_t* bytes, std::size_t size);
bool receive_all(int s, std::uint8_t* bytes, std::size_t size);

}  // namespace plain

#endif
