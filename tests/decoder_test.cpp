// The response reader and decoder: the console text of every record, on
// both channels. The tests run with TZ=UTC0 in the environment.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "initialization.h"
#include "program_fixture.h"
#include "responses.h"

namespace {

// One record as the fake link delivers it, with the console text Read must give for it. The texts
// are compared exactly, so a record that prints just its ID has no newline.
struct Response_Case {
    // Also becomes the test's name suffix, so GoogleTest needs it unique and made of letters,
    // digits and underscores.
    const char* name;
    std::uint16_t message_id;
    std::vector<std::uint8_t> data;  // D0 onwards
    // Differs from silent where the text depends on the setting: 2483 with {6, 1} adds a result
    // line and a status line here, while silent keeps just the ID.
    const char* shown;   // what Read prints with info_to_screen 1
    const char* silent;  // ... and with info_to_screen 0
};

// 1700000000 seconds is Tue Nov 14 22:13:20 2023 UTC: D4 00 f1 53 65.
const Response_Case RESPONSES[] = {
    {"version", 2772,
     {'W', 'K', '0', '4', '2', '1', '1', '7',  // D0..D7 serial number
      '0', '1', '0', '7'},                     // D8..D11 software version
     "Read command ID: 2772   Serial number: WK042117\n   Software version: 01.0.7\n",
     "Read command ID: 2772   Serial number: WK042117\n   Software version: 01.0.7\n"},
    {"unit_status", 2752,
     {7, 2, 255},  // D0 message status, D1 and D2 status values
     "Read command ID: 2752Message ID: 2752\nMessage status: 7\nWuk Status: 2 255\n",
     "Read command ID: 2752Message ID: 2752\nMessage status: 7\nWuk Status: 2 255\n"},
    {"time", 2460,
     {0, 0, 0, 0,              // D0 result 0
      0x00, 0xf1, 0x53, 0x65,  // D4 1700000000
      0xe7, 0x03},             // D8 999 ms
     "Read command ID: 2460   Local Time: Tue Nov 14 22:13:20 2023\n"
     "   Unix time: 1700000000\n   ms: 999\n",
     "Read command ID: 2460   Local Time: Tue Nov 14 22:13:20 2023\n"
     "   Unix time: 1700000000\n   ms: 999\n"},
    {"time_with_failure_result", 2460,
     {200, 0, 0, 0, 0x00, 0xf1, 0x53, 0x65, 0x05, 0x00},
     "Read command ID: 2460 Response for 2460 - Read returned 200\n"
     "   Local Time: Tue Nov 14 22:13:20 2023\n   Unix time: 1700000000\n   ms: 5\n",
     "Read command ID: 2460   Local Time: Tue Nov 14 22:13:20 2023\n"
     "   Unix time: 1700000000\n   ms: 5\n"},
    {"trx_power_mode", 1405, {0, 0, 2},
     "Read command ID: 1405 Response for 1405 - Read returned 0x00 0x02\n",
     "Read command ID: 1405"},
    {"trx_carrier_frequency", 1406, {0, 10, 255},
     "Read command ID: 1406 Response for 1406 - Read returned 0x0a 0xff\n",
     "Read command ID: 1406"},
    {"trx_uplink_parameters", 1407, {9, 0x80, 0x01},
     "Read command ID: 1407 Response for 1407 - Read returned 0x80 0x01\n",
     "Read command ID: 1407"},
    {"trx_response", 1408, {0, 0, 1},
     "Read command ID: 1408 Response for 1408 - Read returned 0x00 0x01\n",
     "Read command ID: 1408"},
    {"ignored_1423", 1423, {1, 2, 3}, "Read command ID: 1423", "Read command ID: 1423"},
    {"link_mode_ok", 2450, {0}, "Read command ID: 2450", "Read command ID: 2450"},
    {"link_mode_failed", 2450, {1},
     "Read command ID: 2450 Response for 2450 - Read returned 1\n", "Read command ID: 2450"},
    {"dsrc_configuration_ok", 2455, {0, 9, 9}, "Read command ID: 2455", "Read command ID: 2455"},
    {"dsrc_configuration_failed", 2455, {255},
     "Read command ID: 2455 Response for 2455 - Read returned 255\n", "Read command ID: 2455"},
    {"bst_configuration_failed", 2457, {3},
     "Read command ID: 2457 Response for 2457 - Read returned 3\n", "Read command ID: 2457"},
    {"set_time_failed", 2459, {17},
     "Read command ID: 2459 Response for 2459 - Read returned 17\n", "Read command ID: 2459"},
    {"transaction_status", 2483, {0, 200},
     "Read command ID: 2483Transaction Status: 200\n", "Read command ID: 2483"},
    {"transaction_status_failed", 2483, {6, 1},
     "Read command ID: 2483 Response for 2483 - Read returned 6\nTransaction Status: 1\n",
     "Read command ID: 2483"},
    {"single_bst_unhandled", 17, {0},
     "Read command ID: 17Unhandled Control Message 17\n",
     "Read command ID: 17Unhandled Control Message 17\n"},
    {"id_zero_unhandled", 0, {},
     "Read command ID: 0Unhandled Control Message 0\n",
     "Read command ID: 0Unhandled Control Message 0\n"},
    {"highest_id_unhandled", 65535, {},
     "Read command ID: 65535Unhandled Control Message 65535\n",
     "Read command ID: 65535Unhandled Control Message 65535\n"},
};

// GoogleTest finds this by argument-dependent lookup and names the row in a failure message;
// without it the struct's raw bytes would be dumped.
void PrintTo(const Response_Case& c, std::ostream* os) { *os << c.name; }

// Takes the parameter interface separately, as Program_Test is already a GoogleTest fixture;
// TestWithParam would add a second testing::Test base.
class Decoder : public Program_Test, public ::testing::WithParamInterface<Response_Case> {};

// Plays one row through Read and returns what it printed. The link is reset first, so the queued
// record is the one Read gets, and the local capture covers this call alone.
std::string read_once(const Response_Case& c, std::uint8_t shown) {
    fake_link::reset();
    fake_link::state().reads.push_back({0, c.message_id, c.data});
    info_to_screen = shown;
    Stdout_Capture capture;
    // Read's 0 reports the transfer, not the record: rows with failure results or unhandled IDs
    // must return 0 as well.
    EXPECT_EQ(Read(), 0);
    return capture.text();
}

TEST_P(Decoder, PrintsTheRecordOnBothChannels) {
    const Response_Case& c = GetParam();
    EXPECT_EQ(read_once(c, 1), c.shown);
    EXPECT_EQ(read_once(c, 0), c.silent);
}

INSTANTIATE_TEST_SUITE_P(EveryMessage, Decoder, ::testing::ValuesIn(RESPONSES),
                         [](const auto& info) { return std::string(info.param.name); });

// The serial number is eight raw bytes, not a C string: the zeros inside it must be printed, and
// the C in D7 must still appear after four of them.
TEST_F(Program_Test, SerialNumberKeepsItsZeroBytes) {
    script_read(0, 2772, {'A', 0, 'B', 0, 0, 0, 0, 'C', '1', '2', '3', '4'});
    capture();
    Read();
    // The length is given because a plain literal would end at the first zero: 39 characters of
    // label, 8 serial bytes and the newline make 48.
    const std::string expected("Read command ID: 2772   Serial number: A\0B\0\0\0\0C\n", 48);
    EXPECT_EQ(output().substr(0, expected.size()), expected);
}

// Result 1 is decoded just like 0, with no error line; the failure cases of the next test start at
// 2.
TEST_F(Program_Test, ReadResultOneCountsAsSuccess) {
    script_read(1, 2455, {0});
    capture();
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(output(), "Read command ID: 2455");
}

// For these results Read returns 1 and prints the result as two hex digits, so 11 shows as 0x0b.
// Setting info_to_screen to 0 does not silence this line.
TEST_F(Program_Test, FailedReadPrintsItsLineOnBothChannels) {
    const struct {
        std::uint8_t result;
        const char* line;
    } cases[] = {
        {2, "Error at read!! 0x02 Handle it!!\n"},
        {0x0b, "Error at read!! 0x0b Handle it!!\n"},
        {255, "Error at read!! 0xff Handle it!!\n"},
    };
    for (const auto& c : cases) {
        for (const std::uint8_t shown : {1, 0}) {
            fake_link::reset();
            info_to_screen = shown;
            // A marker that differs from the queued record's 2460: if Read decoded the failed
            // record, the ID would no longer be 2772.
            R_Command.message_id = 2772;
            script_read(c.result, 2460, {1});
            capture();
            EXPECT_EQ(Read(), 1);
            EXPECT_EQ(output(), c.line) << "result " << int(c.result);
            EXPECT_EQ(R_Command.message_id, 2772) << "a failed read is not decoded";
        }
    }
}

// D4..D7 hold four 0xff bytes, which are -1 as a signed 32-bit value; taken as unsigned they would
// print 4294967295.
TEST_F(Program_Test, TimeOfNegativeSecondsIsPrintedOrNamedUnconvertible) {
    // -1 is 23:59:59 on the last day of 1969 where the runtime converts it;
    // where it cannot, the line says so instead of failing.
    script_read(0, 2460, {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0});
    const std::time_t minus_one = -1;
    // Asks the runtime beforehand, so the expected line follows what localtime can do on this
    // platform.
    const bool convertible = std::localtime(&minus_one) != nullptr;
    capture();
    Read();
    const std::string local = convertible ? "   Local Time: Wed Dec 31 23:59:59 1969\n"
                                          : "   Local Time: not convertible (-1 seconds)\n";
    // The Unix time and milliseconds are expected even when the local time cannot be converted.
    EXPECT_EQ(output(), "Read command ID: 2460" + local + "   Unix time: -1\n   ms: 0\n");
}

}  // namespace
