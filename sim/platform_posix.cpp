// The simulator's POSIX pieces: a stop is SIGINT or SIGTERM, and the bound
// ports go to a descriptor (--ports-fd).
#include <unistd.h>

#include <csignal>

#include "sim.h"

const Where HERE = Where::posix;

namespace {

// A stop signal is let in only while the loop waits for a connection or a
// request, when the log has all gone out: the stop line is the last, and
// no answer is left half-sent.
void stop(int signal) {
    static const char sigint[] = "stop: SIGINT\n", sigterm[] = "stop: SIGTERM\n";
    const bool is_int = signal == SIGINT;
    const ssize_t ignored = write(STDOUT_FILENO, is_int ? sigint : sigterm,
                                  is_int ? sizeof sigint - 1 : sizeof sigterm - 1);
    (void)ignored;
    _exit(sim::EXIT_OK);
}

}  // namespace

void let_stops_in(bool in) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(in ? SIG_UNBLOCK : SIG_BLOCK, &stops, nullptr);
}

void hold_stops() {
    let_stops_in(false);
    struct sigaction on_stop {};
    on_stop.sa_handler = stop;
    sigaction(SIGINT, &on_stop, nullptr);
    sigaction(SIGTERM, &on_stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a log reader that has gone must not end the simulator
}
