// Link-time fakes of the controller library and, where the program's own
// runtime layer would provide them, of _putenv, _ftime and Sleep
// (fake_platform.cpp): they record every call and answer from a script, so
// the program's encoder, decoder and run can be checked without a unit. The
// fakes keep one state, which one reset clears.
#ifndef WUK_TESTS_FAKE_LINK_H
#define WUK_TESTS_FAKE_LINK_H

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "controller_link.h"
#include "platform.h"

namespace fake_link {

struct Init_Call {
    std::array<std::uint8_t, 4> address;
    std::array<int, 4> ports;
    int final_byte;
};

struct Written {
    std::uint16_t message_id;
    std::array<std::uint8_t, MESSAGE_DATA_SIZE> data;  // the whole data area as passed
};

struct Scripted_Read {
    std::uint8_t result;
    std::uint16_t message_id;
    std::vector<std::uint8_t> data;  // D0 onwards; the rest of the area is left as it was
};

// What the fakes do and saw. Reset before each test.
struct State {
    std::uint8_t init_result = 0;
    std::uint8_t write_result = 0;
    std::deque<Scripted_Read> reads;
    // Result of a read when the script is used up.
    std::uint8_t exhausted_result = 0x7E;

    std::vector<Init_Call> inits;
    std::vector<Written> writes;
    int read_calls = 0;
    // Every call in order: "init", "write <id>", "read", and the fake
    // runtime's pauses as "sleep <ms>".
    std::vector<std::string> calls;
    // The calls made while text written to standard output still waited in
    // its buffer, unseen by a reader (known only while standard output is
    // captured into a file).
    std::vector<std::string> calls_with_text_waiting;

    // The fake runtime: what _ftime reports, and every _putenv entry in order.
    struct _timeb clock {};
    std::vector<std::string> environment;
};

State& state();
void reset();

// Adds a call to the log.
void record_call(const std::string& call);

}  // namespace fake_link

#endif
