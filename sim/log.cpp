#include "log.h"

#include <cstdarg>
#include <cstdio>

#include "catalogue.h"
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
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) text.push_back(' ');
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0x0F]);
    }
    return text;
}

void log_frame(const char* direction, std::uint16_t id, const std::uint8_t* data,
               std::size_t size) {
    log_line("%s %u %s: %s", direction, static_cast<unsigned>(id), catalogue::name(id),
             hex_bytes(data, size).c_str());
}
