#include "unsolicited.h"

#include "catalogue.h"
#include "messages.h"

namespace {

constexpr std::uint8_t TRX_RESPONSE_SECOND_RESULT = 1;

}  // namespace

bool is_unsolicited(std::uint16_t id) {
    return id == msg::TRANSACTION_STATUS || id == msg::TRX_RESPONSE ||
           id == msg::UNSOLICITED_1423;
}

std::vector<std::uint8_t> unsolicited_record(std::uint16_t id, std::uint32_t requests) {
    const catalogue::Message_Info* info = catalogue::find(id);
    if (!is_unsolicited(id) || !info) return {};
    std::vector<std::uint8_t> data(info->response_extent, 0);
    if (id == msg::TRANSACTION_STATUS)
        data[transaction_response::D_STATUS] = static_cast<std::uint8_t>(requests);
    else if (id == msg::TRX_RESPONSE)
        data[trx_response::D_RESULT2] = TRX_RESPONSE_SECOND_RESULT;
    return data;
}
