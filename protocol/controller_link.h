// The controller library interface: the one record that carries every request
// and response, and the three functions through which all traffic with the
// WuK unit passes. Any build of wuketc_gen that keeps these layouts, argument
// orders and result ranges can take the library's place.
#ifndef WUK_CONTROLLER_LINK_H
#define WUK_CONTROLLER_LINK_H

#include <cstddef>
#include <cstdint>

// The calling convention of the library's three functions, WUKETC_CALL, is
// a build choice (WUKETC_CALLING_CONVENTION in CMakeLists.txt): __cdecl, the
// default, or __stdcall on Windows, as the library in use was built; empty
// elsewhere. Every target of the build gets it, so that the program and any
// library built here agree.
#if !defined(WUKETC_CALL)
#error "WUKETC_CALL comes from the build: configure with CMake (WUKETC_CALLING_CONVENTION)"
#endif

// Symbol visibility: plain C-linkage exports, imported by name.
#if defined(_WIN32)
#if defined(WUKETC_BUILDING_LIBRARY)
#define WUKETC_API __declspec(dllexport)
#else
#define WUKETC_API __declspec(dllimport)
#endif
#else
#define WUKETC_API __attribute__((visibility("default")))
#endif

// Message_Record, 7,056 bytes, one layout for requests and responses:
//   offset 0     2 bytes  message ID, unsigned, little-endian
//   offset 2     2 bytes  never read or written by the program
//   offset 4  7052 bytes  data area D0..D7051, laid out per message ID
// Multi-byte data fields are little-endian.
constexpr std::size_t MESSAGE_RECORD_SIZE = 7056;
constexpr std::size_t MESSAGE_ID_OFFSET = 0;
constexpr std::size_t MESSAGE_DATA_OFFSET = 4;
constexpr std::size_t MESSAGE_DATA_SIZE = 7052;

// The message ID is held in the host's byte order, little-endian on every
// target of this program (x86).
struct Message_Record {
    std::uint16_t message_id;                 // offset 0
    std::uint8_t unused[2];                   // offset 2
    std::uint8_t data[MESSAGE_DATA_SIZE];     // offset 4, D0 onwards
};

static_assert(sizeof(Message_Record) == MESSAGE_RECORD_SIZE, "record size");
static_assert(offsetof(Message_Record, message_id) == MESSAGE_ID_OFFSET, "message ID offset");
static_assert(offsetof(Message_Record, data) == MESSAGE_DATA_OFFSET, "data area offset");
static_assert(MESSAGE_DATA_OFFSET + MESSAGE_DATA_SIZE == MESSAGE_RECORD_SIZE, "data area extent");

extern "C" {

// Connects to the unit at `address` (four bytes, most significant first) on
// the four ports; `final_byte` is passed through to the library.
// Result: 0 when connected; any other value is a failure and nothing may be
// sent. The program prints a failure in decimal.
WUKETC_API std::uint8_t WUKETC_CALL etc_Init(const std::uint8_t* address, int port1, int port2,
                                             int port3, int port4, int final_byte);

// Sends one request: the message ID and the data bytes that this message's
// layout defines (the library knows each message's extent; no length passes).
// The library has taken what it needs when it returns.
// Result: 0 when accepted; any other value is a failure code, printed in
// decimal.
WUKETC_API std::uint8_t WUKETC_CALL etc_Write(const std::uint16_t* message_id,
                                              const std::uint8_t* data);

// Delivers the next record the unit sent into `message_id` and the 7,052-byte
// data area `data`.
// Result: 0 or 1 when a record was delivered (the two count alike, see
// read_delivered); 2 or more when the read failed, printed as two
// hexadecimal digits. After a failure the record is not decoded.
WUKETC_API std::uint8_t WUKETC_CALL etc_Read(std::uint16_t* message_id, std::uint8_t* data);

}  // extern "C"

// The lowest etc_Read result that reports a failed read.
constexpr std::uint8_t FIRST_READ_FAILURE = 2;

// True when an etc_Read result says a record was delivered.
constexpr bool read_delivered(std::uint8_t result) { return result < FIRST_READ_FAILURE; }

#endif
