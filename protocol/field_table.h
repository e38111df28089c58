// The rows of the field table (fields.h), visible at compile time so that
// the catalogue can check them against its extents. Offsets are the
// constants of messages.h; the labels are the meanings those blocks give.
// Read it through fields.h; only fields.cpp and catalogue.cpp include it.
#ifndef WUK_PROTOCOL_FIELD_TABLE_H
#define WUK_PROTOCOL_FIELD_TABLE_H

#include "fields.h"
#include "messages.h"

namespace fields {
namespace table {

// Short spellings for the columns of ROWS, which keep a row to a line or two. They have no meaning
// beyond the enumerators they stand for.
constexpr Direction REQ = Direction::request;
constexpr Direction RSP = Direction::response;
constexpr Kind U = Kind::unsigned_int;
constexpr Kind CHARS = Kind::characters;
constexpr Kind BYTES = Kind::bytes;
constexpr Kind CLOCK = Kind::clock_seconds;
// Written in the last column of a row that belongs in the one-line summary; the other rows write
// false there.
constexpr bool BRIEF = true;

// The arrays of value names are inline so that both sources that include this header see one array
// at one address. That matters because rows_agree compares the pointers, not the names: two rows
// with the same filter name must refer to the same array, and an equal copy would be rejected.
inline constexpr Value_Name POWER_MODES[] = {{trx_request::POWER_ON, "on"},
                                             {trx_request::POWER_OFF, "off"}};
inline constexpr Value_Name LINK_MODES[] = {{link_request::MODE_SINGLE, "single"},
                                            {link_request::MODE_OFF, "off"}};
// Only success has a name. For any other result value_name gives null and the summary falls back
// to the number, so 0 reads "unit result success" and 7 reads "unit result 7".
inline constexpr Value_Name UNIT_RESULTS[] = {{0, "success"}};

// Fills two neighbouring columns of a row, values and value_count, so that the count follows the
// array when a name is added. It needs a real array: with a pointer, sizeof would give the size of
// the pointer. Rows without names write nullptr, 0 in its place.
#define WUK_NAMES(array) array, sizeof array / sizeof array[0]

// The unit's result byte of a response: one filter name for every message.
#define WUK_UNIT_RESULT(id, offset) \
    {id, RSP, offset, 1, U, "unit_result", "unit result", WUK_NAMES(UNIT_RESULTS), BRIEF}

namespace dsrc = dsrc_request;

inline constexpr Field ROWS[] = {
    // Requests.
    {msg::TRX_POWER_MODE, REQ, trx_request::D_SELECT, 1, U, "trx.d0", "always 1", nullptr, 0, false},
    {msg::TRX_POWER_MODE, REQ, trx_request::D_VALUE, 1, U, "trx.power_mode", "power mode",
     WUK_NAMES(POWER_MODES), BRIEF},
    {msg::TRX_CARRIER_FREQUENCY, REQ, trx_request::D_SELECT, 1, U, "trx.d0", "always 1", nullptr, 0,
     false},
    {msg::TRX_CARRIER_FREQUENCY, REQ, trx_request::D_FREQUENCY, 1, U, "trx.frequency",
     "frequency channel", nullptr, 0, BRIEF},
    {msg::TRX_UPLINK_PARAMETERS, REQ, trx_request::D_SELECT, 1, U, "trx.d0", "always 1", nullptr, 0,
     false},
    {msg::TRX_UPLINK_PARAMETERS, REQ, trx_request::D_VALUE, 1, U, "trx.uplink",
     "uplink byte", nullptr, 0, BRIEF},
    {msg::DSRC_LINK_MODE, REQ, link_request::D_MODE, 1, U, "link.mode", "link mode",
     WUK_NAMES(LINK_MODES), BRIEF},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_ZERO_1, 1, U, "dsrc.d1", "always 0", nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_MANUAL_BST, 1, U, "dsrc.manual_bst", "manual BST", nullptr, 0,
     BRIEF},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_ZERO_3, 1, U, "dsrc.d3", "always 0", nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_TWENTY, 1, U, "dsrc.d4", "always 20", nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_RETRY_CYCLE1, 2, U, "dsrc.retry_cycle1", "retry cycle 1",
     nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_RETRY_CYCLE1 + dsrc::RETRY_CYCLE_STRIDE, 2, U, "dsrc.retry_cycle2",
     "retry cycle 2", nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_RETRY_CYCLE1 + 2 * dsrc::RETRY_CYCLE_STRIDE, 2, U,
     "dsrc.retry_cycle3", "retry cycle 3", nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_RETRY_CYCLE1 + 3 * dsrc::RETRY_CYCLE_STRIDE, 2, U,
     "dsrc.retry_cycle4", "retry cycle 4", nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_RETRY_NR1, 1, U, "dsrc.retry_nr1", "retry count 1", nullptr, 0,
     false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_RETRY_NR1 + 1, 1, U, "dsrc.retry_nr2", "retry count 2",
     nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_RETRY_NR1 + 2, 1, U, "dsrc.retry_nr3", "retry count 3",
     nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_RETRY_NR1 + 3, 1, U, "dsrc.retry_nr4", "retry count 4",
     nullptr, 0, false},
    {msg::DSRC_CONFIGURATION, REQ, dsrc::D_ZERO_18, 1, U, "dsrc.d18", "always 0", nullptr, 0, false},
    {msg::BST_CONFIGURATION, REQ, bst_request::D_THREE, 2, U, "bst.d4", "always 3", nullptr, 0,
     false},
    {msg::BST_CONFIGURATION, REQ, bst_request::D_BEACON_ID, 4, U, "bst.beacon_id", "BeaconId",
     nullptr, 0, BRIEF},
    {msg::BST_CONFIGURATION, REQ, bst_request::D_SUB_CARRIER, 1, U, "bst.sub_carrier",
     "sub-carrier", nullptr, 0, false},
    {msg::BST_CONFIGURATION, REQ, bst_request::D_ENTRY_COUNT, 1, U, "bst.entries",
     "application entries", nullptr, 0, false},
    // The entries the program fills; a request's extent holds those its
    // count (D13) gives.
    {msg::BST_CONFIGURATION, REQ, bst_request::D_FIRST_ENTRY, bst_request::ENTRY_SIZE, BYTES,
     "bst.entry", "application entry", nullptr, 0, false},
    {msg::BST_CONFIGURATION, REQ, bst_request::D_FIRST_ENTRY + bst_request::ENTRY_BYTE_2, 1, U,
     "bst.entry_byte2", "entry byte 2 (1: lone or second entry)", nullptr, 0, false},
    {msg::BST_CONFIGURATION, REQ, bst_request::D_FIRST_ENTRY + bst_request::ENTRY_SIZE,
     bst_request::ENTRY_SIZE, BYTES, "bst.entry", "application entry", nullptr, 0, false},
    {msg::BST_CONFIGURATION, REQ,
     bst_request::D_FIRST_ENTRY + bst_request::ENTRY_SIZE + bst_request::ENTRY_BYTE_2, 1, U,
     "bst.entry_byte2", "entry byte 2 (1: lone or second entry)", nullptr, 0, false},
    {msg::SET_TIME, REQ, time_data::D_SECONDS, 4, CLOCK, "time.seconds", "seconds", nullptr, 0,
     BRIEF},
    {msg::SET_TIME, REQ, time_data::D_MILLISECONDS, 2, U, "time.ms", "milliseconds", nullptr, 0,
     false},

    // Responses.
    WUK_UNIT_RESULT(msg::SINGLE_BST, result_response::D_RESULT),
    WUK_UNIT_RESULT(msg::TRX_POWER_MODE, trx_response::D_RESULT1),
    {msg::TRX_POWER_MODE, RSP, trx_response::D_RESULT2, 1, U, "trx.result2", "second result byte",
     nullptr, 0, BRIEF},
    WUK_UNIT_RESULT(msg::TRX_CARRIER_FREQUENCY, trx_response::D_RESULT1),
    {msg::TRX_CARRIER_FREQUENCY, RSP, trx_response::D_RESULT2, 1, U, "trx.result2",
     "second result byte", nullptr, 0, BRIEF},
    WUK_UNIT_RESULT(msg::TRX_UPLINK_PARAMETERS, trx_response::D_RESULT1),
    {msg::TRX_UPLINK_PARAMETERS, RSP, trx_response::D_RESULT2, 1, U, "trx.result2",
     "second result byte", nullptr, 0, BRIEF},
    WUK_UNIT_RESULT(msg::TRX_RESPONSE, trx_response::D_RESULT1),
    {msg::TRX_RESPONSE, RSP, trx_response::D_RESULT2, 1, U, "trx.result2", "second result byte",
     nullptr, 0, BRIEF},
    WUK_UNIT_RESULT(msg::DSRC_LINK_MODE, result_response::D_RESULT),
    WUK_UNIT_RESULT(msg::DSRC_CONFIGURATION, result_response::D_RESULT),
    WUK_UNIT_RESULT(msg::BST_CONFIGURATION, result_response::D_RESULT),
    WUK_UNIT_RESULT(msg::SET_TIME, result_response::D_RESULT),
    WUK_UNIT_RESULT(msg::GET_TIME, time_data::D_RESULT),
    {msg::GET_TIME, RSP, time_data::D_SECONDS, 4, CLOCK, "time.seconds", "seconds", nullptr, 0,
     BRIEF},
    {msg::GET_TIME, RSP, time_data::D_MILLISECONDS, 2, U, "time.ms", "milliseconds", nullptr, 0,
     false},
    WUK_UNIT_RESULT(msg::TRANSACTION_STATUS, transaction_response::D_RESULT),
    {msg::TRANSACTION_STATUS, RSP, transaction_response::D_STATUS, 1, U, "transaction.status",
     "transaction status", nullptr, 0, BRIEF},
    // The message status is the record's result byte too.
    {msg::UNIT_STATUS, RSP, status_response::D_MESSAGE_STATUS, 1, U, "status.message_status",
     "message status", nullptr, 0, false},
    WUK_UNIT_RESULT(msg::UNIT_STATUS, status_response::D_MESSAGE_STATUS),
    {msg::UNIT_STATUS, RSP, status_response::D_STATUS1, 1, U, "status.value1", "status value 1",
     nullptr, 0, BRIEF},
    {msg::UNIT_STATUS, RSP, status_response::D_STATUS2, 1, U, "status.value2", "status value 2",
     nullptr, 0, BRIEF},
    {msg::VERSION, RSP, version_response::D_SERIAL, version_response::SERIAL_SIZE, CHARS,
     "version.serial", "serial number", nullptr, 0, BRIEF},
    {msg::VERSION, RSP, version_response::D_VERSION, version_response::VERSION_SIZE, CHARS,
     "version.software", "software version", nullptr, 0, BRIEF},
};

#undef WUK_UNIT_RESULT
#undef WUK_NAMES

// A string comparison that the compiler can run inside a static_assert, which std::strcmp does not
// promise. Both pointers must be non-null and terminated.
constexpr bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a, so the two current characters are
    // equal only when both strings have ended. For "trx.d" and "trx.d0" it compares the terminator
    // with '0' and gives false, so a prefix is no match.
    return *a == *b;
}

constexpr bool rows_agree() {
    for (const Field& f : ROWS) {
        // A width the kind can hold.
        if (f.kind == Kind::unsigned_int && f.width != 1 && f.width != 2 && f.width != 4) return false;
        if (f.kind == Kind::clock_seconds && f.width != 4) return false;
        if (f.width == 0) return false;
        // One filter name, one meaning: rows that share it share the rest.
        for (const Field& g : ROWS)
            if (same_text(f.filter, g.filter) &&
                (f.width != g.width || f.kind != g.kind || !same_text(f.label, g.label) ||
                 f.values != g.values || f.brief != g.brief))
                return false;
    }
    // Grouped by message and direction, each group in the order of its offsets.
    for (std::size_t i = 1; i < sizeof ROWS / sizeof ROWS[0]; ++i) {
        const Field& a = ROWS[i - 1];
        const Field& b = ROWS[i];
        if (a.id == b.id && a.direction == b.direction && b.offset < a.offset) return false;
        for (std::size_t j = 0; j + 1 < i; ++j)
            if (ROWS[j].id == b.id && ROWS[j].direction == b.direction &&
                (a.id != b.id || a.direction != b.direction))
                return false;
    }
    return true;
}

}  // namespace table
}  // namespace fields

#endif
