/*
 * Runs one client at a time from a single poll loop. Each round rebuilds the poll set, then looks
 * at the stop signals, the listeners and the client's connections, in that order. Request bytes
 * pass through the client's frame assembler to handle(), which queues the responder's reply and
 * flushes what the record connection will take; POLLOUT carries the rest. Ending a client has two
 * steps: end_client() marks it as closing, and finish_closing() closes it once no queued records
 * are left to wait for. It is therefore called again wherever that wait may have ended.
 */
#include "server.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

#include "catalogue.h"
#include "frame.h"
#include "listener.h"
#include "log.h"
#include "stop_signals.h"

namespace {

constexpr int NO_ROLE = -1;
constexpr int WAIT_FOREVER = -1;
constexpr std::size_t RECEIVE_CHUNK = 4096;
// The signals come first in the poll set, then one listener per role.
constexpr std::size_t SIGNALS_SLOT = 0;
// With four ports the listeners take slots 1 to 4 and the client's connections start at slot 5.
// watch_all() must add them in this order.
constexpr std::size_t FIRST_LISTENER_SLOT = 1;
// poll() reports these even when no events are asked for, so a closing client's request connection
// is still noticed when it hangs up.
constexpr short CLOSED_EVENTS = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

// The options are held by reference here and in the responder, so they must outlive the Server.
Server::Server(const Options& options, std::array<Unique_Fd, sim::PORT_COUNT> listeners,
               Unique_Fd stop_signals)
    : options_(options),
      listeners_(std::move(listeners)),
      stop_signals_(std::move(stop_signals)),
      responder_(options) {}

int Server::run() {
    std::vector<pollfd> polled;
    std::vector<Watched> watched;
    while (!stop_) {
        watch_all(&polled, &watched);
        if (poll(polled.data(), polled.size(), WAIT_FOREVER) < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "wuk-sim: poll failed: %s\n", std::strerror(errno));
            return sim::EXIT_ERROR;
        }
        if (polled[SIGNALS_SLOT].revents != 0) {
            if (const char* name = take_stop_signal(stop_signals_.get())) {
                log_line("stop: %s", name);
                // Leaves at once, without waiting for queued records to drain.
                break;
            }
        }
        // An accepted connection may reuse the number of one just closed,
        // so the client's events of this round are only trusted when no
        // connection came in; poll reports the rest again next round.
        bool accepted = false;
        // accept_on() can set stop_ when it finishes off an old client, hence the test in each
        // turn.
        for (int role = 0; role < sim::PORT_COUNT && !stop_; ++role) {
            if (polled[FIRST_LISTENER_SLOT + role].revents != 0 && accept_on(role))
                accepted = true;
        }
        if (accepted || stop_) continue;
        for (std::size_t i = FIRST_LISTENER_SLOT + sim::PORT_COUNT; i < polled.size() && !stop_;
             ++i) {
            const Watched& w = watched[i];
            // An earlier event of this round may have closed the connection.
            if (polled[i].revents != 0 && client_.fd(w.role) == w.fd)
                serve_connection(w.role, polled[i].revents);
        }
    }
    client_.close_all();
    return sim::EXIT_OK;
}

// Fills both vectors in step, so that one index finds the poll result and its role. Absent
// connections take no slot: with only roles 0 and 2 connected, slot 6 belongs to role 2.
void Server::watch_all(std::vector<pollfd>* polled, std::vector<Watched>* watched) const {
    polled->clear();
    watched->clear();
    const auto add = [&](int fd, short events, int role) {
        polled->push_back(pollfd{fd, events, 0});
        watched->push_back(Watched{role, fd});
    };
    add(stop_signals_.get(), POLLIN, NO_ROLE);
    for (const Unique_Fd& listener : listeners_) add(listener.get(), POLLIN, NO_ROLE);
    for (int role = 0; role < sim::PORT_COUNT; ++role) {
        if (!client_.connected(role)) continue;
        short events = POLLIN;
        // A client being closed sends nothing more that would be answered.
        if (role == sim::REQUEST_PORT && client_.closing()) events = 0;
        // Asked for only with a backlog: a socket with room to send is always ready for writing,
        // and poll() would return at once each round.
        if (role == sim::RECORD_PORT && client_.has_backlog()) events |= POLLOUT;
        add(client_.fd(role), events, role);
    }
}

bool Server::accept_on(int role) {
    Unique_Fd connection = accept_connection(listeners_[role].get());
    if (!connection.is_open()) return false;
    // A client whose close still waits for its queue to drain gives way to
    // a new one.
    if (role == sim::REQUEST_PORT && client_.closing()) {
        log_line("close client: a new client arrived");
        // Must come before finish_closing(), which would otherwise go on waiting for the backlog
        // and leave the old client in place.
        client_.discard_backlog();
        finish_closing();
        if (stop_) return true;
    }
    const bool replaced = client_.install(role, std::move(connection));
    log_line("accept %s connection%s", role_name(role), replaced ? ", replacing the previous one" : "");
    // Records already queued go out now instead of waiting for the next round's POLLOUT.
    if (role == sim::RECORD_PORT && client_.has_backlog() && !client_.flush())
        log_line("close record connection: sending failed");
    return true;
}

void Server::serve_connection(int role, short events) {
    if (role == sim::RECORD_PORT && (events & POLLOUT) != 0) {
        if (!client_.flush()) log_line("close record connection: sending failed");
        // The flush may have sent the last record a closing client was waiting for. Either call
        // can close this connection, so it is checked again before any read.
        finish_closing();
        if (!client_.connected(role)) return;
    }
    // Hangups and errors take the read path too, where recv() reports the end.
    if ((events & (POLLIN | CLOSED_EVENTS)) == 0) return;
    if (role == sim::REQUEST_PORT)
        read_requests();
    else
        read_idle(role);
}

// One read may hold several requests or part of one; the assembler keeps an unfinished frame for
// the next call. Bytes beyond the chunk stay in the socket, and poll() reports them again.
void Server::read_requests() {
    std::uint8_t chunk[RECEIVE_CHUNK];
    const ssize_t n = recv(client_.fd(sim::REQUEST_PORT), chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // An orderly end and a hard error are treated alike, and queued records are dropped.
    if (n <= 0) {
        end_client("request connection ended", false);
        return;
    }
    Frame_Assembler& requests = client_.requests();
    std::size_t used = 0;
    const std::size_t size = static_cast<std::size_t>(n);
    // handle() may end the client, and the rest of the chunk is then dropped. With --drop-after 2
    // and three requests in one chunk, the third is never taken. Progress relies on take() using
    // at least one byte per call.
    while (used < size && client_.connected(sim::REQUEST_PORT) && !client_.closing()) {
        used += requests.take(chunk + used, size - used);
        switch (requests.event()) {
            case Frame_Assembler::Event::none:
                break;
            case Frame_Assembler::Event::request:
                handle(requests.request());
                break;
            case Frame_Assembler::Event::bad_sync:
                log_line("rx bad sync: %s",
                         hex_bytes(requests.header(), frame::HEADER_SIZE).c_str());
                // Frame boundaries are lost after a bad sync, so nothing more is read, but answers
                // to earlier requests may still drain.
                end_client("bad sync", true);
                return;
            case Frame_Assembler::Event::oversized:
                // Does not reach the responder, so it does not count towards --drop-after.
                log_line("oversized %u %s: length %u exceeds the %lu-byte data area, skipped",
                         static_cast<unsigned>(get_u16(requests.header(), frame::ID_OFFSET)),
                         catalogue::name(get_u16(requests.header(), frame::ID_OFFSET)),
                         static_cast<unsigned>(requests.header_length()),
                         static_cast<unsigned long>(frame::MAX_DATA));
                break;
        }
    }
}

// Nothing is meant to arrive on the other three connections; anything that
// does is counted and dropped, and their end is noticed.
void Server::read_idle(int role) {
    std::uint8_t scrap[RECEIVE_CHUNK];
    const ssize_t n = recv(client_.fd(role), scrap, sizeof scrap, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n > 0) {
        log_line("ignored %ld bytes on the %s connection", static_cast<long>(n), role_name(role));
        return;
    }
    log_line("close %s connection: ended by the client", role_name(role));
    client_.close(role);
    // A closing client whose record connection has just gone has nothing left to wait for.
    finish_closing();
}

void Server::handle(const Request& request) {
    const Reply reply = responder_.respond(request, &client_.tally());
    if (!reply.bytes.empty()) {
        // A full queue ends the client without draining, since waiting for a client that does not
        // read could last forever.
        if (!client_.queue(reply.bytes)) {
            end_client("the client reads no records; its queue is full", false);
            return;
        }
        if (!client_.flush()) log_line("close record connection: sending failed");
    }
    // Comes after the queueing, so that the reply's own bytes are part of what drains before the
    // close.
    if (reply.close_reason) end_client(reply.close_reason, true);
}

// With `drain` the client may stay in the closing state over several rounds; without it the
// backlog goes first and the close happens now.
void Server::end_client(const char* reason, bool drain) {
    log_line("close client: %s", reason);
    client_.begin_closing();
    if (!drain) client_.discard_backlog();
    finish_closing();
}

// Does nothing unless a close has begun, so callers need not check. A backlog only delays the
// close while there is a record connection to send it on.
void Server::finish_closing() {
    if (!client_.closing()) return;
    if (client_.connected(sim::RECORD_PORT) && client_.has_backlog()) return;
    client_.close_all();
    if (options_.exit_on_disconnect) {
        log_line("exit: the client has gone");
        stop_ = true;
    }
}
