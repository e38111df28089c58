// The replaying wuketc_gen: put in place of the controller library, it
// answers every call from a log of the tracing library (WUKETC_REPLAY). It
// opens no socket and loads no library: each call returns the result
// recorded for that call in turn, and each etc_Read fills the message ID and
// the whole data area with the recorded bytes. Each etc_Write is compared
// with the recorded request; a difference is reported on standard error and
// the replay goes on with the recorded result.
//
// Entries, read at the first call:
//   WUKETC_REPLAY         the log
//   WUKETC_REPLAY_RUN     which run of the log, 1 for the first (default: the last)
//   WUKETC_REPLAY_IGNORE  data offsets left out of the comparison (ignore_list.h)
//   WUKETC_REPLAY_PACE    1: take each call's recorded duration; 0 (or unset): not
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue.h"
#include "controller_link.h"
#include "fields.h"
#include "ignore_list.h"
#include "os_time.h"
#include "replay_log.h"
#include "results.h"
#include "trace_format.h"

namespace {

constexpr char PACE_ENTRY[] = "WUKETC_REPLAY_PACE";
// A recorded duration is taken up to this long, so that a damaged log
// cannot stall the run.
constexpr double MAX_PACE_SECONDS = 5.0;

enum class State { not_started, replaying, stopped };

struct Replay {
    State state;
    std::uint8_t stop_result;  // every call's result once stopped
    bool pace;
    std::uint64_t calls;
    std::uint8_t data[MESSAGE_DATA_SIZE];  // the recorded data area, parsed
};

Replay replay;

void start() {
    // Unset or empty: 0. Anything else but 0 or 1 (yes, 2, 1.0) is refused
    // rather than taken for one of them.
    const char* pace = std::getenv(PACE_ENTRY);
    if (pace != nullptr && *pace != '\0' && std::strcmp(pace, "0") != 0 && std::strcmp(pace, "1") != 0) {
        std::fprintf(stderr, "wuketc_gen replay: %s must be 0 or 1\n", PACE_ENTRY);
        replay.state = State::stopped;
        replay.stop_result = replay_result::NO_LOG;
        return;
    }
    replay.pace = pace != nullptr && std::strcmp(pace, "1") == 0;
    ignore_list::load();
    const std::uint8_t opened = replay_log::open();
    replay.state = opened == replay_result::OK ? State::replaying : State::stopped;
    replay.stop_result = opened;
}

// The recorded call for this one, or a result of the replay's own.
std::uint8_t next_call(trace_format::Function function, trace_format::Call* call) {
    if (replay.state == State::not_started) start();
    if (replay.state == State::stopped) return replay.stop_result;
    const std::uint64_t number = ++replay.calls;
    std::uint8_t status = replay_log::next(number, call, replay.data);
    if (status == replay_result::OK && call->function != function) {
        std::fprintf(stderr, "wuketc_gen replay: %s:%lu: call %llu is %s, the log has %s\n",
                     replay_log::file_name(), replay_log::line_number(),
                     static_cast<unsigned long long>(number), trace_format::function_name(function),
                     trace_format::function_name(call->function));
        status = replay_result::WRONG_FUNCTION;
    }
    if (status != replay_result::OK) {
        replay.state = State::stopped;
        replay.stop_result = status;
        return status;
    }
    if (replay.pace)
        os_time::sleep_us(std::llround(
            (call->duration < MAX_PACE_SECONDS ? call->duration : MAX_PACE_SECONDS) * 1e6));
    return replay_result::OK;
}

void report_line(const char* text) {
    std::fprintf(stderr, "wuketc_gen replay: %s:%lu: call %llu etc_Write %s\n",
                 replay_log::file_name(), replay_log::line_number(),
                 static_cast<unsigned long long>(replay.calls), text);
}

void report_difference(const char* what, unsigned now, unsigned recorded, const char* format) {
    char text[160];
    std::snprintf(text, sizeof text, format, what, now, recorded);
    report_line(text);
}

// A differing data byte, named by the field that holds it: a number's
// whole value ("BeaconId (D8) is 138, recorded 71"), else the byte.
void report_data_difference(std::uint16_t id, std::size_t offset, const std::uint8_t* data) {
    const fields::Field* f = fields::at(id, fields::Direction::request, offset);
    char text[200];
    if (f != nullptr && f->kind != fields::Kind::characters && f->kind != fields::Kind::bytes) {
        std::snprintf(text, sizeof text, "%u %s: %s (D%u) is %lld, recorded %lld",
                      static_cast<unsigned>(id), catalogue::name(id), f->label,
                      static_cast<unsigned>(f->offset), static_cast<long long>(fields::value(*f, data)),
                      static_cast<long long>(fields::value(*f, replay.data)));
    } else {
        std::snprintf(text, sizeof text, "%u %s: %s%sD%u is 0x%02x, recorded 0x%02x",
                      static_cast<unsigned>(id), catalogue::name(id), f ? f->label : "", f ? ", " : "",
                      static_cast<unsigned>(offset), data[offset], replay.data[offset]);
    }
    report_line(text);
}

// Reports the first difference between this write and the recorded one.
void compare_write(const trace_format::Call& recorded, const std::uint16_t* message_id,
                   const std::uint8_t* data) {
    if ((message_id != nullptr) != recorded.message_id_given || (data != nullptr) != recorded.data_given) {
        report_difference("pointer", message_id != nullptr && data != nullptr,
                          recorded.message_id_given && recorded.data_given,
                          "%s arguments: given %u, recorded %u (1: both pointers set)");
        return;
    }
    if (message_id == nullptr) return;
    if (*message_id != recorded.message_id) {
        report_difference("message ID", *message_id, recorded.message_id, "%s %u, recorded %u");
        return;
    }
    if (data == nullptr) return;
    for (std::size_t offset = 0; offset < MESSAGE_DATA_SIZE; ++offset) {
        if (data[offset] == replay.data[offset] || ignore_list::ignored(*message_id, offset)) continue;
        report_data_difference(*message_id, offset, data);
        return;
    }
}

}  // namespace

extern "C" {

WUKETC_API std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t*, int, int, int, int, int) {
    trace_format::Call call;
    const std::uint8_t status = next_call(trace_format::Function::etc_Init, &call);
    return status == replay_result::OK ? call.result : status;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t* message_id,
                                              const std::uint8_t* data) {
    trace_format::Call call;
    const std::uint8_t status = next_call(trace_format::Function::etc_Write, &call);
    if (status != replay_result::OK) return status;
    compare_write(call, message_id, data);
    return call.result;
}

WUKETC_API std::uint8_t WUKETC_CALL etc_Read(std::uint16_t* message_id, std::uint8_t* data) {
    trace_format::Call call;
    const std::uint8_t status = next_call(trace_format::Function::etc_Read, &call);
    if (status != replay_result::OK) return status;
    if (message_id != nullptr && call.message_id_given) *message_id = call.message_id;
    if (data != nullptr && call.data_given) std::memcpy(data, replay.data, MESSAGE_DATA_SIZE);
    return call.result;
}

}  // extern "C"
