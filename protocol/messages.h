// The WuK unit's messages: every message ID as one named constant, and the
// data layout of each message as one block of D-offsets (D0 is the first byte
// of a record's data area). Multi-byte fields are little-endian.
#ifndef WUK_MESSAGES_H
#define WUK_MESSAGES_H

#include <cstddef>
#include <cstdint>

namespace msg {

constexpr std::uint16_t SINGLE_BST = 17;
constexpr std::uint16_t TRX_POWER_MODE = 1405;
constexpr std::uint16_t TRX_CARRIER_FREQUENCY = 1406;
constexpr std::uint16_t TRX_UPLINK_PARAMETERS = 1407;
constexpr std::uint16_t TRX_RESPONSE = 1408;          // sent by the unit unasked
constexpr std::uint16_t UNSOLICITED_1423 = 1423;      // sent by the unit unasked, ignored
constexpr std::uint16_t DSRC_LINK_MODE = 2450;
constexpr std::uint16_t DSRC_CONFIGURATION = 2455;
constexpr std::uint16_t BST_CONFIGURATION = 2457;
constexpr std::uint16_t SET_TIME = 2459;
constexpr std::uint16_t GET_TIME = 2460;
constexpr std::uint16_t TRANSACTION_STATUS = 2483;    // sent by the unit unasked
constexpr std::uint16_t UNIT_STATUS = 2752;
constexpr std::uint16_t VERSION = 2772;

}  // namespace msg

// Requests.
//
// 1405 TRX power mode:      D0 1 byte  1
//                           D1 1 byte  mode: 2 on, 0 off
// 1406 carrier frequency:   D0 1 byte  1
//                           D3 1 byte  frequency channel
// 1407 uplink parameters:   D0 1 byte  1
//                           D1 1 byte  sub-carrier, bitwise-or 2
// 2450 DSRC link mode:      D1 1 byte  mode: 3 single, 0 off
// 17 single BST, 2460 GET time, 2752 unit status, 2772 version: no data.
namespace trx_request {
constexpr std::size_t D_SELECT = 0;      // always 1
constexpr std::size_t D_VALUE = 1;       // power mode or uplink byte
constexpr std::size_t D_FREQUENCY = 3;
constexpr std::uint8_t SELECT = 1;
constexpr std::uint8_t POWER_ON = 2;
constexpr std::uint8_t POWER_OFF = 0;
constexpr std::uint8_t UPLINK_BASE = 2;  // or-ed into the sub-carrier
constexpr std::size_t POWER_EXTENT = 2;
constexpr std::size_t FREQUENCY_EXTENT = 4;
constexpr std::size_t UPLINK_EXTENT = 2;
}  // namespace trx_request

namespace link_request {
constexpr std::size_t D_MODE = 1;
constexpr std::uint8_t MODE_SINGLE = 3;
constexpr std::uint8_t MODE_OFF = 0;
constexpr std::size_t EXTENT = 2;
}  // namespace link_request

// 2459 SET time:  D4 4 bytes signed    wall-clock seconds of the zone, counted as UTC
//                 D8 2 bytes unsigned  milliseconds 0..999
// 2460 GET time response: D0 1 byte result (0 success), D4 and D8 as above.
namespace time_data {
constexpr std::size_t D_RESULT = 0;      // response only
constexpr std::size_t D_SECONDS = 4;
constexpr std::size_t D_MILLISECONDS = 8;
constexpr std::size_t EXTENT = 10;
}  // namespace time_data

// 2455 DSRC configuration request:
//   D1 1 byte 0            D2 1 byte manual BST     D3 1 byte 0
//   D4 1 byte 20           D6, D8, D10, D12  2 bytes each  retry cycles 1..4
//   D14..D17 1 byte each   retry counts 1..4        D18 1 byte 0
//   D0 and D5 are not set.
namespace dsrc_request {
constexpr std::size_t D_ZERO_1 = 1;
constexpr std::size_t D_MANUAL_BST = 2;
constexpr std::size_t D_ZERO_3 = 3;
constexpr std::size_t D_TWENTY = 4;
constexpr std::uint8_t TWENTY = 20;
constexpr std::size_t D_RETRY_CYCLE1 = 6;  // then 8, 10, 12
constexpr std::size_t RETRY_CYCLE_STRIDE = 2;
constexpr std::size_t D_RETRY_NR1 = 14;    // then 15, 16, 17
constexpr std::size_t D_ZERO_18 = 18;
constexpr std::size_t EXTENT = 19;
}  // namespace dsrc_request

// 2457 BST configuration request:
//   D4  2 bytes unsigned  3
//   D8  4 bytes unsigned  BeaconId
//   D12 1 byte            sub-carrier
//   D13 1 byte            number of application entries, 1 or 2
//   D14 + 132 x i         application entry i, 132 bytes:
//                         byte 0: 0, byte 1: 0, byte 2: 1 for a lone entry,
//                         else 0 in the first and 1 in the second
namespace bst_request {
constexpr std::size_t D_THREE = 4;
constexpr std::uint16_t THREE = 3;
constexpr std::size_t D_BEACON_ID = 8;
constexpr std::size_t D_SUB_CARRIER = 12;
constexpr std::size_t D_ENTRY_COUNT = 13;
constexpr std::size_t D_FIRST_ENTRY = 14;
constexpr std::size_t ENTRY_SIZE = 132;
constexpr std::size_t ENTRY_BYTE_2 = 2;
constexpr std::size_t extent(std::size_t entries) { return D_FIRST_ENTRY + ENTRY_SIZE * entries; }
}  // namespace bst_request

// Responses.
//
// 2772 version:      D0..D7  8 characters  serial number
//                    D8..D11 4 characters  software version
// 2752 unit status:  D0 1 byte message status; D1, D2 1 byte each status values
// 1405..1408:        D1, D2 1 byte each    two result bytes (D0 carries 0)
// 2450, 2455, 2457, 2459: D0 1 byte result, 0 for success
// 2483 transaction status: D0 1 byte result; D1 1 byte transaction status
// 1423: nothing is read.
namespace version_response {
constexpr std::size_t D_SERIAL = 0;
constexpr std::size_t SERIAL_SIZE = 8;
constexpr std::size_t D_VERSION = 8;
constexpr std::size_t VERSION_SIZE = 4;
constexpr std::size_t EXTENT = 12;
// The software version (the four characters at D_VERSION) as it is shown:
// "01.0.7" for "0107".
constexpr char SOFTWARE_VERSION_FORMAT[] = "%c%c.%c.%c";
// A serial number that begins so is the simulator's (wuk-sim), never a unit's.
constexpr char SIMULATOR_PREFIX[] = "SIM";
}  // namespace version_response

namespace status_response {
constexpr std::size_t D_MESSAGE_STATUS = 0;
constexpr std::size_t D_STATUS1 = 1;
constexpr std::size_t D_STATUS2 = 2;
constexpr std::size_t EXTENT = 3;
}  // namespace status_response

namespace trx_response {
constexpr std::size_t D_RESULT1 = 1;
constexpr std::size_t D_RESULT2 = 2;
constexpr std::size_t EXTENT = 3;
}  // namespace trx_response

namespace result_response {
constexpr std::size_t D_RESULT = 0;
constexpr std::size_t EXTENT = 1;
}  // namespace result_response

namespace transaction_response {
constexpr std::size_t D_RESULT = 0;
constexpr std::size_t D_STATUS = 1;
constexpr std::size_t EXTENT = 2;
}  // namespace transaction_response

// Little-endian access to the data area.
inline void put_u16(std::uint8_t* data, std::size_t offset, std::uint16_t value) {
    data[offset] = static_cast<std::uint8_t>(value);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_u32(std::uint8_t* data, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint16_t get_u16(const std::uint8_t* data, std::size_t offset) {
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

inline std::uint32_t get_u32(const std::uint8_t* data, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(data[offset + i]) << (8 * i);
    return value;
}

inline std::int32_t get_i32(const std::uint8_t* data, std::size_t offset) {
    const std::uint32_t raw = get_u32(data, offset);
    // Two's complement reinterpretation without implementation-defined casts.
    return raw <= 0x7FFFFFFFu ? static_cast<std::int32_t>(raw)
                              : -static_cast<std::int32_t>(~raw) - 1;
}

#endif
