// The simulator's Windows pieces: a stop is Ctrl+C or Ctrl+Break in its
// console, and the bound ports go to a file (--ports-file), the process id
// to another (--pid-file).
#include "platform_windows.h"

#include <io.h>

#include <cstdio>

#include "sim.h"

const Where HERE = Where::windows;

namespace {

// Held by the serving loop but while it waits for a connection or a
// request. The console runs its handler in a thread of its own, which takes
// this only then, when the log has all gone out: the stop line is the last,
// and no answer is left half-sent.
CRITICAL_SECTION serving;

// Ctrl+C and Ctrl+Break are named as the C runtime names their signals.
const char* stop_line(DWORD event) {
    if (event == CTRL_C_EVENT) return "stop: SIGINT\n";
    if (event == CTRL_BREAK_EVENT) return "stop: SIGBREAK\n";
    return nullptr;
}

}  // namespace

BOOL WINAPI console_stop(DWORD event) {
    const char* line = stop_line(event);
    if (line == nullptr) return FALSE;  // a closed window, a logoff: the system ends it
    EnterCriticalSection(&serving);
    // The loop waits, its log all out: the line comes after a whole one.
    write_stop_line(line);
    ExitProcess(sim::EXIT_OK);
}

void let_stops_in(bool in) {
    if (in)
        LeaveCriticalSection(&serving);
    else
        EnterCriticalSection(&serving);
}

void hold_stops() {
    InitializeCriticalSection(&serving);
    EnterCriticalSection(&serving);
    SetConsoleCtrlHandler(console_stop, TRUE);
}

bool descriptor_is_open(int fd) { return _get_osfhandle(fd) != -1; }

// The console or a pipe takes what it is given; nothing here waits apart.
std::size_t write_log(const char* data, std::size_t size) {
    const std::size_t n = std::fwrite(data, 1, size, stdout);
    std::fflush(stdout);
    return n;
}

void write_stop_line(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}
