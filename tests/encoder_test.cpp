// The command encoder: request bytes, progress and error lines of every code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Control.h"
#include "initialization.h"
#include "program_fixture.h"

namespace {

// One command code and what it causes: the request that goes out, its progress line, and the error
// line when the send fails. Three tests share each row.
struct Request_Case {
    const char* name;
    // Only its low 8 bits select the command: 309 is 256 + 53, so that row expects what code 53
    // sends.
    int code;
    std::uint16_t message_id;
    std::vector<std::uint8_t> data;  // D0 onwards; every later byte must be 0
    const char* progress;
    // Spelled out in full, as the texts are not uniform: code 33's has a leading space and two
    // spaces before the number.
    const char* error_255;  // the error line for an etc_Write result of 255
};

// At the built-in settings, lane_id 17 before the command. The rows show
// every built-in setting where it travels: info_to_screen 1 (the progress
// lines), g_frequency 9, g_sub_carrier 0, g_manual_bst 0, g_retr_cylce1..4
// 130, g_retr_nr1 5 and g_retr_nr2..4 0, no_of_applic 1 (one entry).
const Request_Case REQUESTS[] = {
    {"carrier_frequency", 33, 1406,
     {1, 0, 0, 9},  // D0 1, D3 g_frequency 9
     "SET_TRX_Carrier_Frequency - 1406\n", " Error in SET_TRX_Carrier_Frequency  255\n"},
    {"uplink_parameters", 34, 1407,
     {1, 2},  // D0 1, D1 g_sub_carrier 0 | 2
     "SET_TRX_Uplink_Parameters - 1407\n", " Error in SET_TRX_Uplink_Parameters 255\n"},
    {"power_on", 38, 1405,
     {1, 2},  // D0 1, D1 2 = on
     "SET MyPowerMode(ON) - 1405\n", "Error in SET MyPowerMode(ON) 255\n"},
    {"power_off", 39, 1405,
     {1, 0},  // D0 1, D1 0 = off
     "SET MyPowerMode(OFF) - 1405\n", "Error in SET MyPowerMode(OFF) 255\n"},
    {"dsrc_configuration", 48, 2455,
     {0,            // D0 not set
      0,            // D1 0
      0,            // D2 g_manual_bst
      0,            // D3 0
      20,           // D4 20
      0,            // D5 not set
      0x82, 0x00,   // D6 g_retr_cylce1 130
      0x82, 0x00,   // D8 g_retr_cylce2 130
      0x82, 0x00,   // D10 g_retr_cylce3 130
      0x82, 0x00,   // D12 g_retr_cylce4 130
      5, 0, 0, 0,   // D14..D17 g_retr_nr1..4
      0},           // D18 0
     "SET DSRC Configuration - 2455\n", "Error in SET DSRC Configuration 255\n"},
    {"bst_configuration", 49, 2457,
     {0, 0, 0, 0,          // D0..D3 not set
      3, 0,                // D4 3
      0, 0,                // D6 not set
      18, 0, 0, 0,         // D8 BeaconId 18
      0,                   // D12 g_sub_carrier
      1,                   // D13 one application entry
      0, 0, 1},            // entry 0: bytes 0, 1 zero, byte 2 one (lone entry)
     "SET BST Configuration - 2457 with BeaconId 18\n", "Error in SET BST Configuration 255\n"},
    {"get_time", 52, 2460, {}, "GET Time - 2460\n", "Error in GET Time 255\n"},
    {"link_single", 53, 2450,
     {0, 3},  // D1 3 = single
     "SET DSRC Link Mode(Single) - 2450\n", "Error in SET DSRC Link Mode(Single) 255\n"},
    {"link_off", 54, 2450,
     {0, 0},  // D1 0 = off
     "SET DSRC Link Mode(OFF) - 2450\n", "Error in SET DSRC Link Mode(OFF) 255\n"},
    {"get_version", 56, 2772, {}, "GET Wuk version - 2772\n", "Error in GET Wuk version 255\n"},
    {"read_status", 57, 2752, {}, "READ Wuk status - 2752\n", "Error in READ Wuk status 255\n"},
    {"low_8_bits_count", 309, 2450, {0, 3}, "SET DSRC Link Mode(Single) - 2450\n",
     "Error in SET DSRC Link Mode(Single) 255\n"},
};

void PrintTo(const Request_Case& c, std::ostream* os) { *os << c.name; }

class Encoder : public Program_Test, public ::testing::WithParamInterface<Request_Case> {};

// Checks the whole data area, not just the listed bytes, so an empty list demands all zeros. A
// failed ASSERT leaves this function but not the test that called it.
void expect_data(const fake_link::Written& written, const std::vector<std::uint8_t>& expected) {
    for (std::size_t i = 0; i < written.data.size(); ++i) {
        const std::uint8_t want = i < expected.size() ? expected[i] : 0;
        ASSERT_EQ(written.data[i], want) << "D" << i;
    }
}

// A successful send gives one progress line and one write. lane_id starts at 17 because the BST
// row expects BeaconId 18: the encoder advances it before use.
TEST_P(Encoder, SendsItsRequestAfterItsProgressLine) {
    const Request_Case& c = GetParam();
    lane_id = 17;
    capture();
    EXPECT_EQ(Control(c.code), 0);
    EXPECT_EQ(output(), c.progress);
    ASSERT_EQ(fake_link::state().writes.size(), 1u);
    EXPECT_EQ(fake_link::state().writes[0].message_id, c.message_id);
    expect_data(fake_link::state().writes[0], c.data);
}

// A failed send still makes Control return 0; the failure is told by the error line, which follows
// the progress line.
TEST_P(Encoder, ReportsAFailedSendWithItsErrorLine) {
    const Request_Case& c = GetParam();
    lane_id = 17;
    fake_link::state().write_result = 255;
    capture();
    EXPECT_EQ(Control(c.code), 0);
    EXPECT_EQ(output(), std::string(c.progress) + c.error_255);
}

TEST_P(Encoder, PrintsNothingWhileInfoToScreenIsOff) {
    const Request_Case& c = GetParam();
    info_to_screen = 0;
    // A failing result, so that both the progress and the error line would appear if the setting
    // were ignored.
    fake_link::state().write_result = 4;
    capture();
    Control(c.code);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(fake_link::state().writes.size(), 1u) << "the request is still sent";
}

INSTANTIATE_TEST_SUITE_P(EveryCode, Encoder, ::testing::ValuesIn(REQUESTS),
                         [](const auto& info) { return std::string(info.param.name); });

// SET Time's bytes come from the clock (see the pacing tests); its lines
// and message do not.
TEST_F(Program_Test, SetTimeLinesAndMessage) {
    // Three sends share one capture: a good one, a failed one, and a failed one with
    // info_to_screen 0. The expected text therefore has two progress lines, one error line and
    // nothing from the third.
    capture();
    Control(51);
    fake_link::state().write_result = 255;
    Control(51);
    info_to_screen = 0;
    Control(51);
    EXPECT_EQ(output(), "SET Time - 2459\nSET Time - 2459\nError in SET Time 255\n");
    ASSERT_EQ(fake_link::state().writes.size(), 3u);
    for (const auto& written : fake_link::state().writes) {
        EXPECT_EQ(written.message_id, 2459);
        EXPECT_EQ(written.data[0] | written.data[1] | written.data[2] | written.data[3], 0)
            << "D0..D3 not set";
        // D8 is the low byte and D9 the high one, and << binds before |: e7 03 gives 231 + 768 =
        // 999, the largest value allowed.
        EXPECT_LT(written.data[8] | written.data[9] << 8, 1000) << "milliseconds";
        for (std::size_t i = 10; i < written.data.size(); ++i) ASSERT_EQ(written.data[i], 0) << "D" << i;
    }
}

// While g_manual_bst is 0, code 55 neither prints nor sends; once it is 1, the same code does
// both, and the request's data is all zeros.
TEST_F(Program_Test, SingleBstIsSentOnlyWithManualBst) {
    capture();
    Control(55);
    EXPECT_EQ(output(), "");
    EXPECT_TRUE(fake_link::state().writes.empty());

    g_manual_bst = 1;
    fake_link::state().write_result = 9;
    capture();
    Control(55);
    EXPECT_EQ(output(), "Sending single BST\n Error in Sending BST 9\n");
    ASSERT_EQ(fake_link::state().writes.size(), 1u);
    EXPECT_EQ(fake_link::state().writes[0].message_id, 17);
    expect_data(fake_link::state().writes[0], {});
}

// Tries codes outside and between the listed ones; 0x100 + 58 is 314, whose low 8 bits are 58. No
// reset comes between the codes, so the empty writes list at the end speaks for all of them.
TEST_F(Program_Test, UnlistedCodesSendNothing) {
    for (const int code : {1, 32, 35, 50, 58, 255, 0x100 + 58}) {
        capture();
        EXPECT_EQ(Control(code), 0);
        EXPECT_EQ(output(), "Hey!! You missed something here in Control !!\n") << "code " << code;
    }
    info_to_screen = 0;
    capture();
    Control(58);
    EXPECT_EQ(output(), "");
    EXPECT_TRUE(fake_link::state().writes.empty());
}

// The low 8 bits of 256 are 0, so it counts as code 0. Unlike an unlisted code, it prints no
// complaint.
TEST_F(Program_Test, CodeZeroDoesNothing) {
    capture();
    EXPECT_EQ(Control(0), 0);
    EXPECT_EQ(Control(256), 0);
    EXPECT_EQ(output(), "");
    EXPECT_TRUE(fake_link::state().calls.empty());
}

// D1 is g_sub_carrier | 2, so 253 (0xFD) becomes 255. The case where 2 stays 2 tells OR from
// addition, which would give 4.
TEST_F(Program_Test, UplinkByteIsSubCarrierOrTwo) {
    const struct {
        std::uint8_t sub_carrier, d1;
    } cases[] = {{1, 3}, {2, 2}, {253, 255}, {0, 2}};
    for (const auto& c : cases) {
        fake_link::reset();
        g_sub_carrier = c.sub_carrier;
        Control(34);
        ASSERT_EQ(fake_link::state().writes.size(), 1u);
        EXPECT_EQ(fake_link::state().writes[0].data[1], c.d1) << "sub-carrier " << int(c.sub_carrier);
    }
}

// The settings all differ, so two swapped fields would show. Cycle 3's 0xFFFE arrives whole only
// if all 16 bits are carried.
TEST_F(Program_Test, DsrcConfigurationCarriesTheRetrySettings) {
    g_manual_bst = 7;
    g_retr_cylce1 = 0x0102;
    g_retr_cylce2 = 0x0304;
    g_retr_cylce3 = 0xFFFE;
    g_retr_cylce4 = 1;
    g_retr_nr1 = 11;
    g_retr_nr2 = 12;
    g_retr_nr3 = 13;
    g_retr_nr4 = 14;
    Control(48);
    ASSERT_EQ(fake_link::state().writes.size(), 1u);
    expect_data(fake_link::state().writes[0],
                {0, 0, 7, 0, 20, 0,  // D2 g_manual_bst, D4 20
                 0x02, 0x01,         // D6 cycle 1, little-endian
                 0x04, 0x03,         // D8 cycle 2
                 0xFE, 0xFF,         // D10 cycle 3
                 0x01, 0x00,         // D12 cycle 4
                 11, 12, 13, 14,     // D14..D17 retry counts
                 0});
}

// lane_id is raised before each send and restarts at 1 once it is 251 or more: a seed of 250 gives
// 251, 1, 2, and 255 gives 1.
TEST_F(Program_Test, BeaconIdRunsOneTo251AndWraps) {
    const struct {
        std::uint8_t seed;
        std::vector<int> ids;
    } cases[] = {
        {250, {251, 1, 2}},
        {251, {1, 2}},
        {255, {1}},
        {0, {1, 2}},
        {249, {250, 251, 1}},
    };
    for (const auto& c : cases) {
        fake_link::reset();
        lane_id = c.seed;
        capture();
        std::string expected;
        for (const int id : c.ids) {
            Control(49);
            expected += "SET BST Configuration - 2457 with BeaconId " + std::to_string(id) + "\n";
        }
        EXPECT_EQ(output(), expected) << "seed " << int(c.seed);
        ASSERT_EQ(fake_link::state().writes.size(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            const auto& d = fake_link::state().writes[i].data;
            EXPECT_EQ(d[8], c.ids[i]) << "seed " << int(c.seed) << " step " << i;
            // The ID fits in D8, so the three bytes after it stay zero.
            EXPECT_EQ(d[9] | d[10] | d[11], 0);
        }
        // lane_id keeps the last ID sent, and the next command goes on from there.
        EXPECT_EQ(lane_id, c.ids.back());
    }
}

// The counter moves even when nothing is printed and the send fails: 40 becomes 41, then 42, and
// the second request carries 42 in D8.
TEST_F(Program_Test, BeaconIdAdvancesSilentlyAndOnFailure) {
    lane_id = 40;
    info_to_screen = 0;
    fake_link::state().write_result = 3;
    capture();
    Control(49);
    Control(49);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(lane_id, 42);
    ASSERT_EQ(fake_link::state().writes.size(), 2u);
    EXPECT_EQ(fake_link::state().writes[1].data[8], 42);
}

// Of these values just 2 gives two entries; 0, 1, 3 and -1 fall back to one. Byte 2 of an entry is
// 1 in the last entry and 0 in one that another follows.
TEST_F(Program_Test, OnlyTwoApplicationsGiveTwoEntries) {
    // Entries begin at D14, after the count in D13, and lie 132 bytes apart, so the second begins
    // at D146 and its byte 2 is D148.
    const std::size_t entry0 = 14, entry1 = 14 + 132;
    for (const int applications : {0, 1, 3, -1, 2}) {
        fake_link::reset();
        no_of_applic = applications;
        Control(49);
        ASSERT_EQ(fake_link::state().writes.size(), 1u);
        const auto& d = fake_link::state().writes[0].data;
        if (applications == 2) {
            EXPECT_EQ(d[13], 2);
            EXPECT_EQ(d[entry0 + 2], 0) << "first of two entries";
            EXPECT_EQ(d[entry1 + 2], 1) << "second of two entries";
        } else {
            EXPECT_EQ(d[13], 1) << "no_of_applic " << applications;
            EXPECT_EQ(d[entry0 + 2], 1);
            EXPECT_EQ(d[entry1 + 2], 0) << "no second entry";
        }
    }
}

}  // namespace
