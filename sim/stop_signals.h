// SIGINT and SIGTERM as a descriptor the poll loop watches like any other,
// so that stopping needs no flag shared with a signal handler.
#ifndef WUK_SIM_STOP_SIGNALS_H
#define WUK_SIM_STOP_SIGNALS_H

#include <string>

#include "unique_fd.h"

// Blocks the two signals for the process and opens a signalfd for them.
// Also ignores SIGPIPE, so that a log reader that has gone away cannot
// kill the simulator. False with `error` set on failure.
bool open_stop_signals(Unique_Fd* signals, std::string* error);

// Reads the pending signal and returns its name ("SIGINT", "SIGTERM"), or
// null when none was pending.
const char* take_stop_signal(int signals);

#endif
