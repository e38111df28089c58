/*
 * Holds the rows behind the catalogue's lookups and has the compiler check them. Two compile-time
 * passes run over the rows: the first looks for contradictions inside a row, the second compares
 * the rows with the field table, so a mismatch stops the build. At run time the lookups by ID go
 * through find, a linear scan of the constant array, and an ID without a row gets the fallback
 * answer of the function asked. Nothing here changes after compilation, so calls may come in any
 * order.
 */
#include "catalogue.h"

#include "controller_link.h"
#include "field_table.h"
#include "messages.h"

namespace catalogue {
namespace {

// Readable values for the last column, unsolicited. A row with UNASKED must also have
// NOT_A_REQUEST as its request extent, or the build fails.
constexpr bool ASKED = false;
constexpr bool UNASKED = true;

// The TRX answers keep D0 at 0 and report in their first result byte.
constexpr Message_Info messages[] = {
    {msg::SINGLE_BST, "single BST", 0, result_response::EXTENT, result_response::D_RESULT, ASKED},
    {msg::TRX_POWER_MODE, "TRX power mode", trx_request::POWER_EXTENT, trx_response::EXTENT,
     trx_response::D_RESULT1, ASKED},
    {msg::TRX_CARRIER_FREQUENCY, "TRX carrier frequency", trx_request::FREQUENCY_EXTENT,
     trx_response::EXTENT, trx_response::D_RESULT1, ASKED},
    {msg::TRX_UPLINK_PARAMETERS, "TRX uplink parameters", trx_request::UPLINK_EXTENT,
     trx_response::EXTENT, trx_response::D_RESULT1, ASKED},
    {msg::TRX_RESPONSE, "TRX response", NOT_A_REQUEST, trx_response::EXTENT,
     trx_response::D_RESULT1, UNASKED},
    {msg::UNSOLICITED_1423, "unsolicited 1423", NOT_A_REQUEST, 0, NO_RESULT, UNASKED},
    {msg::DSRC_LINK_MODE, "DSRC link mode", link_request::EXTENT, result_response::EXTENT,
     result_response::D_RESULT, ASKED},
    {msg::DSRC_CONFIGURATION, "DSRC configuration", dsrc_request::EXTENT,
     result_response::EXTENT, result_response::D_RESULT, ASKED},
    {msg::BST_CONFIGURATION, "BST configuration", EXTENT_BY_ENTRIES, result_response::EXTENT,
     result_response::D_RESULT, ASKED},
    {msg::SET_TIME, "SET time", time_data::EXTENT, result_response::EXTENT,
     result_response::D_RESULT, ASKED},
    {msg::GET_TIME, "GET time", 0, time_data::EXTENT, time_data::D_RESULT, ASKED},
    {msg::TRANSACTION_STATUS, "transaction status", NOT_A_REQUEST, transaction_response::EXTENT,
     transaction_response::D_RESULT, UNASKED},
    {msg::UNIT_STATUS, "unit status", 0, status_response::EXTENT,
     status_response::D_MESSAGE_STATUS, ASKED},
    {msg::VERSION, "version", 0, version_response::EXTENT, NO_RESULT, ASKED},
};

// A request extent of 0 is a real value, not a missing one: GET time is a request without data. A
// result offset of 0 in a record of extent 0 fails, since 0 >= 0, so the row for 1423 has to say
// NO_RESULT.
constexpr bool rows_agree() {
    for (const Message_Info& m : messages) {
        // A result byte lies inside the record that carries it.
        if (m.result_offset != NO_RESULT &&
            (m.result_offset < 0 || static_cast<std::size_t>(m.result_offset) >= m.response_extent))
            return false;
        // What the unit sends unasked is never requested, and the other way round.
        if (m.unsolicited != (m.request_extent == NOT_A_REQUEST)) return false;
        if (m.response_extent > MESSAGE_DATA_SIZE) return false;
    }
    return true;
}
static_assert(rows_agree(), "a catalogue row contradicts itself");

// The division rounds down, so a partial entry at the end of the data area does not count.
constexpr std::size_t MAX_ENTRIES =
    (MESSAGE_DATA_SIZE - bst_request::D_FIRST_ENTRY) / bst_request::ENTRY_SIZE;

// Every field lies inside the extent of the message that carries it, and
// every result byte of the catalogue is a field named as the unit's result.
constexpr bool fields_fit() {
    for (const fields::Field& f : fields::table::ROWS) {
        const Message_Info* m = nullptr;
        for (const Message_Info& row : messages)
            if (row.id == f.id) m = &row;
        if (m == nullptr) return false;
        std::size_t extent = m->response_extent;
        if (f.direction == fields::Direction::request) {
            if (m->request_extent == NOT_A_REQUEST) return false;
            // An extent that depends on the entry count is taken at its largest, so a field that
            // passes here may still lie beyond a shorter request. Code that reads real data has to
            // compare with the actual extent, as fields::summary does.
            extent = m->request_extent == EXTENT_BY_ENTRIES
                         ? bst_request::extent(MAX_ENTRIES)
                         : static_cast<std::size_t>(m->request_extent);
        }
        if (f.offset + f.width > extent) return false;
    }
    for (const Message_Info& m : messages) {
        if (m.result_offset == NO_RESULT) continue;
        // A matching offset is not enough: the row must be a response field one byte wide with the
        // filter name unit_result. A new message with a result byte therefore needs a row in both
        // tables.
        bool named = false;
        for (const fields::Field& f : fields::table::ROWS)
            named = named || (f.id == m.id && f.direction == fields::Direction::response &&
                              f.offset == static_cast<std::size_t>(m.result_offset) &&
                              f.width == 1 && fields::table::same_text(f.filter, "unit_result"));
        if (!named) return false;
    }
    return true;
}
static_assert(fields_fit(), "a field lies outside its message, or a result byte is not named");

}  // namespace

const Message_Info* find(std::uint16_t id) {
    for (const Message_Info& m : messages)
        if (m.id == id) return &m;
    return nullptr;
}

const char* name(std::uint16_t id) {
    const Message_Info* m = find(id);
    return m ? m->name : "unknown message";
}

// The data is read only for the request sized by its entry count, and must then reach
// D_ENTRY_COUNT; for other IDs the pointer is not touched.
int request_extent(std::uint16_t id, const std::uint8_t* data) {
    const Message_Info* m = find(id);
    if (!m || m->request_extent == NOT_A_REQUEST) return -1;
    if (m->request_extent != EXTENT_BY_ENTRIES) return m->request_extent;
    const std::size_t entries = data[bst_request::D_ENTRY_COUNT];
    // A count of exactly MAX_ENTRIES passes; one more gives -1, the same answer as for an unknown
    // ID.
    if (entries > MAX_ENTRIES) return -1;
    return static_cast<int>(bst_request::extent(entries));
}

bool is_request(std::uint16_t id) {
    const Message_Info* m = find(id);
    return m && m->request_extent != NOT_A_REQUEST;
}

bool is_unsolicited(std::uint16_t id) {
    const Message_Info* m = find(id);
    return m && m->unsolicited;
}

const Message_Info* begin() { return messages; }
const Message_Info* end() { return messages + sizeof messages / sizeof messages[0]; }

}  // namespace catalogue
