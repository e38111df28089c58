#include "verdict.h"

#include <cstring>

#include "catalogue.h"
#include "line.h"
#include "responses.h"
#include "results.h"

namespace {

using step_rule::Failure;

// What a failed step is said to have failed for; steps with equal reasons
// are named together. `detail` is the send or read result, or the ID of
// the record read out of turn; SHIFTED for a step that read an unasked
// record, or an earlier step's answer, in a run where the unit sent
// records unasked.
constexpr int SHIFTED = -1;
struct Reason {
    Failure failure;
    int detail;
    bool operator==(const Reason& other) const {
        return failure == other.failure && detail == other.detail;
    }
};

// The steps of a run, with what the verdict asks of them.
struct Run {
    const Step_Outcome* steps;
    std::size_t count;

    Failure failure(std::size_t i) const { return step_rule::judge(steps[i].step); }

    // Read out of turn: a record the unit sent unasked.
    bool unasked(std::size_t i) const {
        return failure(i) == Failure::out_of_turn && catalogue::is_unsolicited(steps[i].step.answer_id);
    }

    // Read out of turn: the answer to an earlier step, which read another
    // record in its place.
    bool late(std::size_t i) const {
        if (failure(i) != Failure::out_of_turn) return false;
        const std::uint16_t id = steps[i].step.answer_id;
        for (std::size_t j = 0; j < i; ++j)
            if (steps[j].step.request_id == id && steps[j].step.answer_id != id) return true;
        return false;
    }

    bool any_unasked() const {
        for (std::size_t i = 0; i < count; ++i)
            if (unasked(i)) return true;
        return false;
    }

    Reason reason(std::size_t i) const {
        const step_rule::Step& s = steps[i].step;
        switch (failure(i)) {
        case Failure::send_failed: return {Failure::send_failed, s.send_status};
        case Failure::read_failed: return {Failure::read_failed, s.read_status};
        case Failure::out_of_turn:
            if ((unasked(i) || late(i)) && any_unasked()) return {Failure::out_of_turn, SHIFTED};
            return {Failure::out_of_turn, s.answer_id};
        case Failure::none:
        case Failure::not_sent:
        case Failure::unit_result: break;
        }
        return {failure(i), 0};
    }

    // Step i failed for `r`.
    bool failed_for(std::size_t i, const Reason& r) const {
        return i < count && failure(i) != Failure::none && reason(i) == r;
    }

    std::size_t failed_count(const Reason& r) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < count; ++i) n += failed_for(i, r);
        return n;
    }
};

// "unasked records 2483 x2, 1408 x2 pushed 2 answers late; ": each ID in
// the order it first came, how many times.
void add_unasked(Line& out, const Run& run) {
    out.text("unasked records");
    const char* separator = " ";
    int late = 0;
    for (std::size_t i = 0; i < run.count; ++i) {
        late += run.late(i);
        if (!run.unasked(i)) continue;
        const std::uint16_t id = run.steps[i].step.answer_id;
        int times = 0, before = 0;  // records of this ID, and those before step i
        for (std::size_t j = 0; j < run.count; ++j) {
            const bool same = run.unasked(j) && run.steps[j].step.answer_id == id;
            times += same;
            before += same && j < i;
        }
        if (before > 0) continue;
        out.format("%s%d x%d", separator, id, times);
        separator = ", ";
    }
    if (late > 0) out.format(" pushed %d answer%s late", late, late == 1 ? "" : "s");
    out.text("; ");
}

// "step 3", "steps 1-2, 6-8": the steps (numbered from 1) that failed for `r`.
void add_steps(Line& out, const Run& run, const Reason& r) {
    out.text(run.failed_count(r) == 1 ? "step " : "steps ");
    const char* separator = "";
    for (std::size_t i = 0; i < run.count; ++i) {
        if (!run.failed_for(i, r) || (i > 0 && run.failed_for(i - 1, r))) continue;
        std::size_t last = i;
        while (run.failed_for(last + 1, r)) ++last;
        out.format("%s%d", separator, static_cast<int>(i + 1));
        if (last > i) out.format("-%d", static_cast<int>(last + 1));
        separator = ", ";
    }
}

void add_reason(Line& out, const Run& run, const Reason& r) {
    const auto code = static_cast<std::uint8_t>(r.detail);
    switch (r.failure) {
    case Failure::not_sent: out.text("nothing was sent"); return;
    case Failure::send_failed: out.format("not sent (result %d, %s)", code, result::text(code)); return;
    case Failure::read_failed:
        out.format("no answer (read result %d, %s)", code, result::text(code));
        return;
    case Failure::out_of_turn:
        if (r.detail == SHIFTED)
            out.text("answered out of turn");
        else
            out.format("answered out of turn by %d %s", r.detail,
                       catalogue::name(static_cast<std::uint16_t>(r.detail)));
        return;
    case Failure::unit_result: {
        out.text(run.failed_count(r) == 1 ? "the unit answered with result "
                                          : "the unit answered with results ");
        const char* separator = "";
        for (std::size_t i = 0; i < run.count; ++i) {
            if (!run.failed_for(i, r)) continue;
            out.format("%s%d", separator, run.steps[i].step.unit_result);
            separator = ", ";
        }
        return;
    }
    case Failure::none: return;
    }
}

// The data of the run's first version answer, or null.
const std::uint8_t* version_answer(const Run& run) {
    for (std::size_t i = 0; i < run.count; ++i) {
        const step_rule::Step& s = run.steps[i].step;
        if (read_delivered(s.read_status) && s.answer_id == msg::VERSION) return run.steps[i].version;
    }
    return nullptr;
}

// "unit WK042117 (software 01.0.7)"; characters outside printable ASCII
// show as '.'. Whether the serial number is the simulator's.
bool add_unit(Line& out, const std::uint8_t* data) {
    using namespace version_response;
    char shown[EXTENT];
    for (std::size_t k = 0; k < EXTENT; ++k)
        shown[k] = data[k] >= 32 && data[k] < 127 ? static_cast<char>(data[k]) : '.';
    out.format("unit %.*s (software ", static_cast<int>(SERIAL_SIZE), shown + D_SERIAL);
    const char* v = shown + D_VERSION;
    out.format(SOFTWARE_VERSION_FORMAT, v[0], v[1], v[2], v[3]);
    out.text(")");
    return std::strncmp(shown + D_SERIAL, SIMULATOR_PREFIX, sizeof SIMULATOR_PREFIX - 1) == 0;
}

constexpr char SIMULATOR_NOTE[] = ": this was wuk-sim, not a unit";

}  // namespace

Step_Outcome step_outcome(const Command_Info* command, Send_Outcome send, std::uint8_t read_status,
                          const Message_Record& record) {
    Step_Outcome outcome{command,
                         {command->message_id, send.sent, send.status, read_status, 0,
                          catalogue::NO_RESULT},
                         {}};
    if (read_delivered(read_status)) {
        outcome.step.answer_id = record.message_id;
        outcome.step.unit_result = step_rule::unit_result(record.message_id, record.data);
        if (record.message_id == msg::VERSION)
            std::memcpy(outcome.version, record.data, sizeof outcome.version);
    }
    return outcome;
}

void format_verdict(const Step_Outcome* steps, std::size_t count, char (&line)[VERDICT_SIZE]) {
    const Run run{steps, count};
    Line out(line, VERDICT_SIZE);
    std::size_t failures = 0;
    for (std::size_t i = 0; i < count; ++i) failures += run.failure(i) != Failure::none;
    const std::uint8_t* version = version_answer(run);
    bool simulator = false;
    if (failures == 0) {
        out.format("wuk: all %d steps done, ", static_cast<int>(count));
        if (version)
            simulator = add_unit(out, version);
        else
            out.text("the unit");
        out.text(" reported success");
    } else {
        out.format("wuk: %d of %d steps failed", static_cast<int>(failures), static_cast<int>(count));
        if (version) {
            out.text(", ");
            simulator = add_unit(out, version);
        }
        const char* separator = ": ";
        for (std::size_t i = 0; i < count; ++i) {
            if (run.failure(i) == Failure::none) continue;
            const Reason r = run.reason(i);
            bool told = false;  // with an earlier step
            for (std::size_t j = 0; j < i; ++j) told = told || run.failed_for(j, r);
            if (told) continue;
            out.text(separator);
            if (r.failure == Failure::out_of_turn && r.detail == SHIFTED) add_unasked(out, run);
            add_steps(out, run, r);
            out.text(": ");
            add_reason(out, run, r);
            separator = "; ";
        }
    }
    if (simulator) out.text(SIMULATOR_NOTE);
}

void format_init_failure(std::uint8_t status, char (&line)[VERDICT_SIZE]) {
    Line out(line, VERDICT_SIZE);
    const char* text = result::text(status);
    switch (result::source(status)) {
    case result::Source::link:
        out.format("wuk: could not connect (result %d: %s)", status, text);
        break;
    case result::Source::trace:
        out.format("wuk: could not start: the %s (result %d)", text, status);
        break;
    case result::Source::replay:
        out.format("wuk: could not start: %s (replay result %d)", text, status);
        break;
    }
    out.text(": nothing was sent");
}
