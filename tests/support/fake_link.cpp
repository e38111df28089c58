#include "fake_link.h"

#include <algorithm>

namespace fake_link {

State& state() {
    static State s;
    return s;
}

void reset() { state() = State{}; }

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
    s.calls.push_back("init");
    return s.init_result;
}

std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t* message_id, const std::uint8_t* data) {
    auto& s = fake_link::state();
    fake_link::Written written{};
    written.message_id = *message_id;
    std::copy(data, data + MESSAGE_DATA_SIZE, written.data.begin());
    s.writes.push_back(written);
    s.calls.push_back("write " + std::to_string(*message_id));
    return s.write_result;
}

std::uint8_t WUKETC_CALL etc_Read(std::uint16_t* message_id, std::uint8_t* data) {
    auto& s = fake_link::state();
    ++s.read_calls;
    s.calls.push_back("read");
    if (s.reads.empty()) return s.exhausted_result;
    const fake_link::Scripted_Read next = s.reads.front();
    s.reads.pop_front();
    if (read_delivered(next.result)) {
        *message_id = next.message_id;
        std::copy(next.data.begin(), next.data.end(), data);
    }
    return next.result;
}

}  // extern "C"
