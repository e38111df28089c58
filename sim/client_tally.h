// What one client has been through, kept for as long as its request
// connection lasts: the request count that --drop-after and the
// transaction status go by, and whether a stall frame went out.
#ifndef WUK_SIM_CLIENT_TALLY_H
#define WUK_SIM_CLIENT_TALLY_H

#include <cstdint>

struct Client_Tally {
    std::uint32_t requests = 0;  // complete request frames received
    bool stalled = false;        // a stall frame went out; nothing more follows it
};

#endif
