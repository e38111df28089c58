// Whether one step of a run failed, and why: the one rule that the verdict
// line, the Wireshark plugin's expert items (from its generated tables) and
// every reader of logs tell. A step is a request and the read after it. It
// failed when its request was not sent or the library refused it, its read
// delivered no record, the record read is not the answer to its request (a
// record the unit sends unasked, in an answer's place, included), or the
// answer's result byte (the catalogue's) is not 0. The first of these that
// holds is the step's failure.
#ifndef WUK_PROTOCOL_STEP_RULE_H
#define WUK_PROTOCOL_STEP_RULE_H

#include <cstdint>

namespace step_rule {

enum class Failure : std::uint8_t {
    none,
    not_sent,     // the command sent nothing
    send_failed,  // etc_Write returned other than 0
    read_failed,  // etc_Read delivered no record
    out_of_turn,  // the record read is not the request's answer
    unit_result,  // the answer's result byte is not 0
};

struct Step {
    std::uint16_t request_id;  // the message the step sent, or was to send
    bool sent;                 // etc_Write was called
    std::uint8_t send_status;  // its result, when sent
    std::uint8_t read_status;  // etc_Read's result
    std::uint16_t answer_id;   // the record read, when the read delivered one
    int unit_result;           // its result byte, or catalogue::NO_RESULT
};

// The result byte of a record with this ID and data, from the catalogue, or
// catalogue::NO_RESULT for a message without one (or outside the catalogue).
int unit_result(std::uint16_t id, const std::uint8_t* data);

Failure judge(const Step& step);

}  // namespace step_rule

#endif
