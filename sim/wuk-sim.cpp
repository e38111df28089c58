// wuk-sim: plays the WuK unit for the stand-in controller library on four
// loopback ports, answering each request frame on the record connection
// and injecting the faults its options ask for.
#include <array>
#include <cstdio>
#include <string>

#include "listener.h"
#include "options.h"
#include "server.h"
#include "sim_constants.h"
#include "stop_signals.h"
#include "unique_fd.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "wuk-sim: %s\n", message.c_str());
    return sim::EXIT_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
    // A log file must show each line as it happens, not when a buffer fills.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Options options;
    std::string error;
    switch (parse_options(argc - 1, argv + 1, &options, &error)) {
        case Parse_Outcome::help:
            print_help(stdout);
            return sim::EXIT_OK;
        case Parse_Outcome::usage_error:
            return fail(error + " (see --help)");
        case Parse_Outcome::run:
            break;
    }

    // The signals are caught before the ready line, so a stop sent the
    // moment it appears is not lost.
    Unique_Fd stop_signals;
    if (!open_stop_signals(&stop_signals, &error)) return fail(error);

    std::array<Unique_Fd, sim::PORT_COUNT> listeners;
    std::uint16_t bound[sim::PORT_COUNT] = {};
    for (int role = 0; role < sim::PORT_COUNT; ++role)
        if (!listen_on_loopback(options.ports[role], &listeners[role], &bound[role], &error))
            return fail(error);

    std::printf("%s%u %u %u %u\n", sim::READY_PREFIX, static_cast<unsigned>(bound[0]),
                static_cast<unsigned>(bound[1]), static_cast<unsigned>(bound[2]),
                static_cast<unsigned>(bound[3]));
    std::fflush(stdout);

    Server server(options, std::move(listeners), std::move(stop_signals));
    return server.run();
}
