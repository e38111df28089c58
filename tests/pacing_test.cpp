// Where the program's own runtime layer is in use, the fake platform stands
// in for it: pauses are logged rather than taken and the clock is scripted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "initialization.h"
#include "program_fixture.h"

int Control(int code);

namespace {

// The 1 ms timer period is asked for before the first pause and given back
// after the last step's read.
TEST_F(Program_Test, StartUpRunPausesBetweenEachStepAndItsRead) {
    capture();
    EXPECT_EQ(run_main(), 0);
    const std::vector<std::string> expected = {
        "begin period 1",
        "init",       "sleep 200",
        "write 2772", "sleep 100",  "read", "write 2460", "sleep 100",  "read",
        "write 2455", "sleep 100",  "read", "write 2457", "sleep 100",  "read",
        "write 2459", "sleep 100",  "read", "write 1406", "sleep 100",  "read",
        "write 1407", "sleep 100",  "read", "write 1405", "sleep 1000", "read",
        "write 2450", "sleep 1000", "read",
        "end period 1",
    };
    EXPECT_EQ(fake_link::state().calls, expected);
}

// A failed connection ends the run with the timer period given back too.
TEST_F(Program_Test, FailedConnectionGivesTheTimerPeriodBack) {
    fake_link::state().init_result = 8;
    capture();
    EXPECT_EQ(run_main(), 1);
    EXPECT_EQ(fake_link::state().calls,
              (std::vector<std::string>{"begin period 1", "init", "end period 1"}));
    EXPECT_EQ(output(), "Initate the WuK\n Error!! 8 in etc_Init()\n");
}

TEST_F(Program_Test, LinkModeOffPausesBeforeAndAfterASuccessfulSend) {
    Control(54);
    EXPECT_EQ(fake_link::state().calls,
              (std::vector<std::string>{"sleep 1000", "write 2450", "sleep 200"}));
    fake_link::reset();
    fake_link::state().write_result = 2;
    capture();
    Control(54);
    EXPECT_EQ(fake_link::state().calls, (std::vector<std::string>{"sleep 1000", "write 2450"}));
    EXPECT_EQ(output(), "SET DSRC Link Mode(OFF) - 2450\nError in SET DSRC Link Mode(OFF) 2\n");
}

// SET Time sends the zone's wall clock counted as UTC: for a zone one hour
// west, an hour behind UTC in standard time and UTC itself in summer time.
TEST_F(Program_Test, SetTimeSendsTheZonesWallClock) {
    const struct {
        const char* name;
        std::time_t seconds;
        unsigned short ms;
        short minutes_west, dst;
        std::vector<std::uint8_t> data;  // D0 onwards
    } cases[] = {
        {"standard time", 1768478400, 7, 60, 0,  // 2026-01-15 12:00 UTC
         {0, 0, 0, 0,                            // D0..D3 not set
          0xb0, 0xc8, 0x68, 0x69,                // D4 1768474800 = UTC - 3600
          0x07, 0x00}},                          // D8 7 ms
        {"daylight-saving time", 1782907200, 999, 60, 1,  // 2026-07-01 12:00 UTC
         {0, 0, 0, 0, 0x40, 0x01, 0x45, 0x6a,             // D4 1782907200 = UTC
          0xe7, 0x03}},
        {"east of UTC", 1000000000, 0, -120, 0,  // an offset below zero
         {0, 0, 0, 0, 0x20, 0xe6, 0x9a, 0x3b, 0, 0}},  // D4 1000007200
        {"sum wraps in 32 bits", 0x7FFFFFFF, 0, -60, 1,
         {0, 0, 0, 0, 0x1f, 0x1c, 0x00, 0x80, 0, 0}},  // D4 0x80001c1f
    };
    for (const auto& c : cases) {
        fake_link::reset();
        fake_link::state().clock = {c.seconds, c.ms, c.minutes_west, c.dst};
        capture();
        Control(51);
        EXPECT_EQ(output(), "SET Time - 2459\n") << c.name;
        EXPECT_EQ(fake_link::state().environment, std::vector<std::string>{"TZ=EST1GDT"});
        ASSERT_EQ(fake_link::state().writes.size(), 1u);
        const auto& d = fake_link::state().writes[0].data;
        for (std::size_t i = 0; i < d.size(); ++i)
            ASSERT_EQ(d[i], i < c.data.size() ? c.data[i] : 0) << c.name << ": D" << i;
    }
}

}  // namespace
