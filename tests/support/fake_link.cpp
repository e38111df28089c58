/*
 * Stands in for the controller library: each entry point notes its arguments or counts the call in
 * one shared state, logs the call by name, and returns the result the test set there. Reads are
 * served from a queue, and logging a call also checks whether printed text is still unflushed at
 * that moment.
 */
#include "fake_link.h"

#include <algorithm>
#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#define fileno _fileno
#define lseek _lseek
#else
#include <unistd.h>
#endif

namespace {

// A file stream's position runs ahead of its descriptor's by the text that
// waits in its buffer. Elsewhere (a pipe, a terminal) neither is known.
bool text_waiting_in_stdout() {
    const long stream = std::ftell(stdout);
    const long descriptor = static_cast<long>(lseek(fileno(stdout), 0, SEEK_CUR));
    // With "waiting" unflushed in an empty file, the stream stands at 7 and the descriptor at 0.
    // On a pipe both calls return -1, which counts as nothing waiting.
    return stream >= 0 && descriptor >= 0 && stream != descriptor;
}

}  // namespace

namespace fake_link {

State& state() {
    static State s;
    return s;
}

// Restores the defaults too, such as 0x7E for reads past the script.
void reset() { state() = State{}; }

void record_call(const std::string& call) {
    state().calls.push_back(call);
    if (text_waiting_in_stdout()) state().calls_with_text_waiting.push_back(call);
}

}  // namespace fake_link

extern "C" {

std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t* address, int port1, int port2, int port3,
                                  int port4, int final_byte) {
    auto& s = fake_link::state();
    fake_link::Init_Call call{};
    std::copy(address, address + 4, call.address.begin());
    call.ports = {port1, port2, port3, port4};
    call.final_byte = final_byte;
    s.inits.push_back(call);
    fake_link::record_call("init");
    return s.init_result;
}

std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t* message_id, const std::uint8_t* data) {
    auto& s = fake_link::state();
    fake_link::Written written{};
    written.message_id = *message_id;
    // Copies the full data area, so the caller must pass MESSAGE_DATA_SIZE bytes however short its
    // message is.
    std::copy(data, data + MESSAGE_DATA_SIZE, written.data.begin());
    s.writes.push_back(written);
    fake_link::record_call("write " + std::to_string(*message_id));
    return s.write_result;
}

std::uint8_t WUKETC_CALL etc_Read(std::uint16_t* message_id, std::uint8_t* data) {
    auto& s = fake_link::state();
    ++s.read_calls;
    fake_link::record_call("read");
    if (s.reads.empty()) return s.exhausted_result;
    // Copied, because pop_front destroys the queue's own entry.
    const fake_link::Scripted_Read next = s.reads.front();
    s.reads.pop_front();
    if (read_delivered(next.result)) {
        *message_id = next.message_id;
        std::copy(next.data.begin(), next.data.end(), data);
    }
    return next.result;
}

}  // extern "C"
