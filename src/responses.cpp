/*
 * Fetches one record from the library and prints it in the form its message ID calls for.
 * read_response fills the shared R_Command and hands it to Read_Control, which picks the printer;
 * the record stays there afterwards, and the run driver builds the step's outcome from it before
 * the next read. Lines formatted in pz go through Out and depend on info_to_screen, while direct
 * writes to standard output appear whatever its value.
 */
#include "responses.h"

#include <cstdio>
#include <ctime>

#include "initialization.h"
#include "messages.h"

namespace {

// Two ints of at most 11 characters each make a line of at most 54, within pz's 80.
void result_line(int message_id, int result) {
    std::snprintf(pz, sizeof pz, " Response for %d - Read returned %d\n", message_id, result);
    Out(pz);
}

void version(const std::uint8_t* data) {
    using namespace version_response;
    std::fputs("   Serial number: ", stdout);
    // All eight characters, zero bytes included, in one write.
    std::fwrite(data + D_SERIAL, 1, SERIAL_SIZE, stdout);
    std::putchar('\n');
    const std::uint8_t* v = data + D_VERSION;
    std::fputs("   Software version: ", stdout);
    std::printf(SOFTWARE_VERSION_FORMAT, v[0], v[1], v[2], v[3]);
    std::putchar('\n');
}

void unit_status(const std::uint8_t* data) {
    using namespace status_response;
    std::fputs("Message ID: 2752\n", stdout);
    std::printf("Message status: %d\n", data[D_MESSAGE_STATUS]);
    std::printf("Wuk Status: %d %d\n", data[D_STATUS1], data[D_STATUS2]);
}

void time_response(int message_id, const std::uint8_t* data) {
    // A nonzero result adds a line but does not end the decoding: the time fields are still
    // printed.
    if (data[time_data::D_RESULT] != 0) result_line(message_id, data[time_data::D_RESULT]);
    const std::int32_t seconds = get_i32(data, time_data::D_SECONDS);
    const std::time_t when = seconds;
    const std::tm* local = std::localtime(&when);
    // localtime gives null for a time it cannot convert, and the raw seconds are shown instead.
    // asctime's text already ends in a newline, so the format that prints it has none.
    const char* text = local ? std::asctime(local) : nullptr;
    if (text)
        std::printf("   Local Time: %s", text);
    else
        std::printf("   Local Time: not convertible (%ld seconds)\n", static_cast<long>(seconds));
    std::printf("   Unix time: %ld\n", static_cast<long>(seconds));
    std::printf("   ms: %d\n", get_u16(data, time_data::D_MILLISECONDS));
}

void trx_results(int message_id, const std::uint8_t* data) {
    // Each result byte shows as two hex digits with a leading zero: 5 prints as 0x05.
    std::snprintf(pz, sizeof pz, " Response for %d - Read returned 0x%2.2x 0x%2.2x\n", message_id,
                  data[trx_response::D_RESULT1], data[trx_response::D_RESULT2]);
    Out(pz);
}

void transaction_status(int message_id, const std::uint8_t* data) {
    if (data[transaction_response::D_RESULT] != 0)
        result_line(message_id, data[transaction_response::D_RESULT]);
    std::snprintf(pz, sizeof pz, "Transaction Status: %ld\n",
                  static_cast<long>(data[transaction_response::D_STATUS]));
    Out(pz);
}

}  // namespace

int Read() { return read_value(read_response()); }

std::uint8_t read_response() {
    flush_console();
    const std::uint8_t status = etc_Read(&R_Command.message_id, R_Command.data);
    // After a failed read nothing is decoded; the status goes back to the caller, and read_value
    // turns it into 1.
    if (!read_delivered(status)) {
        std::printf("Error at read!! 0x%2.2x Handle it!!\n", status);
        return status;
    }
    // No newline here: what the decoder prints first, such as the serial number, continues this
    // line.
    std::printf("Read command ID: %d", R_Command.message_id);
    Read_Control(&R_Command);
    return status;
}

int Read_Control(const Message_Record* record) {
    const int id = record->message_id;
    const std::uint8_t* data = record->data;
    switch (id) {
        case msg::VERSION:
            version(data);
            break;
        case msg::UNIT_STATUS:
            unit_status(data);
            break;
        case msg::GET_TIME:
            time_response(id, data);
            break;
        case msg::TRX_POWER_MODE:
        case msg::TRX_CARRIER_FREQUENCY:
        case msg::TRX_UPLINK_PARAMETERS:
        case msg::TRX_RESPONSE:
            trx_results(id, data);
            break;
        // Has a case of its own so that it prints nothing; in the default branch it would be
        // reported as unhandled.
        case msg::UNSOLICITED_1423:
            break;
        case msg::DSRC_LINK_MODE:
        case msg::DSRC_CONFIGURATION:
        case msg::BST_CONFIGURATION:
        case msg::SET_TIME:
            // Success is silent for these four: only a nonzero result prints a line.
            if (data[result_response::D_RESULT] != 0) result_line(id, data[result_response::D_RESULT]);
            break;
        case msg::TRANSACTION_STATUS:
            transaction_status(id, data);
            break;
        default:
            std::printf("Unhandled Control Message %d\n", id);
            break;
    }
    return 0;
}
