// The simulator's command line: the ports and the faults it injects.
#ifndef WUK_SIM_OPTIONS_H
#define WUK_SIM_OPTIONS_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bad_frame.h"
#include "sim_constants.h"

struct Options {
    std::uint16_t ports[sim::PORT_COUNT] = {sim::DEFAULT_PORTS[0], sim::DEFAULT_PORTS[1],
                                            sim::DEFAULT_PORTS[2], sim::DEFAULT_PORTS[3]};
    std::map<std::uint16_t, std::uint8_t> results;  // --result: ID to nonzero result
    std::set<std::uint16_t> silent;                 // --silent
    std::vector<std::uint16_t> unsolicited;         // --unsolicited, in the order given
    std::uint32_t drop_after = 0;                   // --drop-after; 0: never
    std::map<std::uint16_t, Bad_Kind> bad_frames;   // --bad-frame ID:KIND
    bool bad_frame_for_all = false;                 // --bad-frame *:KIND
    Bad_Kind bad_frame_all_kind = Bad_Kind::long_frame;
    std::uint32_t seed = sim::DEFAULT_SEED;
    bool exit_on_disconnect = false;
};

enum class Parse_Outcome { run, help, usage_error };

// Fills `options` from the arguments after the program name. On a usage
// error `error` says what was wrong.
Parse_Outcome parse_options(int argc, const char* const* argv, Options* options,
                            std::string* error);

// One line per option.
void print_help(std::FILE* out);

#endif
