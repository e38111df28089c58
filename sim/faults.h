// The faults the simulator injects on purpose, as its options ask, and the
// answer to each request as they let it through. Every fault that acts
// logs a line starting with "inject: ".
#ifndef WUK_SIM_FAULTS_H
#define WUK_SIM_FAULTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "controller_link.h"
#include "sim_constants.h"
#include "unit.h"

struct Request {
    std::uint16_t id = 0;
    std::size_t length = 0;                              // data bytes the frame carried
    std::array<std::uint8_t, MESSAGE_DATA_SIZE> data{};  // zero past `length`
};

// Where a client's records go: its record connection, as the serving loop
// holds it.
class Record_Sink {
public:
    // Sends all bytes, bounded in time; false when they could not go.
    virtual bool send(const std::uint8_t* bytes, std::size_t size) = 0;

protected:
    ~Record_Sink() = default;
};

// What one client has been through, for as long as its request connection
// lasts.
struct Client_Tally {
    std::uint32_t requests = 0;  // complete request frames received
    bool stalled = false;        // a stall frame went out; nothing more follows it
};

// One kind of malformed answer (--bad-frame ID:KIND): a row of the table in
// faults.cpp.
struct Bad_Frame_Kind;

// Null for a name that is no kind.
const Bad_Frame_Kind* find_bad_frame_kind(const std::string& name);

// The kinds' names in the table's order, separated by ", ".
std::string bad_frame_kind_names();

struct Faults {
    std::map<std::uint16_t, std::uint8_t> results;  // --result: ID to nonzero result
    std::set<std::uint16_t> silent;                 // --silent
    std::vector<std::uint16_t> unsolicited;         // --unsolicited, in the order given
    std::uint32_t drop_after = 0;                   // --drop-after; 0: never
    std::map<std::uint16_t, const Bad_Frame_Kind*> bad_frames;  // --bad-frame ID:KIND
    const Bad_Frame_Kind* bad_frame_for_all = nullptr;          // --bad-frame *:KIND
    std::uint32_t seed = sim::DEFAULT_SEED;                     // of the noise bytes
};

// The unit behind its faults.
class Faulty_Unit {
public:
    explicit Faulty_Unit(const Faults& faults);

    // Logs the request, lets the unit act on it and sends what the faults
    // let through. Returns why the client is to be closed now that the
    // bytes are out, or null.
    const char* respond(const Request& request, Client_Tally* tally, Record_Sink* sink);

private:
    void deliver(std::uint16_t id, const std::vector<std::uint8_t>& answer, Client_Tally* tally,
                 Record_Sink* sink, const char** close_reason);
    void send_unsolicited(const Client_Tally& tally, Record_Sink* sink) const;

    const Faults& faults_;
    Unit unit_;
    std::mt19937 noise_;
};

#endif
