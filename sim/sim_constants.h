// What the simulated WuK unit presents and how it logs: the values that the
// simulator and the tests that run it agree on. Free of project headers, so
// that any test can take it in.
#ifndef WUK_SIM_CONSTANTS_H
#define WUK_SIM_CONSTANTS_H

#include <cstdint>

namespace sim {

// The 2772 version answer without the NULs: D0..D7, then D8..D11. The
// serial number by default begins as only the simulator's do
// (version_response::SIMULATOR_PREFIX), so that the program's verdict
// tells it from a unit; --serial gives another.
constexpr char SERIAL_NUMBER[] = "SIM00001";
constexpr char SOFTWARE_VERSION[] = "0107";
constexpr char SERIAL_OPTION[] = "--serial";

// The unit status (2752) before a 1405 or 2450 request sets it: D1 power
// mode, D2 link mode.
constexpr std::uint8_t INITIAL_POWER_MODE = 0;
constexpr std::uint8_t INITIAL_LINK_MODE = 0;

// With --ports-fd N the simulator writes its ports to descriptor N in this
// form once all four listen, and closes it; the benchmark's responder too.
// On Windows, which passes a program no descriptor, --ports-file PATH
// writes them to a file.
constexpr char PORTS_FD_OPTION[] = "--ports-fd";
constexpr char PORTS_FILE_OPTION[] = "--ports-file";
constexpr char PORTS_FORMAT[] = "%u %u %u %u\n";
// On Windows --pid-file PATH writes the process id there in this form
// before the ports are bound, for a script that stops the simulator by it.
constexpr char PID_FILE_OPTION[] = "--pid-file";
constexpr char PID_FORMAT[] = "%lu\n";

// Frame lines read "rx <id> <name>[ (<brief fields>)]: <hex>", and "tx"
// alike: the fields as "BeaconId 18", where the message has any; the data as
// lowercase byte pairs separated by blanks, or "(no data)". Each injected
// fault logs a line that starts with LOG_INJECT.
constexpr char LOG_RX[] = "rx";
constexpr char LOG_TX[] = "tx";
constexpr char LOG_INJECT[] = "inject: ";

// --bad-frame: a long frame runs LONG_FRAME_EXCESS bytes past the record's
// data area; short and stall frames announce the whole answer and carry
// half its data; noise is NOISE_SIZE bytes seeded with NOISE_SEED, never
// starting with the first sync byte; a late answer's header goes
// LATE_HEADER_MS after the request, its data LATE_DATA_MS after that; a
// trickled one a byte each TRICKLE_GAP_MS; an unknown one carries the
// answer's data under UNKNOWN_ID, no message of the catalogue.
constexpr std::uint16_t LONG_FRAME_EXCESS = 100;
constexpr std::uint16_t NOISE_SIZE = 256;
constexpr std::uint32_t NOISE_SEED = 1;
constexpr int LATE_HEADER_MS = 400;
constexpr int LATE_DATA_MS = 140;
constexpr int TRICKLE_GAP_MS = 150;
constexpr std::uint16_t UNKNOWN_ID = 1;

// 0 after a stop signal and --help; 1 for a usage error, a port that cannot
// be bound, a --ports-fd descriptor or --ports-file or --pid-file file that
// cannot be written, or a failed wait.
constexpr int EXIT_OK = 0;
constexpr int EXIT_ERROR = 1;

}  // namespace sim

#endif
