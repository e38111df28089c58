// tshark with the project's Wireshark plugin, as the tests run it: in a
// home folder of its own (a plugin both installed and given on the command
// line would load twice), its fields one row per packet. A Lua error does
// not change tshark's exit status, so a run also reports every line of
// standard error that mentions Lua and every packet that Wireshark marks as
// a Lua error or malformed.
#ifndef WUK_TESTS_TSHARK_H
#define WUK_TESTS_TSHARK_H

#include <string>
#include <vector>

#include "trace_run.h"

struct Tshark_Fields {
    int exit_status;
    // One row per packet, one value per field asked for; a field that occurs
    // more than once has its values joined by commas, one that is absent
    // is empty.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> lua_complaints;  // lines of standard error mentioning Lua
    std::vector<std::string> faulty_packets;  // numbers of packets with a Lua error or malformed
};

// tshark with the plugin and these arguments, in `dir`.
Program_Run run_tshark(const Temp_Dir& dir, const std::vector<std::string>& arguments);

// Reads `file` (in `dir`'s folder or anywhere) with the plugin and prints
// `fields` of every packet; `options` go before the file's, such as "-2"
// for two passes.
Tshark_Fields tshark_fields(const Temp_Dir& dir, const std::string& file,
                            const std::vector<std::string>& fields,
                            const std::vector<std::string>& options = {});

// Puts the plugin's coloring rules into the profile of `dir`'s home, where
// Wireshark's View, Coloring Rules, Import leaves them: tshark's --color then
// applies them, and frame.coloring_rule.name names the rule a packet met.
void import_coloring_rules(const Temp_Dir& dir);

// No Lua complaint and no faulty packet, and tshark's exit status 0.
void expect_clean(const Tshark_Fields& run);

#endif
