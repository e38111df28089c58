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

// The program's main, renamed for the test build.
int wuk_main(int argc, char** argv);

// Runs the program's main as started with `arguments` after its name.
int run_main(std::vector<std::string> arguments = {});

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
