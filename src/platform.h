// The Windows runtime services the program uses: _putenv, _ftime, Sleep and
// winmm's timer period (timeBeginPeriod, timeEndPeriod). On Windows they are
// the runtime's own; elsewhere platform_posix.cpp provides them with the same
// meaning. Beside them, prepare_console: what the platform needs before
// standard output can be written safely; and console_facts: whether the
// program has a console window of its own, and wait_for_enter: the wait
// that holds such a window open.
#ifndef WUK_PLATFORM_H
#define WUK_PLATFORM_H

// The program's place on the console, as console_facts reads it.
struct Console_Facts {
    unsigned long processes;  // processes attached to its console window; 0: none, or no such notion
    bool input_is_console;    // standard input reads the console, not a file or pipe
    bool output_is_console;   // standard output writes to it
};

// True when the program's window closes with it: it is the console's only
// process (Explorer started it, not cmd or a script), with its input and
// output on that console. Only then may it wait for Enter before it ends.
constexpr bool keeps_window_open(const Console_Facts& facts) {
    return facts.processes == 1 && facts.input_is_console && facts.output_is_console;
}

// True for a key that ends the wait for Enter: Enter itself (a carriage
// return, or a line feed where a terminal sends one), or the end of the
// console's input (Ctrl+Z on Windows, Ctrl+D at a terminal under Wine).
constexpr bool ends_enter_wait(char key) {
    return key == '\r' || key == '\n' || key == '\x1a' || key == '\x04';
}

#if defined(_WIN32)
#include <stdlib.h>
#include <sys/timeb.h>
#include <windows.h>
// After windows.h, which it builds on; the lean windows.h leaves it out.
#include <mmsystem.h>

// Nothing to do here. The runtime's descriptors 0, 1 and 2 are its own
// table, apart from the system's handles, so no socket or file that a
// library opens can take the console's number: with no console a write
// fails and loses only its text. A reader that goes away makes a write fail
// too, with no signal.
inline void prepare_console() {}

namespace platform_detail {
inline bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}
}  // namespace platform_detail

inline Console_Facts console_facts() {
    DWORD one[1];
    return {GetConsoleProcessList(one, 1), platform_detail::is_console(STD_INPUT_HANDLE),
            platform_detail::is_console(STD_OUTPUT_HANDLE)};
}
// Reads the console key by key, as typed and unechoed, until a key that
// ends the wait; ends at once when the console cannot be read, or no
// longer. A line-by-line read would wait for a carriage return that a
// terminal may never send, and hold an end of input until then.
inline void wait_for_enter() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode) == 0) return;
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    char key = 0;
    DWORD read = 0;
    while (ReadConsoleA(input, &key, 1, &read, nullptr) != 0 && read == 1 && !ends_enter_wait(key)) {
    }
    SetConsoleMode(input, mode);
}
#else
#include <ctime>

// The current time as _ftime reports it.
struct _timeb {
    std::time_t time;        // whole seconds since 1970-01-01 00:00 UTC
    unsigned short millitm;  // milliseconds, 0..999
    short timezone;          // standard-time offset of the zone, minutes west of UTC
    short dstflag;           // 1 while daylight-saving time is in force, else 0
};

// Puts a "NAME=value" entry into the process environment ("NAME=" removes
// it). The zone services take up a TZ entry at their next call. 0 on
// success, -1 on a malformed entry or failure.
int _putenv(const char* entry);

// Reads the current time, for the time zone in force.
void _ftime(struct _timeb* now);

// Blocks the thread for `milliseconds`.
void Sleep(unsigned long milliseconds);

// Results of the timer period calls, as winmm numbers them.
constexpr unsigned TIMERR_NOERROR = 0;
constexpr unsigned TIMERR_NOCANDO = 97;  // a period the timer cannot keep

// Asks for a timer period of `period_ms` for this process, so that a pause
// ends within that much of its time, until the matching timeEndPeriod with
// the same period. Windows otherwise ends a Sleep on its default tick of
// 15.625 ms. Here nanosleep already wakes within well under a millisecond, so
// the pair changes nothing: TIMERR_NOERROR for any period of 1 ms or more,
// TIMERR_NOCANDO for 0, as winmm answers a period below its least.
unsigned timeBeginPeriod(unsigned period_ms);
unsigned timeEndPeriod(unsigned period_ms);

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that
// no socket or file opened later takes its number and receives the console's
// text; and ignores SIGPIPE, so that a write to a reader that went away fails
// and loses only its text instead of ending the process. Call before
// anything else is opened.
void prepare_console();

// No console window belongs to a process here: processes is always 0.
Console_Facts console_facts();

// Nothing to wait for: no window is the program's own here.
inline void wait_for_enter() {}

// _ftime's fields for a given instant: the seam that lets the zone fields be
// checked at chosen dates.
void timeb_at(std::time_t seconds, unsigned short milliseconds, struct _timeb* out);
#endif

#endif
