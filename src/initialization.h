// The run driver's process-wide values and helpers.
#ifndef WUK_INITIALIZATION_H
#define WUK_INITIALIZATION_H

#include <cstdint>

#include "controller_link.h"

// Run settings, compiled in; a different configuration is a different build.
extern std::uint8_t info_to_screen;  // nonzero: lines through Out are shown
extern std::uint8_t g_frequency;     // carrier frequency channel
extern std::uint8_t g_sub_carrier;
extern std::uint8_t g_manual_bst;    // nonzero: BSTs are sent on command
extern std::uint16_t g_retr_cylce1;  // retry cycles of the DSRC configuration
extern std::uint16_t g_retr_cylce2;
extern std::uint16_t g_retr_cylce3;
extern std::uint16_t g_retr_cylce4;
extern std::uint8_t g_retr_nr1;      // retry counts of the DSRC configuration
extern std::uint8_t g_retr_nr2;
extern std::uint8_t g_retr_nr3;
extern std::uint8_t g_retr_nr4;
extern std::int32_t no_of_applic;    // 2: two application entries per BST configuration

extern std::uint8_t lane_id;         // the BeaconId counter

constexpr int PZ_SIZE = 80;
extern char pz[PZ_SIZE];             // the buffer lines with numbers are formatted in

extern Message_Record R_Command;     // every read lands here

// Writes the text unchanged to standard output while info_to_screen is
// nonzero; the text is never taken as a format.
void Out(const char* text);

// Hands the log written so far to standard output. Standard output is fully
// buffered, so this runs before every pause and every call into the library
// (which may take seconds or never return) and at the end of the run: a pipe
// or file then shows each line before the program waits after it.
void flush_console();

// Blocks the thread for `ms` milliseconds; the log so far is shown first.
void my_Sleep(int ms);

#endif
