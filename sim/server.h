// The simulator's single-threaded poll loop: accepts the client's four
// connections, reads request frames, sends what the responder decides and
// stops on SIGINT or SIGTERM.
#ifndef WUK_SIM_SERVER_H
#define WUK_SIM_SERVER_H

#include <array>
#include <vector>

#include <poll.h>

#include "client.h"
#include "options.h"
#include "responder.h"
#include "sim_constants.h"
#include "unique_fd.h"

class Server {
public:
    Server(const Options& options, std::array<Unique_Fd, sim::PORT_COUNT> listeners,
           Unique_Fd stop_signals);

    // Serves until a stop signal, or until the client has gone under
    // --exit-on-disconnect. Returns the exit status.
    int run();

private:
    struct Watched {
        int role;  // client connection role; NO_ROLE for the signals and listeners
        int fd;
    };

    void watch_all(std::vector<pollfd>* polled, std::vector<Watched>* watched) const;
    bool accept_on(int role);  // true when a connection came in
    void serve_connection(int role, short events);
    void read_requests();
    void read_idle(int role);
    void handle(const Request& request);
    void end_client(const char* reason, bool drain);
    void finish_closing();

    const Options& options_;
    std::array<Unique_Fd, sim::PORT_COUNT> listeners_;
    Unique_Fd stop_signals_;
    Responder responder_;
    Client client_;
    bool stop_ = false;
};

#endif
