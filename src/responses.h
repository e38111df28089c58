// The response reader and decoder.
#ifndef WUK_RESPONSES_H
#define WUK_RESPONSES_H

#include "controller_link.h"

// Reads the next record into R_Command and decodes it. Returns 0 when a
// record was decoded, 1 when the read failed.
int Read();

// Prints a record according to its message ID. Always returns 0.
int Read_Control(const Message_Record* record);

#endif
