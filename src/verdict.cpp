#include "verdict.h"

#include <cstring>

#include "catalogue.h"
#include "line.h"
#include "results.h"

namespace {

// The command's name: its progress line up to " - " or the newline.
int name_length(const char* progress) {
    const char* end = std::strstr(progress, " - ");
    if (end == nullptr) end = progress + std::strcspn(progress, "\n");
    return static_cast<int>(end - progress);
}

void add_reason(Line& line, step_rule::Failure failure, const step_rule::Step& s) {
    using step_rule::Failure;
    switch (failure) {
    case Failure::not_sent: line.text("nothing was sent"); return;
    case Failure::send_failed:
        line.format("not sent: send result %d, %s", s.send_status, result::text(s.send_status));
        return;
    case Failure::read_failed:
        line.format("no answer: read result %d, %s", s.read_status, result::text(s.read_status));
        return;
    case Failure::out_of_turn:
        line.format("answered out of turn by %d %s", s.answer_id, catalogue::name(s.answer_id));
        return;
    case Failure::unit_result: line.format("the unit answered with result %d", s.unit_result); return;
    case Failure::none: return;
    }
}

}  // namespace

Step_Outcome step_outcome(const Command_Info* command, Send_Outcome send, std::uint8_t read_status,
                          const Message_Record& record) {
    step_rule::Step step{command->message_id, send.sent,           send.status,
                         read_status,          0,                   catalogue::NO_RESULT};
    if (read_delivered(read_status)) {
        step.answer_id = record.message_id;
        step.unit_result = step_rule::unit_result(record.message_id, record.data);
    }
    return {command, step};
}

void format_verdict(const Step_Outcome* steps, std::size_t count, char (&line)[VERDICT_SIZE]) {
    Line out(line, VERDICT_SIZE);
    std::size_t failures = 0;
    for (std::size_t i = 0; i < count; ++i)
        failures += step_rule::judge(steps[i].step) != step_rule::Failure::none;
    if (failures == 0) {
        out.format("wuk: all %d steps done, the unit reported success", static_cast<int>(count));
        return;
    }
    out.format("wuk: %d of %d steps failed: ", static_cast<int>(failures), static_cast<int>(count));
    const char* separator = "";
    for (std::size_t i = 0; i < count; ++i) {
        const Step_Outcome& s = steps[i];
        const step_rule::Failure failure = step_rule::judge(s.step);
        if (failure == step_rule::Failure::none) continue;
        out.format("%s%.*s (", separator, name_length(s.command->progress), s.command->progress);
        add_reason(out, failure, s.step);
        out.text(")");
        separator = "; ";
    }
}

void format_connect_failure(std::uint8_t status, char (&line)[VERDICT_SIZE]) {
    Line out(line, VERDICT_SIZE);
    out.format("wuk: could not connect (result %d: %s): nothing was sent", status, result::text(status));
}
