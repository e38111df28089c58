// The simulator's log: one line per event on stdout, buffered and flushed
// before every wait (for a connection, a request, a fault's pause), so that
// an answer goes out before the lines about it and a log file or pipe still
// holds every line before the simulator waits again. Its first line is the
// ready line; failures that end the simulator go to stderr instead.
#ifndef WUK_SIM_LOG_H
#define WUK_SIM_LOG_H

#include <cstddef>
#include <cstdint>
#include <string>

// Makes stdout fully buffered; before anything is logged.
void start_log();

// Writes out what is buffered; before every wait.
void flush_log();

// "wuk-sim: listening on 127.0.0.1 ports A B C D", the ports as bound.
void log_ready(const std::uint16_t* bound, std::size_t count);

// printf-style; the newline is added.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "xx xx xx" in lowercase, or "(no data)" for no bytes.
std::string hex_bytes(const std::uint8_t* data, std::size_t size);

// "<direction> <id> <name> (<brief fields>): <hex bytes>", the name from the
// catalogue, the fields ("BeaconId 18") from the field table; without the
// parentheses for a message that has none.
void log_frame(const char* direction, std::uint16_t id, const std::uint8_t* data,
               std::size_t size);

#endif
