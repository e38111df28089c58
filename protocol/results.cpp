#include "results.h"

namespace result {
namespace {

struct Row {
    std::uint8_t code;
    const char* text;
};

const Row rows[] = {
    {OK, "ok"},
    {NOT_CONNECTED, "not connected"},
    {TIMEOUT, "nothing arrived in time"},
    {CONNECTION_LOST, "connection lost"},
    {FRAME_TOO_LONG, "frame longer than the data area"},
    {FRAME_CUT_SHORT, "frame cut short"},
    {BAD_FRAME, "not a frame"},
    {REFUSED, "connection refused or unreachable"},
    {BAD_ARGUMENT, "bad argument"},
    {UNKNOWN_MESSAGE, "message ID is no request"},
    {SYSTEM_ERROR, "socket error"},
};

}  // namespace

const char* text(std::uint8_t code) {
    for (const Row& row : rows)
        if (row.code == code) return row.text;
    return "unknown result";
}

}  // namespace result
