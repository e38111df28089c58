// The start-up run, played against the fake link.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "initialization.h"
#include "program_fixture.h"


namespace {

// Plays the failed connection with info_to_screen on and off: the opening line depends on that
// setting, while the error line is printed either way. The run has to end before its first send or
// read.
TEST_F(Program_Test, FailedConnectionEndsTheRunWithStatusOne) {
    for (const std::uint8_t shown : {1, 0}) {
        // Each pass needs a clean record, or the second would count two connection attempts where
        // one is expected.
        fake_link::reset();
        info_to_screen = shown;
        fake_link::state().init_result = 3;
        capture();
        EXPECT_EQ(run_main(), 1);
        EXPECT_EQ(output(), std::string(shown ? "Initate the WuK\n" : "") +
                                " Error!! 3 in etc_Init()\n");
        EXPECT_EQ(fake_link::state().inits.size(), 1u);
        EXPECT_TRUE(fake_link::state().writes.empty()) << "nothing is sent";
        EXPECT_EQ(fake_link::state().read_calls, 0);
    }
}

TEST_F(Program_Test, ConnectsToLoopbackOnTheFourPorts) {
    // Any result but 0 ends the run right after the connection attempt, so no answers need
    // scripting here. 255 is the largest value the byte holds and must be printed as a decimal
    // number.
    fake_link::state().init_result = 255;
    capture();
    run_main();
    // Asserted rather than expected, because the next line indexes the first entry.
    ASSERT_EQ(fake_link::state().inits.size(), 1u);
    const fake_link::Init_Call& call = fake_link::state().inits[0];
    EXPECT_EQ(call.address, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(call.ports, (std::array<int, 4>{4993, 4994, 4997, 4998}));
    EXPECT_EQ(call.final_byte, 0);
    EXPECT_EQ(output(), "Initate the WuK\n Error!! 255 in etc_Init()\n");
}

// Responses in the order a unit answers the nine steps, each followed by
// the console text it produces.
struct Step_Answer {
    std::uint8_t result;
    std::uint16_t message_id;
    std::vector<std::uint8_t> data;
    // Starts after the step's progress line and ends with the step's result on the same or a new
    // line: "24550" is command ID 2455 followed by result 0.
    std::string text;
};

// Multi-byte numbers in the data are little-endian: in the time answer 00 f1 53 65 is 0x6553f100,
// or 1700000000 seconds, and 2a 00 is 42 ms. The expected local time is that instant in UTC, so
// the test relies on the time zone being UTC. The eighth answer is a failed read, after which the
// ninth step must still run.
std::vector<Step_Answer> unit_answers() {
    return {
        {0, 2772, {'W', 'K', '0', '4', '2', '1', '1', '7', '0', '1', '0', '7'},
         "Read command ID: 2772   Serial number: WK042117\n   Software version: 01.0.7\n0\n"},
        {0, 2460, {0, 0, 0, 0, 0x00, 0xf1, 0x53, 0x65, 0x2a, 0x00},
         "Read command ID: 2460   Local Time: Tue Nov 14 22:13:20 2023\n"
         "   Unix time: 1700000000\n   ms: 42\n0\n"},
        {0, 2455, {0}, "Read command ID: 24550\n"},
        {0, 2457, {0}, "Read command ID: 24570\n"},
        {0, 2459, {0}, "Read command ID: 24590\n"},
        {0, 1406, {0, 0, 9}, "Read command ID: 1406 Response for 1406 - Read returned 0x00 0x09\n0\n"},
        {0, 1407, {0, 0, 2}, "Read command ID: 1407 Response for 1407 - Read returned 0x00 0x02\n0\n"},
        {3, 0, {}, "Error at read!! 0x03 Handle it!!\n1\n"},
        {0, 2450, {0}, "Read command ID: 24500\n"},
    };
}

TEST_F(Program_Test, StartUpRunPlaysTheListLineByLine) {
    // All nine answers are queued beforehand, since run_main() goes through the whole list in one
    // call.
    for (const Step_Answer& a : unit_answers()) script_read(a.result, a.message_id, a.data);
    lane_id = 0;  // the run seeds it again
    capture();
    EXPECT_EQ(run_main(), 0);
    const std::string out = output();

    const auto& writes = fake_link::state().writes;
    ASSERT_EQ(writes.size(), 9u);
    // The beacon ID differs between runs, so it is taken from the fourth message sent, checked
    // against its range and then put into the expected text. Console and message must therefore
    // agree.
    const int beacon_id = writes[3].data[8];
    EXPECT_GE(beacon_id, 1);
    EXPECT_LE(beacon_id, 251);
    const std::vector<std::string> progress = {
        "GET Wuk version - 2772\n",
        "GET Time - 2460\n",
        "SET DSRC Configuration - 2455\n",
        "SET BST Configuration - 2457 with BeaconId " + std::to_string(beacon_id) + "\n",
        "SET Time - 2459\n",
        "SET_TRX_Carrier_Frequency - 1406\n",
        "SET_TRX_Uplink_Parameters - 1407\n",
        "SET MyPowerMode(ON) - 1405\n",
        "SET DSRC Link Mode(Single) - 2450\n",
    };
    std::string expected = "Initate the WuK\nWuK initiated and connected to transceiver...\n";
    const auto answers = unit_answers();
    // Pairs each progress line with its own answer, so a step that printed before the previous
    // read was reported would fail the comparison.
    for (std::size_t i = 0; i < answers.size(); ++i) expected += progress[i] + answers[i].text;
    EXPECT_EQ(out, expected);

    const std::uint16_t ids[] = {2772, 2460, 2455, 2457, 2459, 1406, 1407, 1405, 2450};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(writes[i].message_id, ids[i]) << "step " << i + 1;
    EXPECT_EQ(fake_link::state().read_calls, 9);
}

// A failed send neither skips that step's read nor ends the run, and the status stays 0, unlike
// after a failed connection.
TEST_F(Program_Test, StartUpRunGoesOnThroughFailures) {
    fake_link::state().write_result = 7;  // every send fails, every read too
    capture();
    EXPECT_EQ(run_main(), 0);
    const std::string out = output();
    EXPECT_NE(out.find("Error in GET Wuk version 7\nError at read!! 0x7e Handle it!!\n1\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Error in SET DSRC Link Mode(Single) 7\nError at read!! 0x7e Handle it!!\n1\n"),
              std::string::npos)
        << out;
    // The texts above cover only the first and last steps; these counts show that those between
    // were tried too.
    EXPECT_EQ(fake_link::state().writes.size(), 9u);
    EXPECT_EQ(fake_link::state().read_calls, 9);
}

// Standard output is buffered, yet whoever reads it sees each line before
// the program waits after it: no text is left in the buffer at a pause or a
// call into the library, whichever way the run goes.
TEST_F(Program_Test, NoTextWaitsUnseenWhileTheProgramWaits) {
    // The check itself sees text that waits.
    capture();
    std::fputs("waiting", stdout);
    fake_link::record_call("probe");
    EXPECT_EQ(fake_link::state().calls_with_text_waiting, std::vector<std::string>{"probe"});
    output();

    const struct {
        const char* name;
        std::uint8_t init_result, write_result;
        bool answers;
    } runs[] = {
        {"every step answered", 0, 0, true},
        {"every send and read fails", 0, 7, false},
        {"no connection", 8, 0, false},
    };
    for (const auto& run : runs) {
        // Also clears the probe recorded above, which would otherwise be reported as a failure of
        // the first run.
        fake_link::reset();
        fake_link::state().init_result = run.init_result;
        fake_link::state().write_result = run.write_result;
        if (run.answers)
            for (const Step_Answer& a : unit_answers()) script_read(a.result, a.message_id, a.data);
        capture();
        run_main();
        EXPECT_FALSE(output().empty()) << run.name;
        // Without a recorded call the loop below would pass having checked nothing.
        EXPECT_FALSE(fake_link::state().calls.empty()) << run.name;
        for (const std::string& call : fake_link::state().calls_with_text_waiting)
            ADD_FAILURE() << run.name << ": text waited in the buffer at " << call;
    }
}

}  // namespace
