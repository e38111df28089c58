#include "catalogue.h"

#include "controller_link.h"
#include "messages.h"

namespace catalogue {
namespace {

const Message_Info messages[] = {
    {msg::SINGLE_BST, "single BST", 0, result_response::EXTENT},
    {msg::TRX_POWER_MODE, "TRX power mode", trx_request::POWER_EXTENT, trx_response::EXTENT},
    {msg::TRX_CARRIER_FREQUENCY, "TRX carrier frequency", trx_request::FREQUENCY_EXTENT,
     trx_response::EXTENT},
    {msg::TRX_UPLINK_PARAMETERS, "TRX uplink parameters", trx_request::UPLINK_EXTENT,
     trx_response::EXTENT},
    {msg::TRX_RESPONSE, "TRX response", NOT_A_REQUEST, trx_response::EXTENT},
    {msg::UNSOLICITED_1423, "unsolicited 1423", NOT_A_REQUEST, 0},
    {msg::DSRC_LINK_MODE, "DSRC link mode", link_request::EXTENT, result_response::EXTENT},
    {msg::DSRC_CONFIGURATION, "DSRC configuration", dsrc_request::EXTENT,
     result_response::EXTENT},
    {msg::BST_CONFIGURATION, "BST configuration", EXTENT_BY_ENTRIES, result_response::EXTENT},
    {msg::SET_TIME, "SET time", time_data::EXTENT, result_response::EXTENT},
    {msg::GET_TIME, "GET time", 0, time_data::EXTENT},
    {msg::TRANSACTION_STATUS, "transaction status", NOT_A_REQUEST, transaction_response::EXTENT},
    {msg::UNIT_STATUS, "unit status", 0, status_response::EXTENT},
    {msg::VERSION, "version", 0, version_response::EXTENT},
};

constexpr std::size_t MAX_ENTRIES =
    (MESSAGE_DATA_SIZE - bst_request::D_FIRST_ENTRY) / bst_request::ENTRY_SIZE;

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

int request_extent(std::uint16_t id, const std::uint8_t* data) {
    const Message_Info* m = find(id);
    if (!m || m->request_extent == NOT_A_REQUEST) return -1;
    if (m->request_extent != EXTENT_BY_ENTRIES) return m->request_extent;
    const std::size_t entries = data[bst_request::D_ENTRY_COUNT];
    if (entries > MAX_ENTRIES) return -1;
    return static_cast<int>(bst_request::extent(entries));
}

}  // namespace catalogue
