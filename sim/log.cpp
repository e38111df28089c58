#include "log.h"

#include <cstdarg>
#include <cstdio>

#include "catalogue.h"
#include "hex.h"
#include "sim_constants.h"

void start_log() { std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ); }

void flush_log() { std::fflush(stdout); }

void log_ready(const std::uint16_t* bound, std::size_t count) {
    std::fputs(sim::READY_PREFIX, stdout);
    for (std::size_t i = 0; i < count; ++i)
        std::printf("%s%u", i ? " " : "", static_cast<unsigned>(bound[i]));
    std::putchar('\n');
    std::fflush(stdout);
}

void log_line(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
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
