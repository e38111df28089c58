// The command encoder: one command code in, at most one request out.
#ifndef WUK_CONTROL_H
#define WUK_CONTROL_H

#include <cstdint>

// Command codes: single characters, one per command.
namespace command_code {
constexpr int NONE = 0;
constexpr int CARRIER_FREQUENCY = '!';   // 33
constexpr int UPLINK_PARAMETERS = '"';   // 34
constexpr int POWER_ON = '&';            // 38
constexpr int POWER_OFF = '\'';          // 39
constexpr int DSRC_CONFIGURATION = '0';  // 48
constexpr int BST_CONFIGURATION = '1';   // 49
constexpr int SET_TIME = '3';            // 51
constexpr int GET_TIME = '4';            // 52
constexpr int LINK_SINGLE = '5';         // 53
constexpr int LINK_OFF = '6';            // 54
constexpr int SINGLE_BST = '7';          // 55
constexpr int GET_VERSION = '8';         // 56
constexpr int READ_STATUS = '9';         // 57
}  // namespace command_code

// Builds and sends the request of `code` (only its low 8 bits count),
// printing its progress line and, on a failed send, its error line through
// Out. Always returns 0.
int Control(int code);

// What Control did with a code: whether a request went to the library, and
// the library's result for it (0: accepted).
struct Send_Outcome {
    bool sent;
    std::uint8_t status;
};

// Control's whole work, with its outcome.
Send_Outcome send_command(int code);

// A listed command: its message and its progress line, a format of the
// BeaconId for BST configuration.
struct Command_Info {
    std::uint16_t message_id;
    const char* progress;
};

// Null for a code that the command table does not list (code 0 included).
const Command_Info* command_info(int code);

#endif
