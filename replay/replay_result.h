// The replaying library's own results, for a log it cannot replay or a call
// that does not match it. Every other result is the one recorded in the log.
// They sit high in the byte's range, where a vendor's small codes are
// unlikely to reach, and apart from the tracing library's 250. Each comes
// with one line on standard error, and every later call returns the same
// result: the replay stops at the first such fault.
#ifndef WUK_REPLAY_RESULT_H
#define WUK_REPLAY_RESULT_H

#include <cstdint>

namespace replay_result {

constexpr std::uint8_t OK = 0;  // the call was answered from the log
constexpr std::uint8_t NO_LOG = 240;          // WUKETC_REPLAY unset or unreadable, a bad entry
constexpr std::uint8_t EMPTY_LOG = 241;       // the log holds no run (or not the one chosen)
constexpr std::uint8_t CUT_SHORT = 242;       // the log ends part-way through a line
constexpr std::uint8_t MALFORMED = 243;       // a line that is not of the trace format
constexpr std::uint8_t BEYOND_THE_END = 244;  // a call after the run's last recorded call
constexpr std::uint8_t WRONG_FUNCTION = 245;  // a call of another function than recorded

}  // namespace replay_result

#endif
