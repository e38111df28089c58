/*
 * Keeps the sockets of one client and a byte queue in front of the record socket. Bytes enter
 * through queue and leave through flush, which sends what the socket takes at once and keeps the
 * rest for a later call.
 */
#include "client.h"

#include <cerrno>
#include <sys/socket.h>

namespace {

// A client that reads no records at all would otherwise grow the queue
// without end.
constexpr std::size_t MAX_BACKLOG = 1 << 20;

const char* const role_names[sim::PORT_COUNT] = {"request", "record", "third", "fourth"};

}  // namespace

const char* role_name(int role) {
    return role >= 0 && role < sim::PORT_COUNT ? role_names[role] : "unknown";
}

bool Client::install(int role, Unique_Fd connection) {
    const bool replaced = connected(role);
    close(role);
    connections_[role] = std::move(connection);
    if (role == sim::REQUEST_PORT) {
        requests_.reset();
        tally_ = Client_Tally();
        closing_ = false;
    }
    return replaced;
}

void Client::close(int role) {
    connections_[role].reset();
    if (role == sim::RECORD_PORT) backlog_.clear();
}

void Client::close_all() {
    for (int role = 0; role < sim::PORT_COUNT; ++role) close(role);
    closing_ = false;
}

bool Client::queue(const std::vector<std::uint8_t>& bytes) {
    // Checked before the insert, so a refused call leaves the queue as it was: with 1048570 bytes
    // waiting, 6 more fit and 7 do not.
    if (backlog_.size() + bytes.size() > MAX_BACKLOG) return false;
    backlog_.insert(backlog_.end(), bytes.begin(), bytes.end());
    return true;
}

bool Client::flush() {
    if (!connected(sim::RECORD_PORT)) return true;
    std::size_t sent = 0;
    bool ok = true;
    while (sent < backlog_.size()) {
        // Without MSG_NOSIGNAL, a peer that has gone would raise SIGPIPE, which by default ends
        // the process.
        const ssize_t n = send(fd(sim::RECORD_PORT), backlog_.data() + sent, backlog_.size() - sent,
                               MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A full socket buffer is no failure; another error, or a return of 0, is.
            ok = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            break;
        }
    }
    backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<std::ptrdiff_t>(sent));
    if (!ok) close(sim::RECORD_PORT);
    return ok;
}
