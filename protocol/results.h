// Result codes of the stand-in library. One set serves all three functions;
// 1 is never returned, since a read result of 1 counts as success.
#ifndef WUKETC_RESULTS_H
#define WUKETC_RESULTS_H

#include <cstdint>

namespace result {

constexpr std::uint8_t OK = 0;
constexpr std::uint8_t NOT_CONNECTED = 2;     // no etc_Init succeeded yet
constexpr std::uint8_t TIMEOUT = 3;           // nothing arrived (or could be sent) in time
constexpr std::uint8_t CONNECTION_LOST = 4;   // the unit closed or reset a connection
constexpr std::uint8_t FRAME_TOO_LONG = 5;    // frame longer than the data area; skipped
constexpr std::uint8_t FRAME_CUT_SHORT = 6;   // frame ended or stalled part-way
constexpr std::uint8_t BAD_FRAME = 7;         // bytes that do not start a frame
constexpr std::uint8_t REFUSED = 8;           // a port refused or was unreachable
constexpr std::uint8_t BAD_ARGUMENT = 9;      // null pointer or port outside 1..65535
constexpr std::uint8_t UNKNOWN_MESSAGE = 10;  // ID is no request of the catalogue
constexpr std::uint8_t SYSTEM_ERROR = 11;     // the socket layer failed

// A short text for a result code; "unknown result" for codes not listed.
const char* text(std::uint8_t code);

}  // namespace result

#endif
