/*
 * Turns the replay's own result codes into texts by searching one table; a code without a row,
 * such as 250, gives "unknown result".
 */
#include "replay_result.h"

namespace replay_result {
namespace {

struct Row {
    std::uint8_t code;
    const char* text;
};

// A new code needs a row here, or text() calls it unknown.
const Row rows[] = {
    {OK, "ok"},
    {NO_LOG, "no log to replay"},
    {EMPTY_LOG, "the log holds no run to replay"},
    {CUT_SHORT, "the log ends part-way through a line"},
    {MALFORMED, "a line of the log is not of the trace format"},
    {BEYOND_THE_END, "a call beyond the end of the recorded run"},
    {WRONG_FUNCTION, "a call of another function than the one recorded"},
};

}  // namespace

const char* text(std::uint8_t code) {
    for (const Row& row : rows)
        if (row.code == code) return row.text;
    return "unknown result";
}

}  // namespace replay_result
