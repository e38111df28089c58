// TCP listening and accepting on the loopback address only.
#ifndef WUK_SIM_LISTENER_H
#define WUK_SIM_LISTENER_H

#include <cstdint>
#include <string>

#include "unique_fd.h"

// Listens on 127.0.0.1:port (SO_REUSEADDR; port 0: the kernel picks one)
// and reports the port actually bound. False with `error` set on failure.
bool listen_on_loopback(std::uint16_t port, Unique_Fd* listener, std::uint16_t* bound,
                        std::string* error);

// One pending connection as a non-blocking socket with TCP_NODELAY, or a
// closed descriptor when none is pending or accepting failed.
Unique_Fd accept_connection(int listener);

#endif
