// The simulator's serving loop: listen on the four loopback ports, accept a
// client's four connections in the library's order, read each request with
// the library's frame reader and answer it on the record connection until
// the client leaves, then accept the next.
#ifndef WUK_SIM_SERVE_H
#define WUK_SIM_SERVE_H

#include <cstdint>

#include "faults.h"
#include "ports.h"

struct Serve_Options {
    std::uint16_t ports[ports::COUNT] = {ports::UNIT_DEFAULTS[0], ports::UNIT_DEFAULTS[1],
                                         ports::UNIT_DEFAULTS[2], ports::UNIT_DEFAULTS[3]};
    bool exit_on_disconnect = false;  // exit once the client has gone
    Faults faults;
};

// Serves until SIGINT or SIGTERM, or until the client has gone under
// exit_on_disconnect; prints the ready line once all four ports listen.
// Returns the exit status: sim::EXIT_OK, or sim::EXIT_ERROR when a port
// cannot be bound or the socket layer fails (said on stderr).
int serve(const Serve_Options& options);

#endif
