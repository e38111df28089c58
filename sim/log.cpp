#include <cstdarg>
#include <cstdio>

#include "catalogue.h"
#include "fields.h"
#include "hex.h"
#include "sim.h"

void flush_log() { std::fflush(stdout); }

namespace {
void write_line(const char* prefix, const char* format, std::va_list arguments) {
    std::fputs(prefix, stdout);
    std::vprintf(format, arguments);
    std::putchar('\n');
}
}  // namespace

void log_line(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    write_line("", format, arguments);
    va_end(arguments);
}

void log_inject(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    write_line(sim::LOG_INJECT, format, arguments);
    va_end(arguments);
}

std::string hex_bytes(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return "(no data)";
    std::string text(hex::size_of(size, true), ' ');
    hex::write(data, size, ' ', &text[0]);
    return text;
}

void log_frame(fields::Direction as, std::uint16_t id, const std::uint8_t* data, std::size_t size) {
    // The message's brief fields, from the field table, as far as the frame
    // carried them: what the unit took in is a request, what it sent a record.
    const char* direction = as == fields::Direction::request ? sim::LOG_RX : sim::LOG_TX;
    char brief[128];
    const bool named = fields::summary(id, as, data, size, brief, sizeof brief) > 0;
    log_line("%s %u %s%s%s%s: %s", direction, static_cast<unsigned>(id), catalogue::name(id),
             named ? " (" : "", named ? brief : "", named ? ")" : "", hex_bytes(data, size).c_str());
}
