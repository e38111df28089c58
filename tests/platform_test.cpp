// The runtime services as the program finds them on this platform: the
// program's own layer where the runtime lacks them, the runtime's elsewhere.
// Started with TZ=UTC0 in the environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "platform.h"

namespace {

// The start-up run makes its first time call (to seed the BeaconId) long
// before SET Time puts its zone into the environment.
TEST(Platform, ZoneEntryOfSetTime) {
    std::time(nullptr);
    ASSERT_EQ(_putenv("TZ=EST1GDT"), 0);
    struct _timeb now;
    _ftime(&now);
    const std::time_t winter = 1768478400;  // 2026-01-15 12:00 UTC
    const std::tm* local = std::localtime(&winter);
    ASSERT_NE(local, nullptr);
#if defined(_WIN32)
    // The Windows runtime keeps the zone it took up at its first time call
    // until _tzset, which the program never calls.
    EXPECT_EQ(now.timezone, 0);
    EXPECT_EQ(local->tm_hour, 12);
#else
    // This layer takes up the entry at once.
    EXPECT_EQ(now.timezone, 60);
    EXPECT_EQ(local->tm_hour, 11);
#endif
    EXPECT_LT(now.millitm, 1000);
    // time() may read a coarser clock that trails _ftime's by a tick, so
    // either may have turned the second first.
    const std::time_t wall = std::time(nullptr);
    EXPECT_LE(wall - now.time, 1);
    EXPECT_GE(wall - now.time, -1);
    ASSERT_EQ(_putenv("TZ=UTC0"), 0);
}

TEST(Platform, SleepTakesAtLeastItsTime) {
    const auto start = std::chrono::steady_clock::now();
    Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

// The program asks for a 1 ms period and gives it back; a period of 0 is
// below any timer's least, on either platform.
TEST(Platform, TimerPeriodRequests) {
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeEndPeriod(0), TIMERR_NOCANDO);
}

#if !defined(_WIN32)
// What a child started with `closed` descriptors finds after
// prepare_console, one bit per fault: 1 << fd for a closed descriptor not
// now on /dev/null (or an open one changed), 8 when the next file opened
// takes one of the three numbers, 16 when SIGPIPE is not ignored.
int console_faults_after_prepare(const std::vector<int>& closed) {
    struct stat null_device;
    if (stat("/dev/null", &null_device) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        struct stat before[3];
        for (int fd = 0; fd < 3; ++fd) fstat(fd, &before[fd]);
        for (const int fd : closed) close(fd);
        prepare_console();
        int faults = 0;
        for (int fd = 0; fd < 3; ++fd) {
            bool was_closed = false;
            for (const int c : closed) was_closed = was_closed || c == fd;
            const struct stat& want = was_closed ? null_device : before[fd];
            struct stat now;
            if (fstat(fd, &now) != 0 || now.st_dev != want.st_dev || now.st_ino != want.st_ino)
                faults |= 1 << fd;
        }
        const int next = open("/dev/null", O_RDONLY);
        if (next <= 2) faults |= 8;
        struct sigaction pipe_action;
        sigaction(SIGPIPE, nullptr, &pipe_action);
        if (pipe_action.sa_handler != SIG_IGN) faults |= 16;
        _exit(faults);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A descriptor the program was started without is taken by /dev/null, so
// that no socket or file opened later gets the console's number.
TEST(Platform, ClosedStandardDescriptorsAreTakenByDevNull) {
    const struct {
        const char* name;
        std::vector<int> closed;
    } cases[] = {
        {"none closed", {}},
        {"standard output", {1}},
        {"standard input and error", {0, 2}},
        {"all three", {0, 1, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(console_faults_after_prepare(c.closed), 0) << c.name;
}

// The offset is the one the entry states, at every date; the C library's own
// `timezone` moves to 300 for "EST1GDT" from 2037-11 on, where its borrowed
// rules end. Whether daylight-saving time is in force is the C library's
// answer. The rows run late dates first, so that no conversion of an earlier
// row hides a wrong offset.
TEST(Platform, ZoneFieldsAtChosenDates) {
    constexpr std::time_t JAN_2040 = 2210241600;  // 2040-01-15 12:00 UTC
    constexpr std::time_t JUL_2040 = 2224756800;  // 2040-07-01 12:00 UTC
    constexpr std::time_t NOV_2037 = 2141899200;  // 2037-11-15 12:00 UTC
    constexpr std::time_t OCT_2037 = 2139220800;  // 2037-10-15 12:00 UTC
    constexpr std::time_t JAN_2026 = 1768478400;  // 2026-01-15 12:00 UTC
    constexpr std::time_t JUL_2026 = 1782907200;  // 2026-07-01 12:00 UTC
    const struct {
        const char* zone;
        std::time_t seconds;
        short minutes_west, dst;
    } cases[] = {
        {"TZ=EST1GDT", JUL_2040, 60, 1},
        {"TZ=EST1GDT", JAN_2040, 60, 0},
        {"TZ=EST1GDT", NOV_2037, 60, 0},
        {"TZ=EST1GDT", OCT_2037, 60, 1},
        {"TZ=EST1GDT", JUL_2026, 60, 1},
        {"TZ=EST1GDT", JAN_2026, 60, 0},
        {"TZ=CET-1CEST,M3.5.0,M10.5.0/3", JUL_2040, -60, 1},
        {"TZ=CET-1CEST,M3.5.0,M10.5.0/3", JAN_2040, -60, 0},
        {"TZ=CET-1CEST,M3.5.0,M10.5.0/3", JUL_2026, -60, 1},
        {"TZ=CET-1CEST,M3.5.0,M10.5.0/3", JAN_2026, -60, 0},
        {"TZ=CET-1CEST", JUL_2026, -60, 1},
        {"TZ=<+0330>-3:30", JUL_2040, -210, 0},
        {"TZ=NST+3:30NDT", JAN_2040, 210, 0},
        {"TZ=UTC0", JUL_2040, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(_putenv(c.zone), 0);
        struct _timeb t;
        timeb_at(c.seconds, 123, &t);
        EXPECT_EQ(t.time, c.seconds) << c.zone;
        EXPECT_EQ(t.millitm, 123);
        EXPECT_EQ(t.timezone, c.minutes_west) << c.zone << " at " << c.seconds;
        EXPECT_EQ(t.dstflag, c.dst) << c.zone << " at " << c.seconds;
    }
    ASSERT_EQ(_putenv("TZ=UTC0"), 0);
}

TEST(Platform, PutenvTakesOnlyNameValueEntries) {
    EXPECT_EQ(_putenv("WUK_TEST_ENTRY=on"), 0);
    ASSERT_NE(std::getenv("WUK_TEST_ENTRY"), nullptr);
    EXPECT_STREQ(std::getenv("WUK_TEST_ENTRY"), "on");
    EXPECT_EQ(_putenv("WUK_TEST_ENTRY="), 0);
    EXPECT_EQ(std::getenv("WUK_TEST_ENTRY"), nullptr);
    EXPECT_EQ(_putenv("no equals sign"), -1);
    EXPECT_EQ(_putenv("=value"), -1);
    EXPECT_EQ(_putenv(nullptr), -1);
}
#endif

}  // namespace

namespace {

// Only a window of the program's own, its input and output on it, waits for
// Enter before it closes: never a cmd window that others share, nor a
// redirected input or output.
TEST(Platform, WindowStaysOpenOnlyWhenItIsTheProgramsOwn) {
    const struct {
        const char* name;
        Console_Facts facts;
        bool waits;
    } cases[] = {
        {"own window (Explorer)", {1, true, true}, true},
        {"cmd's window, shared", {2, true, true}, false},
        {"cmd and a script in one window", {3, true, true}, false},
        {"own window, output redirected", {1, true, false}, false},
        {"own window, input redirected", {1, false, true}, false},
        {"no console at all", {0, false, false}, false},
        {"a terminal here, where no window is the program's", {0, true, true}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(keeps_window_open(c.facts), c.waits) << c.name;
}

// The wait ends at Enter however the console sends it, and at the end of
// its input; any other key leaves it waiting.
TEST(Platform, EnterWaitEndsAtEnterOrEndOfInput) {
    const struct {
        const char* name;
        char key;
        bool ends;
    } cases[] = {
        {"Enter", '\r', true},          {"line feed, a terminal's Enter", '\n', true},
        {"Ctrl+Z, Windows' end of input", '\x1a', true}, {"Ctrl+D, a terminal's end of input", '\x04', true},
        {"a letter", 'y', false},        {"a blank", ' ', false},
    };
    for (const auto& c : cases) EXPECT_EQ(ends_enter_wait(c.key), c.ends) << c.name;
}

// Under test the program's input and output are pipes or files, as with
// `wuk.exe > run.txt`: the facts this platform reads never keep it waiting.
TEST(Platform, RedirectedRunNeverWaitsForEnter) {
    const Console_Facts facts = console_facts();
    EXPECT_FALSE(facts.output_is_console);
    EXPECT_FALSE(keeps_window_open(facts));
#if !defined(_WIN32)
    EXPECT_EQ(facts.processes, 0u) << "no console window belongs to a process here";
#endif
}

}  // namespace
