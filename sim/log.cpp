// The log on standard output: lines gathered in one buffer of its own and
// written out before each wait, never while they are made. A write that
// would wait for the log's reader lets a stop signal in meanwhile, so that a
// reader that has stalled never holds the simulator.
#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "catalogue.h"
#include "fields.h"
#include "hex.h"
#include "sim.h"

namespace {

std::string pending;  // lines made and not yet written out
// Whether what has gone out ends with a newline: read by the stop signal's
// handler, which adds its line only there.
volatile std::sig_atomic_t at_line_end = 1;


void write_line(const char* prefix, const char* format, std::va_list arguments) {
    std::va_list again;
    va_copy(again, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, arguments);
    pending += prefix;
    if (size > 0) {
        const std::size_t at = pending.size();
        pending.resize(at + static_cast<std::size_t>(size) + 1);
        std::vsnprintf(&pending[at], static_cast<std::size_t>(size) + 1, format, again);
        pending.resize(at + static_cast<std::size_t>(size));
    }
    va_end(again);
    pending += '\n';
}

}  // namespace

void flush_log() {
    std::size_t done = 0;
    while (done < pending.size()) {
        // Whole lines where they fit, so that the log mostly stands at a
        // line's end.
        const std::size_t left = pending.size() - done;
        std::size_t piece = std::min(left, LOG_PIECE);
        const std::size_t newline = pending.rfind('\n', done + piece - 1);
        if (piece < left && newline != std::string::npos && newline >= done)
            piece = newline + 1 - done;
        const std::size_t n = write_log(pending.data() + done, piece);
        if (n == 0) break;  // nobody reads: the lines go nowhere
        done += n;
        at_line_end = pending[done - 1] == '\n';
    }
    pending.clear();
}

void log_stop_line(const char* line) {
    if (at_line_end) write_stop_line(line);
}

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
