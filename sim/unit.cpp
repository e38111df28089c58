#include "unit.h"

#include <cstring>

#include "catalogue.h"
#include "messages.h"

namespace {

constexpr std::size_t NO_RESULT = static_cast<std::size_t>(-1);

// Where each answer carries its result byte. The TRX answers keep D0 at 0
// and report in their first result byte.
struct Answered {
    std::uint16_t id;
    std::size_t result_offset;
};

const Answered answered[] = {
    {msg::SINGLE_BST, result_response::D_RESULT},
    {msg::TRX_POWER_MODE, trx_response::D_RESULT1},
    {msg::TRX_CARRIER_FREQUENCY, trx_response::D_RESULT1},
    {msg::TRX_UPLINK_PARAMETERS, trx_response::D_RESULT1},
    {msg::DSRC_LINK_MODE, result_response::D_RESULT},
    {msg::DSRC_CONFIGURATION, result_response::D_RESULT},
    {msg::BST_CONFIGURATION, result_response::D_RESULT},
    {msg::SET_TIME, result_response::D_RESULT},
    {msg::GET_TIME, time_data::D_RESULT},
    {msg::UNIT_STATUS, status_response::D_MESSAGE_STATUS},
    {msg::VERSION, NO_RESULT},
};

static_assert(sizeof sim::SERIAL_NUMBER - 1 == version_response::SERIAL_SIZE, "serial number size");
static_assert(sizeof sim::SOFTWARE_VERSION - 1 == version_response::VERSION_SIZE,
              "software version size");

const Answered* find(std::uint16_t id) {
    for (const Answered& a : answered)
        if (a.id == id) return &a;
    return nullptr;
}

}  // namespace

bool Unit::answers(std::uint16_t id) { return find(id) != nullptr; }

bool Unit::reports_result(std::uint16_t id) {
    const Answered* a = find(id);
    return a && a->result_offset != NO_RESULT;
}

std::vector<std::uint8_t> Unit::answer(std::uint16_t id, const std::uint8_t* request,
                                       std::uint8_t result, std::int64_t host_ms) {
    const Answered* a = find(id);
    const catalogue::Message_Info* info = catalogue::find(id);
    if (!a || !info) return {};
    std::vector<std::uint8_t> data(info->response_extent, 0);
    const bool accepted = result == 0;

    switch (id) {
        case msg::VERSION:
            std::memcpy(&data[version_response::D_SERIAL], sim::SERIAL_NUMBER,
                        version_response::SERIAL_SIZE);
            std::memcpy(&data[version_response::D_VERSION], sim::SOFTWARE_VERSION,
                        version_response::VERSION_SIZE);
            break;
        case msg::GET_TIME: {
            const Unit_Clock::Reading now = clock_.read(host_ms);
            // The field is 32 bits wide; past 2038 the seconds wrap as on the unit.
            put_u32(data.data(), time_data::D_SECONDS, static_cast<std::uint32_t>(now.seconds));
            put_u16(data.data(), time_data::D_MILLISECONDS, now.milliseconds);
            break;
        }
        case msg::SET_TIME:
            if (accepted)
                clock_.set(get_i32(request, time_data::D_SECONDS),
                           get_u16(request, time_data::D_MILLISECONDS), host_ms);
            break;
        case msg::UNIT_STATUS:
            data[status_response::D_STATUS1] = power_mode_;
            data[status_response::D_STATUS2] = link_mode_;
            break;
        case msg::TRX_POWER_MODE:
            data[trx_response::D_RESULT2] = request[trx_request::D_VALUE];
            if (accepted) power_mode_ = request[trx_request::D_VALUE];
            break;
        case msg::TRX_CARRIER_FREQUENCY:
            data[trx_response::D_RESULT2] = request[trx_request::D_FREQUENCY];
            break;
        case msg::TRX_UPLINK_PARAMETERS:
            data[trx_response::D_RESULT2] = request[trx_request::D_VALUE];
            break;
        case msg::DSRC_LINK_MODE:
            if (accepted) link_mode_ = request[link_request::D_MODE];
            break;
        default:
            break;  // a result byte is the whole answer
    }
    if (a->result_offset != NO_RESULT) data[a->result_offset] = result;
    return data;
}
