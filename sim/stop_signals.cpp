/*
 * Turns SIGINT and SIGTERM into reads from a nonblocking descriptor, which a poll loop can watch
 * beside its sockets.
 */
#include "stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/signalfd.h>
#include <unistd.h>

bool open_stop_signals(Unique_Fd* signals, std::string* error) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Blocked before the signalfd opens: an unblocked signal would take its default action and end
    // the process instead of staying pending for a read.
    if (sigprocmask(SIG_BLOCK, &stop, nullptr) != 0) {
        *error = std::string("cannot block SIGINT and SIGTERM: ") + std::strerror(errno);
        return false;
    }
    // Writing to a closed pipe or socket then fails with EPIPE instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    signals->reset(signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!signals->is_open()) {
        *error = std::string("cannot open a signalfd: ") + std::strerror(errno);
        return false;
    }
    return true;
}

const char* take_stop_signal(int signals) {
    signalfd_siginfo info{};
    // With no signal pending the read fails with EAGAIN, hence null; a successful one consumes the
    // signal.
    if (read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return nullptr;
    return info.ssi_signo == static_cast<std::uint32_t>(SIGINT) ? "SIGINT" : "SIGTERM";
}
