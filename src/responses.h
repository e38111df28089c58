// The response reader and decoder.
#ifndef WUK_RESPONSES_H
#define WUK_RESPONSES_H

#include "controller_link.h"

// Reads the next record into R_Command and decodes it. Returns 0 when a
// record was decoded, 1 when the read failed.
int Read();

// Read's whole work: the library's result for the read (see read_delivered).
std::uint8_t read_response();

// Read's return value for a read result.
constexpr int read_value(std::uint8_t status) { return read_delivered(status) ? 0 : 1; }

// Prints a record according to its message ID. Always returns 0.
int Read_Control(const Message_Record* record);

#endif
