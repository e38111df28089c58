#include <cstdarg>
#include <cstdio>

#include "catalogue.h"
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

void log_frame(const char* direction, std::uint16_t id, const std::uint8_t* data,
               std::size_t size) {
    log_line("%s %u %s: %s", direction, static_cast<unsigned>(id), catalogue::name(id),
             hex_bytes(data, size).c_str());
}
