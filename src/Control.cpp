#include "Control.h"

#include <cstdio>
#include <cstring>

#include "controller_link.h"
#include "initialization.h"
#include "messages.h"
#include "platform.h"

namespace {

// SET Time reads the clock in this zone: one hour west of UTC, with
// daylight-saving time by the runtime's rules.
constexpr const char* SET_TIME_ZONE = "TZ=EST1GDT";
constexpr std::uint32_t SECONDS_PER_HOUR = 3600;
constexpr std::uint32_t SECONDS_PER_MINUTE = 60;

constexpr int LINK_OFF_PAUSE_BEFORE_MS = 1000;
constexpr int LINK_OFF_PAUSE_AFTER_MS = 200;
constexpr std::uint8_t BEACON_ID_LAST = 251;  // after it the BeaconId wraps to 1

using Fill = void (*)(std::uint8_t* data);

void no_data(std::uint8_t*) {}

void trx_value(std::uint8_t* data, std::uint8_t value) {
    data[trx_request::D_SELECT] = trx_request::SELECT;
    data[trx_request::D_VALUE] = value;
}

void power_on(std::uint8_t* data) { trx_value(data, trx_request::POWER_ON); }
void power_off(std::uint8_t* data) { trx_value(data, trx_request::POWER_OFF); }

void carrier_frequency(std::uint8_t* data) {
    data[trx_request::D_SELECT] = trx_request::SELECT;
    data[trx_request::D_FREQUENCY] = g_frequency;
}

void uplink_parameters(std::uint8_t* data) {
    trx_value(data, static_cast<std::uint8_t>(g_sub_carrier | trx_request::UPLINK_BASE));
}

void link_single(std::uint8_t* data) { data[link_request::D_MODE] = link_request::MODE_SINGLE; }
void link_off(std::uint8_t* data) { data[link_request::D_MODE] = link_request::MODE_OFF; }

void dsrc_configuration(std::uint8_t* data) {
    using namespace dsrc_request;
    data[D_ZERO_1] = 0;
    data[D_MANUAL_BST] = g_manual_bst;
    data[D_ZERO_3] = 0;
    data[D_TWENTY] = TWENTY;
    const std::uint16_t cycles[] = {g_retr_cylce1, g_retr_cylce2, g_retr_cylce3, g_retr_cylce4};
    const std::uint8_t counts[] = {g_retr_nr1, g_retr_nr2, g_retr_nr3, g_retr_nr4};
    for (std::size_t i = 0; i < 4; ++i) {
        put_u16(data, D_RETRY_CYCLE1 + RETRY_CYCLE_STRIDE * i, cycles[i]);
        data[D_RETRY_NR1 + i] = counts[i];
    }
    data[D_ZERO_18] = 0;
}

void bst_configuration(std::uint8_t* data) {
    using namespace bst_request;
    put_u16(data, D_THREE, THREE);
    put_u32(data, D_BEACON_ID, lane_id);
    data[D_SUB_CARRIER] = g_sub_carrier;
    const std::uint8_t entries = no_of_applic == 2 ? 2 : 1;
    data[D_ENTRY_COUNT] = entries;
    for (std::uint8_t i = 0; i < entries; ++i) {
        std::uint8_t* entry = data + D_FIRST_ENTRY + ENTRY_SIZE * i;
        entry[0] = 0;
        entry[1] = 0;
        entry[ENTRY_BYTE_2] = entries == 1 ? 1 : i;
    }
}

// The wall clock of the TZ zone, counted as if it were UTC, in 32 bits.
void set_time(std::uint8_t* data) {
    _putenv(SET_TIME_ZONE);
    struct _timeb now;
    _ftime(&now);
    const std::uint32_t seconds = static_cast<std::uint32_t>(now.time) +
                                  static_cast<std::uint32_t>(now.dstflag) * SECONDS_PER_HOUR -
                                  static_cast<std::uint32_t>(now.timezone) * SECONDS_PER_MINUTE;
    put_u32(data, time_data::D_SECONDS, seconds);
    put_u16(data, time_data::D_MILLISECONDS, now.millitm);
}

struct Command {
    int code;
    Command_Info info;
    const char* error;  // a format of the etc_Write result
    Fill fill;
};

const Command COMMANDS[] = {
    {command_code::CARRIER_FREQUENCY, {msg::TRX_CARRIER_FREQUENCY,
     "SET_TRX_Carrier_Frequency - 1406\n"}, " Error in SET_TRX_Carrier_Frequency  %d\n",
     carrier_frequency},
    {command_code::UPLINK_PARAMETERS, {msg::TRX_UPLINK_PARAMETERS,
     "SET_TRX_Uplink_Parameters - 1407\n"}, " Error in SET_TRX_Uplink_Parameters %d\n",
     uplink_parameters},
    {command_code::POWER_ON, {msg::TRX_POWER_MODE, "SET MyPowerMode(ON) - 1405\n"},
     "Error in SET MyPowerMode(ON) %d\n", power_on},
    {command_code::POWER_OFF, {msg::TRX_POWER_MODE, "SET MyPowerMode(OFF) - 1405\n"},
     "Error in SET MyPowerMode(OFF) %d\n", power_off},
    {command_code::DSRC_CONFIGURATION, {msg::DSRC_CONFIGURATION, "SET DSRC Configuration - 2455\n"},
     "Error in SET DSRC Configuration %d\n", dsrc_configuration},
    {command_code::BST_CONFIGURATION, {msg::BST_CONFIGURATION,
     "SET BST Configuration - 2457 with BeaconId %d\n"}, "Error in SET BST Configuration %d\n",
     bst_configuration},
    {command_code::SET_TIME, {msg::SET_TIME, "SET Time - 2459\n"}, "Error in SET Time %d\n",
     set_time},
    {command_code::GET_TIME, {msg::GET_TIME, "GET Time - 2460\n"}, "Error in GET Time %d\n", no_data},
    {command_code::LINK_SINGLE, {msg::DSRC_LINK_MODE, "SET DSRC Link Mode(Single) - 2450\n"},
     "Error in SET DSRC Link Mode(Single) %d\n", link_single},
    {command_code::LINK_OFF, {msg::DSRC_LINK_MODE, "SET DSRC Link Mode(OFF) - 2450\n"},
     "Error in SET DSRC Link Mode(OFF) %d\n", link_off},
    {command_code::SINGLE_BST, {msg::SINGLE_BST, "Sending single BST\n"},
     " Error in Sending BST %d\n", no_data},
    {command_code::GET_VERSION, {msg::VERSION, "GET Wuk version - 2772\n"},
     "Error in GET Wuk version %d\n", no_data},
    {command_code::READ_STATUS, {msg::UNIT_STATUS, "READ Wuk status - 2752\n"},
     "Error in READ Wuk status %d\n", no_data},
};

const Command* find_command(int code) {
    for (const Command& command : COMMANDS)
        if (command.code == code) return &command;
    return nullptr;
}

void next_beacon_id() { lane_id = lane_id >= BEACON_ID_LAST ? 1 : static_cast<std::uint8_t>(lane_id + 1); }

}  // namespace

int Control(int code) {
    send_command(code);
    return 0;
}

const Command_Info* command_info(int code) {
    const Command* command = find_command(code & 0xFF);
    return command ? &command->info : nullptr;
}

Send_Outcome send_command(int code) {
    constexpr Send_Outcome NOTHING_SENT = {false, 0};
    code &= 0xFF;
    if (code == command_code::NONE) return NOTHING_SENT;
    const Command* command = find_command(code);
    if (command == nullptr) {
        Out("Hey!! You missed something here in Control !!\n");
        return NOTHING_SENT;
    }
    if (code == command_code::SINGLE_BST && g_manual_bst == 0) return NOTHING_SENT;

    if (code == command_code::BST_CONFIGURATION) {
        next_beacon_id();
        if (info_to_screen) {
            std::snprintf(pz, sizeof pz, command->info.progress, lane_id);
            Out(pz);
        }
    } else {
        Out(command->info.progress);
    }
    if (code == command_code::LINK_OFF) my_Sleep(LINK_OFF_PAUSE_BEFORE_MS);

    // The data bytes a command does not list go out as 0; the two bytes
    // after the message ID are the library's and stay untouched.
    Message_Record request;
    request.message_id = command->info.message_id;
    std::memset(request.data, 0, sizeof request.data);
    command->fill(request.data);

    flush_console();
    const std::uint8_t status = etc_Write(&request.message_id, request.data);
    if (status != 0) {
        std::snprintf(pz, sizeof pz, command->error, status);
        Out(pz);
        return {true, status};
    }
    if (code == command_code::LINK_OFF) my_Sleep(LINK_OFF_PAUSE_AFTER_MS);
    return {true, status};
}
