// The first stage of a start-up run above the pauses: the controller library
// loaded and bound (with everything it brings, such as the C++ runtime), but
// nothing connected. A null address makes etc_Init return at once.
#include <cstdlib>

#include "controller_link.h"
#include "pauses.h"
#include "results.h"

namespace {

constexpr int ANY_PORT = 1;
constexpr int FINAL_BYTE = 0;

}  // namespace

int main() {
    const bool refused = etc_Init(nullptr, ANY_PORT, ANY_PORT, ANY_PORT, ANY_PORT, FINAL_BYTE) ==
                         result::BAD_ARGUMENT;
    bench::make_start_up_pauses();
    return refused ? EXIT_SUCCESS : EXIT_FAILURE;
}
