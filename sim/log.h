// The simulator's log: one line per event on stdout, which main makes
// line-buffered so that a log file shows each line as it happens.
#ifndef WUK_SIM_LOG_H
#define WUK_SIM_LOG_H

#include <cstddef>
#include <cstdint>
#include <string>

// printf-style; the newline is added.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "xx xx xx" in lowercase, or "(no data)" for no bytes.
std::string hex_bytes(const std::uint8_t* data, std::size_t size);

// "<direction> <id> <name>: <hex bytes>", the name from the catalogue.
void log_frame(const char* direction, std::uint16_t id, const std::uint8_t* data,
               std::size_t size);

#endif
