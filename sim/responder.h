// Decides what the unit sends back for each request: the unit's answer as
// the fault options let it through, malformed frames in its place, the
// unsolicited records that follow, and when to drop the client. Logs each
// request, each record sent and each fault injected.
#ifndef WUK_SIM_RESPONDER_H
#define WUK_SIM_RESPONDER_H

#include <cstdint>
#include <random>
#include <vector>

#include "client_tally.h"
#include "frame_assembler.h"
#include "options.h"
#include "unit.h"

struct Reply {
    std::vector<std::uint8_t> bytes;     // for the record connection
    const char* close_reason = nullptr;  // set: close the client once the bytes are out
};

class Responder {
public:
    explicit Responder(const Options& options);

    Reply respond(const Request& request, Client_Tally* tally);

private:
    void check_length(const Request& request) const;
    std::uint8_t injected_result(std::uint16_t id) const;
    const Bad_Kind* bad_kind(std::uint16_t id) const;
    void deliver(std::uint16_t id, const std::vector<std::uint8_t>& answer, Client_Tally* tally,
                 Reply* reply);
    void send_unsolicited(const Client_Tally& tally, Reply* reply) const;

    const Options& options_;
    Unit unit_;
    std::mt19937 noise_;
};

#endif
