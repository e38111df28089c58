#include "unit.h"

#include <cstring>
#include <time.h>

#include "catalogue.h"
#include "messages.h"

namespace {

constexpr std::int64_t MS_PER_SECOND = 1000;
constexpr std::int64_t NS_PER_MS = 1000000;
constexpr std::uint8_t TRX_RESPONSE_SECOND_RESULT = 1;

static_assert(sizeof sim::SERIAL_NUMBER - 1 == version_response::SERIAL_SIZE, "serial number size");
static_assert(sizeof sim::SOFTWARE_VERSION - 1 == version_response::VERSION_SIZE,
              "software version size");

// Whole seconds and milliseconds 0..999 of a time in milliseconds, rounded
// towards minus infinity so that a time before 1970 keeps 0..999 ms.
void split_ms(std::int64_t ms, std::int64_t* seconds, std::uint16_t* milliseconds) {
    std::int64_t whole = ms / MS_PER_SECOND;
    std::int64_t rest = ms % MS_PER_SECOND;
    if (rest < 0) {
        --whole;
        rest += MS_PER_SECOND;
    }
    *seconds = whole;
    *milliseconds = static_cast<std::uint16_t>(rest);
}

}  // namespace

std::int64_t host_utc_ms() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * MS_PER_SECOND + now.tv_nsec / NS_PER_MS;
}

std::vector<std::uint8_t> Unit::answer(std::uint16_t id, const std::uint8_t* request,
                                       std::uint8_t result, std::int64_t host_ms) {
    const catalogue::Message_Info* info = catalogue::find(id);
    if (!catalogue::is_request(id)) return {};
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
            std::int64_t seconds = 0;
            std::uint16_t milliseconds = 0;
            split_ms(host_ms + clock_offset_ms_, &seconds, &milliseconds);
            // The field is 32 bits wide; past 2038 the seconds wrap as on the unit.
            put_u32(data.data(), time_data::D_SECONDS, static_cast<std::uint32_t>(seconds));
            put_u16(data.data(), time_data::D_MILLISECONDS, milliseconds);
            break;
        }
        case msg::SET_TIME:
            // From now on the clock reads the time set at `host_ms` and runs
            // on with the host; milliseconds past 999 carry.
            if (accepted)
                clock_offset_ms_ =
                    static_cast<std::int64_t>(get_i32(request, time_data::D_SECONDS)) *
                        MS_PER_SECOND +
                    get_u16(request, time_data::D_MILLISECONDS) - host_ms;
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
    if (info->result_offset != catalogue::NO_RESULT)
        data[static_cast<std::size_t>(info->result_offset)] = result;
    return data;
}

std::vector<std::uint8_t> Unit::unsolicited_record(std::uint16_t id, std::uint32_t requests) {
    if (!catalogue::is_unsolicited(id)) return {};
    std::vector<std::uint8_t> data(catalogue::find(id)->response_extent, 0);
    if (id == msg::TRANSACTION_STATUS)
        data[transaction_response::D_STATUS] = static_cast<std::uint8_t>(requests);
    else if (id == msg::TRX_RESPONSE)
        data[trx_response::D_RESULT2] = TRX_RESPONSE_SECOND_RESULT;
    return data;
}
