// The stand-in library's compiled-in waits, in milliseconds: what a caller
// of etc_Init, etc_Write and etc_Read can rely on, and what the simulator's
// badly timed answers and the tests are measured against.
#ifndef WUK_PROTOCOL_LINK_WAITS_H
#define WUK_PROTOCOL_LINK_WAITS_H

#include <cstdint>

namespace link_wait {

// All four connections together. Windows tries a connect that met a reset
// again, twice, and reports the refusal after one to two seconds; the wait
// leaves room for that, so that a missing unit gives "refused" there too.
constexpr std::int64_t CONNECT_MS = 4000;
constexpr std::int64_t WRITE_MS = 1000;
// A unit that stays silent costs a read READ_MS. Once a frame has begun,
// each further piece of it gets BYTE_MS of its own, so a frame that starts
// late but arrives whole is still delivered; the whole frame gets FRAME_MS
// from its first byte, so a unit that trickles its bytes cannot hold a read
// for ever.
constexpr std::int64_t READ_MS = 500;    // to the first byte of a frame
constexpr std::int64_t BYTE_MS = 200;    // between pieces of a frame
constexpr std::int64_t FRAME_MS = 2000;  // from the first byte to the last

}  // namespace link_wait

#endif
