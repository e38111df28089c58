#include "verdict.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "catalogue.h"
#include "results.h"

namespace {

// Appends to a line, cut at its size.
class Line_Builder {
public:
    explicit Line_Builder(char (&line)[VERDICT_SIZE]) : line_(line) { line_[0] = '\0'; }

    __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
        if (used_ >= VERDICT_SIZE - 1) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line_ + used_, VERDICT_SIZE - used_, format, args);
        va_end(args);
        if (n > 0) used_ = std::min(VERDICT_SIZE - 1, used_ + static_cast<std::size_t>(n));
    }

private:
    char* line_;
    std::size_t used_ = 0;
};

// The command's name: its progress line up to " - " or the newline.
int name_length(const char* progress) {
    const char* end = std::strstr(progress, " - ");
    if (end == nullptr) end = progress + std::strcspn(progress, "\n");
    return static_cast<int>(end - progress);
}

bool failed(const Step_Outcome& s) {
    return !s.send.sent || s.send.status != 0 || !read_delivered(s.read_status) ||
           s.answer_id != s.command->message_id || s.unit_result > 0;
}

void add_reason(Line_Builder& line, const Step_Outcome& s) {
    if (!s.send.sent)
        line.add("nothing was sent");
    else if (s.send.status != 0)
        line.add("not sent: send result %d, %s", s.send.status, result::text(s.send.status));
    else if (!read_delivered(s.read_status))
        line.add("no answer: read result %d, %s", s.read_status, result::text(s.read_status));
    else if (s.answer_id != s.command->message_id)
        line.add("answered out of turn by %d %s", s.answer_id, catalogue::name(s.answer_id));
    else
        line.add("the unit answered with result %d", s.unit_result);
}

}  // namespace

Step_Outcome step_outcome(const Command_Info* command, Send_Outcome send, std::uint8_t read_status,
                          const Message_Record& record) {
    Step_Outcome outcome{command, send, read_status, 0, catalogue::NO_RESULT};
    if (!read_delivered(read_status)) return outcome;
    outcome.answer_id = record.message_id;
    const catalogue::Message_Info* message = catalogue::find(record.message_id);
    if (message != nullptr && message->result_offset != catalogue::NO_RESULT)
        outcome.unit_result = record.data[message->result_offset];
    return outcome;
}

void format_verdict(const Step_Outcome* steps, std::size_t count, char (&line)[VERDICT_SIZE]) {
    Line_Builder out(line);
    std::size_t failures = 0;
    for (std::size_t i = 0; i < count; ++i) failures += failed(steps[i]);
    if (failures == 0) {
        out.add("wuk: all %d steps done, the unit reported success", static_cast<int>(count));
        return;
    }
    out.add("wuk: %d of %d steps failed: ", static_cast<int>(failures), static_cast<int>(count));
    const char* separator = "";
    for (std::size_t i = 0; i < count; ++i) {
        const Step_Outcome& s = steps[i];
        if (!failed(s)) continue;
        out.add("%s%.*s (", separator, name_length(s.command->progress), s.command->progress);
        add_reason(out, s);
        out.add(")");
        separator = "; ";
    }
}

void format_connect_failure(std::uint8_t status, char (&line)[VERDICT_SIZE]) {
    Line_Builder out(line);
    out.add("wuk: could not connect (result %d: %s): nothing was sent", status, result::text(status));
}
