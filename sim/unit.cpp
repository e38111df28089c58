#include <chrono>
#include <cstring>

#include "catalogue.h"
#include "messages.h"
#include "sim.h"

namespace {

constexpr std::int64_t MS_PER_SECOND = 1000;
constexpr std::uint8_t TRX_RESPONSE_SECOND_RESULT = 1;

static_assert(sizeof sim::SERIAL_NUMBER - 1 == version_response::SERIAL_SIZE, "serial number size");
static_assert(sizeof sim::SOFTWARE_VERSION - 1 == version_response::VERSION_SIZE,
              "software version size");

constexpr bool begins_with(const char* text, const char* prefix) {
    while (*prefix != '\0' && *prefix == *text) ++prefix, ++text;
    return *prefix == '\0';
}
static_assert(begins_with(sim::SERIAL_NUMBER, version_response::SIMULATOR_PREFIX),
              "the default serial number is not marked as the simulator's");

// Milliseconds since 1970-01-01 00:00 UTC by the host.
std::int64_t host_utc_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::vector<std::uint8_t> Unit::answer(std::uint16_t id, const std::uint8_t* request,
                                       std::uint8_t result) {
    if (!catalogue::is_request(id)) return {};
    const catalogue::Message_Info* info = catalogue::find(id);
    std::vector<std::uint8_t> data(info->response_extent, 0);
    const bool accepted = result == 0;
    const std::int64_t host_ms = host_utc_ms();
    switch (id) {
        case msg::VERSION:
            std::memcpy(&data[version_response::D_SERIAL], serial_.data(),
                        version_response::SERIAL_SIZE);
            std::memcpy(&data[version_response::D_VERSION], sim::SOFTWARE_VERSION,
                        version_response::VERSION_SIZE);
            break;
        case msg::GET_TIME: {
            // Whole seconds rounded down, so that a time before 1970 keeps
            // 0..999 ms; the field is 32 bits wide and wraps past 2038 as
            // on the unit.
            const std::int64_t ms = host_ms + clock_offset_ms_;
            const std::int64_t rest = (ms % MS_PER_SECOND + MS_PER_SECOND) % MS_PER_SECOND;
            put_u32(data.data(), time_data::D_SECONDS,
                    static_cast<std::uint32_t>((ms - rest) / MS_PER_SECOND));
            put_u16(data.data(), time_data::D_MILLISECONDS, static_cast<std::uint16_t>(rest));
            break;
        }
        case msg::SET_TIME:
            // From now on the clock reads the time set at receipt and runs on
            // with the host; milliseconds past 999 carry.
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
