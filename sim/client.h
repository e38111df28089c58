// The one client the simulator serves: its four connections, the request
// frame being gathered, the record bytes not yet taken by the socket, and
// its tally. A new connection on a port replaces the old one on that port.
#ifndef WUK_SIM_CLIENT_H
#define WUK_SIM_CLIENT_H

#include <array>
#include <cstdint>
#include <vector>

#include "client_tally.h"
#include "frame_assembler.h"
#include "sim_constants.h"
#include "unique_fd.h"

// "request", "record", "third", "fourth".
const char* role_name(int role);

class Client {
public:
    // Takes `connection` for the port of `role`, closing the one it
    // replaces; true when there was one. A new request connection is a new
    // client: tally, part frame and any pending close start afresh.
    bool install(int role, Unique_Fd connection);

    bool connected(int role) const { return connections_[role].is_open(); }
    int fd(int role) const { return connections_[role].get(); }

    // Closing the record connection also drops the bytes queued for it.
    void close(int role);
    void close_all();

    // Queues bytes for the record connection, which may not have been
    // accepted yet. False when the queue would pass its bound.
    bool queue(const std::vector<std::uint8_t>& bytes);

    // Hands queued bytes to the record connection until it would block.
    // False when it failed; it is then closed.
    bool flush();

    bool has_backlog() const { return !backlog_.empty(); }
    void discard_backlog() { backlog_.clear(); }

    // The client is to be closed once its queued bytes are out.
    void begin_closing() { closing_ = true; }
    bool closing() const { return closing_; }

    Frame_Assembler& requests() { return requests_; }
    Client_Tally& tally() { return tally_; }

private:
    std::array<Unique_Fd, sim::PORT_COUNT> connections_;
    std::vector<std::uint8_t> backlog_;
    Frame_Assembler requests_;
    Client_Tally tally_;
    bool closing_ = false;
};

#endif
