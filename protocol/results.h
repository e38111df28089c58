// Result codes of every controller library built here, each with its text
// in one table: the stand-in library's (one set for all three functions; 1
// is never returned, since a read result of 1 counts as success), and the
// replaying and the tracing library's own. Those sit high in the byte's
// range, where a vendor's small codes are unlikely to reach; every other
// result of theirs is the recorded or the real library's, passed through.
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
constexpr std::uint8_t ANSWER_TOO_SHORT = 12;  // a record shorter than its message's answer

}  // namespace result

// The replaying library's, for a log it cannot replay or a call that does
// not match it. Each comes with one line on standard error, and every later
// call returns the same result: the replay stops at the first such fault.
namespace replay_result {

constexpr std::uint8_t OK = result::OK;       // the call was answered from the log
constexpr std::uint8_t NO_LOG = 240;          // WUKETC_REPLAY unset or unreadable, a bad entry
constexpr std::uint8_t EMPTY_LOG = 241;       // the log holds no run (or not the one chosen)
constexpr std::uint8_t CUT_SHORT = 242;       // the log ends part-way through a line
constexpr std::uint8_t MALFORMED = 243;       // a line that is not of the trace format
constexpr std::uint8_t BEYOND_THE_END = 244;  // a call after the run's last recorded call
constexpr std::uint8_t WRONG_FUNCTION = 245;  // a call of another function than recorded
constexpr std::uint8_t TWO_PROCESSES = 246;   // the run holds lines of another process than its own

}  // namespace replay_result

// The tracing library's own, which refuse the run: etc_Init and every
// later call return the one that applies, and nothing reaches the unit.
// The program prints it as " Error!! 250 in etc_Init()".
namespace trace_result {

// The real library cannot be used: its path is relative, it cannot be
// loaded, it is the tracing library itself, or it lacks one of the three
// functions.
constexpr std::uint8_t REAL_LIBRARY_REFUSED = 250;
// The log cannot be opened, is no regular file, or takes not even the
// run's first line.
constexpr std::uint8_t LOG_REFUSED = 251;

}  // namespace trace_result

namespace result {

// Who gives a code: the link to the unit (the stand-in's, or a vendor's),
// or a library that stopped before any link, the replaying or the tracing
// one.
enum class Source { link, replay, trace };

struct Row {
    std::uint8_t code;
    const char* text;
    Source source;
};

// Every code above, once. A tracing library's text names what it could not
// use, as "the ..." reads it.
inline constexpr Row ROWS[] = {
    {OK, "ok", Source::link},
    {NOT_CONNECTED, "not connected", Source::link},
    {TIMEOUT, "nothing arrived in time", Source::link},
    {CONNECTION_LOST, "connection lost", Source::link},
    {FRAME_TOO_LONG, "frame longer than the data area", Source::link},
    {FRAME_CUT_SHORT, "frame cut short", Source::link},
    {BAD_FRAME, "not a frame", Source::link},
    {REFUSED, "connection refused or unreachable", Source::link},
    {BAD_ARGUMENT, "bad argument", Source::link},
    {UNKNOWN_MESSAGE, "message ID is no request", Source::link},
    {SYSTEM_ERROR, "socket error", Source::link},
    {ANSWER_TOO_SHORT, "answer shorter than its message", Source::link},
    {replay_result::NO_LOG, "no log to replay", Source::replay},
    {replay_result::EMPTY_LOG, "no such run in the log", Source::replay},
    {replay_result::CUT_SHORT, "log cut short", Source::replay},
    {replay_result::MALFORMED, "not a line of the log", Source::replay},
    {replay_result::BEYOND_THE_END, "call beyond the recorded run", Source::replay},
    {replay_result::WRONG_FUNCTION, "call of another function than recorded", Source::replay},
    {replay_result::TWO_PROCESSES, "lines of two processes in one run", Source::replay},
    {trace_result::REAL_LIBRARY_REFUSED, "real library cannot be used", Source::trace},
    {trace_result::LOG_REFUSED, "trace log cannot be written", Source::trace},
};

constexpr bool codes_are_distinct() {
    for (const Row& a : ROWS)
        for (const Row& b : ROWS)
            if (&a != &b && a.code == b.code) return false;
    return true;
}
static_assert(codes_are_distinct(), "two results share a code");

// A short text for a result code; "unknown result" for codes not listed.
const char* text(std::uint8_t code);

// Who gives a code; the link for codes not listed (a vendor's own).
Source source(std::uint8_t code);

}  // namespace result

#endif
