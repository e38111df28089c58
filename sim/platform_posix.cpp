// The simulator's POSIX pieces: a stop is SIGINT or SIGTERM, and the bound
// ports go to a descriptor (--ports-fd).
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "sim.h"

const Where HERE = Where::posix;

namespace {

static_assert(LOG_PIECE <= PIPE_BUF, "a piece of the log fits a pipe's whole write");

// A stop signal is let in only while the loop waits for a connection, a
// request or the log's reader: the log has then gone out as far as it can,
// and no answer is left half-sent unless the log's reader has stalled.
void stop(int signal) {
    log_stop_line(signal == SIGINT ? "stop: SIGINT\n" : "stop: SIGTERM\n");
    _exit(sim::EXIT_OK);
}

bool reader_gone(const pollfd& out) { return (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0; }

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

bool descriptor_is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

std::size_t write_log(const char* data, std::size_t size) {
    for (;;) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        // Only a write that would wait lets a stop in: one that came before
        // then still waits for the loop's next wait, as ever.
        int ready = poll(&out, 1, 0);
        if (ready == 0) ready = stoppable([&] { return poll(&out, 1, -1); });
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || reader_gone(out)) return 0;
        const ssize_t n = write(STDOUT_FILENO, data, std::min(size, LOG_PIECE));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

void write_stop_line(const char* line) {
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&out, 1, 0) != 1 || reader_gone(out)) return;
    const ssize_t ignored = write(STDOUT_FILENO, line, std::strlen(line));
    (void)ignored;
}
