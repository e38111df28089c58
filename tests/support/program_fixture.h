// Common ground for the program's tests: a fresh fake link, the run
// settings back at their compiled-in values, a fixed time zone, and a
// captured standard output.
#ifndef WUK_TESTS_PROGRAM_FIXTURE_H
#define WUK_TESTS_PROGRAM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fake_link.h"
#include "stdout_capture.h"

// The settings as the program was built with them, taken before any test ran.
struct Settings_Snapshot {
    std::uint8_t info_to_screen, g_frequency, g_sub_carrier, g_manual_bst;
    std::uint16_t g_retr_cylce1, g_retr_cylce2, g_retr_cylce3, g_retr_cylce4;
    std::uint8_t g_retr_nr1, g_retr_nr2, g_retr_nr3, g_retr_nr4;
    std::int32_t no_of_applic;
    std::uint8_t lane_id;
};
const Settings_Snapshot& built_in_settings();

class Program_Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts capturing standard output; output() ends the capture.
    void capture();
    std::string output();

    static void script_read(std::uint8_t result, std::uint16_t id,
                            std::vector<std::uint8_t> data = {});

private:
    std::unique_ptr<Stdout_Capture> capture_;
};

#endif
