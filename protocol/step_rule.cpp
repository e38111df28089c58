/*
 * Reads a record's result byte at the catalogue's offset and names the first reason a step failed.
 */
#include "step_rule.h"

#include "catalogue.h"
#include "controller_link.h"

namespace step_rule {

int unit_result(std::uint16_t id, const std::uint8_t* data) {
    const catalogue::Message_Info* message = catalogue::find(id);
    if (message == nullptr || message->result_offset == catalogue::NO_RESULT)
        return catalogue::NO_RESULT;
    // No length is passed, so the caller's data must reach this offset.
    return data[message->result_offset];
}

Failure judge(const Step& step) {
    // Order matters: answer_id means something only once a read delivered a record.
    if (!step.sent) return Failure::not_sent;
    if (step.send_status != 0) return Failure::send_failed;
    if (!read_delivered(step.read_status)) return Failure::read_failed;
    if (step.answer_id != step.request_id) return Failure::out_of_turn;
    if (step.unit_result > 0) return Failure::unit_result;
    return Failure::none;
}

}  // namespace step_rule
