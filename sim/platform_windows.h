// The Windows console's stop handler (platform_windows.cpp), which
// hold_stops registers: named here for the test that calls it as the
// console does, with an event that no test can send under Wine.
#ifndef WUK_SIM_PLATFORM_WINDOWS_H
#define WUK_SIM_PLATFORM_WINDOWS_H

#include <windows.h>

// Ctrl+C and Ctrl+Break: waits until stops are let in, writes the stop line
// and ends the process with EXIT_OK. FALSE for any other event.
BOOL WINAPI console_stop(DWORD event);

#endif
