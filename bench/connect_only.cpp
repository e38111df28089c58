// The second stage of a start-up run above the pauses: the library loaded
// and connected to the unit on wuk's four ports, but no command played.
#include <cstdint>
#include <cstdlib>

#include "controller_link.h"
#include "pauses.h"
#include "results.h"

namespace {

// Mirrors UNIT_ADDRESS, UNIT_PORTS and FINAL_BYTE in src/initialization.cpp.
constexpr std::uint8_t UNIT_ADDRESS[4] = {127, 0, 0, 1};
constexpr int UNIT_PORTS[4] = {4993, 4994, 4997, 4998};
constexpr int FINAL_BYTE = 0;

}  // namespace

int main() {
    const bool connected = etc_Init(UNIT_ADDRESS, UNIT_PORTS[0], UNIT_PORTS[1], UNIT_PORTS[2],
                                    UNIT_PORTS[3], FINAL_BYTE) == result::OK;
    bench::make_start_up_pauses();
    return connected ? EXIT_SUCCESS : EXIT_FAILURE;
}
